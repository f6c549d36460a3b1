#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::boot {

template <class Signature>
class LateSlot;

// A callback handed to an object built early that must reach an object built later. The callback
// reads the slot when it is called, so filling the slot later takes effect without wiring anything
// again; while the slot is empty the call gets the slot's empty behaviour. A slot is filled once.
template <class R, class... Args>
class LateSlot<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    LateSlot(std::string name, Function whileEmpty) : state_(std::make_shared<State>()) {
        state_->name = std::move(name);
        state_->empty = std::move(whileEmpty);
    }

    const std::string& name() const { return state_->name; }
    bool filled() const { return static_cast<bool>(state_->filled); }

    // Throws std::logic_error naming the slot when it is filled already.
    void fill(Function function) {
        if (state_->filled)
            throw std::logic_error(state_->name + " is already initialised");
        state_->filled = std::move(function);
    }

    R operator()(Args... args) const { return call(*state_, std::forward<Args>(args)...); }

    // What is handed to the early object: it reads the slot at each call and stays valid after the
    // slot object itself is gone.
    Function reader() const {
        return [state = state_](Args... args) -> R { return call(*state, std::forward<Args>(args)...); };
    }

private:
    struct State {
        std::string name;
        Function empty;
        Function filled;
    };

    static R call(const State& state, Args... args) {
        // A copy: the callee may fill or replace what it was called through.
        const Function f = state.filled ? state.filled : state.empty;
        return f(std::forward<Args>(args)...);
    }

    std::shared_ptr<State> state_;
};

} // namespace glimmerpad::boot
