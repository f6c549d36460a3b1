#pragma once

// The dates of a repeating appointment: weekly, every two or three weeks, or monthly from a first
// start. Every date is a local wall-clock time with the first start's hour and minute (seconds
// dropped), computed from the first start, never from the previous date, so a series from the 31st
// comes back to the 31st in every month that has one.

#include <QDate>
#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

enum class Recurrence { weekly, biweekly, triweekly, monthly };

// Most dates a series expanded to an end date holds.
inline constexpr int kMaxRecurrenceDates = 366;

// The wire names equal the enum names.
const char* recurrenceName(Recurrence rule);
std::optional<Recurrence> recurrenceFromName(const std::string& name);

// The start moved by `steps` steps of the rule: 7, 14 or 21 calendar days per step, or months with
// the day clamped to the target month's last day.
QDateTime advanceRecurrence(const QDateTime& start, Recurrence rule, int steps);

// Exactly `count` dates, the first being the start (seconds dropped). A negative count is refused
// with std::invalid_argument.
std::vector<QDateTime> expandRecurrence(const QDateTime& start, int count, Recurrence rule);

// The dates up to the end of the calendar day `until` (23:59:59.999 local), at most 366.
std::vector<QDateTime> expandRecurrenceUntil(QDate until, const QDateTime& start, Recurrence rule);

} // namespace glimmerpad::booking
