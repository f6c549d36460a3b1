/*
 * Counts steps and compares the elapsed microseconds with the limit at intervals, latching once it
 * is spent.
 */
#include "core/observability/capture/capture_budget.h"

namespace glimmerpad::obs {

CaptureBudget::CaptureBudget(std::chrono::microseconds limit, Elapsed elapsedMicros)
    : limit_(limit.count()), elapsed_(std::move(elapsedMicros)) {
    if (!elapsed_)
        timer_.start();
}

bool CaptureBudget::step() {
    if (exhausted_)
        return false;
    // Counted before the test, so the clock is first read at step 64.
    ++steps_;
    if (steps_ % 64 == 0) {
        const std::int64_t spent = elapsed_ ? elapsed_() : timer_.nsecsElapsed() / 1000;
        if (spent >= limit_)
            exhausted_ = true;
    }
    return !exhausted_;
}

} // namespace glimmerpad::obs
