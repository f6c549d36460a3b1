// The primary's roster service and heartbeat against scripted answers of the stand-in cloud, on
// manual timers.
#include "core/device/device_preferences.h"
#include "core/observability/obs_metrics.h"
#include "core/sync/cloud_roster_workers.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Makes a source that gives the same value at each call; nullopt plays a setting that is not
// there.
sync::CloudTextSource text(std::optional<std::string> value) {
    return [value] { return test::ready<std::optional<std::string>>(value); };
}

// The devices are pasted in as raw JSON, so the caller must pass a valid array. The primary is the
// same in all versions.
std::string rosterBody(int version, const std::string& devices = "[]") {
    return R"({"rosterVersion":)" + std::to_string(version) +
           R"(,"primary":{"deviceId":"p1","certFingerprint":"sha256:aa"},"devices":)" + devices + "}";
}

// The service comes last because make() uses the members above it, and because it must be
// destroyed before the roster, timers and events it points to.
struct RosterCase : ::testing::Test {
    StandinCloud cloud;
    device::InMemoryDevicePreferences prefs;
    network::RosterStore roster{prefs};
    ManualTimers timers;
    std::vector<network::ClientEvent> events;
    std::unique_ptr<sync::RosterService> service = make(text("s1"));

    std::unique_ptr<sync::RosterService> make(sync::CloudTextSource storeId) {
        sync::RosterService::Inputs in;
        in.accounts = std::make_shared<network::AccountsClient>();
        // The roster belongs to the fixture, so the cache stays when a test replaces the service.
        in.roster = &roster;
        in.storeId = std::move(storeId);
        in.deviceToken = text("device-token");
        in.endpoint = text(cloud.url());
        in.report = [this](const network::ClientEvent& e) { events.push_back(e); };
        // At 0.5 the passes come 300 s apart, which the timer test counts on.
        in.jitter = [] { return 0.5; };
        in.timers = timers.factory();
        return std::make_unique<sync::RosterService>(std::move(in));
    }
    // True means a roster was taken and saved. False covers both an unchanged version and a
    // failure, so the tests look at the events to tell them apart.
    bool pull() { return test::waitFor(service->pullOnce(), 20000); }
    // Counts by the route's pattern, while the answers are scripted for the actual path of store
    // s1.
    std::size_t pulls() { return cloud.requestsTo("GET", "/v1/stores/<storeId>/devices").size(); }
};

// Versions are compared for being different, not for being newer: a second 3 is ignored although
// its devices differ, and a 2 after the 3 is saved.
TEST_F(RosterCase, AnEqualVersionIsNotSavedEvenWithOtherDevices) {
    cloud.script("GET", "/v1/stores/s1/devices", 200, rosterBody(3, R"([{"deviceId":"d1","publicKey":"k1"}])"));
    EXPECT_TRUE(pull());
    ASSERT_TRUE(roster.load());
    EXPECT_EQ(roster.publicKeyFor("d1"), "k1");
    cloud.script("GET", "/v1/stores/s1/devices", 200, rosterBody(3, R"([{"deviceId":"d2","publicKey":"k2"}])"));
    EXPECT_FALSE(pull());
    EXPECT_EQ(roster.publicKeyFor("d1"), "k1");
    EXPECT_FALSE(roster.publicKeyFor("d2"));
    cloud.script("GET", "/v1/stores/s1/devices", 200, rosterBody(2, R"([{"deviceId":"d2","publicKey":"k2"}])"));
    EXPECT_TRUE(pull()) << "any other version is taken";
    EXPECT_EQ(roster.publicKeyFor("d2"), "k2");
    EXPECT_TRUE(events.empty());
}

