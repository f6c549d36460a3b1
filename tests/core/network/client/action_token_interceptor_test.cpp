/*
 * Drives the action-token interceptor through a client with a scripted transport and looks at the
 * X-Action-Token header that finally leaves. A fake staff session supplies the session, scope and
 * held tokens. When a reply refuses the token, the recovery object's prompt is asked for another
 * one and the request is sent again. One test repeats this against a store fixture instead of a
 * script, and the last covers the write counter, holds and busy test that decide whether the
 * session may lock.
 */
#include "core/network/client_stack_fixture.h"
#include "ready_task.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using test::jsonReply;
using json = nlohmann::json;

namespace {

// A client with only the action-token interceptor over a scripted peer.
struct TokenClient {
    test::ScriptedTransport transport;
    test::FakeStaffSession staff;
    SessionSafety safety;
    AuthorizationRecovery recovery;
    // The empty deleter lends the transport member to the client without giving up ownership. The
    // member is declared before api, so it is destroyed after this reference to the client is
    // released.
    std::shared_ptr<ApiClient> api{
        std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&transport, [](HttpTransport*) {}))};
    std::vector<std::pair<bool, std::optional<std::string>>> prompts;   // (reauthenticate, permission)

    TokenClient() {
        api->addInterceptor(std::make_shared<ActionTokenInterceptor>(staff, safety, recovery, resendThrough(api)));
        staff.signIn(7, "session-token");
        transport.script = [](const ApiRequest&) { return jsonReply(200, {{"ok", true}}); };
    }
    void answerPromptsWith(std::optional<std::string> token) {
        // The arguments are recorded before the answer is given, so tests can count prompts and
        // tell a reauthentication from an elevation. A token of nullopt plays a cancelled prompt.
        // The lambda keeps this, so the client object must stay in place while requests run.
        recovery.installPrompt([this, token](bool reauth, std::optional<Permission> p) -> QCoro::Task<std::optional<std::string>> {
            prompts.emplace_back(reauth, p ? std::optional<std::string>(permissionWire(*p)) : std::nullopt);
            std::optional<std::string> answer = token;
            return test::ready<std::optional<std::string>>(answer);
        });
    }
    // Refuses every request carrying `refused` (or none) with the given reply; accepts the rest.
    void refuse(std::string refused, ApiReply reply) {
        // Both values are captured by copy because the script runs after this method has returned.
        // An accepted request gets its own token echoed in the body, which lets a test read from
        // the reply which token got through.
        transport.script = [refused, reply](const ApiRequest& r) {
            const std::string sent = r.headers.value("X-Action-Token");
            return sent == refused ? reply : jsonReply(200, {{"token", sent}});
        };
    }
    // Gives the latest request, so after a recovery it is the retry and not the refused first
    // attempt. At least one request must have been sent.
    ApiRequest sent() const { return transport.sent.back(); }
};

Headers header(const std::string& name, const std::string& value) {
    Headers h;
    h.set(name, value);
    return h;
}

} // namespace

