// The booking link refresh against the stand-in cloud: the slug the cloud holds is kept as text, an
// empty or refused answer changes nothing, and the periodic run asks at most every 15 minutes.
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/sync/config/cloud_config_worker.h"
#include "standin_cloud/standin_test_support.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::sync {
namespace {

// Members are built in the order they are declared, so the cloud comes before the store made in
// it, and the database before the config that reads it. The worker is last and is destroyed first,
// while the state its callbacks point into still exists.
struct SlugRefresh : ::testing::Test {
    test::StandinCloud cloud;
    test::StandinCloud::Store link = cloud.createStore();
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(true);
    std::shared_ptr<network::CloudSyncConfig> config = std::make_shared<network::CloudSyncConfig>(*db, cloud.url());
    std::shared_ptr<cloudsync::RestoreInProgress> restore = std::make_shared<cloudsync::RestoreInProgress>();
    // Milliseconds, moved by hand; the worker sees a change at its next reading of the clock.
    std::int64_t nowMs = 1'800'000'000'000;
    std::optional<std::string> deviceToken;
    std::vector<obs::ObsEventDraft> events;
    std::unique_ptr<CloudConfigWorker> worker;

    void SetUp() override {
        // Starts without a slug, so one read later must have come from a refresh.
        sql("DELETE FROM app_settings WHERE key = 'booking_slug'");
        sql("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('store_id', ?)", {link.storeId});
        deviceToken = link.deviceToken;
        CloudConfigWorker::Inputs in;
        in.database = db.get();
        in.config = config;
        // Read at the time of the call, so a test can take the token away after the worker is
        // built.
        in.deviceToken = [this] { return test::ready(deviceToken); };
        in.client = std::make_shared<BookingSlugClient>(std::make_shared<network::CloudHttpClient>());
        in.restoreInProgress = restore;
        in.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        in.clock = [this] { return nowMs; };
        worker = std::make_unique<CloudConfigWorker>(std::move(in));
    }
    // Waits for the statement to finish, so the worker's next run sees its effect. Text and binds
    // are captured by value for the database task.
    void sql(const std::string& text, std::vector<db::SqlValue> binds = {}) {
        test::waitFor(db->run([text, binds](db::AppDatabase& d) { d.execute(text, binds); }));
    }
    std::optional<std::string> slug() {
        return test::waitFor(db->run([](db::AppDatabase& d) { return BookingSlugStore::read(d); }));
    }
    std::size_t asked() { return cloud.requestsTo("GET", "/v1/booking/slug").size(); }
};

TEST_F(SlugRefresh, TheCloudsSlugIsKeptAndAnythingElseChangesNothing) {
    ASSERT_EQ(test::cloudCall("POST", cloud.url() + "/standin/booking-link/" + link.storeId, R"({"slug":"lotus-nails"})").status, 200);
    test::waitFor(worker->runOnce(), 20000);
    EXPECT_EQ(slug(), "lotus-nails");
    const auto sent = cloud.requestsTo("GET", "/v1/booking/slug");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "storeId=" + link.storeId);

    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* kept;
    };
    // The cases share one database and build on each other. The first stores the number 20451 as
    // text, the next six must leave it there, and the last replaces it, so their order matters.
    const Case cases[] = {
        {"a number", 200, R"({"slug":20451})", "20451"},
        {"empty", 200, R"({"slug":""})", "20451"},
        {"missing", 200, "{}", "20451"},
        {"not found", 404, R"({"error":"no_booking_link"})", "20451"},
        {"refused", 401, "{}", "20451"},
        {"not json", 200, "slug", "20451"},
        {"down", 503, "{}", "20451"},
        {"a text holding JSON", 200, R"("{\"slug\":\"jade-spa\"}")", "jade-spa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted anew before the run, so that one refresh meets exactly this answer.
        cloud.script("GET", "/v1/booking/slug", c.status, c.body);
        test::waitFor(worker->runOnce(), 20000);
        EXPECT_EQ(slug(), c.kept);
    }
    EXPECT_TRUE(events.empty()) << "answers are results, not failures";
}

// The interval is counted from a run that had credentials, and exactly 15 minutes is enough to ask
// again.
TEST_F(SlugRefresh, ThePeriodicRunAsksAtMostEveryFifteenMinutesOnceItHadCredentials) {
    deviceToken.reset();
    test::waitFor(worker->runPeriodic(), 20000);
    EXPECT_EQ(asked(), 0u) << "no token: nothing asked";
    // The worker's token source is still empty here, so the token can come from this setting
    // alone.
    sql("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('cloud_sync_token', ?)", {link.deviceToken});
    test::waitFor(worker->runPeriodic(), 20000);
    EXPECT_EQ(asked(), 1u) << "the store's own token stands in, and the run without credentials did not count";
    // Ten minutes after the request, so still too early.
    nowMs += 10 * 60 * 1000;
    test::waitFor(worker->runPeriodic(), 20000);
    EXPECT_EQ(asked(), 1u);
    // 10 + 5 = 15 minutes since the request, the first moment at which another is due.
    nowMs += 5 * 60 * 1000;
    test::waitFor(worker->runPeriodic(), 20000);
    EXPECT_EQ(asked(), 2u);

    restore->set(true);
    // Uses runOnce because the clock has not moved: a periodic run would be held back by the
    // interval and prove nothing about the restore.
    test::waitFor(worker->runOnce(), 20000);
    EXPECT_EQ(asked(), 2u) << "nothing while a restore runs";
    // Lifted first, so that the missing store id is what stops the next run.
    restore->set(false);
    sql("DELETE FROM app_settings WHERE key = 'store_id'");
    test::waitFor(worker->runOnce(), 20000);
    EXPECT_EQ(asked(), 2u) << "nor without a store";
}

} // namespace
} // namespace glimmerpad::sync
