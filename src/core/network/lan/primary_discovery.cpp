/*
 * Finds the store's primary on the local network and decides whether to believe it. A scan asks
 * the neighbouring addresses for their health and yields candidates, which are mere claims. The
 * verifier then runs the handshake with the candidate, reads its roster over the same client,
 * compares it with the certificate presented and saves it. The locator picks the verified
 * candidate with the newest roster, while the bootstrap applies the same verifier to one known
 * address.
 */
#include "core/network/lan/primary_discovery.h"

#include "core/network/lan/lan_session.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::network {

// Any certificate is accepted, because the peer's is not known yet. An answer through this client
// therefore proves nothing about who sent it.
std::shared_ptr<ApiClient> discoveryProbeClient(const std::string& host, std::uint16_t port) {
    return std::make_shared<ApiClient>(QtHttpTransport::acceptingAnyCertificate(apiBaseUrl(host, port)), Headers{},
                                       kDiscoveryProbeLimits);
}

// Answers the health body if it is a JSON object, and nothing on a transport error, bad JSON or
// another type. The host and port are passed as arguments so that the coroutine holds its own
// copies.
HealthProbe discoveryHealthProbe(std::uint16_t port) {
    return [port](std::string host) {
        return [](std::decay_t<decltype(port)> port, std::string host) -> QCoro::Task<std::optional<nlohmann::json>> {
            std::optional<nlohmann::json> health;
            auto client = discoveryProbeClient(host, port);
            try {
                ApiReply reply = co_await client->get("/health");
                nlohmann::json body = reply.json();
                if (body.is_object())
                    health = std::move(body);
            } catch (const std::exception&) {
            }
            co_return health;
        }(port, std::move(host));
    };
}

QCoro::Task<std::vector<PrimaryCandidate>> LanPrimaryScanner::scan(std::string storeId) {
    std::vector<PrimaryCandidate> out;
    const auto own = ownAddress_ ? ownAddress_() : std::nullopt;
    if (!own || own->find('.') == std::string::npos)
        co_return out;
    const std::string prefix = own->substr(0, own->rfind('.'));
    std::vector<std::string> hosts;
    for (int i = 1; i <= 254; ++i) {
        std::string host = prefix + "." + std::to_string(i);
        if (host != *own)
            hosts.push_back(std::move(host));
    }
    // Batches limit how many probes are open together, and the next starts only when the slowest
    // of the current one has ended. With a batch of 50, 253 hosts take six rounds, the last with
    // 3. The batch size must be positive, or start would not advance.
    for (size_t start = 0; start < hosts.size(); start += static_cast<size_t>(batch_)) {
        const size_t end = std::min(hosts.size(), start + static_cast<size_t>(batch_));
        std::vector<QCoro::Task<std::optional<nlohmann::json>>> probes;
        for (size_t i = start; i < end; ++i)
            probes.push_back(probe_(hosts[i]));   // eager: all of the batch run at once
        // Awaited in host order, not in order of arrival, so the candidates come out sorted by
        // address.
        for (size_t i = start; i < end; ++i) {
            std::optional<nlohmann::json> health;
            // A probe that throws counts as a host with no answer; the rest of the batch is still
            // read.
            try {
                health = co_await std::move(probes[i - start]);
            } catch (...) {
            }
            if (!health || !health->is_object())
                continue;
            const auto& h = *health;
            // The null JSON default lets a missing field or one of another type compare unequal
            // instead of throwing, so odd replies from other devices are skipped.
            if (h.value("storeId", nlohmann::json()) == storeId && h.value("role", nlohmann::json()) == "primary" &&
                h.contains("deviceId") && h["deviceId"].is_string() && !h["deviceId"].get<std::string>().empty())
                out.push_back({hosts[i], h["deviceId"].get<std::string>()});
        }
    }
    co_return out;
}

// Verifies the candidates one after another and takes the highest roster version. The sort is
// stable, so with versions 7, 9 and 9 the 9 found first in the scan wins.
QCoro::Task<std::optional<VerifiedPrimary>> PrimaryLocator::locate(std::string storeId) {
    const auto candidates = co_await scanner_->scan(storeId);
    std::vector<VerifiedPrimary> verified;
    for (const auto& c : candidates)
        if (auto v = co_await verify_(c))
            verified.push_back(*v);
    if (verified.empty())
        co_return std::nullopt;
    std::stable_sort(verified.begin(), verified.end(),
                     [](const auto& a, const auto& b) { return a.rosterVersion > b.rosterVersion; });
    co_return verified.front();
}

// Gives the first candidate without any verification, so the result is only what that host says of
// itself.
QCoro::Task<std::optional<PrimaryCandidate>> PrimaryLocator::scanOnly(std::string storeId) {
    const auto candidates = co_await scanner_->scan(storeId);
    if (candidates.empty())
        co_return std::nullopt;
    co_return candidates.front();
}

namespace {
// Turns the exception type into the text filed with an event. Types not listed here, such as JSON
// errors, become "Exception".
std::string kindOf(const std::exception& e) {
    if (dynamic_cast<const ApiError*>(&e))
        return "ApiError";
    if (dynamic_cast<const LanHandshakeException*>(&e))
        return "LanHandshakeException";
    if (dynamic_cast<const std::invalid_argument*>(&e))
        return "ArgumentError";
    return "Exception";
}

// Does nothing without a report function, as in the bootstrap. The kind is left out of the context
// when none is given.
void fileCandidateEvent(const std::function<void(const ClientEvent&)>& report, const char* severity,
                        std::string message, const PrimaryCandidate& c, std::optional<std::string> kind) {
    if (!report)
        return;
    ClientEvent event;
    event.type = "emergency_switch";
    event.severity = severity;
    event.message = std::move(message);
    event.context["ip"] = c.host;
    event.context["deviceId"] = c.deviceId;
    if (kind)
        event.context["kind"] = *kind;
    report(event);
}
} // namespace

