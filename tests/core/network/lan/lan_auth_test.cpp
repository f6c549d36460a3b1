/*
 * Exercises the LAN session handshake and the action tokens that guarded routes ask for on top of
 * it, mostly by passing requests to the pipeline in process, without a socket. A challenge yields
 * the primary's nonce, the device signs it, and auth trades the signature for a session token that
 * later requests carry as a bearer header. A guarded route then also wants a staff member's token
 * in X-Action-Token. Expiry is tested by advancing a fake clock, so no test waits for real time.
 * The last test works on the stored certificate and keys alone.
 */
#include "core/network/server_fixture.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <thread>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

// The body is kept parsed for comparisons, while raw still has the headers and the exact text.
struct LanReply {
    int status;
    json body;
    HttpResponse raw;
};

// The fixture is held by reference and must outlive this object. It is also declared first because
// the pipeline's initialiser uses it, and members are initialised in the order of their
// declaration.
struct InProcess {
    test::PrimaryFixture& fx;
    std::shared_ptr<Pipeline> pipeline = fx.pipeline();

    LanReply send(std::string method, std::string path, std::string body = {}, Headers headers = {}) {
        HttpRequest req;
        req.method = std::move(method);
        req.path = std::move(path);
        req.body = std::move(body);
        req.headers = std::move(headers);
        HttpResponse r = test::waitFor(pipeline->handle(req));
        // A body that is not JSON becomes a discarded value instead of an exception, so tests that
        // look only at the status still work.
        json parsed = json::parse(r.body, nullptr, false);
        return {r.status, parsed, r};
    }
    // The device id is a fixed filler: tests go on to authenticate as other devices with the nonce
    // they get here, so a nonce is not tied to the id that asked for it.
    LanReply challenge(const std::string& nonce) {
        return send("POST", "/api/lan/challenge", json{{"deviceId", "x"}, {"secondaryNonce", nonce}}.dump());
    }
    LanReply auth(const std::string& deviceId, const std::string& nonce, const std::string& sig) {
        return send("POST", "/api/lan/auth", json{{"deviceId", deviceId}, {"primaryNonce", nonce}, {"sig", sig}}.dump());
    }
};

Headers bearer(const std::string& token) {
    Headers h;
    h.set("Authorization", "Bearer " + token);
    return h;
}

} // namespace

TEST(LanAuth, HandshakeProvesBothSidesAndOpensGuardedRoutes) {
    test::PrimaryFixture fx;
    InProcess api{fx};
    const std::string myNonce = generateSecureToken();
    LanReply ch = api.challenge(myNonce);
    ASSERT_EQ(ch.status, 200);
    // The primary's signature covers our nonce and the fingerprint of the certificate it serves.
    EXPECT_TRUE(DeviceKeypair::verifyBase64(challengeRespBytes(myNonce, fx.cert.fingerprint), ch.body["primarySig"],
                                            fx.primary.publicKey()));
    // The same signature checked against another fingerprint has to fail. If it passed, the
    // certificate would not be part of the signed bytes, and the signature would say nothing about
    // the connection it came over.
    EXPECT_FALSE(DeviceKeypair::verifyBase64(challengeRespBytes(myNonce, "sha256:" + std::string(64, '0')),
                                             ch.body["primarySig"], fx.primary.publicKey()));

    const std::string primaryNonce = ch.body["primaryNonce"];
    LanReply auth = api.auth("dev-secondary", primaryNonce, fx.secondary.keypair.signBase64(clientAuthBytes(primaryNonce)));
    ASSERT_EQ(auth.status, 200) << auth.raw.body;
    const std::string token = auth.body["lanSessionToken"];
    EXPECT_EQ(token.size(), 44u);
    // The trailing Z marks the time as UTC in ISO 8601.
    EXPECT_EQ(std::string(auth.body["expiresAt"]).back(), 'Z');

    EXPECT_EQ(api.send("POST", "/api/lan/presence", "", bearer(token)).body, json({{"ok", true}}));
    LanReply roster = api.send("GET", "/api/lan/roster", "", bearer(token));
    EXPECT_EQ(roster.body["rosterVersion"], 3);
    EXPECT_EQ(roster.body["primary"]["certFingerprint"], fx.cert.fingerprint);
    EXPECT_EQ(fx.lanAuth.liveDeviceIds("dev-primary"), (std::vector<std::string>{"dev-primary", "dev-secondary"}));

    // The same nonce never opens a second session.
    EXPECT_EQ(api.auth("dev-secondary", primaryNonce, fx.secondary.keypair.signBase64(clientAuthBytes(primaryNonce))).body,
              json({{"error", "bad nonce"}}));
}

