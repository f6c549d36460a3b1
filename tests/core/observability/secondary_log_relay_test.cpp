#include "gunzip.h"
#include "core/observability/secondary_log_relay.h"

#include "core/device/device_preferences.h"
#include "core/network/http/async_route.h"
#include "core/network/client/api_client.h"
#include "core/network/http/pipeline.h"
#include "core/observability/capture_switch.h"
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"
#include "core/observability/ring_buffer_store.h"

#include "manual_timers.h"
#include "obs_test_logger.h"
#include "wait.h"

#include <QCoroTimer>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace glimmerpad;
using namespace glimmerpad::obs;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

using glimmerpad::test::gunzip;


// The times stay as the text found in the query, so a test sees exactly what was sent. An optional
// toTs tells a missing parameter from an empty one.
struct Upload {
    std::string commandId;
    std::string fromTs;
    std::optional<std::string> toTs;
    std::string contentType;
    std::string contentLength;
    std::string body;
};

// The primary's two log routes, answering what the test sets.
struct FakePrimary {
    int requestsStatus = 200;
    Json requestsBody = Json{{"requests", Json::array()}, {"captureEnabled", true}};
    int uploadStatus = 200;
    std::vector<Upload> uploads;
    // Counted when the request arrives, before any wait on the gate, so a test can tell that a
    // poll is under way.
    int polls = 0;
    QTimer* gate = nullptr;   // while set, the log-requests answer waits for it to fire

    // The primary outlives every request the test sends it.
    static QCoro::Task<network::HttpResponse> answerLogRequests(FakePrimary* self) {
        if (self->gate)
            co_await qCoro(self->gate).waitForTimeout();
        // Status and body are read after the gate, so a test may still change them while the
        // request waits.
        if (self->requestsStatus != 200)
            co_return network::HttpResponse::error(self->requestsStatus, "nope");
        co_return network::HttpResponse::json(200, self->requestsBody);
    }

    std::shared_ptr<const network::Pipeline> pipeline() {
        auto router = std::make_shared<network::Router>();
        // The lambda is not a coroutine itself but calls one that takes the pointer as a
        // parameter. A parameter is copied into the coroutine's frame, while a lambda's captures
        // are gone if the lambda is destroyed during a wait.
        network::getAsync(*router, "/api/obs/log-requests", [this](network::HttpRequest&) -> QCoro::Task<network::HttpResponse> {
            ++polls;
            return answerLogRequests(this);
        });
        router->post("/api/obs/log-upload", [this](network::HttpRequest& r) {
            const QUrlQuery q(QString::fromStdString(r.query));
            Upload u;
            // Full decoding is needed because a command id may contain characters such as the
            // slash and colon of "cmd/1:a", which travel percent-encoded.
            u.commandId = q.queryItemValue("commandId", QUrl::FullyDecoded).toStdString();
            u.fromTs = q.queryItemValue("fromTs").toStdString();
            if (q.hasQueryItem("toTs"))
                u.toTs = q.queryItemValue("toTs").toStdString();
            u.contentType = r.header("Content-Type");
            u.contentLength = r.header("content-length");
            u.body = r.body;
            uploads.push_back(u);
            // Decided after the upload was recorded, so refused attempts are counted as well.
            if (uploadStatus != 200)
                return network::HttpResponse::error(uploadStatus, "request_unknown");
            return network::HttpResponse::json(200, Json{{"ok", true}});
        });
        return std::make_shared<network::Pipeline>(std::vector<network::Middleware>{}, router);
    }
};

// Wires one relay to the fake primary through an in-process transport. The relay comes last
// because it is given pointers to the members above it and must be destroyed before them.
struct RelayFixture {
    test::ObsTestLogger log{"dev-2"};
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<ObsLogger> logger = log.logger;
    std::shared_ptr<RingBufferStore> ring = logger->ringStore();
    ObsCaptureSwitch captureSwitch{prefs};
    int capabilityCallbacks = 0;
    ObsPrimaryCapability capability{[this] { ++capabilityCallbacks; }};
    FakePrimary primary;
    std::shared_ptr<network::InProcessTransport> transport =
        std::make_shared<network::InProcessTransport>(primary.pipeline(), "sha256:primary");
    std::shared_ptr<network::ApiClient> client;
    test::ManualTimers timers;
    double random = 0.5;
    std::unique_ptr<SecondaryLogRelay> relay;