// The returned verifier answers nothing on any failed check, and a candidate passes only after its
// roster has been saved. Handshake failures after the primary's signature has held, and failures
// to read or save the roster, are also reported as events; the other rejections are just logged.
CandidateVerifier makeCandidateVerifier(std::string ownDeviceId, ClientSource clients, DeviceKeypair& keypair,
                                        RosterStore& roster, std::function<void(const ClientEvent&)> reportEvent) {
    // The keypair and the roster are the device's own and outlive every verification.
    return [ownDeviceId, clients, &keypair, &roster, report = std::move(reportEvent)](PrimaryCandidate c) {
        return [](std::decay_t<decltype(ownDeviceId)> ownDeviceId, std::decay_t<decltype(clients)> clients,
                  DeviceKeypair* keypair, RosterStore* roster, std::decay_t<decltype(report)> report,
                  PrimaryCandidate c) -> QCoro::Task<std::optional<VerifiedPrimary>> {
            const QString host = QString::fromStdString(c.host);
            if (c.deviceId == ownDeviceId) {
                qDebug() << "[verifyCandidate] candidate is our own deviceId; reject";
                co_return std::nullopt;
            }
            // The key must already be in the roster. It is never taken from the candidate, which
            // could otherwise vouch for itself.
            const auto key = roster->publicKeyFor(c.deviceId);
            if (!key) {
                qDebug().noquote() << "[verifyCandidate] no cached key for" << QString::fromStdString(c.deviceId);
                co_return std::nullopt;
            }
            auto client = clients(c.host);
            std::string presented;
            std::string token;
            try {
                token = co_await runLanHandshake(*client, *keypair, ownDeviceId, *key, &presented);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[verifyCandidate] handshake failed for" << host << ":" << e.what();
                const auto* handshake = dynamic_cast<const LanHandshakeException*>(&e);
                // Uses message() and not what(), which starts with the class name and would match
                // neither text below.
                const std::string what = handshake ? handshake->message() : std::string();
                // Both texts arise only after the primary's signature was verified, so a stranger
                // that fails the challenge files no event. The prefix "auth failed: " is 13
                // characters long, so substr(13) keeps just the reason.
                if (what == "no token in auth response")
                    fileCandidateEvent(report, "warning", "candidate auth response missing token", c, std::nullopt);
                else if (what.starts_with("auth failed: "))
                    fileCandidateEvent(report, "warning", "candidate auth failed: " + what.substr(13), c, kindOf(e));
                co_return std::nullopt;
            }
            std::optional<RosterResult> served;
            try {
                ApiRequest req = ApiClient::make("GET", "/api/lan/roster", std::nullopt);
                req.headers.set("Authorization", "Bearer " + token);
                const ApiReply reply = co_await client->send(req);
                const auto body = replyObject(reply);
                // Also rejects a primary that has no roster yet: its route answers with a null
                // primary and version 0.
                if (!body.contains("primary") || !body["primary"].is_object() ||
                    !body["primary"].value("certFingerprint", nlohmann::json()).is_string() ||
                    !body.value("rosterVersion", nlohmann::json()).is_number()) {
                    qDebug().noquote() << "[verifyCandidate] malformed roster from" << host;
                    co_return std::nullopt;
                }
                // The roster must name the certificate this very peer presents, on this connection too.
                if (reply.peerFingerprint != presented || body["primary"]["certFingerprint"] != presented ||
                    body["primary"].value("deviceId", "") != c.deviceId) {
                    qDebug().noquote() << "[verifyCandidate] roster does not match the verified peer at" << host;
                    co_return std::nullopt;
                }
                // Parsed only after the checks against the peer. If it throws, the catch below
                // treats it as a failed read.
                served = RosterResult::fromJson(body);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[verifyCandidate] roster read failed for" << host << ":" << e.what();
                fileCandidateEvent(report, "warning", std::string("candidate roster read failed: ") + e.what(), c, kindOf(e));
                co_return std::nullopt;
            }
            try {
                // A failed save rejects a candidate that passed every check, so a verified result
                // always means its roster was stored.
                roster->save(*served);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[verifyCandidate] roster save failed for" << host << ":" << e.what();
                fileCandidateEvent(report, "error", std::string("candidate roster save failed: ") + e.what(), c, kindOf(e));
                co_return std::nullopt;
            }
            co_return VerifiedPrimary{c.host, served->rosterVersion};
        }(ownDeviceId, clients, &keypair, &roster, report, std::move(c));
    };
}

// Works only if the primary's key is already cached: it brings the stored roster up to date but
// cannot establish the first trust.
QCoro::Task<bool> bootstrapRosterFromPrimary(std::string ownDeviceId, ClientSource clients, DeviceKeypair& keypair,
                                             std::string primaryDeviceId, std::string primaryAddress, RosterStore& roster) {
    if (!roster.publicKeyFor(primaryDeviceId)) {
        qDebug().noquote() << "[rosterBootstrap] no cached key for" << QString::fromStdString(primaryDeviceId) << "; abort";
        co_return false;
    }
    auto verify = makeCandidateVerifier(ownDeviceId, clients, keypair, roster);
    // A named candidate: GCC 12 frees a temporary aggregate handed to a coroutine lambda twice.
    const PrimaryCandidate candidate{primaryAddress, primaryDeviceId};
    std::optional<VerifiedPrimary> verified = co_await verify(candidate);
    // True means the handshake, the roster checks and the save all succeeded.
    co_return verified.has_value();
}

} // namespace glimmerpad::network
