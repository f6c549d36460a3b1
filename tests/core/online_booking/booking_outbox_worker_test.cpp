// The pull of online bookings from the stand-in cloud into an in-memory store: how far the cursor
// moves, what is acknowledged, what is set aside, and what stays in the outbox when the store fails.

#include "core/appointments/appointment_fixture.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/data/changed_domains.h"
#include "core/network/server/local_server.h"
#include "core/online_booking/booking_intent_applier.h"
#include "core/online_booking/booking_outbox_pull_handler.h"
#include "core/online_booking/booking_outbox_worker.h"
#include "core/utils/detach.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::BookingOutboxWorker;
using online_booking::BookingPullOutcome;

// The outcome is taken by value, so the coroutine's frame holds its own copy. Nothing is awaited,
// so the task finishes with exactly the value passed in.
QCoro::Task<BookingPullOutcome> answered(BookingPullOutcome outcome) {
    co_return outcome;
}

// Sends one request through the pipeline and notes its name when the reply is there.
QCoro::Task<> sendNoting(std::shared_ptr<network::Pipeline> pipeline, network::HttpRequest request, std::string name,
                         std::vector<std::string>* order, std::map<std::string, network::HttpResponse>* replies) {
    // The name is noted after the reply has arrived, so the order list is the order in which
    // requests were answered, not sent. The two pointers must stay valid until then; request and
    // name are by value because the caller does not wait.
    network::HttpResponse reply = co_await pipeline->handle(request);
    order->push_back(name);
    (*replies)[name] = std::move(reply);
}


struct Pull : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    std::vector<online_booking::QuarantinedIntent> quarantined;
    std::unique_ptr<BookingOutboxWorker> worker;

    Pull() {
        // Three stylists get hours on weekdays 1 to 7, minute 540 to 1080, which is 09:00 to
        // 18:00. The bookings made by created() at 10, 11 and 12 o'clock fall inside them.
        for (const std::int64_t staff : {s.anna, s.ben, s.cara})
            for (int day = 1; day <= 7; ++day)
                s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                              "VALUES (?, ?, 540, 1080, 0)",
                              {staff, std::int64_t(day)});
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"cloud_sync_endpoint", cloud.url()}, {"store_id", store.storeId}, {"cloud_sync_token", store.deviceToken}})
            s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)", {key, value});
        online_booking::BookingOutboxWorkerInputs in;
        in.database = s.db.get();
        in.config = std::make_shared<network::CloudSyncConfig>(*s.db, "");
        in.client = std::make_shared<online_booking::BookingOutboxClient>();
        in.applier = std::make_shared<online_booking::BookingIntentApplier>("dev-primary");
        // The callback copies what it is given, so a test can look at quarantined intents after
        // the pass has ended.
        in.onQuarantine = [this](const online_booking::QuarantinedIntent& q) { quarantined.push_back(q); };
        worker = std::make_unique<BookingOutboxWorker>(std::move(in));
    }
    std::int64_t queue(const std::string& intent, const std::string& bookingId, ordered_json payload) {
        const auto answer = cloudCall("POST", cloud.url() + "/standin/online-booking/" + store.storeId + "/intents",
                                      ordered_json{{"intent", intent}, {"bookingId", bookingId}, {"payload", payload}}.dump());
        return ordered_json::parse(answer.body)["seq"].get<std::int64_t>();
    }
    // A payload for a half-hour cut, with the hour given in New York time. On 13 March 2025 New
    // York is four hours behind UTC, so hour 10 becomes 14:00:00Z to 14:30:00Z. Hours above 19
    // would give 24 or more and no valid time.
    ordered_json created(int hour, std::int64_t staff) {
        ordered_json line{{"serviceId", s.cut}, {"staffId", staff}};
        char start[32], end[32];
        std::snprintf(start, sizeof start, "2025-03-13T%02d:00:00Z", hour + 4);
        std::snprintf(end, sizeof end, "2025-03-13T%02d:30:00Z", hour + 4);
        return {{"requestedStart", start}, {"requestedEnd", end}, {"services", ordered_json::array({line})},
                {"consumer", {{"name", "Ada"}}}};
    }
    // Reads the stored cursor straight from the table. Without a row the result is empty, which is
    // how a test tells "never acknowledged" from a cursor of some value.
    std::optional<std::string> cursor() {
        return s.text("SELECT value FROM app_settings WHERE key = 'booking_outbox_cursor'");
    }
    // The cursors the worker posted, as text and in the order of the requests. One entry stands
    // for one acknowledgement call, so a test sees both the value and how many calls were made.
    std::vector<std::string> acks() {
        std::vector<std::string> out;
        for (const auto& r : cloud.requestsTo("POST", "/v1/booking/outbox/ack"))
            out.push_back(std::to_string(ordered_json::parse(r.body)["cursor"].get<std::int64_t>()));
        return out;
    }
    // The result is not the same as lastOutcome(). In these tests it is true when something was
    // acknowledged, even if the pass then failed, and false both when nothing was new and when the
    // acknowledgement was refused.
    bool run() { return test::waitFor(worker->runOnce(), 30000); }
};

