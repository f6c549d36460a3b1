#pragma once

// Reads of ticket lists, counts and single tickets that got no reply at all are read again a few
// times before their failure shows: a Wi-Fi blip should not put the list into its error state.
// A refused request or an unreadable reply is never read again.

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>

namespace glimmerpad::ticket {

// After the retriesSoFar-th retry failed (0 after the first failure): the wait before the next read
// (200 ms doubled per earlier retry, at most 2 s), or none to stop: only a failure without any reply
// (connection error, connect, send or receive time-out, failed TLS handshake), at most three retries.
std::optional<std::chrono::milliseconds> ticketReadRetryDelay(int retriesSoFar, const std::exception_ptr& error);

namespace detail {
struct TimerWait {
    utils::Timer* timer;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { timer->start(delay, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};
} // namespace detail

// Runs the read, and again after each wait that ticketReadRetryDelay gives; the last failure goes on.
template <class T>
QCoro::Task<T> withTicketReadRetry(std::function<QCoro::Task<T>()> read, utils::TimerFactory timers) {
    for (int retries = 0;; ++retries) {
        std::exception_ptr failure;
        try {
            co_return co_await read();
        } catch (...) {
            failure = std::current_exception();
        }
        const auto delay = ticketReadRetryDelay(retries, failure);
        if (!delay)
            std::rethrow_exception(failure);
        const auto timer = utils::orEventLoopTimers(timers)();
        detail::TimerWait wait{timer.get(), *delay};
        co_await wait;
    }
}

} // namespace glimmerpad::ticket
