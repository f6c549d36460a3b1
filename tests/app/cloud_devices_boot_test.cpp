// A primary linked to the stand-in cloud: at start-up it sends one heartbeat, pulls the device roster
// and refreshes the booking link at once, and its background stop ends the heartbeat and the roster
// pulls; it polls once for data-import jobs; its cloud tick runs the cloud's diagnostic commands.
#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "app/platform/exit_program_service.h"
#include "boot_fixture.h"
#include "core/cloud_sync/cloud_sync_scheduler.h"
#include "core/cloud_sync/cloud_tick.h"
#include "core/database/app_database.h"
#include "core/observability/obs_logger.h"
#include "core/data_import/pending_import_jobs.h"
#include "core/sync/cloud_roster_workers.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "shared/boot/poll_imports_now.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::boot;

namespace {

// A primary whose store is linked to the stand-in's store, with its device token.
void linkTo(test::BootEnvironment& env, const test::StandinCloud& cloud, const test::StandinCloud::Store& link,
            test::ManualTimers& timers) {
    env.timers = timers.factory();
    env.appSettings["cloud_sync_endpoint"] = cloud.url();
    env.appSettings["store_id"] = link.storeId;
    // The token is copied out because the lambda below is kept in the environment and may run
    // after this function has returned, when a reference to the caller's link could no longer be
    // relied on.
    const std::string token = link.deviceToken;
    env.secureStore = [token](const QString&) {
        // Each call builds a new store with the same cached key, certificate and token, whatever
        // name it is asked for. Something written to one of these stores is therefore not found in
        // the next one.
        auto store = std::make_unique<storage::InMemorySecureStore>();
        test::useCachedLanKey(*store, "shell");
        test::useCachedCertificate(*store, "shell");
        store->setDeviceToken(token);
        // The store is built as its concrete type for the seeding above and turned into a pointer
        // to the interface only here. The explicit conversion also fixes the return type of the
        // lambda.
        return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
    };
}

} // namespace

TEST(CloudDevicesBoot, APrimaryBeatsAndPullsAtStartAndItsBackgroundStopEndsBoth) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    test::ManualTimers timers;
    test::BootEnvironment env;
    linkTo(env, cloud, link, timers);
    // The root sits in a unique_ptr so that the end of the test can hand it over to retire by
    // move.
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));

    const auto arrived = [&](const char* method, const char* path) { return cloud.requestsTo(method, path).size(); };
    EXPECT_TRUE(test::waitUntil([&] { return arrived("POST", "/v1/heartbeat") == 1; }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return arrived("GET", "/v1/stores/<storeId>/devices") == 1; }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return arrived("GET", "/v1/booking/slug") == 1; }, 20000));
    const auto beat = nlohmann::json::parse(cloud.requestsTo("POST", "/v1/heartbeat")[0].body);
    EXPECT_EQ(beat["storeId"], link.storeId);
    // The schema version is pinned as a number, so a change of the version the heartbeat reports
    // has to be made here too.
    EXPECT_EQ(beat["metrics"]["schemaVersion"], 138);
    // The braces make a JSON array of one string, so the check holds only when the primary's own
    // id is the sole entry of the list.
    EXPECT_EQ(beat["liveDeviceIds"], (nlohmann::json{root->serverHost()->deviceId()}));

    // Both objects are read as plain pointers from the running root. They are used only before the
    // root is retired, and must not be touched after that.
    sync::HeartbeatScheduler* heartbeat = root->context().read(providers::heartbeatSchedulerObject);
    sync::RosterService* roster = root->context().read(providers::rosterServiceObject);
    // Both are seen scheduled first, because otherwise the two checks after the stop would also
    // pass for objects that had not been started at all.
    EXPECT_TRUE(heartbeat->scheduled());
    EXPECT_TRUE(roster->scheduled());
    // Only the background stop is run, picked by its name, and not the whole exit. Should no step
    // carry that name, the loop does nothing and the two checks after it fail, since both objects
    // are still scheduled.
    for (const auto& step : root->exitService()->steps())
        if (step.name == "stop-background")
            test::waitFor(step.run(), 20000);
    EXPECT_FALSE(heartbeat->scheduled());
    EXPECT_FALSE(roster->scheduled());
    test::retire(std::move(root));
}

