#include "core/network/client/api_client.h"
#include "core/network/server/https_listener.h"
#include "core/network/lan/lan_session.h"
#include "core/network/lan/primary_discovery.h"
#include "ready_task.h"
#include "server_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;

namespace {

// The secondary's client stack as the app builds it: pinned transport, LAN session interceptor.
struct SecondaryClient {
    std::shared_ptr<QtHttpTransport> transport;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LanSessionService> sessions;

    SecondaryClient(test::DeviceIdentity& me, RosterStore& roster, const std::string& base, std::string pin) {
        transport = std::make_shared<QtHttpTransport>(base, [pin] { return std::optional<std::string>(pin); });
        Headers defaults;
        defaults.set("Content-Type", "application/json");
        defaults.set("X-Device-Id", me.id);
        auto handshake = std::make_shared<ApiClient>(transport, defaults);
        auto retry = std::make_shared<ApiClient>(transport, defaults);
        api = std::make_shared<ApiClient>(transport, defaults);
        sessions = std::make_shared<LanSessionService>(handshake, roster, me.keypair, me.id);
        api->addInterceptor(std::make_shared<LanSessionInterceptor>(sessions, retry));
    }
};

std::string baseOf(const std::string& host, std::uint16_t port) { return "https://" + host + ":" + std::to_string(port); }

ApiError sendExpectingError(ApiClient& api, ApiRequest req) {
    try {
        test::waitFor(api.send(std::move(req)));
    } catch (const ApiError& e) {
        return e;
    }
    ADD_FAILURE() << "the request succeeded";
    return ApiError(ApiErrorKind::unknown, {}, std::nullopt, "");
}

} // namespace

namespace {
QCoro::Task<std::optional<nlohmann::json>> endToEndHealthOf(std::shared_ptr<ApiClient> client) {
    try {
        auto reply = co_await client->get("/health");
        nlohmann::json j = reply.json();
        j["storeId"] = "store-1";   // the fixtures' stores are unlinked; name the store here
        co_return j;
    } catch (...) {
        co_return std::nullopt;
    }
}
} // namespace

TEST(EndToEnd, SecondaryShakesHandsAndCallsAGuardedRouteOverPinnedTls) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    device::InMemoryDevicePreferences secondaryPrefs;
    RosterStore secondaryRoster(secondaryPrefs);
    secondaryRoster.save(*fx.roster.load());

    SecondaryClient client(fx.secondary, secondaryRoster, baseOf("127.0.0.1", port), fx.cert.fingerprint);
    const auto manager = fx.tokens.mint({Permission::accessReports}, true, 7, 43200s);
    ApiRequest req = ApiClient::make("GET", "/api/guarded", std::nullopt);
    req.headers.set("X-Action-Token", manager.token);
    const ApiReply reply = test::waitFor(client.api->send(req));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), nlohmann::json({{"staffId", 7}}));
    EXPECT_EQ(reply.peerFingerprint, fx.cert.fingerprint);
    EXPECT_EQ(client.sessions->handshakes(), 1);

    // Missing and invalid action tokens reach the client with the guard's codes and header.
    ApiError missing = sendExpectingError(*client.api, ApiClient::make("GET", "/api/guarded", std::nullopt));
    ASSERT_TRUE(missing.reply);
    EXPECT_EQ(missing.reply->status, 401);
    EXPECT_EQ(missing.errorCode(), "missing_action_token");
    EXPECT_EQ(missing.reply->headers.value("x-required-permission"), "accessReports");
    ApiRequest bad = ApiClient::make("GET", "/api/guarded", std::nullopt);
    bad.headers.set("X-Action-Token", generateSecureToken());
    EXPECT_EQ(sendExpectingError(*client.api, bad).errorCode(), "invalid_action_token");
    EXPECT_EQ(client.sessions->handshakes(), 1) << "action-token refusals do not restart the LAN handshake";

    // After the primary forgets sessions (a restart), one new handshake and one retry recover.
    fx.lanAuth.evictDevicesNotIn({});
    EXPECT_EQ(test::waitFor(client.api->send(req)).status, 200);
    EXPECT_EQ(client.sessions->handshakes(), 2);
}

