#include "core/network/server_fixture.h"
#include "core/sync/primary_locator_provider.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace glimmerpad::sync;

namespace {
// What a primary's /health answers.
nlohmann::json healthOf(const std::string& storeId, const std::string& deviceId) {
    return {{"storeId", storeId}, {"role", "primary"}, {"deviceId", deviceId}};
}

// The count is the test's own, which waits for every probe it starts.
QCoro::Task<std::optional<nlohmann::json>> answersAfterAWhile(int* inFlight, std::optional<nlohmann::json> health) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    --*inFlight;
    co_return health;
}
} // namespace

TEST(PrimaryLocatorProvider, OwnAddressPrefersAWirelessInterface) {
    const InterfaceFacts loop{true, true, true, false, {"127.0.0.1"}};
    const InterfaceFacts wired{true, true, false, false, {"10.0.0.4", "10.0.0.5"}};
    const InterfaceFacts wifi{true, true, false, true, {"192.168.1.20"}};
    const InterfaceFacts wifiDown{false, false, false, true, {"192.168.9.9"}};
    const InterfaceFacts wifiNoIpv4{true, true, false, true, {}};
    struct Case {
        const char* name;
        std::vector<InterfaceFacts> interfaces;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"wireless before wired", {loop, wired, wifi}, "192.168.1.20"},
        {"wired when the wireless one is down", {wifiDown, wired}, "10.0.0.4"},
        {"wireless without IPv4 is passed over", {wifiNoIpv4, wired}, "10.0.0.4"},
        {"loopback only", {loop}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickOwnIpv4(c.interfaces), c.expected) << c.name;
}

TEST(PrimaryLocatorProvider, FindsAndVerifiesThePrimaryOnTheOwnNetwork) {
    test::PrimaryFixture primary;
    auto pipeline = primary.pipeline();
    device::InMemoryDevicePreferences prefs;
    RosterStore roster(prefs);
    RosterResult old = *primary.roster.load();
    old.rosterVersion = 1;
    roster.save(old);

    std::vector<std::string> probed;
    int inFlight = 0, mostInFlight = 0;
    std::vector<ClientEvent> events;
    PrimaryLocatorInputs in;
    in.ownDeviceId = primary.secondary.id;
    in.keypair = &primary.secondary.keypair;
    in.roster = &roster;
    in.reportEvent = [&](const ClientEvent& e) { events.push_back(e); };
    in.ownAddress = [] { return std::optional<std::string>("10.1.2.20"); };
    in.probe = [&](std::string host) -> QCoro::Task<std::optional<nlohmann::json>> {
        probed.push_back(host);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        std::optional<nlohmann::json> health;
        if (host == "10.1.2.7")
            health = healthOf("s1", primary.primary.id);
        if (host == "10.1.2.8")   // another store's primary
            health = healthOf("s2", "dev-other");
        return answersAfterAWhile(&inFlight, std::move(health));
    };
    in.candidateClients = [&](const std::string& host) {
        EXPECT_EQ(host, "10.1.2.7");
        return std::make_shared<ApiClient>(std::make_shared<InProcessTransport>(pipeline, primary.cert.fingerprint));
    };
    auto locator = primaryLocatorProvider(in);
    const auto found = test::waitFor(locator->locate("s1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->host, "10.1.2.7");
    EXPECT_EQ(found->rosterVersion, 3);
    EXPECT_EQ(roster.load()->rosterVersion, 3) << "the verified primary's roster is stored";
    EXPECT_EQ(probed.size(), 253u);
    EXPECT_EQ(mostInFlight, 32);
    EXPECT_TRUE(events.empty());
}

TEST(PrimaryLocatorProvider, ACandidateThatFailsTheRosterReadIsFiled) {
    test::PrimaryFixture primary;
    auto pipeline = primary.pipeline();
    device::InMemoryDevicePreferences prefs;
    RosterStore roster(prefs);
    roster.save(*primary.roster.load());
    std::vector<ClientEvent> events;
    PrimaryLocatorInputs in;
    in.ownDeviceId = primary.secondary.id;
    in.keypair = &primary.secondary.keypair;
    in.roster = &roster;
    in.reportEvent = [&](const ClientEvent& e) { events.push_back(e); };
    in.ownAddress = [] { return std::optional<std::string>("10.1.2.20"); };
    in.probe = [&](std::string host) -> QCoro::Task<std::optional<nlohmann::json>> {
        if (host == "10.1.2.7")
            return test::ready<std::optional<nlohmann::json>>(healthOf("s1", primary.primary.id));
        return test::ready<std::optional<nlohmann::json>>(std::nullopt);
    };
    in.candidateClients = [&](const std::string&) {
        auto transport = std::make_shared<InProcessTransport>(pipeline, primary.cert.fingerprint);
        transport->inject = [](const ApiRequest& r) {
            return r.path == "/api/lan/roster" ? std::optional(ApiErrorKind::receiveTimeout) : std::nullopt;
        };
        return std::make_shared<ApiClient>(transport);
    };
    EXPECT_FALSE(test::waitFor(primaryLocatorProvider(in)->locate("s1")));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "emergency_switch");
    EXPECT_EQ(events[0].severity, "warning");
    EXPECT_TRUE(events[0].message.starts_with("candidate roster read failed: ")) << events[0].message;
    EXPECT_EQ(events[0].context.value("ip", ""), "10.1.2.7");
    EXPECT_EQ(events[0].context.value("deviceId", ""), primary.primary.id);
    EXPECT_EQ(events[0].context.value("kind", ""), "ApiError");
}
