// The merchant request worker against scripted answers of the stand-in cloud, with a cloud sync that
// the test drives: answers wait for their receipts, failed reports back off one request at a time,
// refused reports are given up for good, and another cloud store's bookkeeping is dropped first.

#include "core/appointments/appointment_fixture.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/online_booking/customer_reschedule_inbox.h"
#include "core/online_booking/merchant_answer_log.h"
#include "core/online_booking/merchant_request_worker.h"
#include "core/observability/obs_test_logger.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using online_booking::MerchantRequest;
using online_booking::MerchantRequestResult;

// Reads the flag through a pointer when the coroutine runs, so a test can change the connection
// between two passes of the same worker.
QCoro::Task<bool> onlineNow(const bool* online) {
    co_return *online;
}

// Plays the cloud sync that pushes receipts. It reports success whether or not it removes the
// queued idempotency_keys rows, so a test can tell a push that merely returned true from one after
// which the receipt has really left the outbox.
QCoro::Task<bool> drivenSync(int* calls, bool* clears, db::AppDatabase* db) {
    ++*calls;
    if (*clears)
        db->execute("DELETE FROM sync_outbox WHERE table_name = 'idempotency_keys'");
    co_return true;
}

// Members are destroyed in reverse order, so the worker goes before the database, the cloud and
// the counters it points to. The time zone comes first so that it is set before the store is built
// and restored after everything else is gone.
struct MerchantWorker : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    StandinCloud cloud;
    int syncs = 0;
    bool syncClears = false;
    std::unique_ptr<online_booking::MerchantRequestWorker> worker;

    // The stored merchant_request_store_id equals store_id, so a pass finds its bookkeeping
    // belongs to the current cloud store and keeps it. Only the test that changes this row sees it
    // dropped.
    MerchantWorker() {
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"cloud_sync_endpoint", cloud.url()}, {"store_id", "store-1"}, {"cloud_sync_token", "tok"},
                 {"merchant_request_store_id", "store-1"}})
            s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)", {key, value});
        // The handler inserts one appointment on each call, so the number of appointments shows
        // how often a request was really applied.
        online_booking::MerchantHandlerTable handlers{{"create", [this](const MerchantRequest&) {
                                                          const std::int64_t id = s.insert(
                                                              "INSERT INTO appointments (customer_id, scheduled_at, status) "
                                                              "VALUES (?, ?, 'scheduled')",
                                                              {s.chloe, apptSecs(13, 10)});
                                                          return MerchantRequestResult::applied(id);
                                                      }}};
        online_booking::MerchantRequestWorkerInputs in;
        in.database = s.db.get();
        in.config = std::make_shared<network::CloudSyncConfig>(*s.db, "");
        in.client = std::make_shared<online_booking::MerchantRequestClient>(std::make_shared<network::CloudHttpClient>());
        in.applier = std::make_shared<online_booking::MerchantRequestApplier>(*s.db, handlers, nullptr, s.fx.clock.clock());
        // The addresses of syncs and syncClears are passed, not their values, so a test may flip
        // syncClears after the worker was built.
        in.syncReceipts = [this] { return drivenSync(&syncs, &syncClears, s.db.get()); };
        // The worker and the applier share the fixture's clock, so advancing it moves both and no
        // test has to wait in real time.
        in.clock = s.fx.clock.clock();
        worker = std::make_unique<online_booking::MerchantRequestWorker>(std::move(in));
    }
    // Returns the item as text because list() joins raw JSON. It has no appointmentId and empty
    // preconditions, which the parser allows for a create.
    static std::string create(const std::string& id) {
        return ordered_json{{"requestId", id},
                            {"kind", "create"},
                            {"createdAt", "2025-03-12T11:00:00Z"},
                            {"expiresAt", "2025-03-20T11:00:00Z"},
                            {"params", ordered_json::object()},
                            {"preconditions", ordered_json::object()}}
            .dump();
    }
    // Sets what the cloud lists from now on. It clears every script first, including the answers
    // for result reports, so call it before scripting those. An empty vector gives {"items":[]}.
    void list(const std::vector<std::string>& items) {
        cloud.clearScripts();
        std::string body = R"({"items":[)";
        for (std::size_t i = 0; i < items.size(); ++i)
            body += (i ? "," : "") + items[i];
        cloud.script("GET", "/v1/booking/merchant-requests", 200, body + "]}", std::nullopt);
    }
    // Drives one pass to its end and returns the worker's count for it, which is 1 when a listed
    // request is answered, whether freshly or from the log.
    int run() { return test::waitFor(worker->runOnce()); }
    // Cuts the common path prefix, so an entry reads like "r1/result" followed by a space and the
    // posted body. Comparing the whole vector checks order, target and content at once.
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const auto& r : cloud.requestsTo("POST", "/v1/booking/merchant-requests/<id>/result"))
            out.push_back(r.path.substr(std::string("/v1/booking/merchant-requests/").size()) + " " + r.body);
        return out;
    }
    std::int64_t reported(const std::string& id) {
        return s.integer("SELECT reported FROM merchant_request_log WHERE request_id = ?", {id});
    }
    // Writes a finished rejection straight into the log, without a listed request or a handler.
    // The age is taken from the fixed kApptNow, not from the advancing clock, and gives the rows
    // their order: 120 seconds ago comes before 60.
    void answered(const std::string& id, const std::string& code, int secondsAgo = 60) {
        online_booking::writeMerchantLog(
            *s.db, std::nullopt, "cancel",
            db::DateTime::fromMsSinceEpoch(kApptNow.toMSecsSinceEpoch() - secondsAgo * 1000), id,
            MerchantRequestResult::rejected(code));
    }
};

