#pragma once

// Rules for orders whose lines staff timed themselves, and the limits every requested line timing is
// held to: a start offset from 0 to 1440 minutes, a length override from 5 to 480, an explicitly
// timed or party order at most a day long, and no staff member on two overlapping lines of one order.

#include "core/booking/service_timeline.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::booking {

inline constexpr std::int64_t kMaxOrderMinutes = 1440;
inline constexpr std::int64_t kMinLineOverrideMinutes = 5;
inline constexpr std::int64_t kMaxLineOverrideMinutes = 480;

// Explicit timing of one appointment line: its start in minutes from the appointment's start and,
// when present, the length that replaces its service's base minutes.
struct LineTiming {
    std::int64_t startOffsetMin = 0;
    std::optional<std::int64_t> durationOverrideMin;
    bool operator==(const LineTiming&) const = default;
};

enum class TimingProblem { negativeStart, baseOutOfRange, orderTooLong, sameStaffOverlap };

// The wire code: "invalid_timing" for the first two, "order_too_long", "staff_overlap_in_order".
const char* timingProblemCode(TimingProblem problem);

// One requested line timing, judged in this order: start below 0, start above 1440, an override
// below 5 or above 480.
std::optional<TimingProblem> checkLineTiming(std::int64_t startOffsetMin, std::optional<std::int64_t> durationOverrideMin);

// A total above 1440 minutes, else one staff member (id above 0) on two overlapping segments.
std::optional<TimingProblem> checkExplicitTimeline(const ServiceTimeline& timeline);

// The first staff member (id above 0, in order of first appearance) holding two overlapping segments;
// whole segments count, so a processing tail blocks too.
std::optional<std::int64_t> overlappingStaffId(const ServiceTimeline& timeline);

// The starts automatic timing would give the lines (one guest, no pins), in input order.
std::vector<std::int64_t> inTurnOffsets(const std::vector<TimelineLine>& lines);

// Everyone starts at once, except that one staff member's lines follow each other in input order;
// lines without staff (id below 1) never wait.
struct TogetherLine {
    std::int64_t block = 0;
    std::int64_t staffId = 0;
};
std::vector<std::int64_t> togetherOffsets(const std::vector<TogetherLine>& lines);

} // namespace glimmerpad::booking
