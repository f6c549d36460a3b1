#include "core/network/client_stack_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using test::ClientStack;
using test::StoreFixture;
using json = nlohmann::json;

TEST(EmergencyBuffer, WriteStoredOnConnectionFailureKeepsItsKey) {
    StoreFixture primary;
    ClientStack client(primary);
    client.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::connectionError); };

    ApiRequest write = ApiClient::make("POST", "/api/tickets/12/notes", nlohmann::ordered_json{{"text", "offline"}});
    const ApiError failure = test::expectApiError(client.api->send(write));
    EXPECT_EQ(failure.kind, ApiErrorKind::connectionError) << "the caller still gets the failure";
    EXPECT_EQ(client.switches, 1);
    const auto rows = client.buffered();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operation,
              R"({"method":"POST","path":"/api/tickets/12/notes","body":{"text":"offline"},"queryParameters":{}})");
    const std::string key = rows[0].idempotencyKey.value_or("");
    EXPECT_EQ(key.size(), 24u);
    EXPECT_EQ(failure.request.headers.value("Idempotency-Key"), key) << "the key the write was first sent with";
    EXPECT_FALSE(rows[0].originalEpoch);
    EXPECT_FALSE(rows[0].uploaded);
}

TEST(EmergencyBuffer, WhatIsStoredAndWhenTheRoleSwitches) {
    struct Case {
        const char* name;
        std::string method, path;
        std::optional<nlohmann::ordered_json> body;
        std::vector<std::string> flags;
        ApiErrorKind kind;
        std::set<Permission> role;
        bool stored, switched;
    };
    const nlohmann::ordered_json withReversal{{"cardReversal", {{"amount", 5}}}};
    const std::vector<Case> cases{
        {"sign-in is never stored", "POST", "/api/staff/auth", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionError, {}, false, true},
        {"the PIN clock toggle is never stored", "POST", "/api/staff/clock-toggle", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionError, {}, false, true},
        {"clock-in is never stored", "POST", "/api/staff/clock-in", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionError, {}, false, true},
        {"clock-out is never stored", "POST", "/api/staff/clock-out", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionError, {}, false, true},
        {"e-gift is never stored", "POST", "/api/egift/sell?x=1", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionError, {}, false, true},
        {"cash movement delete without the permission", "DELETE", "/api/sessions/3/cash-movements/9", std::nullopt, {}, ApiErrorKind::connectionError, {}, false, true},
        {"cash movement delete with the permission", "DELETE", "/api/sessions/3/cash-movements/9", std::nullopt, {}, ApiErrorKind::connectionError, {Permission::manageCashMovement}, true, true},
        {"refund with a card reversal", "POST", "/api/tickets/5/refunds", withReversal, {}, ApiErrorKind::connectionError, {}, true, true},
        {"refund without the permission", "POST", "/api/tickets/5/refunds", nlohmann::ordered_json::object(), {}, ApiErrorKind::receiveTimeout, {}, false, true},
        {"write to a certificate ticket", "PATCH", "/api/tickets/7/notes", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionError, {}, false, true},
        {"neverBuffer", "POST", "/api/tickets", nlohmann::ordered_json::object(), {"neverBuffer"}, ApiErrorKind::connectionError, {}, false, true},
        {"noEmergencyBuffer on a receive time-out", "POST", "/api/x", nlohmann::ordered_json::object(), {"noEmergencyBuffer"}, ApiErrorKind::receiveTimeout, {}, false, false},
        {"send time-out", "POST", "/api/x", nlohmann::ordered_json::object(), {}, ApiErrorKind::sendTimeout, {}, false, false},
        {"cancelled", "POST", "/api/x", nlohmann::ordered_json::object(), {}, ApiErrorKind::cancel, {}, false, false},
        {"a read", "GET", "/api/tickets", std::nullopt, {}, ApiErrorKind::connectionError, {}, false, true},
        {"TLS pin refused", "POST", "/api/x", nlohmann::ordered_json::object(), {}, ApiErrorKind::badCertificate, {}, true, true},
        {"connect time-out", "PUT", "/api/x", nlohmann::ordered_json::object(), {}, ApiErrorKind::connectionTimeout, {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture primary;
        ClientStack client(primary);
        client.staff.signIn(7, primary.staffToken, c.role);
        client.registry.add(7);
        const ApiErrorKind kind = c.kind;
        client.transport->inject = [kind](const ApiRequest&) { return std::optional(kind); };
        ApiRequest req = ApiClient::make(c.method, c.path, c.body);
        for (const auto& f : c.flags)
            req.setFlag(f);
        test::expectApiError(client.api->send(req));
        EXPECT_EQ(client.buffered().size(), c.stored ? 1u : 0u);
        EXPECT_EQ(client.switches, c.switched ? 1 : 0);
    }
}

TEST(EmergencyBuffer, StoredRowKeepsQueryParametersAndOnlyTheHoldHeader) {
    StoreFixture primary;
    ClientStack client(primary);
    client.epochs.update("epoch-7");
    client.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::connectionError); };
    ApiRequest req = ApiClient::make("PATCH", "/api/tickets/4/void?src=desk", nlohmann::ordered_json{{"reason", "typo"}});
    req.queryParameters = {{"force", "1"}};
    req.headers.set("X-Card-Reversal-Hold", "hold-9");
    req.headers.set("X-Other", "dropped");
    req.headers.set("Idempotency-Key", "mine");
    client.staff.signIn(7, primary.staffToken, {Permission::voidTicket});
    test::expectApiError(client.api->send(req));
    const auto rows = client.buffered();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operation,
              R"({"method":"PATCH","path":"/api/tickets/4/void?src=desk","body":{"reason":"typo"},)"
              R"("queryParameters":{"force":"1"},"headers":{"X-Card-Reversal-Hold":"hold-9"}})");
    EXPECT_EQ(rows[0].idempotencyKey, "mine") << "a caller's key is kept";
    EXPECT_EQ(rows[0].originalEpoch, "epoch-7");
}

