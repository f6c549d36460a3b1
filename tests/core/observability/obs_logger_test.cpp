/*
 * Runs ObsLogger over real files in a temporary directory. Breadcrumbs go to a list in memory and
 * to the ring; a reported error takes the recent breadcrumbs with it and goes to both the ring and
 * the upload queue. Both kinds of record draw their numbers from one sequence, so the order of the
 * ring can be checked by number. Tests wait for a report or call flush() before they read the
 * stored records. The last test puts SyncObsBridge in front of the logger and checks when it
 * raises an alarm.
 */
#include "core/observability/obs_logger.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_metrics.h"
#include "core/observability/obs_seq.h"
#include "core/observability/pending_event_queue.h"
#include "core/observability/ring_buffer_store.h"
#include "temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace glimmerpad::obs;
using glimmerpad::device::InMemoryDevicePreferences;
using glimmerpad::test::TempDir;
using nlohmann::ordered_json;

namespace {
// The time is atomic so that a test can move it while another thread reads it. The clock must
// outlive the logger that received fn().
struct LoggerClock {
    std::atomic<std::int64_t> now{1'700'000'000'000};
    ObsClock fn() { return [this] { return now.load(); }; }
};

struct LoggerFixture : ::testing::Test {
    TempDir tmp;
    LoggerClock clock;
    InMemoryDevicePreferences prefs;
    // The initializer uses tmp, prefs and clock, so the logger has to be declared after them.
    std::shared_ptr<ObsLogger> logger = ObsLogger::open(tmp.path(), prefs, "dev-1", clock.fn());
    int uploads = 0;
    int counted = 0;

    void SetUp() override {
        logger->setUploadHook([this] { ++uploads; });
        logger->setErrorCounterHook([this] { ++counted; });
    }
    std::vector<QueuedEvent> queued() { return logger->queue()->peek(1000).result(); }
    // Flushing first brings pending records into the ring. The loop takes one record per newline,
    // and text after the last newline is not parsed.
    std::vector<ordered_json> ringLines() {
        logger->flush();
        std::vector<ordered_json> out;
        const std::string all = logger->ringStore()->readAll(0);
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(ordered_json::parse(all.substr(start, end - start)));
        return out;
    }
    // Waiting for the report lets a test read the queue and the hook counters straight after the
    // call.
    void report(const std::string& type, const std::string& message, ordered_json context = ordered_json::object()) {
        ObsEventDraft d;
        d.type = type;
        d.message = message;
        d.context = std::move(context);
        logger->reportError(std::move(d)).wait();
    }
};

// Keys come out in the order they were inserted, so comparing the list also checks the order of
// the fields.
std::vector<std::string> keys(const ordered_json& o) {
    std::vector<std::string> out;
    for (const auto& [k, v] : o.items())
        out.push_back(k);
    return out;
}
} // namespace

