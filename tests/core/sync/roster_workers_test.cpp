#include "core/network/client_stack_fixture.h"
#include "core/sync/roster_workers.h"
#include "manual_timers.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace glimmerpad::sync;
using namespace std::chrono_literals;

namespace {
// A secondary talking to the fixture primary, with its own roster cache.
struct Secondary {
    test::StoreFixture primary;
    test::ClientStack client{primary};
    device::InMemoryDevicePreferences prefs;
    RosterStore roster{prefs};
    std::vector<ClientEvent> events;
    int rosterReads = 0;

    Secondary() {
        client.transport->inject = [this](const ApiRequest& r) -> std::optional<ApiErrorKind> {
            if (r.path == "/api/lan/roster")
                ++rosterReads;
            return std::nullopt;
        };
    }
    LanClientSource source() {
        return [this] { return client.api; };
    }
    std::function<void(const ClientEvent&)> reporter() {
        return [this](const ClientEvent& e) { events.push_back(e); };
    }
};

RosterResult cachedRoster(long long version) {
    RosterResult r;
    r.rosterVersion = version;
    r.primary = RosterPrimary{"dev-old", "sha256:old"};
    return r;
}
} // namespace

TEST(SecondaryRosterRefresher, CopiesThePrimarysRosterEvenWhenItsVersionIsLower) {
    Secondary s;
    s.roster.save(cachedRoster(40));
    SecondaryRosterRefresher refresher(s.source(), s.roster, s.reporter());
    EXPECT_TRUE(test::waitFor(refresher.refreshOnce()));
    const auto stored = s.roster.load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toJson(), s.primary.fx.roster.load()->toJson());
    EXPECT_EQ(stored->rosterVersion, 3);
    EXPECT_EQ(s.roster.publicKeyFor("dev-secondary"), s.primary.fx.secondary.publicKey());
    EXPECT_TRUE(s.events.empty());
}

TEST(SecondaryRosterRefresher, KeepsTheCacheWhenThePrimaryHasNoRosterOrCannotBeRead) {
    Secondary s;
    s.roster.save(cachedRoster(40));
    const std::string before = s.prefs.get("device_roster_cache").value_or("");
    s.primary.fx.prefs.remove("device_roster_cache");   // the primary answers version 0, primary null
    SecondaryRosterRefresher refresher(s.source(), s.roster, s.reporter());
    EXPECT_FALSE(test::waitFor(refresher.refreshOnce()));
    EXPECT_EQ(s.prefs.get("device_roster_cache"), before);
    EXPECT_TRUE(s.events.empty()) << "an empty roster is no failure";

    s.client.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::connectionError); };
    EXPECT_FALSE(test::waitFor(refresher.refreshOnce()));
    EXPECT_EQ(s.prefs.get("device_roster_cache"), before);
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].type, "sync_failure");
    EXPECT_EQ(s.events[0].severity, "warning");
    EXPECT_TRUE(s.events[0].message.starts_with("secondary roster refresh failed: ")) << s.events[0].message;
    EXPECT_EQ(s.events[0].context.value("kind", ""), "ApiError");
}

TEST(SecondaryRosterRefresher, RefreshesAgainEveryPeriodUntilStopped) {
    Secondary s;
    test::ManualTimers timers;
    std::vector<double> draws{0.0, 0.5, 0.999999};
    SecondaryRosterRefresher::Options options;
    options.timers = timers.factory();
    options.jitter = [&, next = std::size_t{0}]() mutable { return draws[next++ % draws.size()]; };
    SecondaryRosterRefresher refresher(s.source(), s.roster, s.reporter(), options);
    test::waitFor(refresher.start());
    EXPECT_EQ(s.rosterReads, 1) << "the first refresh runs at start";
    EXPECT_TRUE(s.roster.load());
    EXPECT_TRUE(refresher.scheduled());

    // A second start replaces the pending pass rather than adding one.
    test::waitFor(refresher.start());
    EXPECT_EQ(s.rosterReads, 2);
    EXPECT_EQ(timers.pending(), 1);

    // Each pass draws its own delay within 10 % of 180 s.
    EXPECT_EQ(timers.starts(), (std::vector<std::chrono::milliseconds>{162s, 180s}));
    timers.advance(180s - 1ms);
    EXPECT_EQ(s.rosterReads, 2);
    timers.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return timers.starts().size() == 3; })) << "the pass runs and schedules the next";
    EXPECT_EQ(s.rosterReads, 3);
    EXPECT_EQ(timers.starts().back(), 198000ms);

    refresher.stop();
    EXPECT_FALSE(refresher.scheduled());
    timers.advance(24h);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.rosterReads, 3) << "nothing runs after stop";
    EXPECT_EQ(timers.starts().size(), 3u);
}

