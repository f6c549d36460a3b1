/*
 * Calculates on weekly shift rows without side effects: each function returns a new value and
 * leaves its inputs as they were. Rows are either recurring or dated. The day summary and the
 * weekly total count recurring rows only, and the edits replace recurring rows while keeping the
 * dated ones of the schedule being changed.
 */
#include "features/staff/data/schedule_matrix_logic.h"

#include "features/staff/data/shift_segments.h"

#include <algorithm>

namespace glimmerpad::staff {

namespace {

// Sets only the weekday and the two times. Whatever else a WeeklyShift holds stays at its default,
// so copied rows don't take over other fields of their source.
WeeklyShift weekly(int weekday, int start, int end) {
    WeeklyShift s;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    return s;
}

std::vector<WeeklyShift> datedOnly(const std::vector<WeeklyShift>& rows) {
    std::vector<WeeklyShift> out;
    for (const auto& r : rows)
        if (!isRecurring(r))
            out.push_back(r);
    return out;
}

} // namespace

DayCell dayCellFor(const std::vector<WeeklyShift>& rows, int weekday) {
    std::vector<WeeklyShift> day;
    for (const auto& r : rows)
        if (isRecurring(r) && r.weekday == weekday)
            day.push_back(r);
    if (day.empty())
        return DayCell{};
    // Sorting by start makes the first and last segments the ends of the day: 780–1020 and 540–720
    // give a cell from 540 to 1020.
    std::stable_sort(day.begin(), day.end(),
                     [](const WeeklyShift& a, const WeeklyShift& b) { return a.startMinute < b.startMinute; });
    DayCell cell;
    cell.working = true;
    cell.startMinute = day.front().startMinute;
    cell.endMinute = day.back().endMinute;
    cell.breakCount = static_cast<int>(breaksFromSegments(day).size());
    return cell;
}

std::vector<WeeklyShift> applyShiftToWeekdays(const std::vector<WeeklyShift>& rows, const std::vector<SegmentSpan>& segments,
                                              const std::vector<int>& weekdays) {
    // Repeated weekdays are dropped first, or their segments would be added twice: days 1, 1, 3
    // with two segments give four new rows, not six.
    std::vector<int> days;
    for (int d : weekdays)
        if (std::find(days.begin(), days.end(), d) == days.end())
            days.push_back(d);
    // Keeps dated rows and the recurring rows of other weekdays. With no segments the chosen days
    // therefore end up cleared, and with no weekdays all rows stay.
    std::vector<WeeklyShift> out;
    for (const auto& r : rows)
        if (!isRecurring(r) || std::find(days.begin(), days.end(), r.weekday) == days.end())
            out.push_back(r);
    for (int d : days)
        for (const SegmentSpan& s : segments)
            out.push_back(weekly(d, s.startMinute, s.endMinute));
    return out;
}

std::vector<WeeklyShift> clearWeek(const std::vector<WeeklyShift>& rows) { return datedOnly(rows); }

std::vector<WeeklyShift> copyWeekTo(const std::vector<WeeklyShift>& source, const std::vector<WeeklyShift>& target) {
    // The target loses its recurring rows and keeps its dated ones, while the source's dated rows
    // are not copied. A source without recurring rows thus clears the target's week.
    std::vector<WeeklyShift> out = datedOnly(target);
    for (const auto& r : source)
        if (isRecurring(r))
            out.push_back(weekly(r.weekday, r.startMinute, r.endMinute));
    return out;
}

int weeklyMinutes(const std::vector<WeeklyShift>& rows) {
    int total = 0;
    for (const auto& r : rows)
        if (isRecurring(r))
            total += r.endMinute - r.startMinute;
    return total;
}

} // namespace glimmerpad::staff