TEST(ActionTokenInterceptor, PicksScopeHeldOrSessionToken) {
    struct Case {
        const char* name;
        std::string method;
        std::vector<std::string> flags;
        bool scope, scopeLive;
        std::optional<std::string> held;
        bool heldExpired;
        std::string expectToken;
        // In the rows below, approval is expected for a scope token and for a held one, but the
        // explicit flag for a scope token alone. heldLeft says whether the held token is still
        // there after the request.
        bool expectApproval, expectExplicit, heldLeft;
    };
    // The rows fix the preference: a scope token that applies, then a held token, then the session
    // token. With a live scope and a held token, a PATCH sends "scope" and leaves "held" unspent.
    // A GET passes over the scope and sends "held" without spending it, while a DELETE with no
    // scope sends it and removes it.
    const std::vector<Case> cases{
        {"session token by default", "POST", {}, false, false, std::nullopt, false, "session-token", false, false, false},
        {"live scope on a write", "PATCH", {}, true, true, "held", false, "scope", true, true, true},
        {"a read skips the scope", "GET", {}, true, true, std::nullopt, false, "session-token", false, false, false},
        {"a read with actionScopeRead", "GET", {"actionScopeRead"}, true, true, std::nullopt, false, "scope", true, true, false},
        {"a dead scope is ignored", "POST", {}, true, false, std::nullopt, false, "session-token", false, false, false},
        {"a read gets the held token without using it", "GET", {}, true, true, "held", false, "held", true, false, true},
        {"a write uses the held token up", "DELETE", {}, false, false, "held", false, "held", true, false, false},
        {"skipElevationToken keeps it", "POST", {"skipElevationToken"}, false, false, "held", false, "held", true, false, true},
        {"an expired held token is dropped", "POST", {}, false, false, "held", true, "session-token", false, false, false},
        {"a replay never takes scope or held tokens", "POST", {"isReplay"}, true, true, "held", false, "session-token", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sending can spend the held token, so a shared client would carry one row's state into
        // the next.
        TokenClient client;
        if (c.scope)
            client.staff.scopeToken = "scope";
        client.staff.scopeLive = c.scopeLive;
        client.staff.held = c.held;
        if (c.heldExpired)
            client.staff.expiredElevations.insert("held");
        ApiRequest req = ApiClient::make(c.method, "/api/x", std::nullopt);
        for (const auto& f : c.flags)
            req.setFlag(f);
        // The default script answers 200, so no recovery runs and the recorded request shows the
        // interceptor's first choice.
        test::waitFor(client.api->send(req));
        EXPECT_EQ(client.sent().headers.value("X-Action-Token"), c.expectToken);
        EXPECT_EQ(client.sent().flag("actionApproval"), c.expectApproval);
        EXPECT_EQ(client.sent().flag("explicitActionToken"), c.expectExplicit);
        EXPECT_EQ(client.staff.held.has_value(), c.heldLeft);
    }
    // A caller's own token is left alone; nobody signed in sends none.
    TokenClient client;
    ApiRequest own = ApiClient::make("POST", "/api/x", std::nullopt);
    own.headers.set("X-Action-Token", "mine");
    test::waitFor(client.api->send(own));
    EXPECT_EQ(client.sent().headers.value("X-Action-Token"), "mine");
    client.staff.session.reset();
    test::waitFor(client.api->get("/api/x"));
    // The header must be absent altogether, not present with an empty value.
    EXPECT_FALSE(client.sent().headers.has("X-Action-Token"));
}

TEST(ActionTokenInterceptor, RefusedSessionTokenReauthenticatesOnceAndRetries) {
    TokenClient client;
    client.answerPromptsWith("fresh-token");
    // The retry carries "fresh-token", which this script accepts, so one refusal is followed by
    // one success.
    client.refuse("session-token", jsonReply(401, {{"error", "missing_action_token"}}));
    const ApiReply reply = test::waitFor(client.api->post("/api/tickets/1/void", {}));
    EXPECT_EQ(reply.json()["token"], "fresh-token");
    // The refused token was the session's own, so the credentials are reported as expired, once,
    // and the prompt is asked to reauthenticate.
    EXPECT_EQ(client.staff.credentialsExpired, 1);
    ASSERT_EQ(client.prompts.size(), 1u);
    EXPECT_TRUE(client.prompts[0].first);
    EXPECT_TRUE(client.sent().flag("authRecovered"));
    // The refused attempt and its retry must both be closed, because a write left in the counter
    // would keep the session from locking.
    EXPECT_EQ(client.safety.writesInFlight(), 0u);

    // A retry refused again is passed on: "authRecovered" stops a second prompt.
    client.transport.script = [](const ApiRequest&) { return jsonReply(401, {{"error", "invalid_action_token"}}); };
    client.prompts.clear();
    EXPECT_EQ(test::expectApiError(client.api->post("/api/x", {})).errorCode(), "invalid_action_token");
    // The first refusal asks once, and the refusal of its retry adds nothing.
    EXPECT_EQ(client.prompts.size(), 1u);

    // Cancelled prompt, a recovery-disabled request or a showing takeover notice: the refusal stays.
    TokenClient other;
    other.answerPromptsWith(std::nullopt);
    other.refuse("session-token", jsonReply(401, {{"error", "invalid_action_token"}}));
    EXPECT_EQ(test::expectApiError(other.api->post("/api/x", {})).reply->status, 401);
    ApiRequest renewal = ApiClient::make("POST", "/api/staff/session/renew", std::nullopt);
    renewal.setFlag("authRecoveryDisabled");
    test::expectApiError(other.api->send(renewal));
    other.staff.noticeShowing = true;
    test::expectApiError(other.api->post("/api/x", {}));
    // Of the three requests, the first opened the prompt that was cancelled. The renewal was
    // stopped by its flag and the last one by the notice, so the count stays at 1.
    EXPECT_EQ(other.prompts.size(), 1u);
}

namespace {
// This is a free function with a by-value parameter because the coroutine frame then holds its own
// copy of the future while suspended. The captures of a coroutine lambda live in the lambda object
// and not in the frame.
QCoro::Task<std::optional<std::string>> tokenPromptAnswered(QFuture<std::optional<std::string>> answered) {
    co_await answered;
    std::optional<std::string> token = answered.result();
    co_return token;
}
} // namespace

TEST(ActionTokenInterceptor, ConcurrentRefusalsShareOneReauthenticationPrompt) {
    TokenClient client;
    // The promise keeps the prompt unanswered until the test says so, which leaves time for both
    // requests to be refused.
    QPromise<std::optional<std::string>> pin;
    pin.start();
    QFuture<std::optional<std::string>> answered = pin.future();
    int prompts = 0;
    client.recovery.installPrompt([&](bool, std::optional<Permission>) -> QCoro::Task<std::optional<std::string>> {
        ++prompts;
        return tokenPromptAnswered(answered);
    });
    client.refuse("session-token", jsonReply(401, {{"error", "missing_action_token"}}));
    // Both requests are started before either is awaited, otherwise the first would wait for an
    // answer that has not been given yet.
    auto first = client.api->post("/api/a", {});
    auto second = client.api->post("/api/b", {});
    test::waitUntil([&] { return prompts == 1; });
    pin.addResult(std::optional<std::string>("new-token"));
    pin.finish();
    EXPECT_EQ(test::waitFor(std::move(first)).json()["token"], "new-token");
    EXPECT_EQ(test::waitFor(std::move(second)).json()["token"], "new-token");
    EXPECT_EQ(prompts, 1);
}

TEST(ActionTokenInterceptor, ElevationPromptsNeedANamedPermission) {
    // A refused held token does not expire the session; without a named permission: no prompt.
    TokenClient client;
    client.answerPromptsWith("elevated");
    client.staff.held = "held";
    // The write spends the held token when it sends it, so the requests further down fall back to
    // the session token.
    client.refuse("held", jsonReply(401, {{"error", "invalid_action_token"}}));
    test::expectApiError(client.api->post("/api/x", {}));
    EXPECT_EQ(client.staff.credentialsExpired, 0);
    EXPECT_TRUE(client.prompts.empty());

    // The permission from the header, or from the body's "requiredPermission".
    client.refuse("session-token", jsonReply(403, {{"error", "permission_denied"}}, header("x-required-permission", "voidTicket")));
    EXPECT_EQ(test::waitFor(client.api->post("/api/x", {})).json()["token"], "elevated");
    client.refuse("session-token", jsonReply(403, {{"error", "permission_denied"}, {"requiredPermission", "refundOrder"}}));
    test::waitFor(client.api->post("/api/x", {}));
    ASSERT_EQ(client.prompts.size(), 2u);
    // The false marks an elevation: the session token was valid but lacked the permission, so the
    // prompt names what is needed instead of asking for a new sign-in.
    EXPECT_EQ(client.prompts[0], std::make_pair(false, std::optional<std::string>("voidTicket")));
    EXPECT_EQ(client.prompts[1], std::make_pair(false, std::optional<std::string>("refundOrder")));

    client.refuse("session-token", jsonReply(403, {{"error", "permission_denied"}}));
    test::expectApiError(client.api->post("/api/x", {}));
    EXPECT_EQ(client.prompts.size(), 2u) << "no permission named: no prompt";

    // taxExempt refills its own header when the request carries one.
    client.transport.script = [](const ApiRequest& r) {
        return r.headers.value("X-Tax-Exempt-Token") == "elevated"
                   ? jsonReply(200, {{"action", r.headers.value("X-Action-Token")}})
                   : jsonReply(403, {{"error", "permission_denied"}}, header("x-required-permission", "taxExempt"));
    };
    ApiRequest exempt = ApiClient::make("POST", "/api/checkout/quote", std::nullopt);
    // "old-exempt" earns a 403 naming taxExempt, and the prompt's "elevated" then replaces it in
    // this same header. X-Action-Token is not touched, as the echoed "session-token" shows.
    exempt.headers.set("X-Tax-Exempt-Token", "old-exempt");
    EXPECT_EQ(test::waitFor(client.api->send(exempt)).json()["action"], "session-token");
}

TEST(ActionTokenInterceptor, TakeoverMarkEndsAnElevationOrSignsOut) {
    TokenClient client;
    // The mark is written in mixed case here and in lower case further down, and both spellings
    // have to be recognised.
    const ApiReply takenOver = jsonReply(401, {{"error", "invalid_action_token"}}, header("X-Session-Taken-Over", "true"));
    client.transport.script = [&](const ApiRequest&) { return takenOver; };
    client.staff.held = "elevation";
    test::expectApiError(client.api->post("/api/x", {}));
    EXPECT_EQ(client.staff.endedElevations, std::vector<std::string>{"elevation"});
    EXPECT_EQ(client.staff.takeovers, 0);
    // The previous write spent the elevation, so this one carries the session token. The same
    // reply now concerns the session itself and counts as a takeover.
    test::expectApiError(client.api->post("/api/x", {}));
    EXPECT_EQ(client.staff.takeovers, 1);
    // Also on a successful reply.
    client.transport.script = [](const ApiRequest&) { return jsonReply(200, json::object(), header("x-session-taken-over", "true")); };
    test::waitFor(client.api->get("/api/x"));
    EXPECT_EQ(client.staff.takeovers, 2);
}

TEST(ActionTokenInterceptor, RecoversAgainstTheRealGuard) {
    test::StoreFixture primary;
    test::ClientStack client(primary);
    // The fixture's guard refuses this token, which starts the recovery with a genuine refusal.
    client.staff.signIn(7, "expired-token", {test::kEdit});
    client.recovery.installPrompt([&](bool reauth, std::optional<Permission>) -> QCoro::Task<std::optional<std::string>> {
        std::optional<std::string> token;
        // An elevation request would get nullopt here, so the test passes only if the refusal is
        // taken as a call to reauthenticate.
        if (reauth)
            token = primary.staffToken;
        return test::ready<std::optional<std::string>>(token);
    });
    const ApiReply reply = test::waitFor(
        client.api->send(ApiClient::make("POST", "/api/tickets/2/notes", nlohmann::ordered_json{{"text", "a"}})));
    EXPECT_EQ(reply.status, 201);
    // Two attempts reached the primary, yet there is one audit row: the refused attempt left none.
    EXPECT_EQ(primary.count("audit_log"), 1);
}

TEST(SessionSafety, WaitsForWritesAndBlocksTheLock) {
    SessionSafety safety;
    ApiRequest a = ApiClient::make("POST", "/a", std::nullopt);
    // Writes are told apart by serial. Beginning serial 1 twice counts once, the lower-case
    // "delete" counts as a write and the GET does not, so the four calls below give 2.
    a.serial = 1;
    ApiRequest b = ApiClient::make("delete", "/b", std::nullopt);
    b.serial = 2;
    ApiRequest read = ApiClient::make("GET", "/c", std::nullopt);
    read.serial = 3;
    test::waitFor(safety.writesDone());   // nothing in flight: at once
    safety.beginWrite(a);
    safety.beginWrite(a);
    safety.beginWrite(b);
    safety.beginWrite(read);
    EXPECT_EQ(safety.writesInFlight(), 2u);
    EXPECT_FALSE(safety.canLock());
    bool done = false;
    // The state is passed as parameters because the temporary lambda is gone after this statement,
    // while the coroutine is still suspended. The references stay valid in its frame as long as
    // safety and done live.
    auto waiter = [](SessionSafety& s, bool& flag) -> QCoro::Task<> {
        co_await s.writesDone();
        flag = true;
    }(safety, done);
    safety.endWrite(a);
    // Gives a waiter that was woken too early the chance to run. One endWrite closed both begins
    // of serial 1, but serial 2 is still open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    safety.endWrite(b);
    test::waitUntil([&] { return done; });
    EXPECT_TRUE(safety.canLock());
    int dialog = 0;
    // The address serves as the hold's identity, so the same pointer must be passed to remove it.
    safety.addHold(&dialog);
    EXPECT_FALSE(safety.canLock());
    safety.removeHold(&dialog);
    bool typing = true;
    // The test is asked again at each canLock call, so changing typing is enough to change the
    // answer.
    safety.setBusyTest([&] { return typing; });
    EXPECT_FALSE(safety.canLock());
    typing = false;
    EXPECT_TRUE(safety.canLock());
}
