#include "core/observability/error_event_uploader.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_client.h"
#include "core/observability/pending_event_queue.h"
#include "fake_http_server_fixture.h"
#include "manual_timers.h"
#include "temp_dir.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad::obs;
namespace gtest_wait = glimmerpad::test;
using glimmerpad::test::CannedReply;
using glimmerpad::test::FakeHttpServer;
using glimmerpad::test::TempDir;
using glimmerpad::test::waitUntil;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {
struct FakeSink : ObsEventSink {
    struct Batch {
        std::string source;
        std::vector<ordered_json> events;
    };
    std::vector<Batch> batches;
    std::function<SinkResult()> answer = [] { return SinkResult{true, {}, std::nullopt, false}; };
    QCoro::Task<SinkResult> send(std::vector<ordered_json> events, std::string source) override {
        batches.push_back({source, events});
        co_return answer();
    }
};

struct UploaderClock {
    std::int64_t now = 1'700'000'000'000;
    ObsClock fn() { return [this] { return now; }; }
};

ordered_json event(int i, std::size_t pad = 0) {
    ordered_json e{{"eventId", "e" + std::to_string(i)}, {"type", "error"}};
    if (pad)
        e["message"] = std::string(pad, 'x');
    return e;
}

struct UploaderFixture : ::testing::Test {
    TempDir tmp;
    UploaderClock clock;
    std::shared_ptr<PendingEventQueue> queue =
        std::make_shared<PendingEventQueue>(tmp.path() + "/events.jsonl", "me", 500, 2097152, clock.fn());
    std::shared_ptr<FakeSink> sink = std::make_shared<FakeSink>();
    ErrorEventUploader uploader{queue, sink, clock.fn()};

    void add(int from, int to, const std::string& source = "me") {
        std::vector<ordered_json> events;
        for (int i = from; i < to; ++i)
            events.push_back(event(i));
        queue->appendAll(events, source).waitForFinished();
    }
    int queued() { return queue->count().result(); }
};
} // namespace

TEST_F(UploaderFixture, DrainSendsBatchesOfAHundredAndEmptiesTheQueue) {
    add(0, 250);
    EXPECT_TRUE(gtest_wait::waitFor(uploader.drainOnce()));
    ASSERT_EQ(sink->batches.size(), 3u);
    EXPECT_EQ(sink->batches[0].events.size(), 100u);
    EXPECT_EQ(sink->batches[1].events.size(), 100u);
    EXPECT_EQ(sink->batches[2].events.size(), 50u);
    EXPECT_EQ(sink->batches[0].events.front(), event(0)) << "event records go out without the queue wrapper";
    EXPECT_EQ(sink->batches[2].events.back(), event(249));
    EXPECT_EQ(queued(), 0);
    EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce())) << "nothing left to deliver";
}

TEST_F(UploaderFixture, EachBatchHoldsOneSourceOldestFirst) {
    add(0, 2, "sec-b");
    add(2, 4, "me");
    add(4, 5, "sec-b");
    add(5, 6, "sec-c");
    gtest_wait::waitFor(uploader.drainOnce());
    std::vector<std::pair<std::string, std::size_t>> got;
    for (const auto& b : sink->batches)
        got.emplace_back(b.source, b.events.size());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::size_t>>{{"sec-b", 3}, {"me", 2}, {"sec-c", 1}}));
}

TEST_F(UploaderFixture, BatchStopsAtTheCharacterBudgetButTakesAnOversizedEventAlone) {
    queue->appendAll({event(0, 800000), event(1, 400000), event(2, 400000), event(3, 10)}, "me").waitForFinished();
    gtest_wait::waitFor(uploader.drainOnce());
    ASSERT_EQ(sink->batches.size(), 3u);
    EXPECT_EQ(sink->batches[0].events.size(), 1u);
    EXPECT_EQ(sink->batches[1].events.size(), 1u) << "two 400k events exceed 716800 characters together";
    EXPECT_EQ(sink->batches[2].events.size(), 2u);
}

TEST_F(UploaderFixture, FailuresBackOffExponentiallyAndSuccessResets) {
    add(0, 3);
    sink->answer = [] { return SinkResult::failed(); };
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce()));
        clock.now += obsBackoffDelay(i).count() * 1000;
    }
    clock.now -= 1000;   // 239 s after the third failure
    const auto sent = sink->batches.size();
    EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce()));
    EXPECT_EQ(sink->batches.size(), sent) << "no drain starts within 240 s of the third failure";
    clock.now += 1000;
    sink->answer = [] { return SinkResult{true, {}, std::nullopt, false}; };
    EXPECT_TRUE(gtest_wait::waitFor(uploader.drainOnce()));
    EXPECT_EQ(uploader.failures(), 0);
    add(3, 4);
    sink->answer = [] { return SinkResult::failed(); };
    gtest_wait::waitFor(uploader.drainOnce());
    EXPECT_EQ(uploader.notBefore(), clock.now + 60'000) << "the delay starts again at 60 s";
    EXPECT_EQ(queued(), 1);
}

