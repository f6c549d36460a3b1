#pragma once

// The primary's inbox of online booking requests: the pending and recently closed requests with what
// the front desk needs to decide them (a live conflict, the reschedule's original appointment, the
// store's own choices, party edits, automatic declines), one request by id, and the two decisions.
// Accepting books the request (or moves the appointment a reschedule asks to move) after checking
// everything again inside one transaction; rejecting marks it for the booking reject queue, which
// tells the cloud. Every route needs `manageBookingRequests`; reads write nothing.

#include "core/booking/booking_items.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/network/server/route_deps.h"
#include "core/online_booking/booking_intent_applier.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Appointment;
}
namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::network {
class ActionTokenService;
}

namespace glimmerpad::online_booking {

// The stored lines of an appointment as booking lines (staff as stored, nobody requested).
std::vector<booking::BookingServiceItem> storedBookingLines(db::AppDatabase& db, std::int64_t appointmentId);

// The request's lines, where a line matches a stored line by key and the customer did not ask for its
// staff member: the stored line's staff (the store's own choice stays).
std::vector<booking::BookingServiceItem> keepStoreStaff(const std::vector<booking::BookingServiceItem>& lines,
                                                        const std::vector<booking::BookingServiceItem>& stored);

class BookingRequestsHandler {
public:
    // Told the cloud booking id of a request rejected here; starts the reject queue without waiting.
    using RejectKick = std::function<void(const std::string& cloudBookingId)>;

    BookingRequestsHandler(const network::RouteDeps& deps, RejectKick onRejectBooking = {});
    void mount(network::Router& router);

    // The JSON objects of these rows, as the list answers them (`pending`: with their live conflict).
    nlohmann::ordered_json requestsJson(const std::vector<db::BookingRequest>& rows, bool pending);
    std::vector<db::BookingRequest> listedRows(const std::string& filter);

private:
    network::HttpResponse list(network::HttpRequest& request);
    network::HttpResponse getById(network::HttpRequest& request);
    network::HttpResponse accept(network::HttpRequest& request);
    network::HttpResponse reject(network::HttpRequest& request);

    // The request's conflict with the book as it is now; lines are its decoded services.
    bool liveHasConflict(const db::BookingRequest& request, const std::vector<booking::BookingServiceItem>& lines);
    std::set<std::int64_t> storeGuestIndexes(const std::string& cloudBookingId);
    // The appointment a legacy reschedule's refusal could not keep, or none.
    std::optional<db::Appointment> keepLegacyOriginal(const db::BookingRequest& request);
    void notifyNotRestored(const db::BookingRequest& request, const db::Appointment& appointment);
    void kickReject(const std::string& cloudBookingId);
    db::DateTime now() const;

    db::AppDatabase& db_;
    network::ActionTokenService& tokens_;
    network::RouteDeps deps_;
    network::Clock clock_;
    std::string deviceId_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<void()> syncNow_;
    RejectKick onRejectBooking_;
    BookingIntentApplier applier_;
};

} // namespace glimmerpad::online_booking
