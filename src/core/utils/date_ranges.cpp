/*
 * Builds the preset ranges, each tagged with its preset name, by working on calendar dates and
 * turning them into local midnights.
 */
#include "core/utils/date_ranges.h"

#include "core/utils/calendar_days.h"

namespace glimmerpad::utils::date_ranges {

DateRange dateRangeToday(const QDateTime& now) {
    const QDateTime day = localMidnight(now.date());
    return {day, day, QStringLiteral("today")};
}

DateRange dateRangeYesterday(const QDateTime& now) {
    const QDateTime day = localMidnight(now.date().addDays(-1));
    return {day, day, QStringLiteral("yesterday")};
}

DateRange dateRangeThisWeek(const QDateTime& now) {
    const QDateTime today = localMidnight(now.date());
    // Monday is day 1 and goes back 0 days, Sunday is day 7 and goes back 6. The end is today, not
    // the end of the week.
    return {addCalendarDays(today, -(now.date().dayOfWeek() - 1)), today, QStringLiteral("thisWeek")};
}

DateRange dateRangeThisMonth(const QDateTime& now) {
    const QDate today = now.date();
    return {localMidnight(QDate(today.year(), today.month(), 1)), localMidnight(today), QStringLiteral("thisMonth")};
}

DateRange dateRangeFromPicker(const QDateTime& pickedStart, const QDateTime& pickedEnd) {
    // Drops the picked times but keeps the two ends in the order given.
    return {localMidnight(pickedStart.date()), localMidnight(pickedEnd.date()), QStringLiteral("custom")};
}

} // namespace glimmerpad::utils::date_ranges
