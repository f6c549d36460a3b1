#include "core/utils/calendar_days.h"

#include <QTimeZone>

namespace glimmerpad::utils {

QDateTime dateTimeInZoneOf(const QDateTime& like, QDate date, QTime time) {
    switch (like.timeSpec()) {
    case Qt::UTC:
        return QDateTime(date, time, Qt::UTC);
    case Qt::OffsetFromUTC:
        return QDateTime(date, time, Qt::OffsetFromUTC, like.offsetFromUtc());
    case Qt::TimeZone:
        return QDateTime(date, time, like.timeZone());
    case Qt::LocalTime:
    default:
        return QDateTime(date, time, Qt::LocalTime);
    }
}

QDateTime localMidnight(QDate date) { return QDateTime(date, QTime(0, 0), Qt::LocalTime); }

QDateTime addCalendarDays(const QDateTime& t, int days) {
    return dateTimeInZoneOf(t, t.date().addDays(days), t.time());
}

int calendarDaysBetween(const QDateTime& a, const QDateTime& b) {
    return static_cast<int>(a.date().daysTo(b.date()));
}

bool isSameCalendarDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

} // namespace glimmerpad::utils
