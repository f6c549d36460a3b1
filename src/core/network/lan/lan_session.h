#pragma once

#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/roster_store.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

class LanHandshakeException : public std::runtime_error {
public:
    explicit LanHandshakeException(const std::string& message)
        : std::runtime_error("LanHandshakeException: " + message), message_(message) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// Reads a reply body as a JSON object; anything else is an empty object.
nlohmann::json replyObject(const ApiReply& reply);

// The device side of the handshake, shared by the session client and the discovery verifier.
// The primary's signature must cover the fingerprint of the certificate presented on the
// connection that carried the challenge; answers the session token.
QCoro::Task<std::string> runLanHandshake(ApiClient& client, DeviceKeypair& keypair, const std::string& deviceId,
                                         const std::string& primaryPublicKey, std::string* presentedFingerprint = nullptr);

// Obtains and caches this device's LAN session token; one acquisition at a time.
class LanSessionService {
public:
    LanSessionService(std::shared_ptr<ApiClient> handshakeClient, RosterStore& roster, DeviceKeypair& keypair,
                      std::string deviceId, std::function<std::string()> localMint = {})
        : client_(std::move(handshakeClient)), roster_(roster), keypair_(keypair), deviceId_(std::move(deviceId)),
          localMint_(std::move(localMint)) {}

    QCoro::Task<std::string> getToken();
    void invalidate() { cached_.reset(); }
    int handshakes() const { return handshakes_; }

private:
    QCoro::Task<std::string> acquire();

    std::shared_ptr<ApiClient> client_;
    RosterStore& roster_;
    DeviceKeypair& keypair_;
    std::string deviceId_;
    std::function<std::string()> localMint_;
    std::optional<std::string> cached_;
    std::optional<QFuture<std::string>> inFlight_;
    int handshakes_ = 0;
};

// Puts "Authorization: Bearer <LAN token>" on every request; one new handshake and retry after a LAN 401.
class LanSessionInterceptor : public Interceptor {
public:
    // `safety`, when given, sees a retried write as in flight again until the retry ends.
    LanSessionInterceptor(std::shared_ptr<LanSessionService> service, std::shared_ptr<ApiClient> retryClient,
                          SessionSafety* safety = nullptr)
        : service_(std::move(service)), retry_(std::move(retryClient)), safety_(safety) {}
    QCoro::Task<> onRequest(ApiRequest& request) override;
    QCoro::Task<std::optional<ApiReply>> onError(ApiError& error) override;

private:
    std::shared_ptr<LanSessionService> service_;
    std::shared_ptr<ApiClient> retry_;
    SessionSafety* safety_ = nullptr;
};

} // namespace glimmerpad::network
