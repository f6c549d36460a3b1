#pragma once

#include <QDateTime>

namespace glimmerpad::utils {

// The same wall-clock time n calendar days later (earlier when negative), rebuilt from the calendar
// fields so a daylight-saving change does not shift it; the value keeps its own zone.
QDateTime addCalendarDays(const QDateTime& t, int days);

// Whole calendar days from a's date to b's date, each read in its own zone.
int calendarDaysBetween(const QDateTime& a, const QDateTime& b);

// Same year, month and day, each read in its own zone.
bool isSameCalendarDay(const QDateTime& a, const QDateTime& b);

// A date-time with the same zone as `like`, at the given date and time of day.
QDateTime dateTimeInZoneOf(const QDateTime& like, QDate date, QTime time);

// Local midnight of a date.
QDateTime localMidnight(QDate date);

} // namespace glimmerpad::utils