// The data import: a primary polls once at start and hands the waiting jobs to the dashboard's
// state; the flows that make a device primary poll again through pollImportsNow.
TEST(CloudDevicesBoot, APrimaryPollsForImportJobsOnceAtStartAndWhenAskedAgain) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    const nlohmann::json job{{"kind", "customers"}, {"jobId", "job-1"}, {"rows", nlohmann::json::array()}};
    // The job has to wait in the cloud before the root starts, because the start-up poll happens
    // once and a job queued after it would stay unseen until the next request.
    ASSERT_EQ(test::cloudCall("POST", cloud.url() + "/standin/imports/" + link.storeId, job.dump()).status, 201);
    test::ManualTimers timers;
    test::BootEnvironment env;
    env.timers = timers.factory();
    env.appSettings["cloud_sync_endpoint"] = cloud.url();
    env.appSettings["store_id"] = link.storeId;
    // Here the device token is given through the app settings, where the other tests of this file
    // put it in the secure store through linkTo.
    env.appSettings["cloud_sync_token"] = link.deviceToken;
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));

    dataimport::PendingImportJobs* pending = root->context().read(providers::pendingImportJobs);
    // The jobs are an optional that holds nothing until a poll has delivered its answer. The wait
    // must succeed before the next line, which dereferences it.
    ASSERT_TRUE(test::waitUntil([&] { return pending->jobs().has_value(); }, 20000));
    // The whole list is compared, so a second job would fail the check as well. Only the id and
    // the kind are expected here, not the rows.
    EXPECT_EQ(*pending->jobs(), (std::vector<dataimport::ImportPendingJob>{{"job-1", "customers"}}));
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending").size(), 1u) << "once, with no timer";
    EXPECT_TRUE(root->context().read(providers::importServiceObject));

    // The count was 1 just above, so reaching 2 shows that this call made a request of its own.
    pollImportsNow(root->context());
    EXPECT_TRUE(test::waitUntil([&] { return cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending").size() == 2; },
                                20000));
    test::retire(std::move(root));
}

// The cloud's diagnostic commands run from the last step of the cloud tick: a log asked of the
// primary reaches the cloud, and a level change is acknowledged.
TEST(CloudDevicesBoot, TheCloudTicksLastStepRunsTheCloudsCommands) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    test::ManualTimers timers;
    test::BootEnvironment env;
    linkTo(env, cloud, link, timers);
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));

    const std::string commands = cloud.url() + "/standin/diagnostics/" + link.storeId + "/commands";
    // The log request is queued first and the level change second. The checks below find them by
    // that order, as commands 0 and 1.
    const auto queued = test::cloudCall("POST", commands, R"({"type": "upload_logs", "commandId": "cmd-log", "params": {"fromTs": 1}})");
    ASSERT_EQ(queued.status, 201) << queued.body;
    ASSERT_EQ(test::cloudCall("POST", commands, R"({"type": "set_log_level", "commandId": "cmd-level",
                                                     "params": {"level": "normal"}})")
                  .status,
              201);
    const auto steps = root->context().read(providers::cloudTickSteps);
    ASSERT_TRUE(steps->commandPoll) << "the tick's last step is filled";
    // The step is called directly, so the test does not depend on the tick's timer coming round.
    steps->commandPoll();
    const auto state = [&] {
        return nlohmann::ordered_json::parse(test::cloudCall("GET", cloud.url() + "/standin/diagnostics/" + link.storeId).body);
    };
    // Waiting on the second command covers the first one too: the check of "uploaded" below reads
    // a single answer and needs the log to have arrived by the time the level change is
    // acknowledged.
    ASSERT_TRUE(test::waitUntil([&] { return state()["commands"][1]["status"] == "acked"; }, 30000));
    // One answer is kept so that the checks below all describe the same moment.
    const nlohmann::ordered_json seen = state();
    EXPECT_EQ(seen["commands"][0]["status"], "uploaded");
    // The count is asserted because the lines after it index the first bundle.
    ASSERT_EQ(seen["bundles"].size(), 1u);
    EXPECT_EQ(seen["bundles"][0]["commandId"], "cmd-log");
    EXPECT_EQ(seen["bundles"][0]["deviceId"], root->serverHost()->deviceId());
    EXPECT_FALSE(seen["bundles"][0]["text"].get<std::string>().empty()) << "the primary's own start-up is in its log";
    test::retire(std::move(root));
}

