#pragma once

#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/server/local_server.h"
#include "core/network/server/pin_attempt_limiter.h"
#include "core/storage/secure_credential_store.h"

#include <QString>

#include <memory>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct ApiServerOptions {
    QString dataDirectory;                 // secure store file and device preferences live here
    ServerSettings settings;               // 0.0.0.0:8080 by default
    // When given, every request is observed through it (breadcrumbs and error reports); plain
    // request logging otherwise.
    std::shared_ptr<obs::ObsLogger> obsLogger;
    std::function<void()> syncNow; // handed to the handlers; empty: nothing asks for a sync
    // The owner PIN reset's cloud check; empty: the one over the store's configured cloud link.
    OwnerCloudCheck ownerCloudCheck;
    // The cloud bridge routes' credentials and switches; none: those routes are not served.
    std::optional<CloudBridgeDeps> cloudBridges;
    // The intake of events and log files from secondaries; none: those routes are not served.
    std::optional<ObsIntakeDeps> obsIntake;
    // Adds the demonstration data set (the administration route); empty: it is not available.
    std::function<void(db::AppDatabase&)> seedDemoData;
    // A pass of the booking outbox pull (POST /api/booking-outbox/pull); empty: the route answers failed.
    std::function<QCoro::Task<BookingPullOutcome>()> bookingOutboxPull;
    // Told, on the store thread, of a booking request the desk rejected; empty: the reject queue
    // sends it on its next drain.
    std::function<void(const std::string& cloudBookingId)> onRejectBooking;
    // Told, on the store thread, of a customer's request answered at the desk; and the inbox's
    // refresh an accept waits for. Empty: nothing.
    std::function<void()> onCustomerRequestAnswered;
    std::function<QCoro::Task<bool>()> refreshCustomerRequests;
    // The e-gift ledger and its cloud client; none: no e-gift routes.
    egift::EgiftService* egiftService = nullptr;
    egift::EgiftCloud* egiftCloud = nullptr;
    // The cloud's online deposits; none: no online deposit routes.
    std::shared_ptr<online_booking::BookingDepositsClient> bookingDeposits;
    ExtraRoutes extraRoutes;       // tests and benchmarks only
};

// A device's identity and LAN trust as the server uses them. Whoever builds the server keeps these
// objects for the server's life: the program's start-up builds them once, a test its own.
struct ServerIdentity {
    DeviceKeypair* keypair = nullptr;
    RosterStore* roster = nullptr;
    LanAuthService* lanAuth = nullptr;
    ActionTokenService* actionTokens = nullptr;
    DeviceCert cert;
    std::string deviceId;
};

// A server over one store: its handler graph comes from the handler registry, its requests run on
// the store thread of the database, one at a time. Nothing is global, so two stores and servers
// live side by side in one process. Built stopped; server().start() serves.
class ApiServerHost {
public:
    // Over an identity the caller keeps.
    ApiServerHost(db::AppDatabase& database, ServerIdentity identity, const ApiServerOptions& options);
    // Over an identity of its own, read from (or made in) options.dataDirectory.
    ApiServerHost(db::AppDatabase& database, const ApiServerOptions& options);
    ~ApiServerHost();

    LocalServer& server() { return *server_; }
    LanAuthService& lanAuth() { return *identity_.lanAuth; }
    ActionTokenService& actionTokens() { return *identity_.actionTokens; }
    DeviceKeypair& keypair() { return *identity_.keypair; }
    RosterStore& roster() { return *identity_.roster; }
    const DeviceCert& cert() const { return identity_.cert; }
    const std::string& deviceId() const { return identity_.deviceId; }
    db::AppDatabase& database() { return database_; }
    // The port peers reach this server on: the configured one, or the bound one when the
    // configuration asked for any free port.
    std::uint16_t apiPort() const;

private:
    void build(const ApiServerOptions& options);

    db::AppDatabase& database_;
    // Only with an identity of its own.
    std::unique_ptr<device::DevicePreferences> prefs_;
    std::unique_ptr<storage::SecureCredentialStore> secrets_;
    std::unique_ptr<DeviceKeypair> keypair_;
    std::unique_ptr<RosterStore> roster_;
    std::unique_ptr<LanAuthService> lanAuth_;
    std::unique_ptr<ActionTokenService> actionTokens_;
    ServerIdentity identity_;
    PinAttemptLimiter pinAttempts_;   // outlives a restart of the listener
    std::uint16_t configuredPort_ = kDefaultApiPort;
    QObject* storeContext_ = nullptr;   // lives on the database's store thread
    std::unique_ptr<LocalServer> server_;
};

// Builds the primary's identity and server over the data directory and the store database, and
// starts serving. Throws when the certificate cannot be made or the port cannot be bound.
std::unique_ptr<ApiServerHost> serveApiOnStart(db::AppDatabase& database, const ApiServerOptions& options);

} // namespace glimmerpad::network
