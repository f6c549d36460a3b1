#pragma once

// Checking a booked appointment in from the front desk's queue: the customer's alerts, a
// confirmation, the amount of each open-priced line, then one check-in request.

#include "features/cart/data/front_desk_repository.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace glimmerpad::checkin {

struct AppointmentCheckInPorts {
    FrontDeskRepository* repository = nullptr;
    std::function<bool()> stillShown;
    // The customer's alert chain; true when the check-in may go on.
    std::function<QCoro::Task<bool>(const QueueAppointment&)> passesAlerts;
    // The confirmation; true for "Check In".
    std::function<QCoro::Task<bool>(const QueueAppointment&)> confirm;
    // The amount pad for one line; none when cancelled.
    std::function<QCoro::Task<std::optional<Money>>(const QueueAppointmentLine&)> askPrice;
    std::function<QCoro::Task<>(std::vector<std::pair<QString, QString>>)> showFallbacks;
};

enum class AppointmentCheckInOutcome { checkedIn, stopped, failed };

struct AppointmentCheckInResult {
    AppointmentCheckInOutcome outcome = AppointmentCheckInOutcome::stopped;
    std::optional<std::int64_t> ticketId;
    std::exception_ptr error;
};

// The desk's price of each open-priced line not paid by a package; none when an entry is cancelled
// (amounts already entered are dropped) or the screen went away.
QCoro::Task<std::optional<std::map<std::int64_t, Money>>> checkInLinePrices(
    std::vector<QueueAppointmentLine> lines, std::function<bool()> stillShown,
    std::function<QCoro::Task<std::optional<Money>>(const QueueAppointmentLine&)> askPrice);

QCoro::Task<AppointmentCheckInResult> handleAppointmentCheckIn(QueueAppointment appointment,
                                                               AppointmentCheckInPorts ports);

// "2:05 PM", with " – " and the end time when it is known.
QString formatApptTimeRange(const QueueAppointment& appointment);

} // namespace glimmerpad::checkin
