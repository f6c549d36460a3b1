/*
 * Works out what the top bar's shift badge and its popover show: the pill's state, the popover's
 * position, today's shift text and a running time off. The functions are independent, keep no
 * state and take the current time as an argument.
 */
#include "features/staff/data/shift_badge_rules.h"

#include "features/staff/data/staff_availability.h"
#include "features/staff/data/time_clock_records.h"

#include <algorithm>

namespace glimmerpad::staff {

ShiftPillState shiftPillStateOf(const CurrentSessionKnowledge& value) {
    if (!value.hasData)
        return ShiftPillState::unknown;
    // A finished read that found no session shows as off, not as unknown.
    return value.sessionOpen.value_or(false) ? ShiftPillState::open : ShiftPillState::off;
}

double popoverLeft(double anchorLeft, double anchorWidth, double popoverWidth, double screenWidth) {
    // An anchor at 20, 40 wide, with a popover of 200 gives -140, which is raised to 8. On a
    // screen 200 wide the second rule then moves it to -8.
    double left = anchorLeft + anchorWidth - popoverWidth;
    if (left < 8)
        left = 8;
    if (left + popoverWidth > screenWidth - 8)
        left = screenWidth - 8 - popoverWidth;
    return left;
}

QString todayShiftsText(const QDateTime& now, const std::vector<WeeklyShift>& shifts) {
    std::vector<WeeklyShift> today = shiftsForDate(now, shifts);
    // Shifts that start at the same minute keep the order shiftsForDate gave them.
    std::stable_sort(today.begin(), today.end(),
                     [](const WeeklyShift& a, const WeeklyShift& b) { return a.startMinute < b.startMinute; });
    QStringList parts;
    for (const auto& s : today)
        parts << minutesToClockText(s.startMinute) + QStringLiteral(" – ") + minutesToClockText(s.endMinute);
    return parts.join(QStringLiteral(", "));
}

std::optional<TimeOff> timeOffRunningAt(const QDateTime& now, const std::vector<TimeOff>& timeOffs) {
    for (const auto& t : timeOffs)
        if (t.startAt < now && now < t.endAt)
            return t;
    return std::nullopt;
}

} // namespace glimmerpad::staff