TEST_F(Pull, AppliesAcknowledgesAndThenStoresTheCursor) {
    // Different hours and different stylists, so the two good bookings cannot clash and both must
    // become appointments.
    queue("created", "bk-1", created(10, s.anna));
    queue("created", "bk-2", created(11, s.ben));
    // Three things are wrong here: a start without the closing Z, an end that is no time, and
    // services that is no list. The error recorded further down names the start.
    queue("created", "bk-bad", {{"requestedStart", "2025-03-13T10:00:00"}, {"requestedEnd", "x"}, {"services", 1}});
    EXPECT_TRUE(run());
    EXPECT_EQ(worker->lastOutcome(), BookingPullOutcome::ok);
    EXPECT_EQ(s.count("appointments"), 2);
    // A single call with 3 covers the whole page. If the bad intent were held back, the cursor
    // would stop at 2 and the same intent would come again on each pull.
    EXPECT_EQ(acks(), (std::vector<std::string>{"3"})) << "a quarantined intent is acknowledged with the rest";
    EXPECT_EQ(cursor(), "3");
    ASSERT_EQ(quarantined.size(), 1u);
    EXPECT_EQ(quarantined[0].bookingId, "bk-bad");
    // Besides the callback, the quarantine leaves a record in app_settings, with a count and the
    // items, so it can still be read after the pass.
    const auto record = ordered_json::parse(*s.text("SELECT value FROM app_settings WHERE key = 'booking_quarantine'"));
    EXPECT_EQ(record["count"], 1);
    EXPECT_EQ(record["items"][0]["seq"], 3);
    EXPECT_EQ(record["items"][0]["error"], "booking intent has a non-UTC timestamp for bk-bad: 2025-03-13T10:00:00");
    const auto sent = cloud.requestsTo("GET", "/v1/booking/outbox");
    // The whole query is compared, so an empty or zero cursor parameter would fail here too.
    EXPECT_EQ(sent[0].query, "storeId=" + store.storeId) << "no cursor before the first acknowledgement";

    EXPECT_FALSE(run()) << "nothing new";
    // The last fetch is the one of the second run, and it carries the cursor stored by the first.
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/booking/outbox").back().query, "storeId=" + store.storeId + "&cursor=3");
}