    // The bundle limit is a parameter so that a test can make it tiny.
    explicit RelayFixture(std::size_t maxBundleBytes = kMaxLogBundleBytes) {
        network::Headers defaults;
        defaults.set("Content-Type", "application/json");
        defaults.set("X-Device-Id", "dev-2");
        client = std::make_shared<network::ApiClient>(transport, defaults);
        SecondaryLogRelayOptions o;
        o.random = [this] { return random; };
        // The relay shares the logger's clock, so log.advance() also moves the time by which
        // failure streaks are measured.
        o.clock = log.clock();
        o.timer = timers.make();
        o.maxBundleBytes = maxBundleBytes;
        relay = std::make_unique<SecondaryLogRelay>(&capability, &captureSwitch, client, logger, ring, std::move(o));
    }

    // Runs one poll directly, without a timer, and flushes the logger so that events written by
    // the poll can be read back.
    void poll() { test::waitFor(relay->pollOnce()); logger->flush(); }

    // Fires the armed shot and waits until the poll it runs has armed the next one.
    void fire() {
        // The count is taken before firing, because the poll ends by arming the next shot and a
        // larger count is the sign that it is done.
        const size_t before = timers.starts().size();
        ASSERT_TRUE(timers.fireNext()) << "no poll is scheduled";
        ASSERT_TRUE(test::waitUntil([&] { return timers.starts().size() > before; }));
    }

    // Does not wait for the write. A test that needs the line on disk has to flush the ring first.
    void ringLine(const Json& j) { ring->append(j.dump()); }

    // The notes are breadcrumbs of kind "obs" whose data carries a fixed note, which is steadier
    // to search for than the visible text.
    std::vector<Json> crumbsWithNote(const std::string& note) {
        std::vector<Json> out;
        for (const auto& c : logger->recentBreadcrumbs())
            if (c.value("kind", "") == "obs" && c.contains("data") && c["data"].value("note", "") == note)
                out.push_back(c);
        return out;
    }

    std::vector<Json> events() { return log.events(); }
};

Json requestsAnswer(Json requests, bool capture = true) {
    return Json{{"requests", std::move(requests)}, {"captureEnabled", capture}};
}

} // namespace

TEST(SecondaryLogRelay, PollsFirstAfterStartThenEveryMinuteWithJitter) {
    RelayFixture fx;
    fx.relay->start();
    // Starting only arms a five-second shot. No request goes out until it fires.
    ASSERT_EQ(fx.timers.starts(), std::vector<std::chrono::milliseconds>{5000ms});
    EXPECT_EQ(fx.primary.polls, 0);

    struct Case { double random; std::chrono::milliseconds delay; };
    // The delay is 60,000 ms times 0.9 + 0.2 × random, rounded to a whole millisecond. For
    // 0.123456 the factor is 0.9246912, which gives 55,481.47 and so 55,481.
    const Case cases[] = {{0.0, 54000ms}, {0.5, 60000ms}, {0.9999999, 66000ms}, {0.123456, 55481ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.random);
        fx.random = c.random;
        fx.fire();
        EXPECT_EQ(fx.timers.starts().back(), c.delay);
    }
    EXPECT_EQ(fx.primary.polls, 4);
}