TEST_F(LoggerFixture, EventRecordIsFiledInTheRingAndTheQueue) {
    // The logger is already open at this point, so the role in the event shows that the preference
    // is read later than at opening. The stored "emergencyBuffer" is reported as "emergency".
    prefs.set("device_role", "emergencyBuffer");
    logger->breadcrumb("nav", {{"to", "/tickets"}, {"secret", "x"}}, std::string("opened tickets"));
    report("sync_failure", "push failed", {{"reason", "offline"}, {"customerName", "Ann"}});

    const auto events = queued();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sourceDeviceId, "dev-1");
    const auto& e = events[0].event;
    EXPECT_EQ(keys(e), (std::vector<std::string>{"eventId", "type", "severity", "occurredAt", "seq", "role", "appVersion",
                                                 "schemaVersion", "sessionId", "message", "context", "breadcrumbs"}));
    EXPECT_EQ(e["type"], "sync_failure");
    EXPECT_EQ(e["severity"], "error");
    EXPECT_EQ(e["occurredAt"], clock.now.load());
    // The breadcrumb took number 1 from the shared sequence, so the event gets 2.
    EXPECT_EQ(e["seq"], 2);
    EXPECT_EQ(e["role"], "emergency");
    EXPECT_EQ(e["appVersion"], "3.1.12-uat.6d7ede1d");
    EXPECT_EQ(e["schemaVersion"], 138);
    EXPECT_EQ(e["sessionId"], logger->sessionId());
    EXPECT_EQ(e["message"], "push failed");
    EXPECT_EQ(e["context"], (ordered_json{{"reason", "offline"}})) << "keys off the allow-list are dropped";
    ASSERT_EQ(e["breadcrumbs"].size(), 1u);
    EXPECT_EQ(e["breadcrumbs"][0].dump(),
              R"({"t":)" + std::to_string(clock.now.load()) + R"(,"seq":1,"kind":"nav","text":"opened tickets","data":{"to":"/tickets"}})");

    const auto lines = ringLines();
    ASSERT_EQ(lines.size(), 2u);
    // The ring holds the breadcrumb as a line of its own, and then again inside the event, which
    // is written exactly as it was queued.
    EXPECT_EQ(lines[0], e["breadcrumbs"][0]);
    EXPECT_EQ(lines[1], e);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(counted, 1);
}

TEST_F(LoggerFixture, RepeatsWithinAMinuteAreDroppedAndCountedIntoTheNextOne) {
    // Four reports give three events. The one at 10 s repeats the first and is dropped; the one at
    // 61 s is outside the minute, so it is filed and carries a suppressedPrior of 1 for the
    // dropped one. The upload hook runs only for the three that were filed.
    report("error", "printer offline");
    clock.now += 10'000;
    report("error", "printer offline");
    report("warning_kind", "printer offline");   // another type is another key
    clock.now += 51'000;                          // 61 s after the first
    report("error", "printer offline");
    const auto events = queued();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event["context"], ordered_json::object());
    EXPECT_EQ(events[1].event["type"], "warning_kind");
    EXPECT_EQ(events[2].event["context"], (ordered_json{{"suppressedPrior", 1}}));
    EXPECT_EQ(counted, 4) << "the error counter counts suppressed repeats too";
    EXPECT_EQ(uploads, 3);
}

TEST_F(LoggerFixture, MessageAndStackAreCutAndOnlyTheMessageIsScrubbed) {
    ObsEventDraft d;
    d.type = "crash";
    d.severity = ObsSeverity::fatal;
    // The filler alone is longer than the limit of 8192, so the result has exactly that size
    // however much the scrubbing changes the length of the address.
    d.message = "mail ann@example.com " + std::string(9000, 'm');
    d.stack = "at ann@example.com " + std::string(9000, 's');
    logger->reportError(d).wait();
    const auto e = queued().at(0).event;
    EXPECT_EQ(e["severity"], "fatal");
    const std::string message = e["message"];
    EXPECT_EQ(message.size(), 8192u);
    EXPECT_EQ(message.find("ann@example.com"), std::string::npos);
    const std::string stack = e["stack"];
    EXPECT_EQ(stack.size(), 8192u);
    EXPECT_EQ(stack.rfind("at ann@example.com ", 0), 0u) << "stacks are not scrubbed";
}

TEST_F(LoggerFixture, ErrorContextIsDerivedAndTheDraftOverridesInPlace) {
    ObsEventDraft d;
    d.type = "error";
    d.message = "boom";
    d.error = std::make_exception_ptr(std::runtime_error("boom"));
    d.context = {{"errorCode", "mine"}, {"reason", "r"}};
    logger->reportError(d).wait();
    const auto context = queued().at(0).event["context"];
    // The presence check must come first and must end the test on failure: operator[] on a const
    // json object may not be given a missing key.
    ASSERT_TRUE(context.contains("errorCode"));
    EXPECT_EQ(context["errorCode"], "mine");
    EXPECT_EQ(context["reason"], "r");
}

