/*
 * Computes the dates of a repeating appointment in local time. Both expansions ask for step i
 * counted from the original start instead of stepping from the previous date, so a month shortened
 * to its last day does not pull later dates back. Step 0 is the start itself, cut to the minute.
 */
#include "core/booking/recurrence.h"

#include <QTime>

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::booking {

namespace {

QDateTime recurrenceWallClock(QDate date, const QTime& time) {
    // Rebuilding from date and clock time keeps the same hour across a daylight saving change,
    // which adding fixed hours would not; seconds are dropped.
    return QDateTime(date, QTime(time.hour(), time.minute()), Qt::LocalTime);
}

} // namespace

const char* recurrenceName(Recurrence rule) {
    switch (rule) {
    case Recurrence::weekly:
        return "weekly";
    case Recurrence::biweekly:
        return "biweekly";
    case Recurrence::triweekly:
        return "triweekly";
    case Recurrence::monthly:
        return "monthly";
    }
    return "weekly";
}

std::optional<Recurrence> recurrenceFromName(const std::string& name) {
    // Compares against the names the other function returns, so the two directions cannot drift
    // apart; the match is exact, including case.
    for (const Recurrence rule : {Recurrence::weekly, Recurrence::biweekly, Recurrence::triweekly, Recurrence::monthly})
        if (name == recurrenceName(rule))
            return rule;
    return std::nullopt;
}

QDateTime advanceRecurrence(const QDateTime& startIn, Recurrence rule, int steps) {
    // Converted before the date is taken, because a UTC start near midnight can fall on another
    // local day.
    const QDateTime start = startIn.toLocalTime();
    const QDate day = start.date();
    switch (rule) {
    case Recurrence::weekly:
    case Recurrence::biweekly:
    case Recurrence::triweekly: {
        const int perStep = rule == Recurrence::weekly ? 7 : rule == Recurrence::biweekly ? 14 : 21;
        return recurrenceWallClock(day.addDays(static_cast<qint64>(perStep) * steps), start.time());
    }
    case Recurrence::monthly: {
        const int t = (day.month() - 1) + steps;
        // Rounds down for negative totals too, where plain division would round towards zero.
        // January with -1 step gives t = -1, a year shift of -1 and month 12.
        const int yearShift = t >= 0 ? t / 12 : -((11 - t) / 12);
        const int month = t - yearShift * 12 + 1;
        const int year = day.year() + yearShift;
        // Clamps the day to the month: January 31 plus one step lands on February 28 or 29, and
        // plus two on March 31.
        const int lastDay = QDate(year, month, 1).daysInMonth();
        return recurrenceWallClock(QDate(year, month, std::min(day.day(), lastDay)), start.time());
    }
    }
    return start;
}

std::vector<QDateTime> expandRecurrence(const QDateTime& start, int count, Recurrence rule) {
    if (count < 0)
        throw std::invalid_argument("a series cannot have a negative number of dates");
    std::vector<QDateTime> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back(advanceRecurrence(start, rule, i));
    return out;
}

std::vector<QDateTime> expandRecurrenceUntil(QDate until, const QDateTime& start, Recurrence rule) {
    // The last millisecond of the day makes the until date inclusive at any start time.
    const QDateTime end(until, QTime(23, 59, 59, 999), Qt::LocalTime);
    std::vector<QDateTime> out;
    // The cap bounds the loop for a distant end date; a start after the end gives an empty list.
    for (int i = 0; static_cast<int>(out.size()) < kMaxRecurrenceDates; ++i) {
        const QDateTime date = advanceRecurrence(start, rule, i);
        if (date > end)
            break;
        out.push_back(date);
    }
    return out;
}

} // namespace glimmerpad::booking
