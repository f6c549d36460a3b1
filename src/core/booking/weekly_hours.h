#pragma once

// Edits of the weekly opening hours as the hours editors make them (the store profile's and the
// first-run one): a map from weekday 1 (Monday) to 7 (Sunday) to its window; a weekday missing from
// the map, or whose window opens and closes at the same minute, is closed. Each edit answers a new map.

#include "core/booking/store_hours.h"

#include <map>
#include <vector>

namespace glimmerpad::booking {

using WeeklyHours = std::map<int, DayHours>;

// The day the presets and a newly opened day take: 9:00 AM to 6:00 PM.
inline constexpr DayHours kStandardDay{540, 1080};

// 05:00 to 23:30 every 30 minutes, with `current` among them when it is not one, ascending.
std::vector<int> storeHoursTimeEntries(int current);

// The weekdays 1 to 7 whose window opens (open differs from close), ascending.
std::vector<int> openWeekdays(const WeeklyHours& hours);
bool hasOpenDay(const WeeklyHours& hours);
// The first open day's window, or the standard day when no day opens.
DayHours firstOpenWindow(const WeeklyHours& hours);

// Only the preset's days, each with the shared window.
WeeklyHours applyHoursPreset(const std::vector<int>& days, DayHours shared);
// A closed day opens with the shared window; an open one closes (leaves the map).
WeeklyHours toggleWeekday(WeeklyHours hours, int weekday, DayHours shared);
// Every open day takes the window; closed days stay closed.
WeeklyHours applySharedWindow(WeeklyHours hours, DayHours window);

} // namespace glimmerpad::booking