TEST_F(LoggerFixture, KeepsTheNewestHundredCrumbsAndSendsTheNewestFifty) {
    // With the debug crumb below, 151 crumbs are recorded. The newest 100 are /s51 to /s149 and
    // the debug one; the newest 50, which travel with the event, start at /s101. The debug text of
    // 5000 characters is cut to 200.
    for (int i = 0; i < 150; ++i)
        logger->breadcrumb("nav", {{"to", "/s" + std::to_string(i)}});
    logger->breadcrumb("debug", {}, std::string(5000, 'a'));
    const auto memory = logger->recentBreadcrumbs();
    ASSERT_EQ(memory.size(), 100u);
    EXPECT_EQ(memory.front()["data"]["to"], "/s51");
    EXPECT_EQ(memory.back()["text"], std::string(200, 'a'));
    report("error", "x");
    const auto crumbs = queued().at(0).event["breadcrumbs"];
    ASSERT_EQ(crumbs.size(), 50u);
    EXPECT_EQ(crumbs.front()["data"]["to"], "/s101");
    EXPECT_EQ(crumbs.back()["kind"], "debug");
}

TEST_F(LoggerFixture, SequenceContinuesAcrossLoggersOnTheSamePreferences) {
    logger->breadcrumb("nav", {{"to", "a"}});
    // The first logger has already stored a mark of 1000 for its block of numbers, so this one
    // continues above it, although only one number was used.
    auto again = ObsLogger::open(tmp.path(), prefs, "dev-1", clock.fn());
    again->breadcrumb("nav", {{"to", "b"}});
    EXPECT_GT(again->recentBreadcrumbs().at(0)["seq"].get<std::int64_t>(), 1000);
    EXPECT_NE(again->sessionId(), logger->sessionId());
}

TEST(ObsLogger, FailingRingIsReportedOncePerStreak) {
    TempDir tmp;
    InMemoryDevicePreferences prefs;
    const QString ringDir = tmp.path() + "/ring";
    auto ring = std::make_shared<RingBufferStore>(ringDir);
    auto queue = std::make_shared<PendingEventQueue>(tmp.path() + "/q.jsonl", "dev-1");
    ObsLogger logger("dev-1", nullptr, queue, ring, roleSourceFromPreferences(prefs), ObsSeq::load(prefs), newUuid());
    // The directory has to be removed first, as a file can't be created under its name. With a
    // plain file there, the ring can't write below that path. The ASSERT leaves only this lambda,
    // not the test.
    auto block = [&] {
        QDir(ringDir).removeRecursively();
        QFile f(ringDir);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));   // a file where the directory should be
    };
    // The logger files these warnings itself, so the caller has no result to wait on and must
    // flush. Only the start of the message is compared, because the rest is the text of the
    // failure.
    auto failures = [&] {
        logger.flush();
        int n = 0;
        for (const auto& q : queue->peek(1000).result())
            if (q.event["message"].get<std::string>().rfind("ring buffer write failed: ", 0) == 0) {
                EXPECT_EQ(q.event["severity"], "warning");
                ++n;
            }
        return n;
    };
    // Three ring writes fail in a row, two crumbs and one event, but only one warning is filed.
    // Together with the event "first" the queue then holds two entries.
    block();
    logger.breadcrumb("nav", {{"to", "a"}});
    logger.breadcrumb("nav", {{"to", "b"}});
    logger.reportError({"error", ObsSeverity::error, "first", {}, ordered_json::object(), nullptr}).wait();
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(queue->count().result(), 2) << "the event still reaches the queue";
    // With the file gone, the write of "c" succeeds and ends the streak. The failure of "d" starts
    // a new one, whose warning has the same text and so falls to the repeat rule.
    QFile::remove(ringDir);
    logger.breadcrumb("nav", {{"to", "c"}});
    logger.flush();
    block();
    logger.breadcrumb("nav", {{"to", "d"}});
    EXPECT_EQ(failures(), 1) << "the same failure text is a repeat within the minute";
    EXPECT_EQ(logger.level(), ObsLogLevel::normal);
}