// The pages are scripted, so their seqs need not match anything queued. The intent "x" is none of
// the kinds the other tests send, and it must still move the cursor.
TEST_F(Pull, TheCursorFollowsTheHighestSeqOfEachAcknowledgedPage) {
    struct Case {
        const char* name;
        std::string page;
        std::optional<std::string> next;
        std::vector<std::string> acks;
        std::optional<std::string> cursor;
    };
    // In the first case 9 stands in the middle and 8 comes last, so taking the last item's seq
    // would store 8. In the second, nextCursor 40 is used to fetch the following page but must not
    // be stored: 11 is the highest seq received.
    const Case cases[] = {
        {"out of order", R"({"items":[{"seq":7,"intent":"x","bookingId":"a"},{"seq":9,"intent":"x","bookingId":"b"},)"
                         R"({"seq":8,"intent":"x","bookingId":"c"}],"nextCursor":null})",
         std::nullopt, {"9"}, "9"},
        {"a next page", R"({"items":[{"seq":11,"intent":"x","bookingId":"a"}],"nextCursor":40})", "{\"items\":[]}",
         {"11"}, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The acknowledgement script below has no limit on its uses, so it has to be removed
        // before the next case. The stored cursor goes too, or the second case would begin at 9.
        cloud.clearScripts();
        s.db->execute("DELETE FROM app_settings WHERE key = 'booking_outbox_cursor'");
        const auto before = cloud.requests().size();
        cloud.script("GET", "/v1/booking/outbox", 200, c.page);
        // Scripted answers to the same path are used up in turn: the first fetch gets the case's
        // page, the second the empty one that ends the pass.
        if (c.next)
            cloud.script("GET", "/v1/booking/outbox", 200, *c.next);
        cloud.script("POST", "/v1/booking/outbox/ack", 200, R"({"ok":true})", std::nullopt);
        run();
        std::vector<std::string> got;
        const auto all = cloud.requests();
        // Acknowledgements and the fetch with cursor=40 go into one list, so their order is tested
        // as well. For the second case it must read "11", then "fetched after 40": a page is
        // acknowledged before the next is asked for.
        for (std::size_t i = before; i < all.size(); ++i)
            if (all[i].path == "/v1/booking/outbox/ack")
                got.push_back(std::to_string(ordered_json::parse(all[i].body)["cursor"].get<std::int64_t>()));
            else if (c.next && all[i].path == "/v1/booking/outbox" && all[i].query.find("cursor=40") != std::string::npos)
                got.push_back("fetched after 40");
        std::vector<std::string> want = c.acks;
        if (c.next)
            want.push_back("fetched after 40");
        EXPECT_EQ(got, want);
        EXPECT_EQ(cursor(), c.cursor);
    }
}

TEST_F(Pull, AFailedAcknowledgementRefetchesAndBooksOnce) {
    queue("created", "bk-1", created(10, s.anna));
    cloud.script("POST", "/v1/booking/outbox/ack", 503, "{}");
    EXPECT_FALSE(run());
    EXPECT_EQ(worker->lastOutcome(), BookingPullOutcome::failed);
    // The cursor is stored after the cloud has accepted the acknowledgement. Storing it earlier
    // would put the store ahead of what the cloud believes was received.
    EXPECT_EQ(cursor(), std::nullopt);
    EXPECT_TRUE(run());
    // The first run had already booked bk-1 when the acknowledgement failed, and the second
    // fetched it again. One appointment and one notification show that applying an intent twice
    // has no further effect.
    EXPECT_EQ(s.count("appointments"), 1);
    EXPECT_EQ(s.count("app_notifications"), 1);
    EXPECT_EQ(cursor(), "1");
}

TEST_F(Pull, AFailingStoreLeavesTheIntentInTheOutboxUntilItWritesAgain) {
    // The four intents get seq 1 to 4. The cancellation of bk-1 is third, behind the booking that
    // will fail, so skipping ahead would show in the result.
    queue("created", "bk-1", created(10, s.anna));
    queue("created", "bk-2", created(11, s.ben));
    queue("cancelled", "bk-1", ordered_json::object());
    queue("created", "bk-3", created(12, s.cara));
    // The store refuses every write to appointments, as a full or failing store would.
    s.db->execute("CREATE TRIGGER full_store BEFORE INSERT ON appointments WHEN NEW.cloud_booking_id = 'bk-2' "
                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    // The insert for bk-2 aborts, so the pass stops at seq 2. Seq 1 is acknowledged and seqs 3 and
    // 4 wait, although they could be written. Acknowledging 4 here would lose bk-2, as the cursor
    // would have passed it. The result is true because bk-1 did go through.
    EXPECT_TRUE(run());
    EXPECT_EQ(worker->lastOutcome(), BookingPullOutcome::failed);
    EXPECT_TRUE(quarantined.empty()) << "the store's failure is not the booking's";
    EXPECT_EQ(acks(), (std::vector<std::string>{"1"}));
    EXPECT_EQ(cursor(), "1");

    s.db->execute("DROP TRIGGER full_store");
    EXPECT_TRUE(run());
    EXPECT_EQ(worker->lastOutcome(), BookingPullOutcome::ok);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointments WHERE cloud_booking_id = 'bk-2'"), 1);
    // With the trigger gone, seqs 2 to 4 are applied in one page and acknowledged together with 4.
    EXPECT_EQ(acks(), (std::vector<std::string>{"1", "4"})) << "the rest of the page, the cancellation with it";
    EXPECT_EQ(s.text("SELECT status FROM appointments WHERE cloud_booking_id = 'bk-1'"), "cancelled");
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointments WHERE cloud_booking_id = 'bk-3'"), 1);
    EXPECT_EQ(ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/online-booking/" + store.storeId).body)["cursor"], 4);
}

// While the cloud is slow to answer, the store answers other requests; a second pull waits for the
// pass under way instead of starting one, and both replies name every domain.
TEST_F(Pull, TwoPullsAtOnceMakeOnePassWhileOtherRequestsAnswer) {
    queue("created", "bk-1", created(10, s.anna));
    standin::ScriptedAnswer slow;
    slow.method = "GET";
    slow.path = "/v1/booking/outbox";
    slow.body = ordered_json{{"items", ordered_json::array({{{"seq", 1}, {"intent", "created"}, {"bookingId", "bk-1"},
                                                              {"payload", created(10, s.anna)}}})},
                             {"nextCursor", nullptr}}
                    .dump();
    // The delay leaves the list request time to be answered while the fetch is still open.
    slow.delay = std::chrono::milliseconds(400);
    cloud.script(slow);
    network::ServerDeps deps = s.fx.deps();
    // The raw pointer is enough because the worker belongs to the fixture and outlives the
    // pipeline made in this test.
    deps.bookingOutboxPull = [w = worker.get()] { return w->pullAndSettle(); };
    const auto pipeline = network::buildPipeline(deps, s.fx.routes());

    std::vector<std::string> order;
    std::map<std::string, network::HttpResponse> replies;
    // Starts a request without waiting for it, so three can be under way together. An exception is
    // swallowed, but then the name is never noted and the wait for three replies below runs out.
    const auto start = [&](const char* method, const char* target, std::string name) {
        utils::detach(sendNoting(pipeline, lanRequest(method, target, "", s.lanToken, s.deskToken), std::move(name), &order,
                                 &replies),
                      [](std::exception_ptr) {});
    };
    start("POST", "/api/booking-outbox/pull", "pull 1");
    start("POST", "/api/booking-outbox/pull", "pull 2");
    start("GET", "/api/appointments", "list");
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3; }, 20000));
    // With the pulls started first, the list can be in front only if it was answered while the
    // cloud was still holding back.
    EXPECT_EQ(order.front(), "list") << "the list did not wait for the cloud";
    EXPECT_EQ(replies["list"].status, 200);
    for (const char* pull : {"pull 1", "pull 2"}) {
        SCOPED_TRACE(pull);
        EXPECT_EQ(replies[pull].status, 200);
        EXPECT_EQ(ordered_json::parse(replies[pull].body), (ordered_json{{"ok", true}}));
        EXPECT_EQ(replies[pull].headers.value(data::kChangedDomainsHeader), "*");
    }
    // Both pulls got a full reply, yet the cloud saw one fetch: the second shared the first one's
    // pass.
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/booking/outbox").size(), 1u) << "one pass";
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointments WHERE cloud_booking_id = 'bk-1'"), 1);
}

