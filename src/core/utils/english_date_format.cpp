#include "core/utils/english_date_format.h"

#include "core/utils/time_format.h"

namespace glimmerpad::utils {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString monthDay(QDate d) {
    return QLatin1String(kMonths[d.month() - 1]) + QLatin1Char(' ') + QString::number(d.day());
}

} // namespace

QString formatEnglishMonthDay(const QDateTime& t) { return monthDay(t.date()); }

QString formatEnglishDate(const QDateTime& t) {
    const QDate d = t.date();
    return monthDay(d) + QStringLiteral(", ") + QString::number(d.year());
}

QString formatEnglishTime(const QDateTime& t) {
    const QTime time = t.time();
    return formatTimeOfDay12h(time.hour(), time.minute());
}

QString formatEnglishDateTime(const QDateTime& t) { return formatEnglishDate(t) + QLatin1Char(' ') + formatEnglishTime(t); }

QString formatEnglishRange(const QDateTime& start, const QDateTime& end) {
    const QString separator = QStringLiteral(" \u2013 ");
    if (start.date() == end.date()) {
        return formatEnglishDateTime(start) + separator + formatEnglishTime(end);
    }
    return formatEnglishDateTime(start) + separator + formatEnglishDateTime(end);
}

} // namespace glimmerpad::utils
