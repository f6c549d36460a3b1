#pragma once

// The sample-data store of a guided tour: an in-memory copy of the demonstration data with the
// signed-in member, that member's role and the store settings of the real store, served by a second
// server on 127.0.0.1 at a port the system chooses, with this device's certificate and LAN trust.
// Nothing of it is written to disk; the real store is only read (three rows).

#include "core/network/lan/device_identity.h"
#include "core/network/server/action_tokens.h"

#include <QCoro/QCoroTask>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class ApiServerHost;
class DeviceKeypair;
class LanAuthService;
class RosterStore;
}

namespace glimmerpad::tour {

// What a second server needs that only start-up has: the same LAN trust, key pair, certificate,
// roster and device id as the primary's own server (the API client's pin on this device's own
// fingerprint holds), and the primary's token service, through which a renewal of the signed-in
// member's token also renews it on the real store.
struct TourSandboxDeps {
    network::LanAuthService* lanAuth = nullptr;
    network::DeviceKeypair* keypair = nullptr;
    network::RosterStore* roster = nullptr;
    network::ActionTokenService* primaryTokens = nullptr;
    network::DeviceCert cert;
    std::string deviceId;
};

// The token service of the sandbox server. The token the signed-in member's session holds right now
// is valid with every permission for a day after each lookup; any other token is only what the
// sandbox server itself minted (none unless it was asked). A renewal of the session's token renews
// it on the primary's own token service and answers with its new expiry there, so the session and
// the real store keep agreeing on it.
class SandboxActionTokens : public network::ActionTokenService {
public:
    SandboxActionTokens(long long staffId, std::string sessionToken, network::ActionTokenService* primary);

    // The session's token changed (renewed elsewhere, signed out: empty).
    void setSessionToken(std::string token);

    std::optional<network::ActionTokenRecord> lookup(const std::string& token) override;
    std::optional<network::ActionToken> renew(const std::string& token, network::PermissionSet permissions) override;

    static constexpr std::chrono::seconds kLifetime{86400};

private:
    bool isSessionToken(const std::string& token);

    const long long staffId_;
    network::ActionTokenService* primary_;
    std::mutex mutex_;
    std::string sessionToken_;
};

// The demonstration data set in a new in-memory store (the default staff's PINs made here, in
// memory), then the signed-in member's staff row and role row and store_settings row 1 copied from
// the real store, replacing rows of the same key, then the tour's ticket.
QCoro::Task<std::unique_ptr<db::AppDatabase>> buildSandboxDatabase(long long staffId, db::AppDatabase& real);

// One ticket in service for the tour: the first customer, up to two active services, each served by
// the staff member (the first staff row when the member is not in the table). Writes nothing when
// any of them is missing. Store thread of `sandbox`.
void seedTourTicket(db::AppDatabase& sandbox, long long staffId);

// One running sandbox: its store and its server.
class TourSandbox {
public:
    // Builds the store and serves it. Throws with the cause when anything fails; then nothing of
    // it is left running.
    static QCoro::Task<std::unique_ptr<TourSandbox>> start(TourSandboxDeps deps, long long staffId,
                                                          std::string sessionToken, db::AppDatabase& real);
    ~TourSandbox();
    TourSandbox(const TourSandbox&) = delete;
    TourSandbox& operator=(const TourSandbox&) = delete;

    // Stops the server, then closes the store. Once only; the destructor does it too.
    void dispose();

    std::uint16_t port() const { return port_; }
    db::AppDatabase& database() const { return *database_; }
    SandboxActionTokens& tokens() const { return *tokens_; }

private:
    TourSandbox() = default;

    std::unique_ptr<db::AppDatabase> database_;
    std::unique_ptr<SandboxActionTokens> tokens_;
    std::unique_ptr<network::ApiServerHost> server_;
    std::uint16_t port_ = 0;
};

} // namespace glimmerpad::tour
