#pragma once

// Turns one booking intent of the cloud's outbox into rows of the store: a new booking becomes an
// appointment booked at once (with its lines, party guests, resource holds and bell) or a booking
// request staff accept or decline. Store thread; each intent by itself (the confirmation in one
// transaction). What the intent itself gets wrong throws BookingPayloadError or
// models::JsonDecodeError (the caller sets it aside); a failing store throws its own errors.

#include "core/booking/booking_items.h"
#include "core/database/table_layer.h"
#include "core/online_booking/booking_outbox_client.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::online_booking {

// The intent cannot be applied as it stands (a time without a zone, no lines, ...).
class BookingPayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An intent of a kind this store cannot apply yet: it stays in the outbox, unacknowledged, until it
// can.
class BookingIntentNotHandled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One confirmed booking's rows.
struct ConfirmedBooking {
    std::string bookingId;
    std::int64_t customerId = 0;
    std::optional<booking::BookingDeposit> deposit;
    db::DateTime start;
    db::DateTime end;
    std::map<std::int64_t, std::int64_t> guestCustomers;
    std::vector<std::int64_t> resourceIds;
    db::DateTime resourceStart;
    db::DateTime resourceEnd;
    std::vector<booking::BookingServiceItem> lines;
    std::optional<std::string> typedName;
    // The appointment to book again in place (a reschedule); none: the booking's own, or a new one.
    std::optional<std::int64_t> appointmentId;
};

class BookingIntentApplier {
public:
    // `now`: the store's clock (the system's when empty).
    BookingIntentApplier(std::string deviceId, std::shared_ptr<obs::ObsLogger> logger = nullptr,
                         std::function<db::DateTime()> now = {});

    void apply(db::AppDatabase& db, const BookingOutboxItem& item) const;

    // The booking's appointment with its lines, guest rows and resource holds; its id. An appointment
    // that exists (the one named, else the booking's own) is booked again in place: its lines and
    // holds are written anew, each line keeping its package where its key is unchanged. Inside the
    // caller's transaction.
    std::int64_t insertConfirmedAppointment(db::AppDatabase& db, const ConfirmedBooking& booking) const;

    // Writes the deposit status the cloud reports for a booking (and its refund total in cents, when
    // given) to each of its appointments and requests, settles the booking's refund intent and books
    // what the store keeps or gives back; one transaction. `status` is one of the deposit statuses.
    void applyDepositStatus(db::AppDatabase& db, const std::string& bookingId, const std::string& status,
                            std::optional<std::int64_t> refundCents) const;

    // The instant of an ISO-8601 text with a zone designator; throws BookingPayloadError otherwise.
    static db::DateTime parseUtc(const std::string& text, const std::string& bookingId);

    // How a customer's reschedule was settled: waiting for the desk, declined by the store itself, or
    // moved.
    enum class RescheduleOutcome { pending, declined, applied };

private:
    void onCreated(db::AppDatabase& db, const std::string& bookingId, const nlohmann::ordered_json& payload,
                   bool group) const;
    void onDepositUpdated(db::AppDatabase& db, const std::string& bookingId, const nlohmann::ordered_json& payload) const;

    // Reschedules, cancellations and expiries of bookings already here.
    bool isRedelivery(db::AppDatabase& db, const BookingOutboxItem& item) const;
    bool holdAlreadyExpired(const BookingOutboxItem& item) const;
    void onRescheduled(db::AppDatabase& db, const std::string& bookingId, const nlohmann::ordered_json& payload,
                       std::int64_t seq) const;
    void onGroupRescheduled(db::AppDatabase& db, const std::string& bookingId, const nlohmann::ordered_json& payload,
                            std::int64_t seq) const;
    void onCancelByStatus(db::AppDatabase& db, const std::string& bookingId, const std::string& status) const;
    void onRescheduleExpired(db::AppDatabase& db, const std::string& bookingId, const nlohmann::ordered_json& payload) const;
    void recordRescheduleRequest(db::AppDatabase& db, std::int64_t appointmentId, const std::string& bookingId,
                                 const db::DateTime& start, const db::DateTime& end, bool hasConflict,
                                 RescheduleOutcome outcome, std::int64_t seq,
                                 const std::vector<booking::BookingServiceItem>& lines,
                                 const std::optional<std::string>& timezone,
                                 const std::optional<std::vector<booking::BookingGuestItem>>& guests = std::nullopt) const;
    void notifyReschedule(db::AppDatabase& db, const std::string& bookingId, bool applied, std::int64_t relatedId,
                          const db::DateTime& start) const;
    void settleUnmoved(db::AppDatabase& db, const std::string& bookingId, std::int64_t seq) const;
    void closePendingRequest(db::AppDatabase& db, const std::string& bookingId, const std::string& status) const;
    void notifyAfterAccept(db::AppDatabase& db, std::int64_t appointmentId, const std::string& bookingId,
                           const std::string& kind, const std::string& title, const std::string& type) const;
    // The rooms an appointment needs over a window (its services' and those it holds now), and
    // whether they are full without it.
    std::pair<bool, std::vector<std::int64_t>> inPlaceRooms(db::AppDatabase& db, std::int64_t appointmentId,
                                                            const db::DateTime& start, const db::DateTime& end,
                                                            const std::vector<std::int64_t>& serviceIds) const;
    void moveRoomsInPlace(db::AppDatabase& db, std::int64_t appointmentId, const db::DateTime& start,
                          const db::DateTime& end, const std::vector<std::int64_t>& serviceIds) const;
    void reportNotScheduled(const std::string& intent, const std::string& bookingId, std::int64_t seq) const;
    struct PendingRequest;
    void insertPendingRequest(db::AppDatabase& db, const PendingRequest& request) const;
    void report(std::string type, std::string message, nlohmann::ordered_json context, bool moneyRisk = false) const;
    std::function<db::DateTime()> clock() const;
    db::DateTime now() const;

    std::string deviceId_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<db::DateTime()> now_;
};

} // namespace glimmerpad::online_booking