TEST_F(RosterCase, FailuresKeepTheCacheAndAreReported) {
    // Fills the cache with version 3, which the failures below must not disturb.
    cloud.script("GET", "/v1/stores/s1/devices", 200, rosterBody(3));
    ASSERT_TRUE(pull());
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"refused token", 401, "{}", "roster pull failed: AccountsException(401): unauthorized"},
        {"no primary", 200, R"({"rosterVersion":9,"devices":[]})",
         "roster pull failed: RosterResult.primary missing or not an object"},
        {"down", 503, "{}", "roster pull failed: HTTP 503"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the single event found below belongs to it.
        events.clear();
        cloud.script("GET", "/v1/stores/s1/devices", c.status, c.body);
        EXPECT_FALSE(pull());
        EXPECT_EQ(roster.load()->rosterVersion, 3);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, "sync_failure");
        EXPECT_EQ(events[0].severity, "warning");
        EXPECT_EQ(events[0].message, c.message);
    }
    // Without a store id nothing is asked and nothing reported.
    events.clear();
    // A new service over the same roster, differing in that its store id source gives nothing.
    service = make(text(std::nullopt));
    // Earlier pulls are still in the count, so the check is that it does not grow.
    const std::size_t before = pulls();
    EXPECT_FALSE(pull());
    EXPECT_EQ(pulls(), before);
    EXPECT_TRUE(events.empty());
}

TEST_F(RosterCase, StartTwiceLeavesOneTimerAndAStopDuringAPassSchedulesNothing) {
    // The nullopt lets this one answer serve the repeated pulls of the test.
    cloud.script("GET", "/v1/stores/s1/devices", 200, rosterBody(1), std::nullopt);
    service->start();
    // Replaces the timer of the first start instead of adding another, but pulls again all the
    // same.
    service->start();
    EXPECT_EQ(timers.pending(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return pulls() == 2; }, 20000)) << "each start pulls at once";
    // The pass runs at 300 s: first a stop while it is under way.
    timers.advance(300s);
    service->stop();
    EXPECT_TRUE(test::waitUntil([&] { return pulls() == 3; }, 20000));
    // This direct pull is the fourth request, which is why the next start brings the count to 5.
    test::waitFor(service->pullOnce(), 20000);
    EXPECT_EQ(timers.pending(), 0) << "the pass finished and scheduled nothing";
    EXPECT_FALSE(service->scheduled());
    // Started again, the next pass comes at the jittered period.
    service->start();
    // One second short of the period: the fifth request comes from the start itself, and a sixth
    // here would mean the timer fired early.
    timers.advance(299s);
    EXPECT_TRUE(test::waitUntil([&] { return pulls() == 5; }, 20000));
    timers.advance(1s);
    EXPECT_TRUE(test::waitUntil([&] { return pulls() == 6; }, 20000));
    // Waited for because the next timer is armed when the pass ends, which can be after the cloud
    // has recorded the request.
    EXPECT_TRUE(test::waitUntil([&] { return service->scheduled(); }, 20000));
}

// The scheduler is built from a live metrics source, so a test can follow the counters from the
// recorded errors through the sent body to what is left after the commit.
struct HeartbeatCase : ::testing::Test {
    StandinCloud cloud;
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<obs::ObsMetrics> metrics = std::make_shared<obs::ObsMetrics>(prefs);
    // The backlog of 4 and the normal log level are fixed here and turn up again in the expected
    // body.
    obs::HeartbeatMetricsSource source{metrics, [] { return std::int64_t{4}; }, [] { return obs::ObsLogLevel::normal; }};
    ManualTimers timers;
    int failures = 0;
    std::vector<network::ClientEvent> events;
    std::unique_ptr<sync::HeartbeatScheduler> scheduler;

    HeartbeatCase() {
        sync::HeartbeatScheduler::Inputs in;
        network::AccountsLimits limits;
        // Short, so that the silent answer runs into the limit well inside the 20 s a tick is
        // waited for.
        limits.transfer = 1500ms;
        in.accounts = std::make_shared<network::AccountsClient>(network::CloudTlsTrust{}, limits);
        in.storeId = text("s1");
        in.deviceToken = text("device-token");
        in.endpoint = text(cloud.url());
        obs::HeartbeatMetricsSource* s = &source;
        // Building and committing are separate callbacks: the snapshot is sent first, and the
        // counters go down after the cloud has accepted it.
        in.buildMetrics = [s] { return test::ready<std::optional<ordered_json>>(s->build()); };
        in.commitMetrics = [s] { s->commit(); };
        in.liveDeviceIds = [] { return test::ready<std::vector<std::string>>({"p1", "d1"}); };
        in.onFailure = [this] { ++failures; };
        in.report = [this](const network::ClientEvent& e) { events.push_back(e); };
        // The lowest jitter, which shortens the 30 minute period to 90 %.
        in.jitter = [] { return 0.0; };
        in.timers = timers.factory();
        scheduler = std::make_unique<sync::HeartbeatScheduler>(std::move(in));
        // Seven errors wait before each test starts; a count of 7 afterwards means nothing was
        // committed, 0 means the snapshot was.
        for (int i = 0; i < 7; ++i)
            metrics->incErrorCount();
    }
    bool tick() { return test::waitFor(scheduler->tick(), 20000); }
    // Gives a null value when no heartbeat was sent.
    ordered_json lastBody() {
        const auto sent = cloud.requestsTo("POST", "/v1/heartbeat");
        return sent.empty() ? ordered_json() : ordered_json::parse(sent.back().body);
    }
};

