/*
 * Judges a window against three sources in turn: leave that blocks it ends the matter, then one
 * shift row of the start's date may hold it, and only then may an available time off stand in. The
 * date key gives a calendar day as text, in the form dated shift rows carry.
 */
#include "core/booking/booking_staff_rules.h"

#include "core/booking/staff_duty.h"

#include <QString>

namespace glimmerpad::booking {

std::string shiftDateKey(const QDateTime& at) {
    const QDate date = at.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .toStdString();
}

bool isStaffWorkingWindow(const QDateTime& start, const QDateTime& end, const std::vector<ShiftWindow>& shifts,
                          const std::vector<utils::TimeOffWindow>& timeOff) {
    if (utils::blockingLeaveOverlap(start, end, timeOff))
        return false;
    // Each row is tested alone and adjoining rows are not joined: with rows 540 to 720 and 720 to
    // 1020, a window from 660 to 780 fits neither.
    const std::int64_t startMin = start.time().hour() * 60 + start.time().minute();
    const std::int64_t endMin = end.time().hour() * 60 + end.time().minute();
    // The rows that apply on the start's date, by the same rule as a single moment's duty.
    for (const ShiftWindow& shift : shiftsApplyingOn(start.date(), shifts))
        if (shift.startMinute <= startMin && endMin <= shift.endMinute)
            return true;
    for (const auto& window : timeOff)
        if (window.effect && *window.effect == u"available" && window.startAt <= start && end <= window.endAt)
            return true;
    return false;
}

} // namespace glimmerpad::booking
