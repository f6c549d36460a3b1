/*
 * Checks the counters kept in the device preferences and the heartbeat that reports them. build()
 * takes a snapshot of the counts, and commit(), called once the heartbeat has succeeded, subtracts
 * that snapshot rather than clearing the counters, so that errors counted in between go into the
 * next heartbeat. The last test covers when the callback of ObsPrimaryCapability runs.
 */
#include "core/observability/obs_metrics.h"

#include "core/device/device_preferences.h"

#include <gtest/gtest.h>

using namespace glimmerpad::obs;
using glimmerpad::device::InMemoryDevicePreferences;

TEST(ObsMetrics, CountersPersistAndHeartbeatSubtractsWhatItReported) {
    InMemoryDevicePreferences prefs;
    // A count left by an earlier run is carried on, so the heartbeat reports 7 errors although
    // none was counted here.
    prefs.set("obs_m_error", "7");
    auto metrics = std::make_shared<ObsMetrics>(prefs);
    metrics->incApiFailureCount();
    metrics->incEmergencySwitchCount();
    metrics->incEmergencySwitchCount();
    EXPECT_EQ(prefs.get("obs_m_emergency"), "2");
    EXPECT_EQ(prefs.get("obs_m_apifail"), "1");

    std::int64_t outbox = 42;
    ObsLogLevel level = ObsLogLevel::verbose;
    HeartbeatMetricsSource source(metrics, [&] { return outbox; }, [&] { return level; });
    EXPECT_EQ(source.build().dump(), R"({"schemaVersion":138,"errorCount":7,"apiFailureCount":1,"outboxBacklog":42,)"
                                     R"("emergencySwitchCount":2,"logLevel":"verbose"})");
    metrics->incErrorCount();
    metrics->incErrorCount();   // two more before the heartbeat succeeds
    // The stored count has gone from 7 to 9, and subtracting the reported 7 leaves the 2 new
    // errors.
    source.commit();
    EXPECT_EQ(prefs.get("obs_m_error"), "2");
    EXPECT_EQ(prefs.get("obs_m_apifail"), "0");
    EXPECT_EQ(prefs.get("obs_m_emergency"), "0");
    source.commit();
    EXPECT_EQ(prefs.get("obs_m_error"), "2") << "a snapshot is subtracted once";
}

TEST(ObsMetrics, FailedHeartbeatIsReportedAgainAndCountsNeverGoNegative) {
    InMemoryDevicePreferences prefs;
    auto metrics = std::make_shared<ObsMetrics>(prefs);
    for (int i = 0; i < 3; ++i)
        metrics->incErrorCount();
    HeartbeatMetricsSource source(metrics, [] { return 0; }, [] { return ObsLogLevel::normal; });
    EXPECT_EQ(source.build()["errorCount"], 3);   // this heartbeat fails: no commit
    metrics->incErrorCount();
    // Without a commit the first 3 errors are still stored, so this snapshot holds 4 and takes the
    // place of the earlier one.
    const auto second = source.build();
    EXPECT_EQ(second["errorCount"], 4);
    EXPECT_EQ(second["logLevel"], "normal");
    prefs.set("obs_m_error", "1");   // lowered by hand below the snapshot
    // Subtracting the snapshot of 4 from a stored 1 would give -3; the result is held at 0.
    source.commit();
    EXPECT_EQ(prefs.get("obs_m_error"), "0");
}

TEST(ObsPrimaryCapability, CallbackRunsWhenSupportIsFirstSeen) {
    int pokes = 0;
    ObsPrimaryCapability capability([&] { ++pokes; });
    EXPECT_EQ(capability.supported(), ObsPrimaryCapability::Supported::unknown);
    capability.markSupported();
    // Marking support again changes nothing and does not run the callback. It runs again only
    // after the state has left supported, through markUnsupported() or reset().
    capability.markSupported();
    EXPECT_EQ(pokes, 1);
    capability.markUnsupported();
    EXPECT_FALSE(capability.isSupported());
    capability.markSupported();
    EXPECT_EQ(pokes, 2);
    capability.reset();
    EXPECT_EQ(capability.supported(), ObsPrimaryCapability::Supported::unknown);
    capability.markSupported();
    EXPECT_EQ(pokes, 3);
}