TEST(SecondaryLogRelay, PrimaryWithoutLogRoutesSlowsPollingUntilItAnswers) {
    RelayFixture fx;
    fx.relay->start();
    fx.primary.requestsStatus = 404;
    fx.random = 0.0;
    fx.fire();
    EXPECT_EQ(fx.timers.starts().back(), 1620000ms);
    fx.random = 0.9999999;
    fx.log.advance(3'600'000);   // a long streak of 404s is not a failure to report
    fx.fire();
    EXPECT_EQ(fx.timers.starts().back(), 1980000ms);
    EXPECT_TRUE(fx.events().empty());
    EXPECT_EQ(fx.capability.supported(), ObsPrimaryCapability::Supported::no);

    // A single good answer brings back the one-minute interval.
    fx.primary.requestsStatus = 200;
    fx.random = 0.5;
    fx.fire();
    EXPECT_EQ(fx.timers.starts().back(), 60000ms);
    EXPECT_EQ(fx.capability.supported(), ObsPrimaryCapability::Supported::yes);
    // The capability went from unknown to no to yes, yet the callback ran only once.
    EXPECT_EQ(fx.capabilityCallbacks, 1);
}

TEST(SecondaryLogRelay, RefusedOrMissingRoutesLeaveOneNotePerStreak) {
    using S = ObsPrimaryCapability::Supported;
    struct Case { int status; S supported; };
    // Only a 404 shows that the routes are absent. A 401 or 403 says nothing about that, so the
    // capability stays unknown.
    const Case cases[] = {{401, S::unknown}, {403, S::unknown}, {404, S::no}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        RelayFixture fx;
        fx.primary.requestsStatus = c.status;
        fx.poll();
        // This is past the ten minutes after which a failure streak is reported, which shows that
        // these answers do not count as failures.
        fx.log.advance(700'000);
        fx.poll();
        auto notes = fx.crumbsWithNote("log_requests_unsupported");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].value("text", ""), "Primary does not support log requests yet");
        EXPECT_EQ(fx.capability.supported(), c.supported);
        EXPECT_TRUE(fx.events().empty());

        fx.primary.requestsStatus = 200;   // a healthy poll re-arms the note
        fx.poll();
        fx.primary.requestsStatus = c.status;
        fx.poll();
        EXPECT_EQ(fx.crumbsWithNote("log_requests_unsupported").size(), 2u);
    }
}

// Each start() begins a new chain of polls. A poll that belongs to an older chain may finish, but
// must not arm another shot, or two chains would run side by side.
TEST(SecondaryLogRelay, StartTwiceOrStopLeavesNoStaleChain) {
    RelayFixture fx;
    QTimer gate;
    gate.setSingleShot(true);
    fx.primary.gate = &gate;
    fx.relay->start();
    fx.relay->start();
    EXPECT_EQ(fx.timers.starts().size(), 2u);

    ASSERT_TRUE(fx.timers.fireNext());   // a poll of the current chain is now waiting on the primary
    ASSERT_TRUE(test::waitUntil([&] { return fx.primary.polls == 1; }));
    // The waiting poll cannot be taken back at this point, so it has to notice on its own that it
    // is outdated.
    fx.relay->start();   // a newer chain starts while it waits
    EXPECT_EQ(fx.timers.starts().back(), 5000ms);
    const size_t arms = fx.timers.starts().size();
    // A zero timeout fires in the next turn of the event loop and releases the waiting answer.
    gate.start(0);
    // The capability turns to yes only once the old poll has its answer, so this wait proves that
    // the poll did go on.
    ASSERT_TRUE(test::waitUntil([&] { return fx.capability.supported() == ObsPrimaryCapability::Supported::yes; }));
    // The older poll ends in the turn of the event loop that brought its answer: had it armed a
    // shot, it would show by now.
    EXPECT_EQ(fx.timers.starts().size(), arms) << "the older poll must not schedule another";

    fx.relay->stop();
    EXPECT_EQ(fx.timers.pending(), 0);
}

