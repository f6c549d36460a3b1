/*
 * Carries out the device's half of the LAN handshake and keeps the resulting session token
 * attached to outgoing requests. The interceptor asks the session service for a token before a
 * request; the service answers from its cache, joins an acquisition under way or starts one. After
 * a 401 the interceptor drops the cached token, obtains another and sends a copy of the request
 * once more.
 */
#include "core/network/lan/lan_session.h"

#include "core/network/crypto/crypto.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPromise>

namespace glimmerpad::network {

// Unwraps one extra layer: a body that is a JSON string holding JSON text is parsed again. That
// parse does not throw; bad text gives a discarded value, which ends as an empty object.
nlohmann::json replyObject(const ApiReply& reply) {
    auto j = reply.json();
    if (j.is_string())
        j = nlohmann::json::parse(j.get<std::string>(), nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// The primary proves itself first, and only then does the device sign anything. Each failed step
// throws LanHandshakeException, and makeCandidateVerifier compares some of the message texts, so
// change them in both places.
QCoro::Task<std::string> runLanHandshake(ApiClient& client, DeviceKeypair& keypair, const std::string& deviceId,
                                         const std::string& primaryPublicKey, std::string* presentedFingerprint) {
    const std::string nonce = generateSecureToken();
    std::optional<ApiReply> challenge;
    std::string failure;
    try {
        nlohmann::ordered_json payload;
        payload["deviceId"] = deviceId;
        payload["secondaryNonce"] = nonce;
        challenge = co_await client.post(std::string("/api/lan/challenge"), std::move(payload));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!challenge)
        throw LanHandshakeException("challenge failed: " + failure);
    const auto body = replyObject(*challenge);
    if (!body.contains("primaryNonce") || !body["primaryNonce"].is_string() || !body.contains("primarySig") ||
        !body["primarySig"].is_string())
        throw LanHandshakeException("malformed challenge");
    bool valid = false;
    try {
        // The fingerprint comes from the connection, not from the reply body. An empty one, as
        // when no certificate was seen, fails without a check of the signature.
        valid = !challenge->peerFingerprint.empty() &&
                DeviceKeypair::verifyBase64(challengeRespBytes(nonce, challenge->peerFingerprint),
                                            body["primarySig"].get<std::string>(), primaryPublicKey);
    } catch (...) {
        valid = false;
    }
    if (!valid)
        throw LanHandshakeException("primary signature invalid");
    // Written only once the signature holds, but before the auth request, so it may be set even
    // though the handshake then fails.
    if (presentedFingerprint)
        *presentedFingerprint = challenge->peerFingerprint;

    const std::string primaryNonce = body["primaryNonce"];
    const std::string sig = keypair.signBase64(clientAuthBytes(primaryNonce));
    std::optional<ApiReply> auth;
    try {
        nlohmann::ordered_json payload;
        payload["deviceId"] = deviceId;
        payload["primaryNonce"] = primaryNonce;
        payload["sig"] = sig;
        auth = co_await client.post(std::string("/api/lan/auth"), std::move(payload));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!auth)
        throw LanHandshakeException("auth failed: " + failure);
    const auto authBody = replyObject(*auth);
    if (!authBody.contains("lanSessionToken") || !authBody["lanSessionToken"].is_string())
        throw LanHandshakeException("no token in auth response");
    co_return authBody["lanSessionToken"].get<std::string>();
}

// With a local mint function the token is made in process, with no network and no handshake
// counted. Otherwise the primary's key must already be in the roster, and the attempt is counted
// even if it is not.
QCoro::Task<std::string> LanSessionService::acquire() {
    if (localMint_)
        co_return localMint_();
    ++handshakes_;
    auto primaryId = roster_.primaryDeviceId();
    auto key = primaryId ? roster_.publicKeyFor(*primaryId) : std::nullopt;
    if (!key)
        throw LanHandshakeException("no cached primary key to verify");
    co_return co_await runLanHandshake(*client_, keypair_, deviceId_, *key);
}

QCoro::Task<std::string> LanSessionService::getToken() {
    // No expiry is checked here. A token that has run out on the primary is noticed by the 401 it
    // causes, and onError then invalidates it.
    if (cached_) {
        std::string token = *cached_;
        co_return token;
    }
    // Kept locally: an acquisition that ends at once (a refused challenge) has already cleared
    // inFlight_ by the time it returns.
    QFuture<std::string> future;
    if (inFlight_) {
        future = *inFlight_;
    } else {
        auto promise = std::make_shared<QPromise<std::string>>();
        promise->start();
        future = promise->future();
        // Stored before the coroutine starts, because that may finish at once and clear the slot.
        // Stored afterwards, a finished future would stay there and later calls would join it.
        inFlight_ = future;
        [](LanSessionService* self, std::shared_ptr<QPromise<std::string>> p) -> QCoro::Task<> {
            try {
                std::string token = co_await self->acquire();
                // The token is cached and the slot cleared before the result is published, so a
                // waiter that calls again finds the cache.
                self->cached_ = token;
                self->inFlight_.reset();
                p->addResult(token);
            } catch (...) {
                // A failure is not cached: those already waiting share the exception, and the next
                // call starts afresh.
                self->inFlight_.reset();
                p->setException(std::current_exception());
            }
            p->finish();
        }(this, promise);
    }
    co_await future;
    std::string token = future.result();
    co_return token;
}

// A failed acquisition is logged and the request goes on without the header.
QCoro::Task<> LanSessionInterceptor::onRequest(ApiRequest& request) {
    try {
        // Awaited on its own line: GCC 12 loses the value of a co_await inside a concatenation.
        const std::string token = co_await service_->getToken();
        request.headers.set("Authorization", "Bearer " + token);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LanSessionInterceptor] getToken failed for" << QString::fromStdString(request.method)
                           << QString::fromStdString(request.path) << ":" << e.what();
    }
}

QCoro::Task<std::optional<ApiReply>> LanSessionInterceptor::onError(ApiError& error) {
    const std::string code = error.errorCode();
    // These codes leave before the status test, so the LAN session is kept and nothing is sent
    // again.
    if (code == "invalid_action_token" || code == "missing_action_token")
        co_return std::nullopt;
    // The flag is set on the retried copy, so a second 401 ends here instead of looping.
    if (!error.reply || error.reply->status != 401 || error.request.flag("lanRetried"))
        co_return std::nullopt;
    if (safety_)
        safety_->beginWrite(error.request);
    ApiRequest retry = error.request;
    std::string failure;
    std::optional<ApiReply> reply;
    try {
        // Needed first, or getToken would hand back the token just refused. If another request has
        // already begun an acquisition, getToken joins that one.
        service_->invalidate();
        const std::string token = co_await service_->getToken();
        retry.headers.set("Authorization", "Bearer " + token);
        retry.setFlag("lanRetried");
        reply = co_await retry_->send(retry);
    } catch (const LanHandshakeException& e) {
        // A failed handshake replaces the cause of the original error; other failures of the retry
        // are only logged.
        error.cause = std::current_exception();
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Closes the beginWrite above after a reply and after a caught failure alike.
    if (safety_)
        safety_->endWrite(retry);
    if (reply)
        co_return reply;
    qDebug().noquote() << "[LanSessionInterceptor] retry after 401 on" << QString::fromStdString(retry.method)
                       << QString::fromStdString(retry.path) << "failed:" << QString::fromStdString(failure);
    co_return std::nullopt;
}

} // namespace glimmerpad::network
