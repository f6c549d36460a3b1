#pragma once

// Moving a whole booked appointment to another date and time, every line keeping its place in it.
// Every new start takes one guarded path: the same minute does nothing, the past is refused, a
// line's staff member on leave is refused, leaving the store's hours is asked, then the primary's
// preview either lets the move be saved or shows the conflict dialog with free times nearby. When
// staff are in the way, the front desk may keep the time and give their services to other staff,
// saved in one move.

#include "features/appointment/presentation/appt_sheet_core.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <map>
#include <vector>

namespace glimmerpad::appointment {

QDateTime composeRescheduleStart(const QDate& date, int hour, int minute);
// The first day the date picker offers: the appointment's day or yesterday, whichever is earlier.
QDate rescheduleFirstDate(const ApptItem& item, const QDateTime& now);
// The appointment's own day and start minute.
bool rescheduleIsNoop(const ApptItem& item, const QDateTime& start);

// "Change date and time": a date, a time, then the guarded path.
QCoro::Task<> reschedule(SheetRef sheet);
QCoro::Task<> rescheduleTo(SheetRef sheet, QDateTime start);
// The preview's free times that may be offered: not the current start, not past, not on a line's
// staff member's leave; at most three, in the primary's order.
QCoro::Task<std::vector<QDateTime>> usableSuggestions(SheetRef sheet, std::vector<QDateTime> suggestions);
// Keeps `start` and asks, line by line, for other staff for the lines of the busy staff.
QCoro::Task<> moveWithOtherStaff(SheetRef sheet, QDateTime start, std::vector<ConflictInfo> conflicts,
                                 std::map<std::int64_t, std::int64_t> staffPicks);

} // namespace glimmerpad::appointment
