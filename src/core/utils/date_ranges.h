#pragma once

#include <QDateTime>
#include <QString>

namespace glimmerpad::utils::date_ranges {

// A start-end range with the name of the choice that made it ("today", "yesterday", "thisWeek",
// "thisMonth" or "custom"); the week runs Monday to today. Both ends are local midnights.
struct DateRange {
    QDateTime start;
    QDateTime end;
    QString preset;
    bool operator==(const DateRange&) const = default;
};

DateRange dateRangeToday(const QDateTime& now = QDateTime::currentDateTime());
DateRange dateRangeYesterday(const QDateTime& now = QDateTime::currentDateTime());
DateRange dateRangeThisWeek(const QDateTime& now = QDateTime::currentDateTime());
DateRange dateRangeThisMonth(const QDateTime& now = QDateTime::currentDateTime());
DateRange dateRangeFromPicker(const QDateTime& pickedStart, const QDateTime& pickedEnd);

} // namespace glimmerpad::utils::date_ranges
