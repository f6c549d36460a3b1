#pragma once

#include "features/staff/data/staff_schedule_records.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::staff {

// A working day is stored as one weekly row per work segment; its breaks are the gaps between them.
struct BreakWindow {
    int startMinute = 0;
    int endMinute = 0;
    bool operator==(const BreakWindow&) const = default;
};

// Why a day cannot be made into segments: "endBeforeStart", "breakOutsideShift", "breakOverlap" or
// "zeroLengthSegment". Callers branch on the code and word it themselves.
class ShiftSegmentsError : public std::runtime_error {
public:
    explicit ShiftSegmentsError(std::string code)
        : std::runtime_error("ShiftSegmentsError(" + code + ")"), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// The work segments of a shift from `startMinute` to `endMinute` with these breaks, in time order,
// as weekly rows of `weekday` without id. Throws ShiftSegmentsError.
std::vector<WeeklyShift> computeSegments(int weekday, int startMinute, int endMinute, std::vector<BreakWindow> breaks);

// The gaps between the segments of one day, in time order; touching segments make none.
std::vector<BreakWindow> breaksFromSegments(std::vector<WeeklyShift> segments);

} // namespace glimmerpad::staff