// The switch is applied before the requests of the same answer are looked at, so an answer that
// turns capture off uploads nothing. It is also written to the preferences.
TEST(SecondaryLogRelay, CopiesThePrimaryCaptureSwitchAndAnswersNothingWhileOff) {
    RelayFixture fx;
    fx.primary.requestsBody = requestsAnswer(Json::array({{{"commandId", "c1"}}}), false);
    fx.poll();
    fx.poll();
    EXPECT_FALSE(fx.captureSwitch.enabled());
    EXPECT_EQ(fx.prefs.get("obs_capture_enabled"), "false");
    auto notes = fx.crumbsWithNote("capture_switch_changed");
    // Two polls brought the same value, but only the change leaves a note.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].value("text", ""), "Capture turned off");
    EXPECT_TRUE(fx.primary.uploads.empty());

    // The same command id is answered now, so being passed over while capture was off did not mark
    // it as done.
    fx.primary.requestsBody = requestsAnswer(Json::array({{{"commandId", "c1"}}}), true);
    fx.poll();
    EXPECT_TRUE(fx.captureSwitch.enabled());
    EXPECT_EQ(fx.crumbsWithNote("capture_switch_changed").back().value("text", ""), "Capture turned on");
    EXPECT_EQ(fx.primary.uploads.size(), 1u);
}

// The four lines lie around both ends of the range. Only those at base + 10 and base + 20 fall
// inside it, and both line forms, breadcrumb and event, must come out as readable text.
TEST(SecondaryLogRelay, UploadsTheRequestedRangeAsAReadableGzipLog) {
    RelayFixture fx;
    const std::int64_t base = 1'600'000'000'000;
    fx.ringLine({{"t", base - 1}, {"kind", "nav"}, {"text", "too early"}});
    fx.ringLine({{"t", base + 10}, {"kind", "nav"}, {"text", "Opened Dashboard"}});
    fx.ringLine({{"eventId", "e1"}, {"type", "sync_failure"}, {"severity", "warning"}, {"occurredAt", base + 20},
                 {"message", "cloud down"}, {"context", {{"reason", "timeout"}}}});
    fx.ringLine({{"t", base + 31}, {"kind", "nav"}, {"text", "too late"}});
    // The lines were appended without waiting, so they have to reach the disk before the poll
    // reads the ring.
    fx.ring->flush();
    // A fractional start is accepted. The entries with a numeric id and with no object at all are
    // skipped without stopping the valid one.
    fx.primary.requestsBody = requestsAnswer(
        Json::array({{{"commandId", "cmd/1:a"}, {"fromTs", static_cast<double>(base) + 0.9}, {"toTs", base + 30}},
                     {{"commandId", 42}}, "junk"}));
    fx.poll();

    ASSERT_EQ(fx.primary.uploads.size(), 1u);
    const Upload& u = fx.primary.uploads[0];
    EXPECT_EQ(u.commandId, "cmd/1:a");
    // The reported range is that of the lines actually found, not the one asked for: base + 10
    // rather than base, and base + 20 rather than base + 30.
    EXPECT_EQ(u.fromTs, std::to_string(base + 10));
    EXPECT_EQ(u.toTs, std::to_string(base + 20));
    EXPECT_EQ(u.contentType, "application/gzip");
    EXPECT_EQ(u.contentLength, std::to_string(u.body.size()));
    const std::string text = gunzip(u.body);
    EXPECT_NE(text.find("[INFO] Opened Dashboard\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[WARN] cloud down | reason=timeout\n"), std::string::npos) << text;
    // Both lines outside the range contain "too", so one search covers them.
    EXPECT_EQ(text.find("too"), std::string::npos) << text;

    EXPECT_EQ(fx.crumbsWithNote("log request received").at(0).value("text", ""),
              "Received a log request from the Primary");
    EXPECT_EQ(fx.crumbsWithNote("log sent").at(0).value("text", ""), "Sent this device's log to the Primary");
    EXPECT_EQ(fx.capability.supported(), ObsPrimaryCapability::Supported::yes);
}

// With no line in the range there is no first or last time to report. The start falls back to the
// requested one, toTs is left out, and the body is still a valid gzip stream that unpacks to
// nothing.
TEST(SecondaryLogRelay, EmptyRangeUploadsItsStartAndAnEmptyLog) {
    RelayFixture fx;
    const std::int64_t future = 2'500'000'000'000;
    fx.primary.requestsBody = requestsAnswer(Json::array({{{"commandId", "c1"}, {"fromTs", future}}}));
    fx.poll();
    ASSERT_EQ(fx.primary.uploads.size(), 1u);
    EXPECT_EQ(fx.primary.uploads[0].fromTs, std::to_string(future));
    EXPECT_EQ(fx.primary.uploads[0].toTs, std::nullopt);
    EXPECT_EQ(gunzip(fx.primary.uploads[0].body), "");
}

