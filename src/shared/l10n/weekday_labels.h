#pragma once

#include <QString>

namespace glimmerpad {

// "Mon" to "Sun" in the active language: weekday 1 to 6 in order, anything else Sunday.
QString weekdayShortLabel(int weekday);

} // namespace glimmerpad