TEST(EndToEnd, WrongPinIsRefusedBeforeAnyRequestIsSent) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    device::InMemoryDevicePreferences prefs;
    RosterStore roster(prefs);
    roster.save(*fx.roster.load());
    SecondaryClient client(fx.secondary, roster, baseOf("127.0.0.1", port), "sha256:" + std::string(64, 'a'));
    ApiError e = sendExpectingError(*client.api, ApiClient::make("POST", "/api/echo", nlohmann::ordered_json::object()));
    EXPECT_EQ(e.kind, ApiErrorKind::badCertificate);
    EXPECT_FALSE(e.reply.has_value());
    EXPECT_EQ(fx.handlerCalls.load(), 0);

    // The pin differs only in letter case: still refused.
    std::string upper = fx.cert.fingerprint;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SecondaryClient shouting(fx.secondary, roster, baseOf("127.0.0.1", port), upper);
    EXPECT_EQ(sendExpectingError(*shouting.api, ApiClient::make("GET", "/health", std::nullopt)).kind,
              ApiErrorKind::badCertificate);
}

TEST(EndToEnd, UnknownDeviceGetsLanAuthRequired) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    test::DeviceIdentity stranger{"dev-stranger"};
    device::InMemoryDevicePreferences prefs;
    RosterStore roster(prefs);
    roster.save(*fx.roster.load());
    SecondaryClient client(stranger, roster, baseOf("127.0.0.1", port), fx.cert.fingerprint);
    ApiError e = sendExpectingError(*client.api, ApiClient::make("POST", "/api/echo", nlohmann::ordered_json::object()));
    ASSERT_TRUE(e.reply);
    EXPECT_EQ(e.reply->status, 401);
    EXPECT_EQ(e.errorCode(), "lan_auth_required");
    EXPECT_EQ(fx.handlerCalls.load(), 0);
}

namespace {

// A host that answers like a primary by relaying every request to the real one, behind its own certificate.
struct RelayHost {
    test::DeviceIdentity identity{"relay"};
    DeviceCert cert = identity.cert();
    QObject mainThread;
    std::shared_ptr<ApiClient> upstream;
    std::unique_ptr<HttpsListener> listener;

    RelayHost(const std::string& host, const std::string& upstreamBase) {
        upstream = std::make_shared<ApiClient>(QtHttpTransport::acceptingAnyCertificate(upstreamBase));
        QPointer<QObject> target(&mainThread);
        auto up = upstream;
        listener = std::make_unique<HttpsListener>(ServerLimits{}, [target, up](HttpRequest req, std::function<void(HttpResponse)> reply) {
            QMetaObject::invokeMethod(target.data(), [up, req = std::move(req), reply = std::move(reply)]() mutable {
                [](std::shared_ptr<ApiClient> client, HttpRequest r, std::function<void(HttpResponse)> done) -> QCoro::Task<> {
                    ApiRequest fwd = ApiClient::make(r.method, r.path, std::nullopt);
                    if (!r.body.empty())
                        fwd.body = nlohmann::ordered_json::parse(r.body);
                    if (r.headers.has("Authorization"))
                        fwd.headers.set("Authorization", r.header("Authorization"));
                    HttpResponse out;
                    try {
                        ApiReply a = co_await client->send(fwd);
                        out = HttpResponse::json(a.status, nlohmann::ordered_json::parse(a.body));
                    } catch (const ApiError& e) {
                        out = e.reply ? HttpResponse::json(e.reply->status, nlohmann::ordered_json::parse(e.reply->body))
                                      : HttpResponse::error(502, "relay_failed");
                    }
                    done(std::move(out));
                }(up, std::move(req), std::move(reply));
            }, Qt::QueuedConnection);
        });
        listener->start(cert.certPem, cert.keyPem, host, 0);
    }
};

} // namespace

