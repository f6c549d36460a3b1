/*
 * Keeps the primary's in-memory record of who may talk to it on the LAN and serves the handshake
 * that fills it. A challenge signs the caller's nonce and issues one of the primary's own; the
 * auth route consumes that nonce, checks the device's signature over it against the roster key,
 * and mints a bearer session. The middleware then turns the bearer token back into a device id,
 * which the presence route reads from the request context. Nonces, sessions, presence and the
 * state of a roster refresh share one mutex, which is never held across a co_await.
 */
#include "core/network/lan/lan_auth.h"

#include "core/network/crypto/crypto.h"
#include "core/network/http/async_route.h"
#include "core/network/http/server_errors.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTimer>
#include <QDebug>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace glimmerpad::network {

using namespace std::chrono;

// Splits the time into whole seconds and a fraction, then prints three digits if the fraction is
// whole milliseconds and six if not: 250000 µs gives .250, 250001 µs gives .250001.
std::string isoUtc(system_clock::time_point t) {
    const auto micros = duration_cast<microseconds>(t.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(micros / 1'000'000);
    long long frac = micros % 1'000'000;
    // Division truncates toward zero, so a time before 1970 leaves a negative fraction. One
    // microsecond before the epoch gives secs 0 and frac -1, which becomes secs -1 and frac
    // 999999, printed as 23:59:59.999999 on 1969-12-31.
    if (frac < 0) {
        frac += 1'000'000;
        --secs;
    }
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    if (frac % 1000 == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac / 1000);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
    return buf;
}

LanAuthService::LanAuthService(DeviceKeypair& keypair, RosterStore& roster, std::string servedCertFingerprint,
                               Clock clock)
    : keypair_(keypair), roster_(roster), servedFingerprint_(std::move(servedCertFingerprint)), clock_(std::move(clock)) {}

std::string LanAuthService::issuePrimaryNonce() {
    const auto now = clock_();
    std::string nonce = generateSecureToken();
    std::lock_guard lock(mutex_);
    // Expired nonces go first, so a live one is dropped only when 4096 live ones remain.
    std::erase_if(nonces_, [&](const auto& kv) { return kv.second <= now; });
    if (nonces_.size() >= kMaxNonces) {
        // All nonces get the same lifetime, so the earliest expiry marks the one issued first. Its
        // holder will get "bad nonce" and must ask for a new challenge.
        auto oldest = std::min_element(nonces_.begin(), nonces_.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        nonces_.erase(oldest);
    }
    nonces_[nonce] = now + kNonceLifetime;
    return nonce;
}

size_t LanAuthService::outstandingNonces() {
    std::lock_guard lock(mutex_);
    return nonces_.size();
}

// Signs the nonce together with the served certificate's fingerprint. The device rebuilds the same
// bytes from the certificate it saw on the connection, so a signature relayed over another
// certificate does not match in runLanHandshake.
std::string LanAuthService::signSecondaryNonce(const std::string& nonce) {
    return keypair_.signBase64(challengeRespBytes(nonce, servedFingerprint_));
}

bool LanAuthService::consumePrimaryNonce(const std::string& nonce) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    auto it = nonces_.find(nonce);
    if (it == nonces_.end())
        return false;
    const bool live = now < it->second;
    // Erased whether live or expired, so a nonce works once at most. The liveness test is read
    // beforehand because erasing invalidates the iterator.
    nonces_.erase(it);
    return live;
}

// Callers that arrive during a pull wait on the same future. With no pull function set, or within
// 15 seconds of the last start, it returns at once and the caller goes on with the roster it has.
QCoro::Task<> LanAuthService::refreshRosterOnDemand() {
    std::optional<QFuture<void>> shared;
    {
        std::lock_guard lock(mutex_);
        if (refreshInFlight_) {
            shared = refreshInFlight_;
        } else {
            const auto now = clock_();
            if (!rosterPull_ || (lastRefresh_ && now - *lastRefresh_ < kRefreshSpacing))
                co_return;
            // Stamped at the start, so a pull that fails or times out also counts toward the
            // spacing.
            lastRefresh_ = now;
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            refreshInFlight_ = promise->future();
            shared = refreshInFlight_;
            ++pullsStarted_;
            auto done = std::make_shared<bool>(false);
            // Called by both the timer and the pull; the first call wins. Without the flag, a pull
            // that ends long after its time limit could clear the future of a newer refresh and
            // finish the promise twice. The in-flight slot is cleared before the waiters wake.
            auto finish = [this, promise, done] {
                if (*done)
                    return;
                *done = true;
                {
                    std::lock_guard inner(mutex_);
                    refreshInFlight_.reset();
                }
                promise->finish();
            };
            // The limit ends the waiting, not the pull: after 6 seconds the callers go on, while
            // the pull may still complete later.
            QTimer::singleShot(duration_cast<milliseconds>(kRefreshLimit), &timerContext_, finish);
            auto pull = rosterPull_;
            // Queued because mutex_ is held here and is not recursive: a pull that ended at once
            // would run finish inline and lock it again. The pull and finish are passed as
            // arguments so that the coroutine frame owns them after the closure is gone.
            QMetaObject::invokeMethod(
                &timerContext_,
                [pull, finish] {
                    [](std::function<QCoro::Task<>()> p, std::function<void()> f) -> QCoro::Task<> {
                        try {
                            co_await p();
                        } catch (...) {
                            // a failed pull simply ends the refresh
                        }
                        f();
                    }(pull, finish);
                },
                Qt::QueuedConnection);
        }
    }
    co_await *shared;
}

// An unknown device triggers one refresh and a second lookup, so a device just added to the roster
// can get in without waiting for another sync. No key, malformed Base64 and a wrong signature all
// answer false. The strings are taken by value because the coroutine may suspend.
QCoro::Task<bool> LanAuthService::verifyDeviceSig(std::string deviceId, std::string primaryNonce, std::string sigBase64) {
    auto key = roster_.publicKeyFor(deviceId);
    if (!key) {
        co_await refreshRosterOnDemand();
        key = roster_.publicKeyFor(deviceId);
    }
    if (!key)
        co_return false;
    try {
        co_return DeviceKeypair::verifyBase64(clientAuthBytes(primaryNonce), sigBase64, *key);
    } catch (...) {
        co_return false;
    }
}

// Expired sessions are swept here rather than by a timer. A device may hold several sessions at
// once, since an earlier one is not replaced.
LanSession LanAuthService::mintSession(const std::string& deviceId) {
    const auto now = clock_();
    std::string token = generateSecureToken();
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [&](const auto& kv) { return kv.second.expiry <= now; });
    const auto expiry = now + kSessionLifetime;
    sessions_[token] = {deviceId, expiry};
    return {token, expiry};
}