TEST(EmergencyBuffer, StaleEpochIsRetriedOnceWithoutTheEpoch) {
    StoreFixture primary;
    ClientStack client(primary);
    client.epochs.update("stale-epoch");
    const ApiReply reply = test::waitFor(
        client.api->send(ApiClient::make("POST", "/api/tickets/8/notes", nlohmann::ordered_json{{"text", "t"}})));
    EXPECT_EQ(reply.status, 201);
    EXPECT_FALSE(client.epochs.epoch()) << "the stale epoch is forgotten";
    EXPECT_EQ(primary.runs, 1);

    // A 409 "mutation_context_changed" on a request without the header is passed on untouched.
    test::ScriptedTransport scripted;
    int calls = 0;
    scripted.script = [&](const ApiRequest&) {
        ++calls;
        return test::jsonReply(409, {{"error", "mutation_context_changed"}});
    };
    auto api = std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&scripted, [](HttpTransport*) {}));
    PrimaryEpochCache epochs;
    EmergencyBufferWiring w;
    w.epochCache = &epochs;
    w.resend = resendThrough(api);
    api->addInterceptor(std::make_shared<EmergencyBufferInterceptor>(std::move(w)));
    EXPECT_EQ(test::expectApiError(api->post("/api/x", {})).errorCode(), "mutation_context_changed");
    EXPECT_EQ(calls, 1);
    // With the header: one retry, and a second refusal is passed on.
    epochs.update("e");
    EXPECT_EQ(test::expectApiError(api->post("/api/x", {})).errorCode(), "mutation_context_changed");
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(scripted.sent.back().headers.has("X-Mutation-Epoch"));
    EXPECT_EQ(scripted.sent.back().headers.value("Idempotency-Key"), scripted.sent[1].headers.value("Idempotency-Key"));
}

TEST(CertificateTickets, LearnsFromRepliesAndPaths) {
    CertificateTicketRegistry reg;
    EXPECT_EQ(CertificateTicketRegistry::ticketIdOfPath("/api/tickets/12"), 12);
    EXPECT_EQ(CertificateTicketRegistry::ticketIdOfPath("/api/tickets/12/lines?x=1"), 12);
    EXPECT_FALSE(CertificateTicketRegistry::ticketIdOfPath("/api/tickets/12abc"));
    EXPECT_FALSE(CertificateTicketRegistry::ticketIdOfPath("/api/tickets"));

    reg.observe(ApiClient::make("POST", "/api/tickets/12/vouchers?q=1", std::nullopt), "not json");
    reg.observe(ApiClient::make("GET", "/api/tickets?status=open", std::nullopt),
                R"([{"id":3,"vouchers":[{}]},{"id":"4","vouchers":[{}]},{"id":5,"vouchers":[]}])");
    reg.observe(ApiClient::make("GET", "/api/tickets/6", std::nullopt), R"({"id":6,"vouchers":[1]})");
    reg.observe(ApiClient::make("PATCH", "/api/tickets/9", std::nullopt), R"({"id":9,"vouchers":[1]})");
    for (long long id : {12, 3, 6})
        EXPECT_TRUE(reg.holds(id)) << id;
    for (long long id : {4, 5, 9})
        EXPECT_FALSE(reg.holds(id)) << id;
}

TEST(EmergencyBuffer, SwitchStoresTheRoleAndStartsTheReplayAndRejectionsAreFiled) {
    device::InMemoryDevicePreferences prefs;
    prefs.set("device_role", "secondary");
    prefs.set("primary_device_ip", "10.0.0.5");
    device::DeviceRoleNotifier roles(prefs);
    std::vector<ClientEvent> events;
    int counted = 0;
    std::string startedFor;
    auto emergencySwitch = makeEmergencySwitch(
        roles, "10.0.0.5", [&](const ClientEvent& e) { events.push_back(e); }, [&] { ++counted; },
        [&](const std::string& address) { startedFor = address; });
    emergencySwitch();
    EXPECT_EQ(roles.role(), device::DeviceRole::emergencyBuffer);
    EXPECT_EQ(prefs.get("device_role"), "emergencyBuffer");
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(startedFor, "10.0.0.5");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "emergency_switch");
    EXPECT_EQ(events[0].message, "Primary unreachable; entering emergency buffer");

    BufferedRowRejection r{"POST", "/api/gift-cards/ABC123/load", 409, "k-1", "card_frozen", "{}", "{}"};
    const ClientEvent e = emergencyBufferRowRejectedEvent(r, [](const std::string&) { return std::string("/api/gift-cards/***/load"); });
    EXPECT_EQ(e.message, "buffered POST /api/gift-cards/***/load permanently rejected (409 card_frozen) on replay; skipped, left un-uploaded");
    EXPECT_EQ(e.context.dump(), R"({"method":"POST","path":"/api/gift-cards/***/load","statusCode":409,"idempotencyKey":"k-1","errorCode":"card_frozen"})");
    r.errorCode.clear();
    EXPECT_EQ(emergencyBufferRowRejectedEvent(r, {}).message,
              "buffered POST /api/gift-cards/ABC123/load permanently rejected (409) on replay; skipped, left un-uploaded");
}
