#pragma once

#include "features/staff/data/staff_schedule_records.h"

#include <vector>

namespace glimmerpad::staff {

// One weekday of a member's week as the schedule matrix shows it.
struct DayCell {
    bool working = false;
    int startMinute = 0; // of the earliest segment
    int endMinute = 0;   // of the segment that starts last
    int breakCount = 0;
    bool operator==(const DayCell&) const = default;
};

// One work segment of a day being applied to several weekdays.
struct SegmentSpan {
    int startMinute = 0;
    int endMinute = 0;
};

// A row without an effective date recurs every week; a dated row is kept as it is by every change here.
inline bool isRecurring(const WeeklyShift& row) { return !row.effectiveDate.has_value(); }

// The weekly rows of `weekday` summed up; dated rows do not count.
DayCell dayCellFor(const std::vector<WeeklyShift>& rows, int weekday);
// The member's rows with the weekly rows of each of `weekdays` replaced by `segments`: the kept rows
// in their order, then the new ones weekday by weekday in the order given. No segments: days off.
std::vector<WeeklyShift> applyShiftToWeekdays(const std::vector<WeeklyShift>& rows, const std::vector<SegmentSpan>& segments,
                                              const std::vector<int>& weekdays);
// The dated rows only.
std::vector<WeeklyShift> clearWeek(const std::vector<WeeklyShift>& rows);
// The target's dated rows, then a copy (no id) of each weekly row of the source.
std::vector<WeeklyShift> copyWeekTo(const std::vector<WeeklyShift>& source, const std::vector<WeeklyShift>& target);
// Minutes of work in a week: the weekly rows' lengths; breaks are not rows and so do not count.
int weeklyMinutes(const std::vector<WeeklyShift>& rows);

} // namespace glimmerpad::staff