TEST(SecondaryRosterRefresher, DelayStaysWithinTenPercentOfThePeriod) {
    const std::vector<std::pair<double, long long>> cases{{0.0, 162000}, {0.5, 180000}, {0.999999, 198000}, {0.25, 171000}};
    for (const auto& [u, ms] : cases)
        EXPECT_EQ(jitteredDelay(180000ms, u).count(), ms) << u;
}

TEST(SecondaryPresencePinger, PingsAtStartThenEveryPeriodUntilStopped) {
    Secondary s;
    std::vector<ApiRequest> pings;
    s.client.transport->inject = [&](const ApiRequest& r) -> std::optional<ApiErrorKind> {
        if (r.path == "/api/lan/presence")
            pings.push_back(r);
        return std::nullopt;
    };
    test::ManualTimers timers;
    SecondaryPresencePinger pinger(s.source(), 300s, timers.factory());
    pinger.start();
    ASSERT_TRUE(test::waitUntil([&] { return pings.size() == 1; }));
    const auto live = s.primary.fx.lanAuth.liveDeviceIds("dev-primary");
    EXPECT_NE(std::find(live.begin(), live.end(), "dev-secondary"), live.end()) << "the primary saw this device";
    EXPECT_TRUE(pinger.scheduled());
    timers.advance(299s);
    QCoreApplication::processEvents();
    EXPECT_EQ(pings.size(), 1u);
    timers.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return pings.size() == 2; }));
    timers.advance(300s);
    ASSERT_TRUE(test::waitUntil([&] { return pings.size() == 3; }));

    pinger.stop();
    EXPECT_FALSE(pinger.scheduled());
    timers.advance(24h);
    QCoreApplication::processEvents();
    EXPECT_EQ(pings.size(), 3u) << "nothing runs after stop";
    EXPECT_EQ(pings[0].method, "POST");
    EXPECT_FALSE(pings[0].body);
    EXPECT_TRUE(pings[0].flag("noEmergencyBuffer"));
    EXPECT_TRUE(pings[0].flag("skipElevationToken"));
}

TEST(SecondaryPresencePinger, AnswersWhetherThePrimaryTookItAndNeverBuffers) {
    Secondary s;
    SecondaryPresencePinger pinger(s.source());
    EXPECT_TRUE(test::waitFor(pinger.pingOnce()));

    // Unreachable primary: no stored write, no switch into the emergency buffer.
    s.client.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::receiveTimeout); };
    EXPECT_FALSE(test::waitFor(pinger.pingOnce()));
    EXPECT_TRUE(s.client.buffered().empty());
    EXPECT_EQ(s.client.switches, 0);

    // A refusal (401 from a primary that forgot this device) is false, not an error.
    test::ScriptedTransport refusing;
    refusing.script = [](const ApiRequest&) { return test::jsonReply(401, {{"error", "lan_auth_required"}}); };
    auto api = std::make_shared<ApiClient>(std::shared_ptr<HttpTransport>(&refusing, [](HttpTransport*) {}));
    SecondaryPresencePinger refused([&] { return api; });
    EXPECT_FALSE(test::waitFor(refused.pingOnce()));
}
