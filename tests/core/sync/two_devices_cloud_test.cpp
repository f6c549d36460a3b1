// Two devices of one store over the in-process primary and the stand-in cloud: a device enrolled in
// the cloud since the primary's last roster pull passes its first LAN handshake, the unknown device's
// knock having pulled the roster once, and the next heartbeat names it among the live devices.
#include "core/cloud/accounts_client.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/server_fixture.h"
#include "core/sync/cloud_roster_workers.h"
#include "standin_cloud/standin_test_support.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace network;
using nlohmann::json;

// Turns a constant into the asynchronous source the workers expect. The text is captured by value,
// so the source stays valid after the caller's string is gone.
sync::CloudTextSource fixed(std::string value) {
    return [value] { return test::ready<std::optional<std::string>>(value); };
}

// A free coroutine taking the pointer as a parameter, because parameters are kept in the coroutine
// frame. Captures of a coroutine lambda live in the lambda object and could be gone when it
// resumes.
QCoro::Task<> pullFor(sync::RosterService* service) { co_await service->pullOnce(); }

// Takes `own` by value for the same reason: the frame then holds its own copy.
QCoro::Task<std::vector<std::string>> liveOf(LanAuthService* lan, std::string own) {
    std::vector<std::string> ids = lan->liveDeviceIds(own);
    co_return ids;
}

// The order of steps carries the test: create the store, pull the roster once, enrol the desk, and
// only then let it knock. Enrolling before that first pull would make the desk known already, and
// nothing would be learnt at the handshake.
TEST(TwoDevices, AnEnrolledDeviceIsLearntAtItsFirstHandshakeAndReportedLive) {
    StandinCloud cloud;
    AccountsClient client;
    PrimaryFixture fx;
    std::shared_ptr<Pipeline> pipeline = fx.pipeline();
    // Posts straight into the primary's pipeline and blocks until the reply is there. A null body
    // is sent as empty text, not as the word `null`, and the bearer header is set only when a
    // token is given.
    const auto send = [&](const std::string& path, const json& body, const std::string& bearer = {}) {
        HttpRequest q;
        q.method = "POST";
        q.path = path;
        q.body = body.is_null() ? std::string() : body.dump();
        if (!bearer.empty())
            q.headers.set("Authorization", "Bearer " + bearer);
        return test::waitFor(pipeline->handle(q), 20000);
    };

    // The owner makes the store with this primary, which claims its certificate.
    test::waitFor(client.login("owner@example.com", cloud.url()), 20000);
    const json codes = json::parse(cloudCall("GET", cloud.url() + "/standin/accounts/codes").body);
    const auto tokens = test::waitFor(
        client.verifyOtp("owner@example.com", codes["codes"][0]["code"].get<std::string>(), cloud.url()), 20000);
    ASSERT_TRUE(tokens);
    CreateStoreRequest made;
    made.name = "Lotus Nails";
    made.deviceId = fx.primary.id;
    made.publicKey = fx.primary.publicKey();
    made.nonce = "n-1";
    const CreatedStore store = test::waitFor(client.createStore(made, tokens->access, cloud.url()), 20000);
    // The claim is made with the device token from the store just created, not with the owner's
    // access token.
    ASSERT_TRUE(test::waitFor(client.claimPrimaryCert(fx.cert.fingerprint, store.deviceToken, cloud.url(), store.storeId), 20000));

    sync::RosterService::Inputs r;
    r.accounts = std::make_shared<AccountsClient>();
    r.roster = &fx.roster;
    r.storeId = fixed(store.storeId);
    r.deviceToken = fixed(store.deviceToken);
    r.endpoint = fixed(cloud.url());
    sync::RosterService roster(std::move(r));
    ASSERT_TRUE(test::waitFor(roster.pullOnce(), 20000));
    sync::RosterService* service = &roster;
    // Lets the LAN handshake start a roster pull by itself. The service is declared after `fx`, so
    // no handshake may run once it has been destroyed.
    fx.lanAuth.setRosterPull([service] { return pullFor(service); });
    // Taken after the first pull, so the later comparison counts only what the handshake causes.
    const std::size_t pullsBefore = cloud.requestsTo("GET", "/v1/stores/<storeId>/devices").size();

    // A new front desk is enrolled in the cloud; the primary has not heard of it.
    DeviceIdentity desk{"dev-desk-2"};
    EnrollRequest enrol{store.storeId, desk.id, desk.publicKey(), "Front desk 2", std::nullopt};
    ASSERT_TRUE(test::waitFor(client.enrollDevice(enrol, tokens->access, cloud.url()), 20000));
    // Enrolling talks to the cloud alone, so the primary still has no key for this device.
    EXPECT_FALSE(fx.roster.publicKeyFor(desk.id));

    const HttpResponse challenge = send("/api/lan/challenge", json{{"deviceId", desk.id}, {"secondaryNonce", "n"}});
    ASSERT_EQ(challenge.status, 200) << challenge.body;
    const std::string nonce = json::parse(challenge.body)["primaryNonce"];
    // The desk signs bytes derived from the primary's nonce with its own key. Checking that
    // signature takes the desk's public key, which the primary can only have from the fresh pull.
    const HttpResponse auth = send(
        "/api/lan/auth",
        json{{"deviceId", desk.id}, {"primaryNonce", nonce}, {"sig", desk.keypair.signBase64(clientAuthBytes(nonce))}});
    ASSERT_EQ(auth.status, 200) << auth.body;
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/stores/<storeId>/devices").size(), pullsBefore + 1)
        << "the unknown device's knock pulled the roster once";
    EXPECT_EQ(fx.roster.publicKeyFor(desk.id), desk.publicKey());

    const std::string session = json::parse(auth.body)["lanSessionToken"];
    // Presence is reported under the session token before the heartbeat below asks who is live.
    ASSERT_EQ(send("/api/lan/presence", json(), session).status, 200);

    sync::HeartbeatScheduler::Inputs h;
    h.accounts = std::make_shared<AccountsClient>();
    h.storeId = fixed(store.storeId);
    h.deviceToken = fixed(store.deviceToken);
    h.endpoint = fixed(cloud.url());
    LanAuthService* lan = &fx.lanAuth;
    const std::string own = fx.primary.id;
    // Evaluated when the heartbeat ticks and not when it is set up, so it sees the session that
    // was just opened.
    h.liveDeviceIds = [lan, own] { return liveOf(lan, own); };
    sync::HeartbeatScheduler heartbeat(std::move(h));
    ASSERT_TRUE(test::waitFor(heartbeat.tick(), 20000));
    const json beats = json::parse(cloudCall("GET", cloud.url() + "/standin/roster/" + store.storeId + "/heartbeats").body);
    ASSERT_EQ(beats["heartbeats"].size(), 1u);
    EXPECT_EQ(beats["heartbeats"][0]["deviceId"], fx.primary.id);
    // Two plain strings in braces make a JSON array, and arrays compare in order: the primary's
    // own id comes first, then the desk.
    EXPECT_EQ(beats["heartbeats"][0]["liveDeviceIds"], (json{fx.primary.id, desk.id}));
}

} // namespace
} // namespace glimmerpad::test