std::optional<std::string> LanAuthService::sessionDeviceId(const std::string& token) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(token);
    if (it == sessions_.end())
        return std::nullopt;
    // The expiry is fixed at minting and use does not extend it; at exactly 3600 seconds the
    // session is already over.
    if (!(now < it->second.expiry)) {
        sessions_.erase(it);
        return std::nullopt;
    }
    return it->second.deviceId;
}

system_clock::time_point LanAuthService::recordPresence(const std::string& deviceId) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    // Updating in place keeps one entry per device and the order of first sighting, which
    // liveDeviceIds passes on.
    for (auto& [id, at] : presence_)
        if (id == deviceId) {
            at = now;
            return now;
        }
    presence_.emplace_back(deviceId, now);
    return now;
}

// The own id comes first, even with no roster. Others need both the secondary role in the roster
// and a presence at most 900 seconds old, so a device removed from the roster drops out even if it
// was seen a moment ago.
std::vector<std::string> LanAuthService::liveDeviceIds(const std::string& ownDeviceId) {
    std::vector<std::string> out{ownDeviceId};
    auto roster = roster_.load();
    if (!roster)
        return out;
    std::vector<std::string> secondaries;
    for (const auto& d : roster->devices)
        if (d.role == "secondary" && d.deviceId != ownDeviceId)
            secondaries.push_back(d.deviceId);
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    for (const auto& [id, at] : presence_)
        if (std::find(secondaries.begin(), secondaries.end(), id) != secondaries.end() && now - at <= kPresenceLive)
            out.push_back(id);
    return out;
}

// An empty list removes all sessions and presence. Nonces stay, as they are not tied to a device.
void LanAuthService::evictDevicesNotIn(const std::vector<std::string>& ids) {
    auto keep = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [&](const auto& kv) { return !keep(kv.second.deviceId); });
    std::erase_if(presence_, [&](const auto& kv) { return !keep(kv.first); });
}

void LanAuthService::clearPresence() {
    std::lock_guard lock(mutex_);
    presence_.clear();
}

