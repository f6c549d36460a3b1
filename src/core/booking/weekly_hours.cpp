/*
 * Builds the minute choices and the edited weeks for an hours editor; apart from the preset, which
 * starts from an empty map, the edits change a by-value copy and use opens() to tell open days
 * from closed ones.
 */
#include "core/booking/weekly_hours.h"

#include <algorithm>

namespace glimmerpad::booking {

namespace {

bool opens(const DayHours& h) {
    return h.open != h.close;
}

} // namespace

std::vector<int> storeHoursTimeEntries(int current) {
    std::vector<int> out;
    for (int m = 300; m <= 1410; m += 30)
        out.push_back(m);
    // lower_bound finds the place that keeps the list ascending: 545 goes between 540 and 570.
    if (std::find(out.begin(), out.end(), current) == out.end())
        out.insert(std::lower_bound(out.begin(), out.end(), current), current);
    return out;
}

std::vector<int> openWeekdays(const WeeklyHours& hours) {
    std::vector<int> out;
    for (int d = 1; d <= 7; ++d)
        if (auto it = hours.find(d); it != hours.end() && opens(it->second))
            out.push_back(d);
    return out;
}

bool hasOpenDay(const WeeklyHours& hours) {
    return !openWeekdays(hours).empty();
}

DayHours firstOpenWindow(const WeeklyHours& hours) {
    const std::vector<int> days = openWeekdays(hours);
    return days.empty() ? kStandardDay : hours.at(days.front());
}

WeeklyHours applyHoursPreset(const std::vector<int>& days, DayHours shared) {
    WeeklyHours out;
    for (int d : days)
        out[d] = shared;
    return out;
}

WeeklyHours toggleWeekday(WeeklyHours hours, int weekday, DayHours shared) {
    auto it = hours.find(weekday);
    // A day listed with equal minutes counts as closed, so it is overwritten here, not erased.
    if (it == hours.end() || !opens(it->second))
        hours[weekday] = shared;
    else
        hours.erase(it);
    return hours;
}

WeeklyHours applySharedWindow(WeeklyHours hours, DayHours window) {
    // The list of days is complete before the first write, and each is already a key, so no day is
    // added.
    for (int d : openWeekdays(hours))
        hours[d] = window;
    return hours;
}

} // namespace glimmerpad::booking
