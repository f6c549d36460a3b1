#pragma once

// When an appointment may be placed: whether a chosen start already lies in the past (five minutes
// of grace), which start a new booking proposes, and whether a service may start at a minute of a
// weekday given its bookable windows. The calendar, the booking form and the appointment sheet check
// a time with these before they offer or send it, and the primary checks the requests that arrive
// from the cloud with the same rules.

#include "core/models/json_read.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::booking {

// One bookable window of a service: weekday 1 (Monday) to 7 (Sunday), minutes since midnight, the
// end not included. A service without windows is bookable at any time.
struct ServiceAvailabilityRow {
    int weekday = 0;
    int startMinute = 0;
    int endMinute = 0;

    bool operator==(const ServiceAvailabilityRow&) const = default;

    // {"weekday", "startMinute", "endMinute"}, each a JSON integer; nothing is defaulted: a member
    // that is missing, null, fractional or of another kind throws models::JsonDecodeError. Other
    // members ("id", "serviceId") are ignored.
    static ServiceAvailabilityRow fromJson(models::JsonView object);
    models::Json toJson() const;
};

struct ServiceWindow {
    int startMinute = 0;
    int endMinute = 0;
    bool operator==(const ServiceWindow&) const = default;
};

// The local moment of `date` at `timeOfDay` (seconds dropped) lies more than 300 s before `now`.
bool isAppointmentTimeInPast(QDate date, const QDateTime& now, QTime timeOfDay);

// The start a new booking proposes: the next half hour (10:00 and 10:29 give 10:30, 10:30 gives
// 11:00, 23:40 gives 00:00) on the selected date, or on today without one; from 23:30 on, a date that
// is today becomes tomorrow, so that the proposed 00:00 lies ahead.
std::pair<QDate, QTime> defaultBookingStart(std::optional<QDate> selectedDate, const QDateTime& now);

// True without rows; otherwise only inside a row of that weekday (start <= minute < end).
bool isSlotAllowedForService(const std::vector<ServiceAvailabilityRow>& rows, int minuteOfDay, int weekday);

// The windows of the weekday, by start minute.
std::vector<ServiceWindow> serviceWindowsForWeekday(const std::vector<ServiceAvailabilityRow>& rows, int weekday);

} // namespace glimmerpad::booking
