#pragma once

#include <QString>

namespace glimmerpad::utils {

// Minutes since midnight (store hours, shifts) as 12-hour clock texts; 1440 wraps to midnight.
QString formatMinutes12h(int minutes);       // 9:05 AM
QString formatTimeOfDay12h(int hour, int minute);
QString formatMinutes12hShort(int minutes);  // 9a, 9:30a, 12p

} // namespace glimmerpad::utils