TEST_F(UploaderFixture, RetryAfterSetsTheDelayAndSkippedKeepsEverything) {
    add(0, 2);
    sink->answer = [] { return SinkResult{false, {}, 30, false}; };
    gtest_wait::waitFor(uploader.drainOnce());
    EXPECT_EQ(uploader.failures(), 1);
    EXPECT_EQ(uploader.notBefore(), clock.now + 30'000);

    uploader.resetBackoff();
    sink->answer = [] { return SinkResult::skippedResult(); };
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce()));
    EXPECT_EQ(uploader.failures(), 0);
    EXPECT_EQ(uploader.notBefore(), std::nullopt);
    EXPECT_EQ(queued(), 2);
}

TEST_F(UploaderFixture, ThrowingSinkCountsAsAFailure) {
    add(0, 1);
    sink->answer = []() -> SinkResult { throw std::runtime_error("socket closed"); };
    EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce()));
    EXPECT_EQ(uploader.failures(), 1);
    EXPECT_EQ(uploader.notBefore(), clock.now + 60'000);
    EXPECT_FALSE(uploader.draining());
    EXPECT_EQ(queued(), 1);
}

namespace {
// An uploader with the production delays on timers that the test moves on by hand.
struct TimedUploader : ::testing::Test {
    TempDir tmp;
    std::shared_ptr<PendingEventQueue> queue = std::make_shared<PendingEventQueue>(tmp.path() + "/events.jsonl", "me");
    std::shared_ptr<FakeSink> sink = std::make_shared<FakeSink>();
    glimmerpad::test::ManualTimers timers;
    ErrorEventUploader uploader{queue, sink, ErrorEventUploader::Options{.timers = timers.factory()}};
    QSignalSpy drains{&uploader, &ErrorEventUploader::drained};
};
} // namespace

TEST_F(TimedUploader, BurstOfPokesLeadsToOneDrainAfterTheLast) {
    for (std::size_t i = 0; i < 10; ++i) {
        queue->append(event(static_cast<int>(i)), "me").waitForFinished();
        std::thread([&] { uploader.poke(); }).join();   // the logger pokes from its own thread
        ASSERT_TRUE(waitUntil([&] { return timers.starts().size() == i + 1; })) << "the poke reaches the uploader";
        timers.advance(4999ms);
    }
    EXPECT_EQ(drains.count(), 0) << "every poke puts the drain off by 5 s again";
    timers.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return drains.count() > 0; }));
    ASSERT_EQ(sink->batches.size(), 1u);
    EXPECT_EQ(sink->batches[0].events.size(), 10u);
    EXPECT_EQ(timers.pending(), 0) << "nothing else is armed without start()";
    EXPECT_EQ(drains.count(), 1);
}

TEST_F(TimedUploader, StartDrainsAtOnceAndThenEveryFiveMinutes) {
    queue->append(event(1), "me").waitForFinished();
    uploader.start();
    ASSERT_TRUE(waitUntil([&] { return drains.count() == 1; }));
    EXPECT_EQ(sink->batches.size(), 1u);

    queue->append(event(2), "me").waitForFinished();
    timers.advance(299s);
    EXPECT_EQ(drains.count(), 1);
    timers.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return drains.count() == 2; }));
    ASSERT_EQ(sink->batches.size(), 2u);
    EXPECT_EQ(sink->batches[1].events, std::vector<ordered_json>{event(2)});
    timers.advance(300s);
    ASSERT_TRUE(waitUntil([&] { return drains.count() == 3; })) << "the period goes on after a drain";
    EXPECT_EQ(sink->batches.size(), 2u) << "an empty queue sends nothing";
}

TEST(RoleAwareSink, RoutesByDeviceRole) {
    struct Case { std::optional<std::string> role; int cloud; int primary; bool skipped; };
    const Case cases[] = {
        {"primary", 1, 0, false}, {std::nullopt, 1, 0, false}, {"secondary", 0, 1, false}, {"emergencyBuffer", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role.value_or("absent"));
        auto cloud = std::make_shared<FakeSink>();
        auto primary = std::make_shared<FakeSink>();
        RoleAwareSink sink([&] { return c.role; }, cloud, primary);
        const auto result = gtest_wait::waitFor(sink.send({event(1)}, "me"));
        EXPECT_EQ(static_cast<int>(cloud->batches.size()), c.cloud);
        EXPECT_EQ(static_cast<int>(primary->batches.size()), c.primary);
        EXPECT_EQ(result.skipped, c.skipped);
    }
}

namespace {
struct RecordingTransport : glimmerpad::network::HttpTransport {
    std::vector<glimmerpad::network::ApiRequest> sent;
    std::function<glimmerpad::network::ApiReply(const glimmerpad::network::ApiRequest&)> answer;
    QCoro::Task<glimmerpad::network::ApiReply> send(const glimmerpad::network::ApiRequest& request) override {
        sent.push_back(request);
        co_return answer(request);
    }
};
} // namespace

