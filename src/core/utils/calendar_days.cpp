#include "core/utils/calendar_days.h"

#include <QTimeZone>

namespace glimmerpad::utils {

QDateTime dateTimeInZoneOf(const QDateTime& like, QDate date, QTime time) {
    switch (like.timeSpec()) {
    case Qt::UTC:
        return QDateTime(date, time, Qt::UTC);
    case Qt::TimeZone:
        // A named zone keeps its rules; a zone fixed at an offset is, like the case below, a local
        // time held at the offset it had here.
        if (like.timeZone().hasTransitions())
            return QDateTime(date, time, like.timeZone());
        return QDateTime(date, time, Qt::LocalTime);
    case Qt::OffsetFromUTC:
        // A local time held at the offset it had here (a reply's date-time, a stored instant read for
        // a list): another day is built at that day's own offset.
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