TEST(ObsLogger, ConcurrentCallersGetUniqueOrderedNumbers) {
    TempDir tmp;
    InMemoryDevicePreferences prefs;
    auto logger = ObsLogger::open(tmp.path(), prefs, "dev-1");
    std::vector<std::thread> threads;
    // Each thread writes 200 crumbs and reports at i = 0, 50, 100 and 150. That makes 800 crumbs
    // and 16 events, or 816 ring lines. Thread and step are part of each message, so no report is
    // dropped as a repeat.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                logger->breadcrumb("nav", {{"to", std::to_string(t)}});
                if (i % 50 == 0)
                    logger->reportError({"error", ObsSeverity::error, "t" + std::to_string(t) + "-" + std::to_string(i),
                                         {}, ordered_json::object(), nullptr});
            }
        });
    for (auto& th : threads)
        th.join();
    // The reports above were not waited on, so this flush must come before the ring and the queue
    // are read.
    logger->flush();
    const std::string all = logger->ringStore()->readAll(0);
    std::int64_t last = 0;
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        const auto seq = ordered_json::parse(all.substr(start, end - start))["seq"].get<std::int64_t>();
        // Unique numbers alone would not be enough: a record must also reach the ring in the order
        // its number was taken, whichever thread it came from.
        EXPECT_GT(seq, last) << "ring lines follow the sequence";
        last = seq;
    }
    EXPECT_EQ(lines, 816);
    EXPECT_EQ(logger->queue()->count().result(), 16);
}

TEST_F(LoggerFixture, SyncBridgeRaisesEachAlarmOnceUntilRearmed) {
    auto metrics = std::make_shared<ObsMetrics>(prefs);
    SyncObsBridge bridge(logger, metrics);
    // The count of 4 is below the alarm, 5 raises it, and 6 and 7 stay silent because it is
    // already raised. After the reset, a count of 5 raises it again.
    for (int n : {4, 5, 6, 7})
        bridge.onSyncFailure(n, "push failed " + std::to_string(n));
    bridge.resetFailureState();
    bridge.onSyncFailure(5, "push failed again");
    // A backlog of 501 raises the alarm, 800 finds it already raised, and 500 arms it again, so
    // the 501 after the loop raises a second one. Without the clock steps the logger could drop
    // that second alarm as a repeat of the same message.
    for (std::int64_t backlog : {501, 800, 500}) {
        bridge.onBacklog(backlog);
        clock.now += 61'000;   // past the logger's repeat window
    }
    bridge.onBacklog(501);
    // Rejected rows leave one breadcrumb each and no event. A cloud failure only adds to the
    // stored count of API failures, so neither call shows up in the queued events.
    bridge.onRowsRejected({{17, "bad_row"}, {9, "too_old"}});
    bridge.onCloudFailure();
    logger->flush();

    std::vector<std::string> seen;
    for (const auto& q : queued())
        seen.push_back(q.event["severity"].get<std::string>() + " " + q.event["message"].get<std::string>() + " "
                       + q.event["context"].dump());
    EXPECT_EQ(seen, (std::vector<std::string>{
                        R"(error push failed 5 {"failures":5})",
                        R"(error push failed again {"failures":5})",
                        R"(warning outbox backlog above threshold {"backlog":501})",
                        R"(warning outbox backlog above threshold {"backlog":501})",
                    }));
    const auto crumbs = logger->recentBreadcrumbs();
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]["kind"], "sync_reject");
    EXPECT_EQ(crumbs[0]["data"], (ordered_json{{"seq", 17}, {"reason", "bad_row"}}));
    EXPECT_EQ(crumbs[1]["data"], (ordered_json{{"seq", 9}, {"reason", "too_old"}}));
    EXPECT_EQ(prefs.get("obs_m_apifail"), "1");
}
