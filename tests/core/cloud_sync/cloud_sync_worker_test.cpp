#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_scheduler.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/cloud_sync/cloud_tick.h"
#include "core/cloud_sync/idempotency_key_pruner.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"
#include "core/tickets/ticket_edit_fixture.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::cloudsync {
namespace {

using nlohmann::ordered_json;
using std::chrono::seconds;

// A primary's store linked to the stand-in, its worker with a clock the test moves.
struct Pusher : ::testing::Test {
    test::StandinCloud cloud;
    test::StandinCloud::Store link = cloud.createStore();
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(true);
    std::shared_ptr<network::CloudSyncConfig> config = std::make_shared<network::CloudSyncConfig>(*db, cloud.url());
    CloudSyncStatusNotifier status;
    std::int64_t nowMs = 1'800'000'000'000;
    bool online = true;
    int leaseLost = 0;
    std::unique_ptr<CloudSyncWorker> worker;

    void SetUp() override {
        sql("DELETE FROM sync_outbox");
        sql("INSERT INTO app_settings (key, value) VALUES ('store_id', ?), ('cloud_sync_token', ?)",
            {link.storeId, link.deviceToken});
        makeWorker();
    }
    // A worker as a new process makes it: its counts start again.
    void makeWorker() {
        CloudSyncWorkerInputs in;
        in.database = db.get();
        in.config = config;
        in.client = std::make_shared<network::CloudSyncClient>();
        in.status = &status;
        in.deviceId = link.deviceId;
        // These callbacks read the fixture's fields at each call, so a test can go offline or move
        // the clock between passes without making a new worker.
        in.isOnline = [this] { return test::ready(online); };
        in.onLeaseLost = [this] { ++leaseLost; };
        in.nowMs = [this] { return nowMs; };
        worker = std::make_unique<CloudSyncWorker>(std::move(in));
    }
    void sql(const std::string& text, std::vector<db::SqlValue> binds = {}) {
        // The text and the values are captured by copy, so the task owns what it runs with.
        test::waitFor(db->run([text, binds](db::AppDatabase& d) { d.execute(text, binds); }));
    }
    std::int64_t count(const std::string& text) {
        // The result is dereferenced without a check, so the query must give a row whose first
        // column is an integer, such as a COUNT or the seq of an entry known to exist.
        return test::waitFor(db->run([text](db::AppDatabase& d) { return std::get<std::int64_t>(*d.selectValue(text)); }));
    }
    std::string setting(const std::string& key) {
        return test::waitFor(db->run([key](db::AppDatabase& d) {
            const auto v = d.selectValue("SELECT value FROM app_settings WHERE key = ?", {key});
            // A key that is not there reads as an empty string.
            return v ? std::get<std::string>(*v) : std::string();
        }));
    }
    // A forced pass goes ahead during a back-off wait, an ordinary one respects it. The result is
    // true when entries were pushed, and false when there was nothing to send, upload was off, the
    // device was offline or the batch was not acknowledged.
    bool pass(bool force = false) { return test::waitFor(worker->runOnce(force), 20000); }
    // Counts the requests that arrived, whatever they were answered, so refused and failed batches
    // count too.
    std::size_t batchesSent() { return cloud.requestsTo("POST", "/v1/sync/batch").size(); }
    ordered_json cloudRows(const std::string& table) {
        test::StandinCloud* c = &cloud;
        ordered_json rows;
        c->server().onStateThread([&](standin::StandinContext& ctx) {
            for (const auto& r : ctx.db().query("SELECT pk FROM sync_rows WHERE store_id = ? AND table_name = ?",
                                                {link.storeId, table}))
                rows.push_back(standin::textOf(r[0]));
        });
        return rows;
    }
    void refuse(const std::string& body) {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.method = "POST";
        call.url = cloud.url() + "/standin/sync/" + link.storeId + "/refusals";
        call.headers.set("Content-Type", "application/json");
        call.body = QByteArray::fromStdString(body);
        ASSERT_EQ(test::waitFor(http.send(std::move(call))).status, 200);
    }
};

TEST_F(Pusher, PushesTheOutboxAndLeavesItEmpty) {
    for (int i = 1; i <= 3; ++i)
        sql("INSERT INTO void_reason_types (name, created_at) VALUES (?, 1)", {"Reason " + std::to_string(i)});
    // This leaves two changes of row 1 in the outbox, its insert and its rename. The cloud still
    // ends with one record for each of the three rows, sent in a single batch.
    sql("UPDATE void_reason_types SET name = 'Renamed' WHERE id = 1");
    EXPECT_TRUE(pass());
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_EQ(cloudRows("void_reason_types"), (ordered_json{"1", "2", "3"}));
    EXPECT_EQ(status.state().pendingCount, 0);
    EXPECT_EQ(status.state().lastSuccessAtMs, nowMs);
    EXPECT_EQ(status.state().storeId, link.storeId);
    EXPECT_EQ(batchesSent(), 1u);
    // With an empty outbox the pass does not contact the batch route at all, so the number of
    // requests stays at one.
    EXPECT_FALSE(pass()) << "nothing to send";
    EXPECT_EQ(batchesSent(), 1u);

    sql("DELETE FROM void_reason_types WHERE id = 2");
    EXPECT_TRUE(pass());
    EXPECT_EQ(cloudRows("void_reason_types"), (ordered_json{"1", "3"})) << "a row deleted after its push is gone there too";

    sql("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('cloud_sync_enabled', 'false')");
    sql("UPDATE void_reason_types SET name = 'Again' WHERE id = 1");
    // Force skips the wait but not the switch. The one entry left is the renamed reason: writing
    // the setting itself adds nothing to the outbox.
    EXPECT_FALSE(pass(true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 1) << "upload switched off: nothing sent";
}

TEST_F(Pusher, ARowRefusedInThreePassesIsQuarantinedOnce) {
    sql("INSERT INTO categories (id, name, type) VALUES (5, 'Nails', 'service')");
    // The refusal is tied to this number, so the test also depends on the entry keeping it from
    // one pass to the next.
    const std::int64_t seq = count("SELECT seq FROM sync_outbox WHERE table_name = 'categories'");
    refuse(R"({"seq":)" + std::to_string(seq) + R"(,"reason":"schema_mismatch"})");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        sql("INSERT INTO void_reason_types (name, created_at) VALUES ('r', 1)");   // a row the cloud takes
        pass(true);
        EXPECT_EQ(worker->rejectedInLastRun(), 1);
        // After passes one and two the refused entry is still waiting. The third refusal takes it
        // out of the outbox, so it can no longer hold anything up.
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox WHERE seq = " + std::to_string(seq)), round < 3 ? 1 : 0);
    }
    const ordered_json log = ordered_json::parse(setting("sync_quarantine"));
    EXPECT_EQ(log, ordered_json::parse(R"({"count":1,"items":[{"seq":)" + std::to_string(seq) +
                                       R"(,"table":"categories","pk":"5","reason":"schema_mismatch"}]})"));
    EXPECT_EQ(setting("sync_reject_counts"), "{}") << "its count is gone with it";
    EXPECT_EQ(status.state().rejectedRows, (std::map<std::string, int>{{"categories", 1}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);

    // Saved again and taken: the log forgets it and the notice goes.
    cloud.server().onStateThread([](standin::StandinContext& c) { c.db().execute("DELETE FROM sync_refusals"); });
    // The new save writes a fresh outbox entry for the same row, and with the refusals deleted the
    // cloud takes it.
    sql("UPDATE categories SET name = 'Nails & Spa' WHERE id = 5");
    pass(true);
    EXPECT_TRUE(status.state().rejectedRows.empty());
    // The count in the log still reads 1 after the row was taken, although the status no longer
    // names the table.
    EXPECT_EQ(ordered_json::parse(setting("sync_quarantine"))["count"], 1);
}

// The lease is lost on the second 401 in a row. In the first case the third 401 does not report it
// again, so the callback runs once. In the second case the 409 breaks the run and neither 401 has
// another directly before it.
TEST_F(Pusher, TwoRefusedPassesInARowLoseTheLeaseOnce) {
    struct Case {
        const char* what;
        std::vector<int> answers;
        int leaseLost;
    };
    const Case cases[] = {
        {"401, 401, 401", {401, 401, 401}, 1},
        {"401, 409, 401", {401, 409, 401}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new worker starts with no refused passes behind it, and the recorded success clears
        // the status left by the case before. Without both, the second case would begin with the
        // first one's lost lease.
        makeWorker();
        status.recordSuccess(nowMs, 0);
        leaseLost = 0;
        // Inside this loop the name status means the scripted answer and hides the notifier. The
        // checks after the loop use the notifier again.
        for (int status : c.answers) {
            sql("INSERT INTO void_reason_types (name, created_at) VALUES ('r', 1)");
            cloud.script("POST", "/v1/sync/batch", status);
            // The clock stands still here, so the pass has to be forced to get past any wait the
            // previous answer may have set.
            pass(true);
        }
        EXPECT_EQ(leaseLost, c.leaseLost);
        EXPECT_EQ(status.state().leaseLost, c.leaseLost > 0);
    }
}

TEST_F(Pusher, PlainFailuresBackOffAndOfflineSetsNone) {
    sql("INSERT INTO void_reason_types (name, created_at) VALUES ('r', 1)");
    // Passing nullopt keeps this answer in force until clearScripts(), whereas the scripts above
    // served one request each.
    cloud.script("POST", "/v1/sync/batch", 503, "{}", std::nullopt);
    const std::int64_t start = nowMs;
    std::vector<std::int64_t> sentAt;
    // The clock moves on one second at a time and a pass is tried at each step, so the seconds at
    // which a request really goes out show the waits: 0, then 0+30=30, 30+60=90 and 90+120=210.
    // The next wait of 240 seconds ends beyond the loop.
    for (int s = 0; s <= 220; ++s) {
        nowMs = start + s * 1000;
        const std::size_t before = batchesSent();
        pass();
        if (batchesSent() > before)
            sentAt.push_back(s);
    }
    EXPECT_EQ(sentAt, (std::vector<std::int64_t>{0, 30, 90, 210})) << "30, 60 and 120 s apart";
    EXPECT_EQ(status.state().consecutiveFailures, 4);
    EXPECT_EQ(status.state().lastError, "batch not acked");
    EXPECT_FALSE(pass(true));
    EXPECT_EQ(batchesSent(), 5u) << "a forced pass does not wait";

    cloud.clearScripts();
    // A recorded success clears the failures and the wait. Otherwise the ordinary pass below would
    // be held back by the back-off and never get as far as finding itself offline.
    status.recordSuccess(nowMs, 1);
    online = false;
    EXPECT_FALSE(pass());
    EXPECT_TRUE(status.state().offline);
    EXPECT_EQ(status.state().consecutiveFailures, 0);
    EXPECT_EQ(status.state().backoffUntilMs, std::nullopt);
    online = true;
    // The device still reports itself online here, but the connection fails. That counts as
    // offline and not as a failed batch, so no wait is set and the entry stays for the next pass.
    cloud.stop();
    EXPECT_FALSE(pass());
    EXPECT_TRUE(status.state().offline) << "the cloud cannot be reached";
    EXPECT_EQ(status.state().backoffUntilMs, std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 1);
}

// The wait is 30 seconds doubled for each further failure and capped at 300: the fourth gives
// 30*8=240, and the fifth would give 480 and is cut to 300. The value for 40 shows that a long run
// of failures stays at the cap and does not overflow.
TEST(CloudSyncStatus, BackoffDoublesFromThirtySecondsToFiveMinutes) {
    EXPECT_EQ(backoffDelay(0), seconds(0));
    EXPECT_EQ(backoffDelay(1), seconds(30));
    EXPECT_EQ(backoffDelay(3), seconds(120));
    EXPECT_EQ(backoffDelay(4), seconds(240));
    EXPECT_EQ(backoffDelay(5), seconds(300));
    EXPECT_EQ(backoffDelay(40), seconds(300));
}

TEST(IdempotencyKeyPruner, ClearsRepliesOlderThanAWeekAndTheCommandIsNotRunAgain) {
    test::TicketEditStore s;
    const std::map<std::string, std::string> key{{"Idempotency-Key", "create-old"}};
    const auto first = s.call("POST", "/api/tickets", R"({"services":[]})", s.cashierToken, key);
    ASSERT_EQ(first.status, 201) << first.raw;
    std::int64_t now = 1'900'000'000;
    // Times in this table are in seconds. This reply is one second past the week and is due, the
    // one of six days is not, and the third was cleared earlier and has no reply left.
    s.db->execute("UPDATE idempotency_keys SET created_at = ? WHERE key = 'create-old'", {now - 7 * 86400 - 1});
    s.db->execute("INSERT INTO idempotency_keys (key, response_json, created_at) VALUES ('recent', '{}', ?)",
                  {now - 6 * 86400});
    s.db->execute("INSERT INTO idempotency_keys (key, response_json, created_at) VALUES ('pruned', NULL, ?)",
                  {now - 30 * 86400});
    s.db->execute("DELETE FROM sync_outbox");
    IdempotencyKeyPruner pruner(*s.db, [&] { return now; });
    test::waitFor(pruner.runPeriodic());
    // The two are the reply cleared now and the one that was empty from the start. The outbox was
    // emptied just before the run, so its single entry shows that the empty one was not written
    // again.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE response_json IS NULL"), 2);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE key = 'recent' AND response_json = '{}'"), 1);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM sync_outbox"), 1) << "only the reply cleared now is written";

    const auto tickets = s.integer("SELECT COUNT(*) FROM tickets");
    // The key outlives its reply. The repeated command can no longer be answered with the old
    // response, but it is still recognised, so it gets a 409 and no second ticket is made.
    const auto repeat = s.call("POST", "/api/tickets", R"({"services":[]})", s.cashierToken, key);
    EXPECT_EQ(repeat.status, 409);
    EXPECT_EQ(repeat.body["error"], "operation_already_applied");
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM tickets"), tickets);

    // This reply is now eight days old and due at once, but the pruner works at most once an hour:
    // 3599 seconds after the last run it does nothing, and at 3600 it clears the third reply.
    s.db->execute("UPDATE idempotency_keys SET created_at = ? WHERE key = 'recent'", {now - 8 * 86400});
    now += 3599;
    test::waitFor(pruner.runPeriodic());
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE response_json IS NULL"), 2) << "within the hour";
    now += 1;
    test::waitFor(pruner.runPeriodic());
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM idempotency_keys WHERE response_json IS NULL"), 3);
}

TEST(CloudSyncScheduler, TicksOneIntervalAfterStartAndNotWhilePausedOrStopped) {
    test::ManualTimers timers;
    int ticks = 0, starts = 0, stops = 0;
    auto steps = std::make_shared<CloudTickSteps>();
    std::vector<std::string> order;
    // Each step writes its name into one shared list, which shows the order within a tick:
    // bookings are pulled before the push, then old replies are pruned, and commands are polled
    // last.
    steps->bookingOutboxPull = [&] { order.push_back("pull"); return test::ready(); };
    steps->syncPass = [&] { ++ticks; order.push_back("push"); return test::ready(); };
    steps->idempotencyPrune = [&] { order.push_back("prune"); return test::ready(); };
    steps->commandPoll = [&] { order.push_back("poll"); };
    CloudSyncSchedulerInputs in;
    in.tick = [steps] { return runCloudTick(steps); };
    in.interval = seconds(30);
    in.onStart = [&] { ++starts; };
    in.onStop = [&] { ++stops; };
    in.timers = timers.factory();
    CloudSyncScheduler scheduler(std::move(in));
    scheduler.stop();
    EXPECT_EQ(stops, 1) << "a scheduler never started still runs its stop";
    scheduler.start();
    // The first tick comes a full interval after the start and not at once: nothing at 29999 ms,
    // one tick at 30000 ms.
    timers.advance(std::chrono::milliseconds(29999));
    EXPECT_EQ(ticks, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"pull", "push", "prune", "poll"}));
    scheduler.setPaused(true);
    // Two whole intervals pass while paused and neither brings a tick.
    timers.advance(seconds(60));
    EXPECT_EQ(ticks, 1);
    // Starting a scheduler that was already started runs its start callback again and lifts the
    // pause, but must not leave a second timer behind, or each interval would tick twice.
    scheduler.start();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(timers.pending(), 1) << "one timer";
    timers.advance(seconds(30));
    EXPECT_EQ(ticks, 2) << "start un-pauses";
    test::waitFor(scheduler.stopAndWait());
    // Ten intervals after the stop bring no tick. The stop count of two is made up of the stop
    // before the first start and this one.
    timers.advance(seconds(300));
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(stops, 2);
}

} // namespace
} // namespace glimmerpad::cloudsync
