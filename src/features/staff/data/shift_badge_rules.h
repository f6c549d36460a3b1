#pragma once

#include "features/staff/data/staff_schedule_records.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace glimmerpad::staff {

// The cash-session pill of the top bar.
enum class ShiftPillState { open, off, unknown };

// What is known of the current cash session: nothing yet (first load running or failed), or the
// last value read (a session and whether it is open, or no session).
struct CurrentSessionKnowledge {
    bool hasData = false;
    std::optional<bool> sessionOpen; // none: no session
};
ShiftPillState shiftPillStateOf(const CurrentSessionKnowledge& value);

// Left edge of a popover W wide under an anchor, right edges aligned and kept 8 inside the screen
// (the right-hand rule wins on a screen too narrow for both).
double popoverLeft(double anchorLeft, double anchorWidth, double popoverWidth, double screenWidth);

// Today's shifts as the shift popover lists them ("9:00 AM – 1:00 PM, 2:00 PM – 6:00 PM"); empty
// when no row applies.
QString todayShiftsText(const QDateTime& now, const std::vector<WeeklyShift>& shifts);

// The first time off running at `now`, both bounds excluded, whatever its effect.
std::optional<TimeOff> timeOffRunningAt(const QDateTime& now, const std::vector<TimeOff>& timeOffs);

} // namespace glimmerpad::staff
