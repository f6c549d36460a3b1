#pragma once

// Whether a staff member works at a moment or on a day: the one rule the staff pickers, the
// calendar's columns and shading and the staff badges share. It reads the member's schedule rows,
// their time off and whether they are clocked in. Local date-times.
//
// - The rows that apply on a date are the rows dated that day when it has any (whatever weekday they
//   carry), else the weekly rows of its weekday.
// - A time off blocks unless its effect is "available"; it runs from its start (included) to its end
//   (excluded).
// - At a moment: blocking time off first (on leave); else on shift when an applying row covers the
//   moment's minute, a time off of effect "available" runs then, or the member is clocked in; else off.
// - On a day: some minute of an applying row is free of blocking time off, or the member is clocked
//   in on it. Leave over the whole of the day's rows keeps the member off that day.

#include "core/booking/booking_staff_rules.h"
#include "core/utils/leave_overlap.h"

#include <QDate>
#include <QDateTime>

#include <cstddef>
#include <vector>

namespace glimmerpad::booking {

enum class StaffDuty { off, onShift, onLeave };

std::vector<ShiftWindow> shiftsApplyingOn(const QDate& date, const std::vector<ShiftWindow>& shifts);
// The same rows as positions in `shifts`, in order.
std::vector<std::size_t> shiftIndexesApplyingOn(const QDate& date, const std::vector<ShiftWindow>& shifts);

// The blocking time off running at the moment, if any.
const utils::TimeOffWindow* blockingTimeOffAt(const QDateTime& moment, const std::vector<utils::TimeOffWindow>& timeOff);

StaffDuty staffDutyAt(const QDateTime& moment, const std::vector<ShiftWindow>& shifts,
                      const std::vector<utils::TimeOffWindow>& timeOff, bool clockedIn = false);

bool staffWorksOn(const QDate& day, const std::vector<ShiftWindow>& shifts,
                  const std::vector<utils::TimeOffWindow>& timeOff, bool clockedIn = false);

} // namespace glimmerpad::booking