// The merchant requests on the cloud tick: the tick's eighth step drops the answers reported more
// than a week ago, keeping the ones the cloud has not taken yet, and the worker stops and resumes
// with the tick's scheduler.
TEST(CloudDevicesBoot, StepEightPrunesTheMerchantLogAndTheWorkerFollowsTheTick) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    test::ManualTimers timers;
    test::BootEnvironment env;
    linkTo(env, cloud, link, timers);
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));
    const auto steps = root->context().read(providers::cloudTickSteps);
    cloudsync::CloudSyncScheduler* scheduler = root->context().read(providers::cloudSyncSchedulerObject);
    const std::shared_ptr<obs::ObsLogger> logger = root->context().read(providers::obsLogger);
    // The passes are called and the pointers dereferenced further down, so the test ends here if
    // one of them is not filled.
    ASSERT_TRUE(steps->merchantRequestPass && steps->merchantLogPrune && scheduler && logger);
    // Gathers the reasons of the merchant request breadcrumbs in the logger's order, so that
    // back() gives the last one listed. A crumb without a kind reads as empty and is passed over.
    const auto reasons = [&] {
        std::vector<std::string> out;
        for (const auto& crumb : logger->recentBreadcrumbs())
            if (crumb.value("kind", "") == "merchant_request")
                out.push_back(crumb["data"].value("reason", ""));
        return out;
    };

    // Before any pass, which would report the waiting answer.
    db::AppDatabase& db = *root->database();
    // The time is in seconds, as the ages below are. Eight days are 691200 seconds, past the week
    // of 604800, and six days are 518400, within it.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // Each kept row differs from the dropped one in a single point: old-waiting is as old but not
    // reported, and recent-reported is reported but too young. A prune that looked at only one of
    // the two conditions would lose one of them.
    for (const auto& [id, reported, age] : std::vector<std::tuple<std::string, int, std::int64_t>>{
             {"old-reported", 1, 8 * 86400}, {"old-waiting", 0, 8 * 86400}, {"recent-reported", 1, 6 * 86400}})
        db.execute("INSERT INTO merchant_request_log (request_id, kind, outcome, reported, created_at) "
                   "VALUES (?, 'cancel', 'rejected', ?, ?)",
                   {id, std::int64_t(reported), now - age});
    // The prune runs to its end before the table is read, or the select could still find the old
    // row.
    test::waitFor(steps->merchantLogPrune(), 20000);
    std::vector<std::string> kept;
    for (const auto& row : db.select("SELECT request_id FROM merchant_request_log ORDER BY request_id"))
        kept.push_back(std::get<std::string>(row.at(0)));
    EXPECT_EQ(kept, (std::vector<std::string>{"old-waiting", "recent-reported"}));

    // With the scheduler stopped, a pass started by hand should end with the reason "stopped" and
    // leave the fetching alone.
    scheduler->stop();
    steps->merchantRequestPass();
    ASSERT_TRUE(test::waitUntil([&] { return !reasons().empty() && reasons().back() == "stopped"; }, 20000));
    // Start-up may already have fetched, so the number is taken here as a base and the later check
    // asks for exactly one more.
    const std::size_t fetches = cloud.requestsTo("GET", "/v1/booking/merchant-requests").size();
    scheduler->start();
    steps->merchantRequestPass();
    EXPECT_TRUE(test::waitUntil(
        [&] { return cloud.requestsTo("GET", "/v1/booking/merchant-requests").size() == fetches + 1; }, 20000))
        << "a started tick lets the worker fetch again";
    EXPECT_TRUE(test::waitUntil([&] { return reasons().back() == "processing"; }, 20000));
    scheduler->stop();

    test::retire(std::move(root));
}
