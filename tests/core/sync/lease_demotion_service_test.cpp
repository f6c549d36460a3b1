// The demotion of a primary whose cloud lease another device took: it keeps serving while no
// primary of the store is found and tries again after 5, 10, 20, 40 and 80 s and then every 120 s;
// once one is found it stops, marks and connects; a failure on the way keeps it retrying, serving
// again when nobody is there.

#include "core/sync/lease_demotion_service.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

// Plays the device around the service. Its flags change when a callback succeeds, while the log
// records the attempt beforehand, so a failed step shows in the log but not in the flags. The
// callbacks keep a pointer to this object, so it must stay where it is once build() has run.
struct DemotedPrimary {
    bool serving = true;
    bool jobs = true;
    std::optional<std::string> following;
    // What each call of locate finds, call by call (then the last again).
    std::vector<std::optional<std::string>> found = {std::nullopt};
    // Counts the searches and also picks the entry of found for the next one.
    int locates = 0;
    // This and the two counters below say how many of the next calls fail; after that the step
    // succeeds.
    int connectFailures = 0;
    int stopServerFailures = 0;
    int stopBackgroundFailures = 0;
    bool withHandOffStep = true;
    std::vector<std::string> log;
    std::vector<obs::ObsEventDraft> reports;
    test::ManualTimers timers;
    std::unique_ptr<sync::LeaseDemotionService> service;

    // Wraps a runtime_error, the type whose name the reported message shows.
    static std::exception_ptr failure(const char* what) { return std::make_exception_ptr(std::runtime_error(what)); }

    // withHandOffStep must be set before this call, since it decides which callbacks are handed
    // over. The other settings are read when a callback runs.
    void build() {
        sync::LeaseDemotionCallbacks cb;
        cb.stopServer = [this] {
            log.push_back("stop server");
            // Counts down only while above zero: a 1 fails the first call, becomes 0 and lets the
            // second through.
            if (stopServerFailures > 0 && stopServerFailures--)
                return test::failed<void>(failure("the listener would not close"));
            serving = false;
            return test::ready();
        };
        cb.stopBackground = [this] {
            log.push_back("stop background");
            if (stopBackgroundFailures > 0 && stopBackgroundFailures--)
                return test::failed<void>(failure("the tick would not stop"));
            jobs = false;
            return test::ready();
        };
        cb.locate = [this] {
            // Stays on the last entry once the list is used up: with two entries the calls read 0,
            // 1, 1 and so on. The list must hold at least one entry, or size() - 1 would wrap
            // around.
            const auto& host = found[std::min<std::size_t>(locates, found.size() - 1)];
            ++locates;
            log.push_back("locate");
            return test::ready(host ? std::optional<network::VerifiedPrimary>(network::VerifiedPrimary{*host, 3})
                                    : std::optional<network::VerifiedPrimary>());
        };
        cb.connect = [this](network::VerifiedPrimary primary) {
            log.push_back("connect " + primary.host);
            if (connectFailures > 0 && connectFailures--)
                return test::failed<void>(failure("the primary went away"));
            // Reached on success alone, so following names a primary the device really connected
            // to.
            following = primary.host;
            return test::ready();
        };
        // Otherwise the callback stays empty, which the service meets as a logic_error.
        if (withHandOffStep)
            cb.beforeHandOff = [this] {
                log.push_back("mark");
                return test::ready();
            };
        // Brings back the server and the jobs together, undoing both stops.
        cb.resumeServing = [this] {
            log.push_back("resume");
            serving = true;
            jobs = true;
            return test::ready();
        };
        service = std::make_unique<sync::LeaseDemotionService>(
            std::move(cb), [this](obs::ObsEventDraft d) { reports.push_back(std::move(d)); }, timers.factory());
    }

    // A report without a reason gives an empty text, so the list is as long as the reports.
    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        for (const auto& r : reports)
            out.push_back(r.context.value("reason", std::string()));
        return out;
    }
};

} // namespace

TEST(LeaseDemotion, WithNoPrimaryFoundTheDeviceKeepsServingAndRetriesAtGrowingDelaysUpTo120Seconds) {
    DemotedPrimary device;
    device.build();
    test::waitFor(device.service->demote());
    // The first search and seven retries make the 8 searches. Each search arms a delay, so there
    // are 8 delays too, the last still waiting. After 80 s doubling would give 160 s, which the
    // limit holds at 120 s.
    for (int retry = 0; retry < 7; ++retry)
        ASSERT_TRUE(device.timers.fireNext());
    EXPECT_EQ(device.locates, 8);
    EXPECT_EQ(device.timers.starts(), (std::vector<std::chrono::milliseconds>{5s, 10s, 20s, 40s, 80s, 120s, 120s, 120s}));
    EXPECT_TRUE(device.serving);
    EXPECT_TRUE(device.jobs);
    EXPECT_FALSE(device.following);
    EXPECT_TRUE(device.reports.empty());
}