TEST_F(HeartbeatCase, AnAcceptedHeartbeatCommitsTheSnapshotItSent) {
    cloud.script("POST", "/v1/heartbeat", 200, R"({"ok":true})");
    EXPECT_TRUE(tick());
    const ordered_json body = lastBody();
    EXPECT_EQ(body["storeId"], "s1");
    // An ordered_json keeps its members in order and compares them so, which makes their order
    // part of this check.
    EXPECT_EQ(body["metrics"], (ordered_json{{"schemaVersion", 138}, {"errorCount", 7}, {"apiFailureCount", 0},
                                             {"outboxBacklog", 4}, {"emergencySwitchCount", 0}, {"logLevel", "normal"}}));
    EXPECT_EQ(body["liveDeviceIds"], (ordered_json{"p1", "d1"}));
    // 7 recorded less 7 sent leaves 0.
    EXPECT_EQ(metrics->snapshot().errorCount, 0);
    EXPECT_EQ(failures, 0);
}

// A 409 is an answer from a working cloud and leaves the failure count alone, while silence and a
// 502 each add one. In all three cases the errors stay for the next heartbeat.
TEST_F(HeartbeatCase, ARefusalNeitherCommitsNorCountsAndATimeOutCountsOnceWithoutAnEvent) {
    cloud.script("POST", "/v1/heartbeat", 409, R"({"error":"not_primary"})");
    EXPECT_FALSE(tick());
    EXPECT_EQ(metrics->snapshot().errorCount, 7);
    EXPECT_EQ(failures, 0);

    standin::ScriptedAnswer silent;
    silent.method = "POST";
    silent.path = "/v1/heartbeat";
    // The request is taken but never answered, so the tick ends through the client's 1500 ms
    // limit.
    silent.action = standin::ScriptedAnswer::Action::silence;
    silent.times = 1;
    cloud.script(silent);
    EXPECT_FALSE(tick());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(metrics->snapshot().errorCount, 7);

    cloud.script("POST", "/v1/heartbeat", 502, "{}");
    EXPECT_FALSE(tick());
    // One for the time-out and one for the 502; the 409 is not in it.
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(events.empty()) << "a failed heartbeat is counted, never filed";

    // The next accepted one reports the counts again, and only what it sent is taken off.
    cloud.script("POST", "/v1/heartbeat", 200, "{}");
    EXPECT_TRUE(tick());
    EXPECT_EQ(lastBody()["metrics"]["errorCount"], 7);
    EXPECT_EQ(metrics->snapshot().errorCount, 0);
}

TEST_F(HeartbeatCase, StartSendsOnceAndTheNextComesAtTheJitteredPeriod) {
    cloud.script("POST", "/v1/heartbeat", 200, "{}", std::nullopt);
    scheduler->start();
    EXPECT_TRUE(test::waitUntil([&] { return cloud.requestsTo("POST", "/v1/heartbeat").size() == 1; }, 20000));
    timers.advance(1619s);   // 90 % of 30 minutes, less a second
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/heartbeat").size(), 1u);
    // 1619 + 1 = 1620 s, which is 90 % of 1800 s.
    timers.advance(1s);
    EXPECT_TRUE(test::waitUntil([&] { return cloud.requestsTo("POST", "/v1/heartbeat").size() == 2; }, 20000));
    scheduler->stop();
    // The second tick may still be finishing when stop is called, so the empty timer list is
    // waited for.
    EXPECT_TRUE(test::waitUntil([&] { return timers.pending() == 0; }, 20000));
}

} // namespace
} // namespace glimmerpad::test
