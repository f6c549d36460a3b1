#pragma once

// Tasks that are done when they are made, for test doubles that answer at once. The double does its
// work in a plain lambda and returns one of these, so that nothing the lambda captured is read by a
// coroutine frame.

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace glimmerpad::test {

// A task that holds the value given.
template <class T> QCoro::Task<T> ready(T value) {
    co_return std::move(value);
}

// A task that is done and holds nothing.
inline QCoro::Task<> ready() {
    co_return;
}

namespace detail {
inline QCoro::Task<> rethrown(std::exception_ptr error) {
    std::rethrow_exception(std::move(error));
    co_return;
}
} // namespace detail

// A task that holds the error given: whoever awaits it gets the error, as from a coroutine that threw.
template <class T = void> QCoro::Task<T> failed(std::exception_ptr error) {
    co_await detail::rethrown(std::move(error));
    std::terminate(); // not reached: the await above throws
}

} // namespace glimmerpad::test
