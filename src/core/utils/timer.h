#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace glimmerpad::utils {

// A timer on the event loop of the thread that made it. Workers that wait (a debounce, a periodic
// pass) take their timers from a TimerFactory, so that a test can move time on by hand instead of
// sleeping.
class Timer {
public:
    virtual ~Timer() = default;
    // Calls fire once after the delay, or every delay when repeating. Starting again replaces what
    // is pending. May be called from inside fire.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire, bool repeat = false) = 0;
    // Nothing fires after this. May be called from inside fire.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using TimerFactory = std::function<std::unique_ptr<Timer>()>;

// A QTimer underneath; it may also be destroyed from inside its own fire.
std::unique_ptr<Timer> makeEventLoopTimer();

// The factory to use when none is given.
inline TimerFactory orEventLoopTimers(TimerFactory timers) {
    return timers ? std::move(timers) : TimerFactory(makeEventLoopTimer);
}

} // namespace glimmerpad::utils
