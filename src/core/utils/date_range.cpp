/*
 * Builds date ranges from a given moment, formats them as keys and labels, and derives the period
 * before a range. The factories reduce their input to dates first, so the time of day does not
 * reach the result.
 */
#include "core/utils/date_range.h"

#include "core/utils/date_time_text.h"

#include "core/utils/calendar_days.h"

namespace glimmerpad::utils::date_range {

namespace {

QDateTime midnightOf(const QDateTime& t) { return localMidnight(t.date()); }

} // namespace

QString DateRange::fromIso() const { return from_.date().toString(QStringLiteral("yyyy-MM-dd")); }

QString DateRange::toIso() const { return to_.date().toString(QStringLiteral("yyyy-MM-dd")); }

QString DateRange::key() const { return fromIso() + QLatin1Char('|') + toIso(); }

QString DateRange::label() const {
    // The English numeric pattern is fixed here, so the label does not follow the app language.
    const QString pattern = dateTimePattern(DateTimePattern::Numeric, AppLanguage::English);
    return from_.date().toString(pattern) + QStringLiteral(" \u2013 ") + to_.date().toString(pattern);
}

DateRange DateRange::today(const QDateTime& now) {
    const QDateTime day = midnightOf(now);
    return {day, day};
}

DateRange DateRange::thisWeek(const QDateTime& now) {
    const QDate today = now.date();
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0. A Wednesday goes back 3
    // days and a Sunday none.
    const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
    return {localMidnight(sunday), localMidnight(sunday.addDays(6))};
}

DateRange DateRange::thisMonth(const QDateTime& now) {
    const QDate today = now.date();
    return {localMidnight(QDate(today.year(), today.month(), 1)), localMidnight(today)};
}

DateRange DateRange::custom(const QDateTime& a, const QDateTime& b) { return {midnightOf(a), midnightOf(b)}; }

DateRange previousPeriod(const DateRange& range) {
    // For March 10 to 16 the difference is 6, so the result is March 3 to 9, seven days as well.
    // Stepping by dates instead of 24-hour spans keeps a clock change from shifting the days.
    const int days = calendarDaysBetween(range.from(), range.to());
    const QDateTime newTo = dateTimeInZoneOf(range.from(), range.from().date().addDays(-1), QTime(0, 0));
    const QDateTime newFrom = dateTimeInZoneOf(newTo, newTo.date().addDays(-days), QTime(0, 0));
    return {newFrom, newTo};
}

} // namespace glimmerpad::utils::date_range
