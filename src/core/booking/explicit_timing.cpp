/*
 * Checks staff-made timings and proposes start offsets. A requested line is checked by itself
 * first; the computed timeline is then checked as a whole for length and for staff double-booking.
 * The two offset builders are independent of those checks: one lays lines end to end through the
 * timeline computation, the other starts them in parallel per staff member.
 */
#include "core/booking/explicit_timing.h"

#include <algorithm>
#include <map>

namespace glimmerpad::booking {

const char* timingProblemCode(TimingProblem problem) {
    switch (problem) {
    case TimingProblem::negativeStart:
    case TimingProblem::baseOutOfRange:
        return "invalid_timing";
    case TimingProblem::orderTooLong:
        return "order_too_long";
    case TimingProblem::sameStaffOverlap:
        return "staff_overlap_in_order";
    }
    return "invalid_timing";
}

std::optional<TimingProblem> checkLineTiming(std::int64_t startOffsetMin, std::optional<std::int64_t> durationOverrideMin) {
    if (startOffsetMin < 0)
        return TimingProblem::negativeStart;
    // An offset of exactly 1440 still passes; whether the line then runs past the limit is left to
    // the check of the whole timeline.
    if (startOffsetMin > kMaxOrderMinutes)
        return TimingProblem::orderTooLong;
    if (durationOverrideMin &&
        (*durationOverrideMin < kMinLineOverrideMinutes || *durationOverrideMin > kMaxLineOverrideMinutes))
        return TimingProblem::baseOutOfRange;
    return std::nullopt;
}

std::optional<TimingProblem> checkExplicitTimeline(const ServiceTimeline& timeline) {
    if (timeline.totalMin > kMaxOrderMinutes)
        return TimingProblem::orderTooLong;
    if (overlappingStaffId(timeline))
        return TimingProblem::sameStaffOverlap;
    return std::nullopt;
}

std::optional<std::int64_t> overlappingStaffId(const ServiceTimeline& timeline) {
    // The map iterates by staff id, so this list keeps the order of first appearance, which
    // decides who is reported when several staff overlap.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::vector<LineSegment>> byStaff;
    for (const auto& s : timeline.segments) {
        if (s.line.staffId <= 0)
            continue;
        auto& group = byStaff[s.line.staffId];
        if (group.empty())
            order.push_back(s.line.staffId);
        group.push_back(s);
    }
    for (const std::int64_t staffId : order) {
        auto group = byStaff[staffId];
        // Once sorted by start, comparing neighbours is enough: if a segment overlaps a later one,
        // it also overlaps the one right after it. Segments of 0 to 30 and 30 to 60 only touch and
        // are accepted.
        std::stable_sort(group.begin(), group.end(),
                         [](const LineSegment& a, const LineSegment& b) { return a.startMin < b.startMin; });
        for (std::size_t i = 1; i < group.size(); ++i)
            if (group[i].startMin < group[i - 1].endMin)
                return staffId;
    }
    return std::nullopt;
}

std::vector<std::int64_t> inTurnOffsets(const std::vector<TimelineLine>& lines) {
    std::vector<TimelineLine> copies;
    // Taken by value, so clearing the guest and the pinned start leaves the caller's lines
    // untouched.
    for (TimelineLine line : lines) {
        line.guestIndex = 0;
        line.startOffsetMin.reset();
        copies.push_back(line);
    }
    const ServiceTimeline timed = ServiceTimeline::compute(copies);
    std::vector<std::int64_t> out;
    for (const auto& line : lines) {
        // Looked up by line id, which keeps the output parallel to the input whatever order the
        // segments have; a line without a segment gets 0.
        const LineSegment* segment = timed.segmentOf(line.lineId);
        out.push_back(segment ? segment->startMin : 0);
    }
    return out;
}

std::vector<std::int64_t> togetherOffsets(const std::vector<TogetherLine>& lines) {
    std::map<std::int64_t, std::int64_t> runningByStaff;
    std::vector<std::int64_t> out;
    for (const auto& line : lines) {
        if (line.staffId < 1) {
            out.push_back(0);
            continue;
        }
        // A reference into the map, starting at 0 for a new staff member. Lines of staff 7 for 30,
        // staff 9 for 20 and staff 7 for 45 give 0, 0 and 30.
        std::int64_t& running = runningByStaff[line.staffId];
        out.push_back(running);
        running += line.block;
    }
    return out;
}

} // namespace glimmerpad::booking
