#pragma once

// An answer that arrives later (a dialog closing, a test letting a request through): one side
// completes it once, every coroutine awaiting it resumes with the value.

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::checkout {

template <class T>
class PendingAnswer : public std::enable_shared_from_this<PendingAnswer<T>> {
public:
    bool done() const { return value_.has_value(); }
    // The first completion wins; later ones are ignored.
    void complete(T value) {
        if (value_)
            return;
        value_.emplace(std::move(value));
        auto waiters = std::move(waiters_);
        waiters_.clear();
        auto keep = this->shared_from_this();
        for (auto h : waiters)
            h.resume();
    }

    struct Awaiter {
        std::shared_ptr<PendingAnswer> answer;
        bool await_ready() const noexcept { return answer->value_.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { answer->waiters_.push_back(h); }
        T await_resume() const { return *answer->value_; }
    };

private:
    std::optional<T> value_;
    std::vector<std::coroutine_handle<>> waiters_;
};

template <class T>
typename PendingAnswer<T>::Awaiter operator co_await(std::shared_ptr<PendingAnswer<T>> answer) {
    return typename PendingAnswer<T>::Awaiter{std::move(answer)};
}

} // namespace glimmerpad::checkout
