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
    ExtraRoutes extraRoutes;       // tests and benchmarks only
};

// Everything a serving primary owns: identity, LAN trust, action tokens and the server. Requests
// run on the store thread of the database, one at a time.
class ApiServerHost {
public:
    ApiServerHost(db::AppDatabase& database, const ApiServerOptions& options);
    ~ApiServerHost();

    LocalServer& server() { return *server_; }
    LanAuthService& lanAuth() { return *lanAuth_; }
    ActionTokenService& actionTokens() { return actionTokens_; }
    DeviceKeypair& keypair() { return *keypair_; }
    RosterStore& roster() { return *roster_; }
    device::DevicePreferences& preferences() { return *prefs_; }
    const DeviceCert& cert() const { return cert_; }
    const std::string& deviceId() const { return deviceId_; }
    db::AppDatabase& database() { return database_; }
    // The port peers reach this server on: the configured one, or the bound one when the
    // configuration asked for any free port.
    std::uint16_t apiPort() const;

private:
    db::AppDatabase& database_;
    std::unique_ptr<device::DevicePreferences> prefs_;
    std::unique_ptr<storage::SecureCredentialStore> secrets_;
    std::unique_ptr<DeviceKeypair> keypair_;
    DeviceCert cert_;
    std::string deviceId_;
    std::unique_ptr<RosterStore> roster_;
    std::unique_ptr<LanAuthService> lanAuth_;
    ActionTokenService actionTokens_;
    PinAttemptLimiter pinAttempts_;   // outlives a restart of the listener
    std::uint16_t configuredPort_ = kDefaultApiPort;
    QObject* storeContext_ = nullptr;   // lives on the database's store thread
    std::unique_ptr<LocalServer> server_;
};

// Builds the primary's identity and server over the data directory and the store database, and
// starts serving. Throws when the certificate cannot be made or the port cannot be bound.
std::unique_ptr<ApiServerHost> serveApiOnStart(db::AppDatabase& database, const ApiServerOptions& options);

} // namespace glimmerpad::network
