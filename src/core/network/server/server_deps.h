#pragma once

// Everything a server is built from, filled by whoever builds one (the program's server host, a
// test fixture, the guided tour's sandbox).

#include "core/cloud/owner_cloud_check.h"
#include "core/network/lan/api_address.h"
#include "core/network/lan/device_identity.h"
#include "core/network/server/health_handler.h"
#include "core/network/server/route_deps.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::online_booking {
class BookingDepositsClient;
}
namespace glimmerpad::egift {
class EgiftCloud;
class EgiftService;
}

namespace glimmerpad::network {

class LanAuthService;
class PinAttemptLimiter;
class RosterStore;

// Everything a handler may need, filled by whoever builds a server (the program's server host, a
// test fixture, the guided tour's sandbox). Plain pointers and values: each object outlives the
// server built over it. Nothing here is global, so two stores and servers live side by side.
// Audit rows and idempotent commands are plain functions over the database (writeAuditLog,
// withIdempotency); they need nothing more than `database`.
struct ServerDeps {
    db::AppDatabase* database = nullptr;        // the store; requests run on its thread
    ActionTokenService* actionTokens = nullptr; // staff action tokens (permissions of a request)
    LanAuthService* lanAuth = nullptr;          // LAN device trust and sessions
    RosterStore* roster = nullptr;              // the store's devices
    std::string deviceId;                       // this device
    DeviceCert cert;                            // the certificate the server presents
    std::function<void()> syncNow;              // asks cloud sync to push soon; empty: nothing
    Clock clock = systemClock();
    std::uint16_t port = kDefaultApiPort;      // the configured API port
    std::shared_ptr<obs::ObsLogger> obsLogger; // the request observation stage; none: a log line
    // What /health reads; the store's own readers when left empty (a fixture without a store sets it).
    HealthSources health;
    // Asks the cloud whether an access token belongs to an owner of this store (the owner's PIN
    // reset); empty: every reset answers that the cloud cannot be reached.
    OwnerCloudCheck ownerCloudCheck;
    // Counts wrong PINs across the routes that test one; none: the registry makes one for the router.
    PinAttemptLimiter* pinAttempts = nullptr;
    std::optional<CloudBridgeDeps> cloudBridges;   // none: the cloud bridge routes are not served
    std::optional<ObsIntakeDeps> obsIntake;        // none: the event intake routes are not served
    // The e-gift ledger and its cloud client, made before the server; none: no /api/egift routes,
    // and reversals refuse to give e-gift money back.
    egift::EgiftService* egiftService = nullptr;
    egift::EgiftCloud* egiftCloud = nullptr;
    // The cloud's online deposits, reached with the cloud link of `cloudBridges`; none: no
    // /api/online-deposits routes, and a void cannot refund a deposit through the cloud.
    std::shared_ptr<online_booking::BookingDepositsClient> bookingDeposits;
    // Adds the demonstration data set in one transaction; empty: the data set is not available.
    std::function<void(db::AppDatabase&)> seedDemoData;
    // A pass of the booking outbox pull, called on the store thread; empty: the pull answers failed.
    std::function<QCoro::Task<BookingPullOutcome>()> bookingOutboxPull;
    // Told, on the store thread, the cloud booking id of a booking request the desk rejected: starts a
    // drain of the booking reject queue without waiting for it. Empty: the reject waits for the next.
    std::function<void(const std::string& cloudBookingId)> onRejectBooking;
    // Called on the store thread once the desk answered a customer's request: starts a merchant
    // request pass without waiting for it. Empty: the answer waits for the next pass.
    std::function<void()> onCustomerRequestAnswered;
    // Brings the customer reschedule inbox up to date with the cloud before an accept decides (the
    // pass bounds itself); its answer is whether it fetched. Empty: the accept decides on what is stored.
    std::function<QCoro::Task<bool>()> refreshCustomerRequests;

    // The part every area's routes are built from (tests build single routes from a whole fixture).
    RouteDeps routes() const { return {database, actionTokens, clock, syncNow, obsLogger, deviceId}; }
    operator RouteDeps() const { return routes(); }
};

} // namespace glimmerpad::network
