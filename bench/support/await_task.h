#pragma once

// A benchmark's wait for a coroutine: the event loop runs until the task is done, and what it threw
// is thrown here.

#include <QCoreApplication>
#include <QEventLoop>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace glimmerpad::bench {

template <class T>
T await(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e, bool& d) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), value, error, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

} // namespace glimmerpad::bench
