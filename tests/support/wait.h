#pragma once

// Waits for a coroutine in a test by running the event loop until it is done.
// QCoro::waitFor is not used: it never returns when the awaited task throws.

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QCoreApplication>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace glimmerpad::test {

struct WaitTimeout : std::runtime_error {
    WaitTimeout() : std::runtime_error("the coroutine did not finish in time") {}
};

namespace detail {
// Shared with the runner coroutine, which may outlive a wait that timed out.
template <class T>
struct WaitState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// Runs the event loop until the condition holds or the time is up. The loop sleeps until an event
// comes: processEvents with a time limit drops WaitForMoreEvents and would spin a whole core, which
// starves every other test running beside it. The tick wakes it for conditions that another thread
// changes without posting an event. Objects given to deleteLater go as the program's own event loop
// would let them go: processEvents alone leaves them at the outermost level.
template <class Condition>
bool runEventsUntil(Condition&& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(5);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}
} // namespace detail

template <class T>
T waitFor(QCoro::Task<T> task, int timeoutMs = 10000) {
    auto state = std::make_shared<detail::WaitState<T>>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<detail::WaitState<T>> s) -> QCoro::Task<> {
        try {
            T value = co_await std::move(t);
            s->value.emplace(std::move(value));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto started = runner(std::move(task), state);
    if (!detail::runEventsUntil([&] { return state->done; }, timeoutMs))
        throw WaitTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

inline void waitFor(QCoro::Task<> task, int timeoutMs = 10000) {
    auto state = std::make_shared<detail::WaitState<bool>>();
    auto runner = [](QCoro::Task<> t, std::shared_ptr<detail::WaitState<bool>> s) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto started = runner(std::move(task), state);
    if (!detail::runEventsUntil([&] { return state->done; }, timeoutMs))
        throw WaitTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
template <class Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000) {
    return detail::runEventsUntil(condition, timeoutMs);
}

// Lets what a test set off run out, for a test that then shows that nothing (more) happened: runs
// the event loop until `idle` holds (e.g. no request in flight) and the events posted so far, and
// those they post in turn, are handled. False when that did not come within the time. A worker's
// timer that is not due yet is not waited for: tests move their timers by hand.
template <class Idle>
bool settle(Idle idle, int timeoutMs = 5000) {
    // Three passes in a row that find the test idle: an event handled may post the next one.
    int quietPasses = 0;
    return detail::runEventsUntil(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            quietPasses = idle() ? quietPasses + 1 : 0;
            return quietPasses >= 3;
        },
        timeoutMs);
}

// The same with nothing in flight to wait for: the events posted so far, and those they post, handled.
inline bool drainEvents(int timeoutMs = 5000) {
    return settle([] { return true; }, timeoutMs);
}

} // namespace glimmerpad::test
