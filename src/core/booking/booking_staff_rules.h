#pragma once

// Whether a staff member works through a window, from their shifts and time off: the rule an
// online booking's staff choice and the cloud's merchant requests share. Local date-times; the
// window's minutes, weekday and date are read from its own calendar fields.

#include "core/utils/leave_overlap.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

// One row of a staff member's schedule.
struct ShiftWindow {
    int weekday = 1; // 1 Monday … 7 Sunday
    std::int64_t startMinute = 0;
    std::int64_t endMinute = 0;
    // The one date the row applies to ("2024-03-09"); none for a row of the weekly pattern.
    std::optional<std::string> effectiveDate;
};

// "2024-03-09" of the date-time's own calendar fields.
std::string shiftDateKey(const QDateTime& at);

// False when a blocking time off overlaps the window. Otherwise true when a row that applies on the
// start's date (staff_duty.h: that date's dated rows, else its weekday's weekly rows) holds the
// window from its start minute to its end minute (both bounds inclusive), or else when a time off of
// effect "available" spans the whole window.
bool isStaffWorkingWindow(const QDateTime& start, const QDateTime& end, const std::vector<ShiftWindow>& shifts,
                          const std::vector<utils::TimeOffWindow>& timeOff);

} // namespace glimmerpad::booking
