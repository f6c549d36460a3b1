/*
 * Cuts a shift into the stretches of work around its breaks, and reads breaks back out of stored
 * stretches. The forward direction first checks each break and then each neighbouring pair, so the
 * walk that cuts the segments can rely on sorted breaks that lie inside the shift and do not
 * overlap. The reverse direction only looks at the gaps between sorted neighbours.
 */
#include "features/staff/data/shift_segments.h"

#include <algorithm>

namespace glimmerpad::staff {

namespace {

WeeklyShift segment(int weekday, int start, int end) {
    WeeklyShift s;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    return s;
}

} // namespace

std::vector<WeeklyShift> computeSegments(int weekday, int startMinute, int endMinute, std::vector<BreakWindow> breaks) {
    if (endMinute <= startMinute)
        throw ShiftSegmentsError("endBeforeStart");
    std::stable_sort(breaks.begin(), breaks.end(),
                     [](const BreakWindow& a, const BreakWindow& b) { return a.startMinute < b.startMinute; });
    // Every break is checked on its own before any two are compared.
    for (const BreakWindow& b : breaks) {
        if (b.endMinute <= b.startMinute)
            throw ShiftSegmentsError("endBeforeStart");
        if (b.startMinute < startMinute || b.endMinute > endMinute)
            throw ShiftSegmentsError("breakOutsideShift");
    }
    // Comparing neighbours is enough once the breaks are sorted and each ends after it starts.
    // Breaks that merely touch pass here and fail below as "zeroLengthSegment".
    for (std::size_t i = 1; i < breaks.size(); ++i)
        if (breaks[i].startMinute < breaks[i - 1].endMinute)
            throw ShiftSegmentsError("breakOverlap");

    std::vector<WeeklyShift> out;
    int cursor = startMinute;
    // A shift 540 to 1020 with a break 720 to 750 gives 540 to 720 and 750 to 1020. A break
    // starting at 540 leaves no work before it and throws.
    for (const BreakWindow& b : breaks) {
        if (b.startMinute <= cursor)
            throw ShiftSegmentsError("zeroLengthSegment");
        out.push_back(segment(weekday, cursor, b.startMinute));
        cursor = b.endMinute;
    }
    if (endMinute <= cursor)
        throw ShiftSegmentsError("zeroLengthSegment");
    out.push_back(segment(weekday, cursor, endMinute));
    return out;
}

std::vector<BreakWindow> breaksFromSegments(std::vector<WeeklyShift> segments) {
    std::vector<BreakWindow> out;
    if (segments.size() < 2)
        return out;
    std::stable_sort(segments.begin(), segments.end(),
                     [](const WeeklyShift& a, const WeeklyShift& b) { return a.startMinute < b.startMinute; });
    for (std::size_t i = 1; i < segments.size(); ++i)
        if (segments[i].startMinute > segments[i - 1].endMinute)
            out.push_back(BreakWindow{segments[i - 1].endMinute, segments[i].startMinute});
    return out;
}

} // namespace glimmerpad::staff