TEST(LeaseDemotion, APrimaryFoundStopsTheServerAndTheJobsMarksTheRowsAndConnectsOnce) {
    DemotedPrimary device;
    // Nobody at the first search, a primary at the retry 5 s later.
    device.found = {std::nullopt, std::string("10.0.0.5")};
    device.build();
    test::waitFor(device.service->demote());
    device.timers.advance(5s);
    // The order is the point: server and jobs are stopped before the rows are marked, and the
    // connection comes last.
    EXPECT_EQ(device.log, (std::vector<std::string>{"locate", "locate", "stop server", "stop background", "mark",
                                                    "connect 10.0.0.5"}));
    EXPECT_TRUE(device.service->handedOff());
    EXPECT_EQ(device.following, "10.0.0.5");
    EXPECT_FALSE(device.serving);
    EXPECT_EQ(device.timers.pending(), 0) << "no retry after the hand-off";
    test::waitFor(device.service->demote());
    EXPECT_EQ(device.locates, 2) << "a later call does nothing";
}

TEST(LeaseDemotion, AFailedConnectRetriesAndResumesServingWhenThePrimaryIsGone) {
    DemotedPrimary device;
    // One entry for each of the three passes: a primary whose connect fails, nobody, then another
    // primary.
    device.found = {std::string("10.0.0.5"), std::nullopt, std::string("10.0.0.6")};
    device.connectFailures = 1;
    device.build();
    test::waitFor(device.service->demote());
    // The connect failed after the stops, so the device stays stopped until a search finds nobody.
    EXPECT_FALSE(device.serving);
    EXPECT_TRUE(device.service->stoppedServing());
    device.timers.advance(5s);   // nobody there any more
    EXPECT_TRUE(device.serving) << "serves again meanwhile";
    EXPECT_FALSE(device.service->stoppedServing());
    // The delay grows on after the failed connect, from 5 s to 10 s.
    device.timers.advance(10s);  // another primary
    EXPECT_EQ(device.log, (std::vector<std::string>{"locate", "stop server", "stop background", "mark", "connect 10.0.0.5",
                                                    "locate", "resume", "locate", "stop server", "stop background",
                                                    "mark", "connect 10.0.0.6"}));
    EXPECT_EQ(device.following, "10.0.0.6");
    // One report for three passes: finding nobody is not reported.
    EXPECT_EQ(device.reasons(), (std::vector<std::string>{"lease_demotion_connect_failed"}));
    // The message names the type of the exception and leaves out its text.
    EXPECT_EQ(device.reports[0].message, "lease demotion: connect failed (runtime_error)");
}

// A stop that fails is reported and tried again at the next retry, so the device never ends up
// neither serving nor retrying, and never follows another primary while still serving.
TEST(LeaseDemotion, AFailedStopIsReportedAndMadeAgainBeforeTheHandOff) {
    struct Case {
        const char* name;
        int stopServerFailures;
        int stopBackgroundFailures;
        const char* reason;
        std::vector<std::string> log;
    };
    // The retry starts over from the search. When the jobs would not stop, the server is stopped a
    // second time although its first stop had succeeded, so that callback must bear being
    // repeated.
    const Case cases[] = {
        {"the server", 1, 0, "lease_demotion_stop_server_failed",
         {"locate", "stop server", "locate", "stop server", "stop background", "mark", "connect 10.0.0.5"}},
        {"the jobs", 0, 1, "lease_demotion_stop_background_failed",
         {"locate", "stop server", "stop background", "locate", "stop server", "stop background", "mark",
          "connect 10.0.0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that log, reports and delays start empty.
        DemotedPrimary device;
        device.found = {std::string("10.0.0.5")};
        device.stopServerFailures = c.stopServerFailures;
        device.stopBackgroundFailures = c.stopBackgroundFailures;
        device.build();
        test::waitFor(device.service->demote());
        // The failure ended the pass before marking or connecting, and this timer is what brings
        // the next one.
        EXPECT_EQ(device.timers.pending(), 1) << "a retry is armed";
        EXPECT_EQ(device.reasons(), (std::vector<std::string>{c.reason}));
        EXPECT_EQ(device.reports[0].severity, obs::ObsSeverity::error);
        device.timers.advance(5s);
        EXPECT_EQ(device.log, c.log);
        EXPECT_TRUE(device.service->handedOff());
        EXPECT_FALSE(device.serving);
    }
}

// A missing mark does not hold up the hand-off: it is reported once and the connect follows in the
// same pass, without a timer having to fire.
TEST(LeaseDemotion, WithoutAStepThatMarksTheRowsTheHandOffStillHappensWithOneReport) {
    DemotedPrimary device;
    device.found = {std::string("10.0.0.5")};
    device.withHandOffStep = false;
    device.build();
    test::waitFor(device.service->demote());
    EXPECT_TRUE(device.service->handedOff());
    EXPECT_EQ(device.reasons(), (std::vector<std::string>{"lease_demotion_before_hand_off_failed"}));
    EXPECT_EQ(device.reports[0].message, "lease demotion: marking unsent rows failed (logic_error)");
}