TEST(PrimaryForwardSink, ForwardsOnlyToAConfirmedPrimary) {
    using glimmerpad::network::ApiClient;
    using glimmerpad::network::ApiError;
    using glimmerpad::network::ApiErrorKind;
    using glimmerpad::network::ApiReply;
    auto transport = std::make_shared<RecordingTransport>();
    auto client = std::make_shared<ApiClient>(transport);
    bool accepts = false;
    std::optional<std::string> address = "10.0.0.5";
    PrimaryForwardSink sink({[&] { return address; }, [] { return std::optional<std::string>("sha256:ab"); },
                             [&] { return client; }, [&] { return accepts; }});

    EXPECT_TRUE(gtest_wait::waitFor(sink.send({event(1)}, "sec-1")).skipped) << "primary not confirmed yet";
    accepts = true;
    for (const std::optional<std::string>& bad : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("null")}) {
        address = bad;
        EXPECT_TRUE(gtest_wait::waitFor(sink.send({event(1)}, "sec-1")).skipped);
    }
    EXPECT_TRUE(transport->sent.empty());

    address = "10.0.0.5";
    transport->answer = [](const auto&) { return ApiReply{200, {}, R"({"accepted":2})", ""}; };
    const auto ok = gtest_wait::waitFor(sink.send({event(1), event(2)}, "sec-1"));
    EXPECT_TRUE(ok.ok);
    EXPECT_FALSE(ok.skipped);
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].method, "POST");
    EXPECT_EQ(transport->sent[0].path, "/api/obs/events");
    EXPECT_EQ(*transport->sent[0].body,
              (ordered_json{{"deviceId", "sec-1"}, {"events", ordered_json::array({event(1), event(2)})}}));

    struct Case { const char* name; std::function<ApiReply(const glimmerpad::network::ApiRequest&)> answer; };
    const Case failures[] = {
        {"403", [](const auto&) { return ApiReply{403, {}, R"({"error":"forbidden"})", ""}; }},
        {"500", [](const auto&) { return ApiReply{500, {}, "{}", ""}; }},
        {"202", [](const auto&) { return ApiReply{202, {}, "{}", ""}; }},
        {"unreachable", [](const glimmerpad::network::ApiRequest& r) -> ApiReply {
             throw ApiError(ApiErrorKind::connectionError, r, std::nullopt, "refused");
         }},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        transport->answer = c.answer;
        const auto r = gtest_wait::waitFor(sink.send({event(3)}, "sec-1"));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.skipped);
    }
}

TEST(CloudEventSink, UploaderOnThePrimaryDeliversToTheCloud) {
    FakeHttpServer cloud;
    cloud.handler = [](const auto&) { return CannedReply{200, R"({"ok":true})"}; };
    TempDir tmp;
    auto queue = std::make_shared<PendingEventQueue>(tmp.path() + "/events.jsonl", "me");
    std::optional<std::string> token;
    auto cloudSink = std::make_shared<CloudEventSink>(
        std::make_shared<ObsClient>(),
        ObsCloudSettings{immediateSetting([&] { return std::optional<std::string>(cloud.base()); }),
                         immediateSetting([] { return std::optional<std::string>("store-1"); }),
                         immediateSetting([&] { return token; })});
    auto sink = std::make_shared<RoleAwareSink>([] { return std::optional<std::string>("primary"); }, cloudSink,
                                                std::make_shared<FakeSink>());
    ErrorEventUploader uploader(queue, sink);
    queue->appendAll({event(1), event(2)}, "sec-7", std::string("me")).waitForFinished();

    EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce())) << "without a device token nothing is sent";
    EXPECT_TRUE(cloud.requests.empty());
    EXPECT_EQ(uploader.failures(), 0);

    token = "dev-token";
    EXPECT_TRUE(gtest_wait::waitFor(uploader.drainOnce()));
    ASSERT_EQ(cloud.requests.size(), 1u);
    const auto body = ordered_json::parse(cloud.requests[0].body);
    EXPECT_EQ(body["deviceId"], "sec-7") << "the batch names the device that made the events";
    EXPECT_EQ(body["events"], ordered_json::array({event(1), event(2)}));
    EXPECT_EQ(cloud.requests[0].header("authorization"), "Bearer dev-token");
    EXPECT_EQ(queue->count().result(), 0);

    queue->append(event(3), "me").waitForFinished();
    cloud.handler = [](const auto&) { return CannedReply{502, "bad gateway"}; };
    EXPECT_FALSE(gtest_wait::waitFor(uploader.drainOnce()));
    EXPECT_EQ(uploader.failures(), 1) << "a cloud outage backs off";
    EXPECT_EQ(queue->count().result(), 1);
}