namespace {

// Missing or null gives none; any other non-text member is a bad request.
std::optional<std::string> textMember(const nlohmann::json& body, const char* name) {
    // The contains test must come first: operator[] on a const JSON object has undefined behaviour
    // for a missing key.
    if (!body.contains(name) || body[name].is_null())
        return std::nullopt;
    if (!body[name].is_string())
        throw HttpError(400, "invalid_json");
    return body[name].get<std::string>();
}

} // namespace

void LanHandler::mount(Router& router) {
    router.post("/api/lan/challenge", [this](HttpRequest& req) {
        return guarded(req, [&] {
            const auto body = parseJsonObject(req.body);
            const auto nonce = textMember(body, "secondaryNonce");
            if (!nonce || nonce->empty())
                return HttpResponse::error(400, "missing secondaryNonce");
            // Signing comes before issuing, so a signing failure leaves no unused nonce in the
            // table.
            const std::string sig = auth_.signSecondaryNonce(*nonce);
            const std::string primaryNonce = auth_.issuePrimaryNonce();
            return HttpResponse::json(200, {{"primaryNonce", primaryNonce}, {"primarySig", sig}});
        });
    });
    postAsync(router, "/api/lan/auth", [this](HttpRequest& req) -> QCoro::Task<HttpResponse> {
        // The service outlives the server that routes to it.
        return guardedAsync(req, [auth = &auth_, &req] {
            return [](LanAuthService* auth, HttpRequest& req) -> QCoro::Task<HttpResponse> {
                const auto body = parseJsonObject(req.body);
                const auto deviceId = textMember(body, "deviceId");
                const auto nonce = textMember(body, "primaryNonce");
                const auto sig = textMember(body, "sig");
                if (!deviceId || !nonce || !sig)
                    co_return HttpResponse::error(400, "missing fields");
                // Consumed before the signature is checked, so a failed attempt also uses up the
                // nonce and the device must start again from the challenge.
                if (!auth->consumePrimaryNonce(*nonce))
                    co_return HttpResponse::error(401, "bad nonce");
                const auto verifyDeviceSigResult = co_await auth->verifyDeviceSig(*deviceId, *nonce, *sig);
                if (!verifyDeviceSigResult)
                    co_return HttpResponse::error(401, "verification failed");
                const LanSession session = auth->mintSession(*deviceId);
                co_return HttpResponse::json(200, {{"lanSessionToken", session.token}, {"expiresAt", isoUtc(session.expiry)}});
            }(auth, req);
        });
    });
    router.get("/api/lan/roster", [this](HttpRequest&) {
        auto roster = roster_.load();
        if (!roster)
            return HttpResponse::json(200, {{"rosterVersion", 0},
                                            {"primary", nullptr},
                                            {"devices", nlohmann::ordered_json::array()}});
        return HttpResponse::json(200, roster->toJson());
    });
    router.post("/api/lan/presence", [this](HttpRequest& req) {
        // Set by lanAuthMiddleware from the session, so a device can record presence only under
        // its own id. If the middleware did not run, the answer is 401.
        const std::string* id = req.contextValue<std::string>("lanDeviceId");
        if (!id)
            return HttpResponse::error(401, "lan_auth_required");
        auth_.recordPresence(*id);
        return HttpResponse::json(200, {{"ok", true}});
    });
}

Middleware lanAuthMiddleware(std::function<LanAuthService&()> service) {
    return [service](HttpRequest& request, Next next) {
        return [](std::decay_t<decltype(service)> service, HttpRequest& request,
                  Next next) -> QCoro::Task<HttpResponse> {
            // Exact matches: these routes must be reachable before a session exists, and a longer
            // path under them still needs one.
            if (request.path == "/health" || request.path == "/api/lan/challenge" || request.path == "/api/lan/auth")
                co_return co_await next(request);
            const std::string auth = request.header("authorization");

            // The prefix is 7 characters long and case-sensitive. Any other scheme leaves the
            // token empty, and the request gets 401 without a session lookup.
            std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
            std::optional<std::string> deviceId;
            if (!token.empty())
                deviceId = service().sessionDeviceId(token);
            if (!deviceId)
                co_return HttpResponse::error(401, "lan_auth_required");
            request.context["lanDeviceId"] = *deviceId;
            co_return co_await next(request);
        }(service, request, std::move(next));
    };
}

} // namespace glimmerpad::network
