#pragma once

#include "core/network/http/router.h"
#include "core/network/lan/api_address.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/server/handlers/health_handler.h"
#include "core/network/server/handlers/owner_cloud_check.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
class PendingEventQueue;
class RemoteLogRequestStore;
}

namespace glimmerpad::network {

class ActionTokenService;
class LanHandler;
class LoyaltyHandler;
class PinAttemptLimiter;
class RoleHandler;
class RosterStore;
class StaffHandler;
class StaffScheduleHandler;
class TicketHandler;
class TimeClockHandler;
class TimeOffTypeHandler;

// What the cloud bridges (store media, menu scan, web reports) need. The lookups are read afresh on
// every request, on the store thread; a missing value is answered 409 "not_onboarded".
struct CloudBridgeDeps {
    using Lookup = std::function<std::optional<std::string>()>;
    Lookup endpoint;      // the cloud's base address; none unless it is an accepted (https) address
    Lookup storeId;
    Lookup deviceToken;   // the device's bearer token, or the store's sync token when it has none
    std::function<bool()> uploadEnabled;
    // The configured address of the cloud report dashboard, read as an https origin when the server
    // is built; none, or an address that is no origin: no web reports.
    std::optional<std::string> dashboardAddress;
    // Time limits of the cloud calls.
    std::chrono::milliseconds mediaIdleLimit{25000};
    std::chrono::milliseconds menuScanLimit{115000};
    std::chrono::milliseconds reportIdleLimit{12000};
    std::chrono::milliseconds reportOverallLimit{14000};
};

// What the intake of events and log files from secondaries needs.
struct ObsIntakeDeps {
    std::shared_ptr<obs::PendingEventQueue> queue;
    obs::RemoteLogRequestStore* remoteLogs = nullptr;
    std::function<void()> poke;            // wakes the event uploader
    std::function<void()> afterUpload;     // a log file was stored: poll the cloud's commands now
    std::function<bool()> captureEnabled;  // the observability capture switch
    std::int64_t uploadLimit = 33554432;   // bytes of one log file
};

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
    // Adds the demonstration data set in one transaction; empty: the data set is not available.
    std::function<void(db::AppDatabase&)> seedDemoData;
};

// The handlers one registry call built. The router keeps each of them alive; these name them for
// code that reaches a handler directly.
struct HandlerSet {
    HealthHandler* health = nullptr;
    LanHandler* lan = nullptr;
    LoyaltyHandler* loyalty = nullptr; // only with a database
    TicketHandler* tickets = nullptr;  // only with a database
    StaffHandler* staff = nullptr;
    RoleHandler* roles = nullptr;
    StaffScheduleHandler* staffSchedules = nullptr;
    TimeOffTypeHandler* timeOffTypes = nullptr;
    TimeClockHandler* timeClock = nullptr;
};

// Builds every handler of the server from its dependencies and mounts them on the router, in the
// order their routes must match: resource handlers first, the LAN device routes last. A new handler
// is one line in this function.
HandlerSet registerHandlers(Router& router, const ServerDeps& deps);

} // namespace glimmerpad::network