TEST(Discovery, RelayIsNotPinnedAndHighestRosterVersionWins) {
    // Two real primaries of the store on 127.0.0.5 and 127.0.0.9 and a relay on 127.0.0.7.
    test::PrimaryFixture low, high{"dev-primary-b"};
    {
        auto r = *low.roster.load();
        r.rosterVersion = 7;
        low.roster.save(r);
    }
    test::DeviceIdentity me{"dev-tablet"};
    auto rosterFor = [&](test::PrimaryFixture& p, long long version) {
        RosterResult r;
        r.rosterVersion = version;
        r.primary = RosterPrimary{p.primary.id, p.cert.fingerprint};
        r.devices.push_back({low.primary.id, low.primary.publicKey(), "A", "primary", nullptr});
        r.devices.push_back({high.primary.id, high.primary.publicKey(), "B", "primary", nullptr});
        r.devices.push_back({me.id, me.publicKey(), "Tablet", "secondary", nullptr});
        return r;
    };
    low.roster.save(rosterFor(low, 7));
    high.roster.save(rosterFor(high, 9));
    high.lanAuth.~LanAuthService();
    new (&high.lanAuth) LanAuthService(high.primary.keypair, high.roster, high.cert.fingerprint, high.clock.clock());

    std::map<std::string, std::uint16_t> ports;
    ports["127.0.0.5"] = low.serve({}, "127.0.0.5");
    ports["127.0.0.9"] = high.serve({}, "127.0.0.9");
    RelayHost relay("127.0.0.7", baseOf("127.0.0.5", ports["127.0.0.5"]));
    ports["127.0.0.7"] = relay.listener->port();

    device::InMemoryDevicePreferences prefs;
    RosterStore myRoster(prefs);
    RosterResult cached = rosterFor(low, 1);
    cached.primary = RosterPrimary{low.primary.id, "sha256:stale"};
    myRoster.save(cached);

    ClientSource clients = [&](const std::string& host) {
        return std::make_shared<ApiClient>(QtHttpTransport::acceptingAnyCertificate(baseOf(host, ports[host])));
    };
    std::vector<std::string> probed;
    HealthProbe probe = [&](std::string host) -> QCoro::Task<std::optional<nlohmann::json>> {
        probed.push_back(host);
        if (!ports.count(host))
            return test::ready<std::optional<nlohmann::json>>(std::nullopt);   // nobody there
        return endToEndHealthOf(clients(host));
    };
    auto scanner = std::make_shared<LanPrimaryScanner>([] { return std::optional<std::string>("127.0.0.20"); }, probe);

    // The relay alone: its health names the real primary, but it is never verified or pinned.
    auto verify = makeCandidateVerifier(me.id, clients, me.keypair, myRoster);
    EXPECT_FALSE(test::waitFor(verify(PrimaryCandidate{"127.0.0.7", low.primary.id}), 20000).has_value());
    EXPECT_EQ(myRoster.primaryCertFingerprint(), "sha256:stale") << "nothing stored from a host that did not pass";

    PrimaryLocator locator(scanner, verify);
    const auto found = test::waitFor(locator.locate("store-1"), 30000);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->host, "127.0.0.9");
    EXPECT_EQ(found->rosterVersion, 9);
    EXPECT_EQ(probed.size(), 253u);
    EXPECT_EQ(std::count(probed.begin(), probed.end(), "127.0.0.20"), 0);
    const auto scanned = test::waitFor(locator.scanOnly("store-1"), 30000);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->host, "127.0.0.5");
    EXPECT_NE(myRoster.primaryCertFingerprint(), "sha256:stale");
}

TEST(EndToEnd, AVerificationRunsOnAfterTheVerifierThatStartedItIsGone) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    device::InMemoryDevicePreferences prefs;
    RosterStore roster(prefs);
    RosterResult cached = *fx.roster.load();
    cached.primary = RosterPrimary{fx.primary.id, "sha256:stale"};
    roster.save(cached);
    ClientSource clients = [port](const std::string& host) {
        return std::make_shared<ApiClient>(QtHttpTransport::acceptingAnyCertificate(baseOf(host, port)));
    };

    // The verifier goes at the end of the statement that starts it; the handshake and the roster
    // read run on without it.
    auto verification = makeCandidateVerifier(fx.secondary.id, clients, fx.secondary.keypair, roster)(
        PrimaryCandidate{"127.0.0.1", fx.primary.id});
    const auto verified = test::waitFor(std::move(verification), 20000);
    ASSERT_TRUE(verified.has_value());
    EXPECT_EQ(verified->host, "127.0.0.1");
    EXPECT_EQ(verified->rosterVersion, 3);
    EXPECT_EQ(roster.primaryCertFingerprint(), fx.cert.fingerprint) << "the verified primary's roster is kept";
}
