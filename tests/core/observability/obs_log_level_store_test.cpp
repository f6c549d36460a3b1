/*
 * Checks that verbose logging is granted only with an end time, is kept in the device preferences
 * and falls back to normal when that time has passed, and that ObsSeq hands out rising numbers. A
 * restart is played by building a second object over the same preferences, so whatever it knows
 * must have been stored by the first. Most level tests use a clock that stands still; one waits on
 * real time.
 */
#include "core/observability/obs_log_level_store.h"
#include "core/observability/obs_seq.h"

#include "core/device/device_preferences.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad::obs;
using glimmerpad::device::InMemoryDevicePreferences;

namespace {
// The function returned by fn() points back at this object, so the clock must outlive the store
// that uses it.
struct LevelStoreClock {
    std::int64_t now = 1'700'000'000'000;
    ObsClock fn() { return [this] { return now; }; }
};
} // namespace

TEST(ObsLogLevelStore, ApplyAcceptsNormalAndBoundedVerboseOnly) {
    // Being accepted and ending up verbose are separate results: a verbose command whose end is
    // already reached is accepted, yet stores "normal" without an end. The offset is relative to
    // the clock, while the stored end is an absolute time in milliseconds.
    struct Case {
        const char* name;
        std::string level;
        std::optional<std::int64_t> untilOffset;
        bool accepted;
        ObsLogLevel after;
        std::optional<std::string> storedLevel;
        std::optional<std::string> storedUntil;
    };
    LevelStoreClock clock;
    const std::int64_t later = clock.now + 60'000;
    const Case cases[] = {
        {"verbose for a minute", "verbose", 60'000, true, ObsLogLevel::verbose, "verbose", std::to_string(later)},
        {"verbose already over", "verbose", 0, true, ObsLogLevel::normal, "normal", std::nullopt},
        {"verbose without end", "verbose", std::nullopt, false, ObsLogLevel::normal, std::nullopt, std::nullopt},
        {"unknown level", "debug", 60'000, false, ObsLogLevel::normal, std::nullopt, std::nullopt},
        {"normal", "normal", std::nullopt, true, ObsLogLevel::normal, "normal", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty preferences, so an absent value afterwards shows that a
        // refused command wrote nothing.
        InMemoryDevicePreferences prefs;
        ObsLogLevelStore store(prefs, clock.fn());
        std::optional<std::int64_t> until;
        if (c.untilOffset)
            until = clock.now + *c.untilOffset;
        EXPECT_EQ(store.apply(c.level, until), c.accepted);
        EXPECT_EQ(store.level(), c.after);
        EXPECT_EQ(prefs.get("obs_log_level"), c.storedLevel);
        EXPECT_EQ(prefs.get("obs_log_level_until"), c.storedUntil);
    }
}

TEST(ObsLogLevelStore, RefusedCommandLeavesVerboseInPlace) {
    LevelStoreClock clock;
    InMemoryDevicePreferences prefs;
    ObsLogLevelStore store(prefs, clock.fn());
    ASSERT_TRUE(store.apply("verbose", clock.now + 60'000));
    // The refused command names a later end, which must not extend the running period: the stored
    // end stays at 60 s, not 90 s.
    EXPECT_FALSE(store.apply("loud", clock.now + 90'000));
    EXPECT_EQ(store.level(), ObsLogLevel::verbose);
    EXPECT_EQ(prefs.get("obs_log_level_until"), std::to_string(clock.now + 60'000));
    EXPECT_TRUE(store.apply("normal", std::nullopt));
    EXPECT_EQ(prefs.get("obs_log_level_until"), std::nullopt);
}

TEST(ObsLogLevelStore, VerboseSurvivesARestartAndEndsOnTime) {
    InMemoryDevicePreferences prefs;
    {
        // This store lives in its own block so that it is gone before the next one is built. Real
        // time is used because the test waits for the 300 ms to run out; the level must still be
        // verbose when first read.
        ObsLogLevelStore first(prefs);
        ASSERT_TRUE(first.apply("verbose", systemNowMs() + 300));
    }
    ObsLogLevelStore restarted(prefs);
    EXPECT_EQ(restarted.level(), ObsLogLevel::verbose);
    EXPECT_TRUE(glimmerpad::test::waitUntil([&] { return restarted.level() == ObsLogLevel::normal; }, 3000));
    EXPECT_EQ(prefs.get("obs_log_level"), "normal");
    EXPECT_EQ(prefs.get("obs_log_level_until"), std::nullopt);
}

TEST(ObsLogLevelStore, VerboseThatEndedWhileStoppedIsStoredAsNormal) {
    LevelStoreClock clock;
    InMemoryDevicePreferences prefs;
    prefs.set("obs_log_level", "verbose");
    // The end lies one millisecond in the past. Building the store is enough to correct the stored
    // values; no command is applied.
    prefs.set("obs_log_level_until", std::to_string(clock.now - 1));
    ObsLogLevelStore store(prefs, clock.fn());
    EXPECT_EQ(store.level(), ObsLogLevel::normal);
    EXPECT_EQ(prefs.get("obs_log_level"), "normal");
    EXPECT_EQ(prefs.get("obs_log_level_until"), std::nullopt);

    InMemoryDevicePreferences untouched;
    untouched.set("obs_log_level", "verbose");   // no end time: stays as it is, level normal
    ObsLogLevelStore other(untouched, clock.fn());
    EXPECT_EQ(other.level(), ObsLogLevel::normal);
    EXPECT_EQ(untouched.get("obs_log_level"), "verbose");
}

TEST(ObsSeq, ReservesBlocksAheadAndRisesAcrossRestarts) {
    InMemoryDevicePreferences prefs;
    auto seq = ObsSeq::load(prefs);
    EXPECT_EQ(seq->next(), 1);
    EXPECT_EQ(prefs.get("obs_seq_high"), "1000");
    // These are numbers 2 to 498. Number 499 then moves the stored mark from 1000 to 2000, well
    // before the numbers up to 1000 are used up.
    for (int i = 2; i < 499; ++i)
        seq->next();
    EXPECT_EQ(prefs.get("obs_seq_high"), "1000");
    EXPECT_EQ(seq->next(), 499);
    EXPECT_EQ(prefs.get("obs_seq_high"), "2000") << "the 499th number raises the mark";

    // Loading goes on from the stored mark, not from the last number used. Numbers 500 to 2000 are
    // skipped, which is the price for not giving a number twice.
    auto restarted = ObsSeq::load(prefs);
    EXPECT_EQ(restarted->next(), 2001);
    EXPECT_EQ(prefs.get("obs_seq_high"), "3000");
}
