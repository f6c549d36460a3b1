#pragma once

// Starts a coroutine nobody awaits. What it throws goes to onError, on the thread it ran on, and
// never into the event loop (an exception escaping a coroutine started from a slot ends the
// program). The coroutine runs to its end whether or not anything still waits for it; it keeps what
// it reads after a suspension alive itself (by value, or checked through a liveness token).

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <utility>

namespace glimmerpad::utils {

using DetachedFailure = std::function<void(std::exception_ptr)>;

namespace detail {
inline QCoro::Task<> runDetached(QCoro::Task<> task, DetachedFailure onError) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && onError) {
        try {
            onError(failure);
        } catch (...) {
        }
    }
}

template <class T>
QCoro::Task<> awaitDropped(QCoro::Task<T> task) {
    co_await std::move(task);
}
} // namespace detail

// Runs the task to its end; a failure is handed to onError (empty: dropped).
inline void detach(QCoro::Task<> task, DetachedFailure onError) {
    detail::runDetached(std::move(task), std::move(onError));
}

// The same for a task with a value, which is dropped.
template <class T>
void detach(QCoro::Task<T> task, DetachedFailure onError) {
    detail::runDetached(detail::awaitDropped(std::move(task)), std::move(onError));
}

} // namespace glimmerpad::utils
