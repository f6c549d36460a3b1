#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <cstdint>
#include <functional>

namespace glimmerpad::obs {

// The time one tap's walks of the item tree may take together. The clock is read on every 64th
// step only, so a walk may run up to 63 cheap steps past the limit; once exhausted it stays so.
class CaptureBudget {
public:
    using Elapsed = std::function<std::int64_t()>;   // microseconds since the budget was made

    explicit CaptureBudget(std::chrono::microseconds limit, Elapsed elapsedMicros = {});

    // True while the walk may go on.
    bool step();
    bool exhausted() const { return exhausted_; }
    std::int64_t steps() const { return steps_; }

private:
    std::int64_t limit_;
    Elapsed elapsed_;
    QElapsedTimer timer_;
    bool exhausted_ = false;
    std::int64_t steps_ = 0;
};

} // namespace glimmerpad::obs