TEST_F(Pull, TheRouteAnswersTheOutcome) {
    const struct {
        BookingPullOutcome outcome;
        int status;
        ordered_json body;
    } cases[] = {{BookingPullOutcome::ok, 200, {{"ok", true}}},
                 {BookingPullOutcome::offline, 502, {{"code", "offline"}}},
                 {BookingPullOutcome::failed, 502, {{"code", "failed"}}}};
    // The handler needs just a function that yields an outcome, so neither store nor cloud takes
    // part. Each case gets a new router, as the same route is mounted again.
    for (const auto& c : cases) {
        network::Router router;
        const BookingPullOutcome outcome = c.outcome;
        online_booking::BookingOutboxPullHandler handler([outcome] { return answered(outcome); });
        handler.mount(router);
        network::HttpRequest req;
        req.method = "POST";
        req.path = "/api/booking-outbox/pull";
        const network::HttpResponse r = test::waitFor(router.handle(req));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(ordered_json::parse(r.body), c.body);
    }
    network::Router router;
    // An empty function stands for a server without a booking worker. The route must then answer
    // 502 instead of calling it, which would throw.
    online_booking::BookingOutboxPullHandler none({});
    none.mount(router);
    network::HttpRequest req;
    req.method = "POST";
    req.path = "/api/booking-outbox/pull";
    EXPECT_EQ(test::waitFor(router.handle(req)).status, 502);
}

} // namespace
} // namespace glimmerpad::test