TEST(SecondaryLogRelay, RepeatsAnUploadOnlyAfterAFailureThePrimaryMayRecoverFrom) {
    struct Case { int status; size_t uploadsAfterTwoPolls; };
    // After a 404 the primary no longer knows the request, so it is not tried again. After a 500
    // it is. After a 200 the fake primary goes on listing the request, and the relay answers it
    // again because it is still being asked.
    const Case cases[] = {{404, 1}, {500, 2}, {200, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        RelayFixture fx;
        fx.primary.uploadStatus = c.status;
        fx.primary.requestsBody = requestsAnswer(Json::array({{{"commandId", "c1"}, {"fromTs", 1}}}));
        fx.poll();
        fx.poll();
        EXPECT_EQ(fx.primary.uploads.size(), c.uploadsAfterTwoPolls);
    }
}

TEST(SecondaryLogRelay, OversizedBundleIsSkippedForGoodWithOneWarning) {
    // The gzip header and trailer alone take 18 bytes, so a compressed bundle exceeds 8 whatever
    // the ring holds.
    RelayFixture fx(/*maxBundleBytes=*/8);
    fx.primary.requestsBody = requestsAnswer(Json::array({{{"commandId", "big"}}}));
    fx.poll();
    fx.poll();
    EXPECT_TRUE(fx.primary.uploads.empty());
    auto events = fx.events();
    // The command is offered in both polls, but the relay remembers that it was skipped and warns
    // only the first time.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("type", ""), "error");
    EXPECT_EQ(events[0].value("severity", ""), "warning");
    EXPECT_EQ(events[0].value("message", ""), "log request big skipped: bundle over 32 MiB");
}

// The streak is timed from its first failure. At 599 s nothing is reported, at 600 s one event is
// written, and at 900 s no second one follows.
TEST(SecondaryLogRelay, ReportsAFailureStreakOnceAfterTenMinutes) {
    RelayFixture fx;
    // Makes the requests fail in the transport, so the poll ends in an exception rather than in an
    // HTTP status.
    fx.transport->inject = [](const network::ApiRequest&) { return network::ApiErrorKind::connectionError; };
    fx.poll();
    fx.log.advance(599'000);
    fx.poll();
    EXPECT_TRUE(fx.events().empty()) << "599 s of failures stay quiet";

    fx.log.advance(1'000);
    fx.poll();
    fx.log.advance(300'000);
    fx.poll();
    auto events = fx.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("type", ""), "sync_failure");
    EXPECT_EQ(events[0].value("severity", ""), "warning");
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the error's own text open.
    EXPECT_EQ(events[0]["message"].get<std::string>().rfind("secondary log relay poll failed: ", 0), 0u);
    EXPECT_EQ(events[0]["context"].value("kind", ""), "ApiError");

    fx.transport->inject = nullptr;
    fx.poll();   // healthy: the next streak is reported again
    // A different kind of error starts the new streak, which is timed in the same way.
    fx.transport->inject = [](const network::ApiRequest&) { return network::ApiErrorKind::receiveTimeout; };
    fx.poll();
    fx.log.advance(600'000);
    fx.poll();
    EXPECT_EQ(fx.events().size(), 2u);
}

// The request list is answered with 200 in both polls and only the upload fails. That good answer
// must not end the streak, or a primary that refuses uploads would never be reported.
TEST(SecondaryLogRelay, FailedUploadsCountTowardsTheStreak) {
    RelayFixture fx;
    fx.primary.uploadStatus = 503;
    fx.primary.requestsBody = requestsAnswer(Json::array({{{"commandId", "c9"}, {"fromTs", 1}}}));
    fx.poll();
    fx.log.advance(600'000);
    fx.poll();
    auto events = fx.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["message"].get<std::string>().rfind("secondary log relay upload failed for c9: ", 0), 0u);
}
