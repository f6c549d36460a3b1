#pragma once

// Waits for a coroutine in a test by running the event loop until it is done.
// QCoro::waitFor is not used: it never returns when the awaited task throws.

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QCoreApplication>

#include <exception>
#include <optional>
#include <stdexcept>

namespace glimmerpad::test {

struct WaitTimeout : std::runtime_error {
    WaitTimeout() : std::runtime_error("the coroutine did not finish in time") {}
};

template <class T>
T waitFor(QCoro::Task<T> task, int timeoutMs = 10000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto started = runner();
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!done)
        throw WaitTimeout();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void waitFor(QCoro::Task<> task, int timeoutMs = 10000) {
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto started = runner();
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!done)
        throw WaitTimeout();
    if (error)
        std::rethrow_exception(error);
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
template <class Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return condition();
}

} // namespace glimmerpad::test
