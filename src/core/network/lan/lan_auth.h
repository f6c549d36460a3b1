/*
 * Declares the primary's LAN trust service, the routes that expose it and the middleware that
 * enforces its sessions. The handler and the service hold references to a roster store they do not
 * own, and the middleware asks a callback for the service when it has a token to check. The
 * expected order is challenge, auth, then requests carrying the session token.
 */
#pragma once

#include "core/network/http/clock.h"
#include "core/network/lan/device_identity.h"
#include "core/network/http/pipeline.h"
#include "core/network/lan/roster_store.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimmerpad::network {

struct LanSession {
    std::string token;
    std::chrono::system_clock::time_point expiry;
};

// "2024-05-01T10:00:00.000Z": UTC, milliseconds, or microseconds when they are not whole.
std::string isoUtc(std::chrono::system_clock::time_point t);

// The primary's side of LAN device trust: nonces, sessions and presence, in memory only.
class LanAuthService {
public:
    // Counted from the challenge, so the auth request must arrive within two minutes.
    static constexpr auto kNonceLifetime = std::chrono::seconds(120);
    static constexpr auto kSessionLifetime = std::chrono::seconds(3600);
    // Measured between the starts of two pulls, so a stream of unknown device ids causes at most
    // one pull per 15 seconds.
    static constexpr auto kRefreshSpacing = std::chrono::seconds(15);
    static constexpr auto kRefreshLimit = std::chrono::seconds(6);
    static constexpr auto kPresenceLive = std::chrono::seconds(900);
    // The challenge route needs no session, so outstanding nonces are bounded.
    static constexpr size_t kMaxNonces = 4096;

    // The keypair and the roster are kept by reference and must outlive the service. The
    // fingerprint must be that of the certificate really served, or devices will reject the
    // primary's signature.
    LanAuthService(DeviceKeypair& keypair, RosterStore& roster, std::string servedCertFingerprint,
                   Clock clock = systemClock());

    // Assigned without taking mutex_, so set it before requests are served. If left unset, an
    // unknown device is refused without a refresh.
    void setRosterPull(std::function<QCoro::Task<>()> pull) { rosterPull_ = std::move(pull); }

    std::string issuePrimaryNonce();
    std::string signSecondaryNonce(const std::string& nonce);
    bool consumePrimaryNonce(const std::string& nonce);
    QCoro::Task<bool> verifyDeviceSig(std::string deviceId, std::string primaryNonce, std::string sigBase64);
    LanSession mintSession(const std::string& deviceId);
    std::optional<std::string> sessionDeviceId(const std::string& token);
    std::chrono::system_clock::time_point recordPresence(const std::string& deviceId);
    std::vector<std::string> liveDeviceIds(const std::string& ownDeviceId);
    void evictDevicesNotIn(const std::vector<std::string>& deviceIds);
    void clearPresence();

    RosterStore& roster() { return roster_; }
    size_t outstandingNonces();
    int rosterPullsStarted() const { return pullsStarted_; }

private:
    QCoro::Task<> refreshRosterOnDemand();

    DeviceKeypair& keypair_;
    RosterStore& roster_;
    std::string servedFingerprint_;
    Clock clock_;
    std::function<QCoro::Task<>()> rosterPull_;

    std::mutex mutex_;
    // Maps each nonce to the moment it expires.
    std::unordered_map<std::string, std::chrono::system_clock::time_point> nonces_;
    struct SessionRecord {
        std::string deviceId;
        std::chrono::system_clock::time_point expiry;
    };
    std::unordered_map<std::string, SessionRecord> sessions_;
    // A vector, not a map, to keep the devices in order of first sighting.
    std::vector<std::pair<std::string, std::chrono::system_clock::time_point>> presence_;
    std::optional<std::chrono::system_clock::time_point> lastRefresh_;
    std::optional<QFuture<void>> refreshInFlight_;
    int pullsStarted_ = 0;
    // Context for the refresh timer and the queued pull; Qt drops calls still pending on it when
    // it is destroyed. As the last member it is destroyed first, while the mutex and the refresh
    // state still exist.
    QObject timerContext_;
};

// Registers POST /api/lan/challenge, POST /api/lan/auth, GET /api/lan/roster, POST /api/lan/presence.
class LanHandler {
public:
    LanHandler(LanAuthService& auth, RosterStore& roster) : auth_(auth), roster_(roster) {}
    void mount(Router& router);

private:
    LanAuthService& auth_;
    RosterStore& roster_;
};

// Every route but /health and the two handshake routes needs a live bearer LAN session.
Middleware lanAuthMiddleware(std::function<LanAuthService&()> service);

} // namespace glimmerpad::network