// An applied answer may be reported only once the idempotency_keys rows are gone from the outbox.
// The first pass applies the request but keeps the answer, and the second sends it.
TEST_F(MerchantWorker, AnAppliedAnswerWaitsUntilItsReceiptHasLeftTheOutbox) {
    list({create("r1")});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(s.count("appointments"), 1);
    // drivenSync returned true each time but left the receipt queued, so the pass stops after five
    // pushes and leaves the answer unreported.
    EXPECT_EQ(syncs, 5) << "the forced pushes of one pass";
    EXPECT_TRUE(reports().empty()) << "the receipt is still queued";
    EXPECT_EQ(reported("r1"), 0);

    syncClears = true;
    cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", 200, "{}", std::nullopt);
    EXPECT_EQ(run(), 1) << "listed again: answered from the log";
    // Still one appointment: the second listing of r1 did not run the handler again, which would
    // have booked the visit twice.
    EXPECT_EQ(s.count("appointments"), 1);
    // An applied answer has no resultCode member, unlike the rejections in the next test.
    EXPECT_EQ(reports(), (std::vector<std::string>{R"(r1/result {"storeId":"store-1","status":"applied"})"}));
    EXPECT_EQ(reported("r1"), 1);
    EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'merchant_request_store_id'"), "store-1");
}

// With two answers waiting, the timeline is: a1 fails at 0 s and ends the flush, a2 goes at 29 s,
// a1 goes again at 31 s. The backoff therefore holds only the request that failed, and lasts
// longer than 29 and at most 31 seconds.
TEST_F(MerchantWorker, AFailedReportBacksOffThatRequestAndEndsTheFlush) {
    list({});
    answered("a1", "stale", 120);
    answered("a2", "past_start", 60);
    // The 503 is scripted for a single call and the 200 after it without a limit, so only the
    // first report fails.
    cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", 503, "{}", 1);
    cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", 200, "{}", std::nullopt);
    run();
    EXPECT_EQ(reports().size(), 1u) << "the second waits for the next pass";
    EXPECT_EQ(reported("a1"), 0);
    s.fx.clock.advance(29s);
    run();
    EXPECT_EQ(reports().size(), 2u) << "a1 is still backed off; a2 goes";
    EXPECT_EQ(reported("a1"), 0);
    // Together with the 29 seconds above this makes 31 since the failure, just past the point
    // where a1 may be tried again.
    s.fx.clock.advance(2s);
    run();
    // The failed attempt is in the list too, because the cloud received it. The repeat has exactly
    // the same body, and both go out although syncClears is false here.
    EXPECT_EQ(reports(), (std::vector<std::string>{R"(a1/result {"storeId":"store-1","status":"rejected","resultCode":"stale"})",
                                                   R"(a2/result {"storeId":"store-1","status":"rejected","resultCode":"past_start"})",
                                                   R"(a1/result {"storeId":"store-1","status":"rejected","resultCode":"stale"})"}));
    EXPECT_EQ(reported("a1"), 1);
    EXPECT_EQ(reported("a2"), 1);
}

TEST_F(MerchantWorker, AnAnswerTheCloudResolvedElsewhereIsGivenUpForGood) {
    // Without this the applied answer would wait for its receipt and never reach the 409.
    syncClears = true;
    list({create("r1")});
    cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", 409, R"({"error":"already_resolved"})", std::nullopt);
    run();
    // The log row is marked reported although the cloud refused the answer. That mark, with the id
    // kept in the list below, stops further attempts.
    EXPECT_EQ(reported("r1"), 1);
    EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'merchant_request_gave_up:store-1'"), R"(["r1"])");
    // The cloud still lists r1 and would answer 409 again, so the unchanged number of reports
    // shows that nothing was sent.
    run();
    EXPECT_EQ(reported("r1"), 1) << "listed again, it stays given up";
    EXPECT_EQ(reports().size(), 1u);
}

