#pragma once

// What the appointment routes need of services the primary does not run yet (the online booking
// intake with its customers' reschedule requests, the waitlist, the deposit refund records) and of the
// cash session service. Every member left empty takes the behaviour named beside it; tests hand in
// fakes.

#include "core/database/tables/booking_requests_table.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Appointment;
} // namespace glimmerpad::db

namespace glimmerpad::network {

// An appointment's online reschedule requests: the one still pending, and the last one made.
struct RescheduleRequestPair {
    std::optional<db::BookingRequest> last;
    std::optional<db::BookingRequest> pending;
};

struct AppointmentServices {
    // Online booking intake. The pending and last reschedule request of each appointment (absent
    // when it has neither). Empty: none known.
    std::function<std::map<std::int64_t, RescheduleRequestPair>(db::AppDatabase&,
                                                                const std::vector<db::Appointment>&)>
        rescheduleRequestsOf;
    // Whether a customer's reschedule request of the appointment is still pending, so that a change
    // moving its time must wait for the request to be decided. Empty: none pending.
    std::function<bool(db::AppDatabase&, std::int64_t appointmentId)> reschedulePending;
    // Closes the appointments' pending reschedule requests after a move to this status, inside the
    // caller's transaction. Empty: nothing to close.
    std::function<void(db::AppDatabase&, const std::vector<std::int64_t>& appointmentIds, const std::string& status,
                       const QDateTime& now)>
        closePendingRescheduleOnStatus;

    // Waitlist. The waiting entry (at most one, as a list) that a freed slot of this service and
    // staff member should be offered to. Empty: nobody waits.
    std::function<std::vector<std::int64_t>(db::AppDatabase&, const QDateTime& slotStart, std::int64_t serviceId,
                                            std::int64_t staffId)>
        findWaitlistMatches;

    // Deposit facts. The appointments whose online deposit was credited at a checkout. Empty: read
    // from the tickets' "online_deposit" payments.
    std::function<std::set<std::int64_t>(db::AppDatabase&, const std::vector<std::int64_t>&)> creditedAtCheckout;
    // The appointments whose deposit refund is under way (a refund proof or intent). Empty: none.
    std::function<std::set<std::int64_t>(db::AppDatabase&, const std::vector<std::int64_t>&)> depositRefundsUnderWay;

    // The open business session a check-in's ticket belongs to; never opens one. Empty: the store's
    // open session (currentOpenSession), or none.
    std::function<std::optional<std::int64_t>(db::AppDatabase&, const QDateTime& now)> openSession;
};

} // namespace glimmerpad::network
