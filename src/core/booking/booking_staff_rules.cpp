#include "core/booking/booking_staff_rules.h"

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
    const std::int64_t startMin = start.time().hour() * 60 + start.time().minute();
    const std::int64_t endMin = end.time().hour() * 60 + end.time().minute();
    const std::string day = shiftDateKey(start);
    const int weekday = start.date().dayOfWeek();
    std::vector<const ShiftWindow*> candidates;
    for (const auto& shift : shifts)
        if (shift.effectiveDate && *shift.effectiveDate == day)
            candidates.push_back(&shift);
    if (candidates.empty())
        for (const auto& shift : shifts)
            if (!shift.effectiveDate)
                candidates.push_back(&shift);
    for (const ShiftWindow* shift : candidates)
        if (shift->weekday == weekday && shift->startMinute <= startMin && endMin <= shift->endMinute)
            return true;
    for (const auto& window : timeOff)
        if (window.effect && *window.effect == u"available" && window.startAt <= start && end <= window.endAt)
            return true;
    return false;
}

} // namespace glimmerpad::booking