// A changed store id makes the log, the queued reschedules and the given-up list meaningless,
// since they refer to requests of another cloud store. The pass must drop them before it flushes,
// or old answers would be reported to store-1.
TEST_F(MerchantWorker, AnotherCloudStoresBookkeepingIsDroppedBeforeAnything) {
    // OR REPLACE is needed because the constructor already stored merchant_request_store_id as
    // "store-1".
    s.db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('merchant_request_store_id', 'old-store'), "
                  "('merchant_request_gave_up:old-store', '[\"x\"]')");
    answered("old-1", "stale");
    // The queued move needs an appointment to refer to, so one is booked directly, at the same
    // time the move starts from.
    const std::int64_t visit = s.insert("INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, ?, 'scheduled')",
                                        {s.chloe, apptSecs(13, 10)});
    MerchantRequest move;
    move.requestId = "move-1";
    move.appointmentId = visit;
    move.expiresAt = kApptNow.addDays(3).toUTC();
    online_booking::CustomerRescheduleInbox(*s.db, s.fx.clock.clock())
        .queue(move, s.chloe, db::DateTime::fromSecsSinceEpoch(apptSecs(13, 10)),
               db::DateTime::fromSecsSinceEpoch(apptSecs(14, 10)));
    list({});
    run();
    EXPECT_EQ(s.count("merchant_request_log"), 0);
    EXPECT_EQ(s.count("customer_reschedule_requests"), 0);
    // The pattern covers the given-up lists of all stores, whichever id follows the colon.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'merchant_request_gave_up:%'"), 0);
    // The new id is stored in the same pass, so the next one finds matching bookkeeping and drops
    // nothing.
    EXPECT_EQ(s.text("SELECT value FROM app_settings WHERE key = 'merchant_request_store_id'"), "store-1");
    EXPECT_TRUE(reports().empty());
}

// Offline, the worker files nothing at first, one "merchant_request_skipped" once it has been held
// back 15 minutes (seen on the pass 20 minutes in), and no more while it stays so; coming back
// online leaves its breadcrumb.
TEST_F(MerchantWorker, TwentyMinutesOfflineGiveOneEvent) {
    // Declared before the worker, as is the online flag, so both outlive the worker that refers to
    // them.
    ObsTestLogger log;
    bool online = false;
    online_booking::MerchantRequestWorkerInputs in;
    in.database = s.db.get();
    in.config = std::make_shared<network::CloudSyncConfig>(*s.db, "");
    in.client = std::make_shared<online_booking::MerchantRequestClient>(std::make_shared<network::CloudHttpClient>());
    // The handler table can be empty because the cloud lists no requests in this test.
    in.applier = std::make_shared<online_booking::MerchantRequestApplier>(*s.db, online_booking::MerchantHandlerTable{},
                                                                          nullptr, s.fx.clock.clock());
    in.syncReceipts = [this] { return drivenSync(&syncs, &syncClears, s.db.get()); };
    in.isOnline = [&online] { return onlineNow(&online); };
    in.logger = log.logger;
    in.clock = s.fx.clock.clock();
    online_booking::MerchantRequestWorker offline(std::move(in));
    list({});
    // Evaluated afresh on each call, so it counts everything filed so far, not just what the
    // latest pass added.
    const auto skipped = [&] {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& e : log.events())
            if (e.value("type", "") == "merchant_request_skipped")
                out.push_back(e);
        return out;
    };

    // Passes run at minutes 0 and 10, and the clock then stands at 20.
    for (int minute = 0; minute <= 10; minute += 10) {
        EXPECT_EQ(test::waitFor(offline.runOnce()), 0);
        s.fx.clock.advance(10min);
    }
    EXPECT_TRUE(skipped().empty()) << "ten minutes offline is no news";
    // Passes at minutes 20, 30 and 40. The first is past the 15-minute limit and files the event;
    // the other two must stay silent.
    for (int pass = 0; pass < 3; ++pass) {
        test::waitFor(offline.runOnce());
        s.fx.clock.advance(10min);
    }
    const auto events = skipped();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("message", ""), "merchant requests not processed for 20 min: offline");
    EXPECT_EQ(events[0]["context"].value("reason", ""), "offline");
    // The age runs from the first pass held back, at minute 0, to the pass that noticed, so it is
    // 20 and not the limit of 15.
    EXPECT_EQ(events[0]["context"].value("ageMinutes", 0), 20);
    EXPECT_TRUE(cloud.requestsTo("GET", "/v1/booking/merchant-requests").empty()) << "nothing is fetched offline";

    online = true;
    test::waitFor(offline.runOnce());
    const auto crumbs = log.crumbs("merchant_request");
    // Six passes leave two breadcrumbs, because one is written only when the state changes. The
    // first names "processing" as previous although no pass had run before, so that is the state a
    // worker starts from.
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]["data"].dump(), R"({"reason":"offline","previous":"processing"})");
    EXPECT_EQ(crumbs[1]["data"].dump(), R"({"reason":"processing","previous":"offline"})");
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/booking/merchant-requests").size(), 1u);
    EXPECT_EQ(skipped().size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