TEST(LanAuth, RefusesBadHandshakes) {
    test::PrimaryFixture fx;
    InProcess api{fx};
    // Each attempt needs a nonce of its own, since an attempt uses it up. With a stale one the
    // signature cases would stop at "bad nonce" and never reach the check they are about.
    auto freshNonce = [&] { return std::string(api.challenge(generateSecureToken()).body["primaryNonce"]); };
    auto signedBy = [](test::DeviceIdentity& d, const std::string& n) { return d.keypair.signBase64(clientAuthBytes(n)); };
    test::DeviceIdentity stranger{"dev-stranger"};

    struct Case {
        const char* name;
        // Held as a function so that the request, and any nonce it needs, is made only when the
        // loop gets to the case.
        std::function<LanReply()> run;
        int status;
        json body;
    };
    // The unknown nonce comes with a useless signature and is still answered "bad nonce", so the
    // nonce is checked before the signature. A wrong key and a device outside the roster get the
    // same answer, which therefore does not reveal which ids are known.
    std::vector<Case> cases = {
        {"malformed JSON", [&] { return api.send("POST", "/api/lan/auth", "{"); }, 400, {{"error", "invalid_json"}}},
        {"body is an array", [&] { return api.send("POST", "/api/lan/challenge", "[]"); }, 400, {{"error", "invalid_json"}}},
        {"nonce of another type", [&] { return api.send("POST", "/api/lan/challenge", R"({"secondaryNonce":5})"); },
         400, {{"error", "invalid_json"}}},
        {"empty secondary nonce", [&] { return api.challenge(""); }, 400, {{"error", "missing secondaryNonce"}}},
        {"missing sig", [&] { return api.send("POST", "/api/lan/auth", R"({"deviceId":"a","primaryNonce":"b"})"); },
         400, {{"error", "missing fields"}}},
        {"unknown nonce", [&] { return api.auth("dev-secondary", generateSecureToken(), "x"); }, 401, {{"error", "bad nonce"}}},
        {"signature not Base64", [&] { return api.auth("dev-secondary", freshNonce(), "%%%"); }, 401,
         {{"error", "verification failed"}}},
        {"signed by another key", [&] { auto n = freshNonce(); return api.auth("dev-secondary", n, signedBy(stranger, n)); },
         401, {{"error", "verification failed"}}},
        {"device not in the roster", [&] { auto n = freshNonce(); return api.auth("dev-stranger", n, signedBy(stranger, n)); },
         401, {{"error", "verification failed"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanReply r = c.run();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }

    // A wrong signature burns the nonce.
    const std::string n = freshNonce();
    EXPECT_EQ(api.auth("dev-secondary", n, signedBy(stranger, n)).status, 401);
    // This time the key is the right one, so only the used-up nonce can explain the refusal.
    EXPECT_EQ(api.auth("dev-secondary", n, signedBy(fx.secondary, n)).body, json({{"error", "bad nonce"}}));

    // A nonce presented after its 120 s.
    const std::string old = freshNonce();
    fx.clock.advance(121s);
    // The signature is good and the nonce unused, so its age alone decides.
    EXPECT_EQ(api.auth("dev-secondary", old, signedBy(fx.secondary, old)).body, json({{"error", "bad nonce"}}));
}

TEST(LanAuth, SessionsExpireAndOnlyBearerCounts) {
    test::PrimaryFixture fx;
    InProcess api{fx};
    const std::string token = fx.sessionFor("dev-secondary").token;
    Headers lower;
    // Header names are compared without regard to case, so it is the scheme word that fails here:
    // the value has to start with "Bearer", capital letter included.
    lower.set("authorization", "bearer " + token);
    EXPECT_EQ(api.send("GET", "/api/lan/roster", "", lower).body, json({{"error", "lan_auth_required"}}));
    EXPECT_EQ(api.send("GET", "/api/lan/roster", "", bearer(token)).status, 200);
    // A session lasts no longer than an hour, and the 3600 s mark itself already counts as
    // expired.
    fx.clock.advance(3600s);
    EXPECT_EQ(api.send("GET", "/api/lan/roster", "", bearer(token)).body, json({{"error", "lan_auth_required"}}));
    EXPECT_EQ(api.send("POST", "/api/lan/presence").status, 401);
}

TEST(LanAuth, NonceMapIsPrunedAndBounded) {
    test::PrimaryFixture fx;
    for (int i = 0; i < 50; ++i)
        fx.lanAuth.issuePrimaryNonce();
    // Moves all 50 nonces past their lifetime. They leave the map with the next issue, which is
    // why the count is then 1 and not 51.
    fx.clock.advance(121s);
    fx.lanAuth.issuePrimaryNonce();
    EXPECT_EQ(fx.lanAuth.outstandingNonces(), 1u) << "expired nonces are pruned when a new one is issued";
    // With the one still held, this asks for 101 more than the limit. The clock is not advanced in
    // between, so it is the bound, not expiry, that keeps the count down.
    for (size_t i = 0; i < LanAuthService::kMaxNonces + 100; ++i)
        fx.lanAuth.issuePrimaryNonce();
    EXPECT_EQ(fx.lanAuth.outstandingNonces(), LanAuthService::kMaxNonces);
}

TEST(LanAuth, UnknownDeviceTriggersOneRosterPullPer15Seconds) {
    test::PrimaryFixture fx;
    test::DeviceIdentity late{"dev-late"};
    int pulls = 0;
    // The pull does its work during the call and returns a finished task. It saves a roster that
    // now contains the late device, which is what the check finds when it looks again.
    fx.lanAuth.setRosterPull([&]() -> QCoro::Task<> {
        ++pulls;
        auto r = *fx.roster.load();
        r.devices.push_back({late.id, late.publicKey(), "Late", "secondary", nullptr});
        fx.roster.save(r);
        return test::ready();
    });
    const std::string n1 = fx.lanAuth.issuePrimaryNonce();
    // The device is unknown when the call starts. The pull and the second look happen inside the
    // same call, so the device need not try again.
    EXPECT_TRUE(test::waitFor(fx.lanAuth.verifyDeviceSig(late.id, n1, late.keypair.signBase64(clientAuthBytes(n1)))));
    test::DeviceIdentity other{"dev-other"};
    const std::string n2 = fx.lanAuth.issuePrimaryNonce();
    // Its signature is genuine, but no time has passed since the last pull, so the device is
    // refused on the roster as it stands. Without this limit each unknown id could set off another
    // pull.
    EXPECT_FALSE(test::waitFor(fx.lanAuth.verifyDeviceSig(other.id, n2, other.keypair.signBase64(clientAuthBytes(n2)))));
    EXPECT_EQ(pulls, 1);
}

TEST(ActionTokens, GuardRefusalsCarryCodesAndHeaders) {
    test::PrimaryFixture fx;
    InProcess api{fx};
    // Two tokens are in play: this one admits the device to the LAN routes, while those minted
    // below say what a staff member may do. Both staff tokens run for 43200 s, or 12 hours.
    const std::string lan = fx.sessionFor("dev-secondary").token;
    const auto manager = fx.tokens.mint({Permission::accessReports}, true, 7, 43200s);
    const auto clerk = fx.tokens.mint({Permission::overrideDiscount}, true, 8, 43200s);

    struct Case {
        const char* name;
        std::optional<std::string> actionToken;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"no header", std::nullopt, 401, "missing_action_token"},
        {"empty header", "", 401, "missing_action_token"},
        {"unknown token", generateSecureToken(), 401, "invalid_action_token"},
        {"lacks the permission", clerk.token, 403, "permission_denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headers h = bearer(lan);
        if (c.actionToken)
            h.set("X-Action-Token", *c.actionToken);
        LanReply r = api.send("GET", "/api/guarded", "", h);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, json({{"error", c.error}}));
        // Sent with the 401 answers as well as the 403, so a client can tell from any of these
        // refusals which permission the route wants.
        EXPECT_EQ(r.raw.headers.value("x-required-permission"), "accessReports");
        EXPECT_FALSE(r.raw.headers.has("X-Session-Taken-Over"));
    }
    Headers ok = bearer(lan);
    ok.set("X-Action-Token", manager.token);
    EXPECT_EQ(api.send("GET", "/api/guarded", "", ok).body, json({{"staffId", 7}}));

    // A newer sign-in of staff 7 takes the old token over until its former expiry.
    const auto newer = fx.tokens.mint({Permission::accessReports}, true, 7, 43200s);
    // The new token has to be minted first, because the call names the one to keep. The old token
    // is then answered like an unknown one, and only the extra header tells a takeover from a
    // token that never existed.
    fx.tokens.revokeOthersForStaff(7, newer.token);
    LanReply taken = api.send("GET", "/api/guarded", "", ok);
    EXPECT_EQ(taken.body, json({{"error", "invalid_action_token"}}));
    EXPECT_EQ(taken.raw.headers.value("X-Session-Taken-Over"), "true");
    fx.clock.advance(43201s);
    EXPECT_FALSE(api.send("GET", "/api/guarded", "", ok).raw.headers.has("X-Session-Taken-Over"));
}

TEST(ActionTokens, RenewAndPreAuthorizedActor) {
    test::FakeClock clock;
    ActionTokenService tokens(clock.clock());
    const auto elevation = tokens.mint({Permission::voidTicket}, false, 3, 300s);
    // The token is still within its 300 s; it is the false passed to mint that makes renew refuse
    // it.
    EXPECT_FALSE(tokens.renew(elevation.token, {}).has_value());
    const auto session = tokens.mint({Permission::viewOwnReports}, true, 3, 43200s);
    ASSERT_TRUE(tokens.renew(session.token, {Permission::accessReports}).has_value());
    // Renewal replaces the permissions instead of adding to them: viewOwnReports is gone
    // afterwards.
    EXPECT_EQ(tokens.lookup(session.token)->permissions, PermissionSet{Permission::accessReports});

    HttpRequest req;
    req.headers.set("X-Action-Token", session.token);
    // The header's token has just been renewed with accessReports and would pass by itself. The
    // actor holds only closeSession, so a 403 shows which of the two was asked.
    req.context["preAuthorizedActor"] = PreAuthorizedActor{9, {Permission::closeSession}};
    try {
        requirePermission(req, Permission::accessReports, tokens);
        ADD_FAILURE() << "the pre-authorised actor decides, not the header";
    } catch (const PermissionDeniedException& e) {
        EXPECT_EQ(e.status(), 403);
    }
    try {
        requireAnyPermission(req, {Permission::taxExempt}, tokens);
        ADD_FAILURE();
    } catch (const PermissionDeniedException& e) {
        // The check for any of several permissions names none in its refusal, not even when the
        // list has a single entry.
        EXPECT_FALSE(e.toResponse().headers.has("x-required-permission"));
    }
}

TEST(DeviceIdentity, CreatedOnceEvenWithConcurrentCallers) {
    storage::InMemorySecureStore secrets;
    DeviceCertService certs(secrets);
    DeviceKeypair keys(secrets);
    // Sized before the threads start, so each thread writes only its own element and the vectors
    // need no lock.
    std::vector<std::string> fingerprints(4), publicKeys(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            fingerprints[i] = certs.ensureCert().fingerprint;
            publicKeys[i] = keys.loadOrCreate().publicKeyBase64;
        });
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(fingerprints[i], fingerprints[0]);
        EXPECT_EQ(publicKeys[i], publicKeys[0]);
    }
    // Each pair takes two writes, certificate with key and private with public key. Callers that
    // raced each other would push the count above 4.
    EXPECT_EQ(secrets.writeCount(), 4) << "one certificate, one key pair";
    // "sha256:" is 7 characters, followed by 64 hex digits.
    EXPECT_EQ(fingerprints[0].size(), 71u);

    secrets.remove("tls_key_pem");
    EXPECT_NE(certs.ensureCert().fingerprint, fingerprints[0]) << "a half-stored pair is replaced";
    secrets.remove("lan_public_key");
    DeviceKeypair reloaded(secrets);
    // The public key can be worked out from the private one, so losing it must not create a new
    // identity: the same key comes back and is stored again.
    EXPECT_EQ(reloaded.loadOrCreate().publicKeyBase64, publicKeys[0]);
    EXPECT_EQ(secrets.lanPublicKey(), publicKeys[0]);

    const std::string token = generateSecureToken();
    // 32 bytes make ten groups of three, or 40 characters, and the two bytes left over make three
    // more and one "=", 44 in all.
    EXPECT_EQ(token.size(), 44u);
    EXPECT_EQ(token.back(), '=');
    EXPECT_EQ(base64Decode(token)->size(), 32u);
}
