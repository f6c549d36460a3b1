// The import service against the stand-in cloud: jobs listed, downloaded, applied and answered; a
// result the cloud did not take is posted again rather than applied twice; every failure of the
// exchange ends the job with its reason and writes nothing.

#include "core/cloud/cloud_http.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/data_import/import_applier.h"
#include "core/data_import/import_client.h"
#include "core/data_import/import_poll_worker.h"
#include "core/data_import/import_result_store.h"
#include "core/data_import/import_service.h"
#include "core/database/app_database_run.h"
#include "core/network/client/api_client.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using dataimport::ImportJobPhase;
using dataimport::ImportJobRunResult;
using dataimport::ImportOutcome;
using dataimport::ImportPendingJob;
using nlohmann::ordered_json;

// Encodes everything outside the unreserved characters, the slash included, so an id stays one
// path segment: "batch/7 a" becomes "batch%2F7%20a".
std::string segment(const std::string& text) { return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString(); }

// Row numbers count up from firstRow while names and phones count from zero: customers(3) gives
// rows 1 to 3, "Customer 0" to "Customer 2" and phones ending in 1000 to 1002.
ordered_json customers(int count, int firstRow = 1) {
    ordered_json rows = ordered_json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"row", firstRow + i}, {"name", "Customer " + std::to_string(i)},
                        {"phone", "555 010 " + std::to_string(1000 + i)}});
    return rows;
}

// What the diagnostics of cloud traffic are shown: each call's method, the last piece of its path
// and its answer's status.
struct TrafficWatch final : network::Interceptor {
    // Entries stand in the order the answers came in, which the diagnostics test compares as a
    // whole list.
    std::vector<std::string> seen;
    QCoro::Task<> onResponse(const network::ApiRequest& request, network::ApiReply& reply) override {
        // The cut keeps store and job ids out of the entry: a path ending in "/imports/pending"
        // answered 200 is kept as "GET pending 200". Without a slash, rfind gives npos, npos + 1
        // wraps to 0 and the whole path is kept.
        seen.push_back(request.method + " " + request.path.substr(request.path.rfind('/') + 1) + " " +
                       std::to_string(reply.status));
        // Makes the body a coroutine, which the Task return type needs; the reply passes on
        // unchanged.
        co_return;
    }
};

struct ImportCloud : ::testing::Test {
    // The members are built in this order and lean on the ones above them: store needs the running
    // cloud, config and results need db, and service, built last, reads nearly all of them. Moving
    // one up would hand out something not yet built.
    StandinCloud cloud;
    // A store id with a space and job ids with a slash travel as one path segment each.
    StandinCloud::Store store = cloud.createStore("Test Salon", std::string("store one"));
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(true);
    // The endpoint is given two trailing slashes on purpose; request paths must still come out
    // with single ones.
    std::shared_ptr<network::CloudSyncConfig> config = std::make_shared<network::CloudSyncConfig>(*db, cloud.url() + "//");
    std::shared_ptr<dataimport::ImportResultStore> results = std::make_shared<dataimport::ImportResultStore>(*db);
    // Read anew through a callback whenever the service asks for a token, so a test can spoil or
    // clear it without building another service.
    std::optional<std::string> deviceToken = store.deviceToken;
    std::shared_ptr<TrafficWatch> watch = std::make_shared<TrafficWatch>();
    std::shared_ptr<dataimport::ImportService> service = makeService();

    // Builds a new service and client over the same database, result store, config and watch. A
    // second call therefore acts as a program restart: what the first service held itself is gone,
    // and the stored results remain.
    std::shared_ptr<dataimport::ImportService> makeService() {
        dataimport::ImportServiceInputs in;
        in.client = std::make_shared<dataimport::ImportClient>(
            std::make_shared<network::CloudHttpClient>(network::CloudTlsTrust{}, watch));
        in.database = db.get();
        in.results = results;
        in.applier = std::make_shared<dataimport::ImportApplier>(*db, *results);
        in.config = config;
        // The lambda hands a copy of the current token to a coroutine that owns its parameter, so
        // changing the member later does not disturb a request already under way.
        in.deviceToken = [this]() -> QCoro::Task<std::optional<std::string>> { return token(deviceToken); };
        return std::make_shared<dataimport::ImportService>(std::move(in));
    }
    static QCoro::Task<std::optional<std::string>> token(std::optional<std::string> value) { co_return value; }

    // Nothing else in the fixture gives the service its store id, so the request paths the tests
    // compare depend on this row.
    void SetUp() override { sql("INSERT INTO app_settings (key, value) VALUES ('store_id', ?)", {store.storeId}); }

    // The database belongs to its store thread, so the statement is posted there and the test
    // waits for it. Text and binds are copied into the posted function.
    void sql(std::string text, std::vector<db::SqlValue> binds = {}) {
        test::waitFor(db->run([text, binds](db::AppDatabase& d) { d.execute(text, binds); }));
    }
    // The query must give an integer in its first row. COUNT(*) does so even for an empty table; a
    // query without rows would leave nothing to dereference.
    std::int64_t count(std::string text) {
        return test::waitFor(db->run([text](db::AppDatabase& d) { return std::get<std::int64_t>(*d.selectValue(text)); }));
    }
    std::size_t stored() {
        auto store = results;
        return test::waitFor(db->run([store](db::AppDatabase&) { return store->pending().size(); }));
    }
    std::string queue(const std::string& kind, ordered_json rows, std::optional<std::string> jobId = std::nullopt,
                      int version = 1) {
        ordered_json body{{"kind", kind}, {"rows", std::move(rows)}, {"schemaVersion", version}};
        if (jobId)
            body["jobId"] = *jobId;
        const auto answer = cloudCall("POST", cloud.url() + "/standin/imports/" + segment(store.storeId), body.dump());
        EXPECT_EQ(answer.status, 201) << answer.body;
        return jsonOf(answer)["jobId"].get<std::string>();
    }
    // The cloud's own view of the jobs in the order they were queued; "result" stays null until a
    // device has answered the job.
    nlohmann::json jobs() {
        return jsonOf(cloudCall("GET", cloud.url() + "/standin/imports/" + segment(store.storeId)))["jobs"];
    }
    std::optional<std::vector<ImportPendingJob>> pending() { return test::waitFor(service->fetchPending()); }
    // Processes the job as kind "customers" whatever it was queued as. The callback keeps a bare
    // pointer to the caller's vector, so that vector has to outlive the run.
    ImportJobRunResult run(const std::string& jobId, std::vector<ImportJobPhase>* phases = nullptr) {
        return test::waitFor(service->processJob({jobId, "customers"}, [phases](ImportJobPhase p) {
                                 if (phases)
                                     phases->push_back(p);
                             }),
                             30000);
    }
    std::string jobPath(const std::string& jobId, const char* suffix) {
        return "/v1/stores/" + segment(store.storeId) + "/imports/" + segment(jobId) + suffix;
    }
};

TEST_F(ImportCloud, AJobIsAppliedOnceAndItsResultPostedThroughOnePathSegmentPerId) {
    // Queued first, so it takes index 0 in jobs() and the customers job is found at index 1 below.
    queue("products", ordered_json::array({{{"row", 1}}}), std::string("p-1"));
    const std::string jobId = queue("customers", customers(3), std::string("batch/7 a"));
    const auto listed = pending();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u) << "a kind the device does not apply stays with the cloud";
    EXPECT_EQ(listed->at(0), (ImportPendingJob{jobId, "customers"}));

    std::vector<ImportJobPhase> phases;
    const ImportJobRunResult result = run(jobId, &phases);
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[2].outcome, ImportOutcome::created);
    EXPECT_TRUE(result.changedTables.count("customers"));
    EXPECT_EQ(phases, (std::vector<ImportJobPhase>{ImportJobPhase::downloading, ImportJobPhase::applying,
                                                   ImportJobPhase::reporting, ImportJobPhase::success}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 3);
    EXPECT_EQ(stored(), 0u) << "the cloud took the result";
    const auto kept = jobs();
    EXPECT_EQ(kept[1]["result"][0], (nlohmann::json{{"row", 1}, {"outcome", "created"}}));

    const auto downloads = cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/<jobId>/payload");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].path, "/v1/stores/store%20one/imports/batch%2F7%20a/payload")
        << "no doubled slash from the endpoint's own";
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/stores/<storeId>/imports/<jobId>/result").at(0).path,
              jobPath(jobId, "/result"));
    const auto again = pending();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty()) << "an answered job is no longer offered";
}

TEST_F(ImportCloud, AResultThatDidNotReachTheCloudIsPostedAgainNotAppliedAgain) {
    const std::string jobId = queue("customers", customers(2));
    // The post is lost on the way, as when the program ends between the apply and the post.
    cloud.script("POST", "/v1/stores/<storeId>/imports/<jobId>/result", 503);
    // The scripted 503 answers just this one post; the next run meets the cloud's ordinary
    // behaviour.
    const ImportJobRunResult first = run(jobId);
    EXPECT_FALSE(first.failed) << "applied; the result waits for the next poll";
    EXPECT_EQ(stored(), 1u);
    // Fetching the list does not itself repost: the result is still stored afterwards, and the run
    // below is what delivers it.
    ASSERT_TRUE(pending());
    EXPECT_EQ(pending()->size(), 1u) << "the cloud still lists the job";

    // The next start: a new service over the same store. The dialog's run posts the stored rows.
    service = makeService();
    std::vector<ImportJobPhase> phases;
    const ImportJobRunResult second = run(jobId, &phases);
    // Neither downloading nor applying appears, because the rows come from the result store. The
    // single payload request checked below confirms it.
    EXPECT_EQ(phases, (std::vector<ImportJobPhase>{ImportJobPhase::reporting, ImportJobPhase::success}));
    EXPECT_EQ(second.rows, first.rows) << "the stored counts";
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 2) << "nothing applied twice";
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/<jobId>/payload").size(), 1u);
    EXPECT_EQ(stored(), 0u);
    EXPECT_FALSE(jobs()[0]["result"].is_null());
}

TEST_F(ImportCloud, APollRepostsStoredResultsBeforeItOffersJobs) {
    const std::string done = queue("customers", customers(1));
    // A refusal with 400 keeps the result just as a 503 does, so the job is applied here but still
    // unanswered in the cloud.
    cloud.script("POST", "/v1/stores/<storeId>/imports/<jobId>/result", 400, R"({"error":"bad_rows"})");
    run(done);
    const std::string waiting = queue("giftcards", ordered_json::array());
    std::vector<std::vector<ImportPendingJob>> offered;
    dataimport::ImportPollWorker worker(nullptr, service, [&](std::vector<ImportPendingJob> jobs) { offered.push_back(jobs); },
                                        std::make_shared<cloudsync::RestoreInProgress>());
    // One round first posts the stored result and then fetches the list. In the other order the
    // finished job would still be on the list and be offered again.
    test::waitFor(worker.runOnce());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], (std::vector<ImportPendingJob>{{waiting, "giftcards"}})) << "the reposted job is done";
    EXPECT_EQ(stored(), 0u);
    const auto posts = cloud.requestsTo("POST", "/v1/stores/<storeId>/imports/<jobId>/result");
    // The first post is the one refused with 400 inside run(), the second is the worker's repost.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_LT(posts[1].seq, cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending").back().seq)
        << "the repost comes before the fetch";
}

TEST_F(ImportCloud, AJobTheCloudCallsDoneEndsWithNoRowsAndDropsItsStoredResult) {
    const std::string jobId = queue("customers", customers(1));
    // Another device answered this job already; this one kept a result it cannot read.
    ASSERT_EQ(cloudCall("GET", cloud.url() + jobPath(jobId, "/payload"), {}, store.deviceToken).status, 200);
    ASSERT_EQ(cloudCall("POST", cloud.url() + jobPath(jobId, "/result"), R"({"rows":[]})", store.deviceToken).status, 200);
    // Written under the key the result store uses for this job. As the value cannot be parsed, the
    // run has no rows to repost and falls back to the download, where the cloud reports the job as
    // done.
    sql("INSERT INTO app_settings (key, value) VALUES (?, 'not json')", {"import_job_result:" + jobId});
    std::vector<ImportJobPhase> phases;
    const ImportJobRunResult result = run(jobId, &phases);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.rows.empty());
    // The run goes from downloading straight to success: nothing is applied, and no result is
    // posted for a job that already has one.
    EXPECT_EQ(phases, (std::vector<ImportJobPhase>{ImportJobPhase::downloading, ImportJobPhase::success}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'import%'"), 0);
    // A second result for the same job is refused.
    const auto second = cloudCall("POST", cloud.url() + jobPath(jobId, "/result"), R"({"rows":[]})", store.deviceToken);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(jsonOf(second)["error"], "already_applied");
}

TEST_F(ImportCloud, EveryFailureOfTheExchangeEndsTheJobWithItsReasonAndWritesNothing) {
    // The first row is valid and the second lacks its number, so a job applied row by row without
    // a rollback would leave customer "A" behind.
    const std::string broken = queue("customers", ordered_json::array({{{"row", 1}, {"name", "A"}}, {{"name", "No row"}}}));
    const std::string v2 = queue("customers", customers(1), std::nullopt, 2);
    const std::string gone = "missing-job";
    // Reused for the failures below, since none of them answers the job. The token is spoiled
    // after the scripted answers because that affects every later call.
    const std::string busy = queue("customers", customers(1));
    EXPECT_EQ(run(broken).reason, "apply") << "a row without its number rolls the whole job back";
    EXPECT_EQ(run(v2).reason, "unsupported");
    EXPECT_EQ(run(gone).reason, "not_found");
    cloud.script("GET", "/v1/stores/<storeId>/imports/<jobId>/payload", 503);
    EXPECT_EQ(run(busy).reason, "download") << "an answer of 500 or more is no network failure";
    // Type and schema version are right and the rows are empty, so the foreign jobId is what makes
    // this payload unacceptable.
    cloud.script("GET", "/v1/stores/<storeId>/imports/<jobId>/payload", 200, R"({"jobId":"other","dataType":"customers",
"schemaVersion":1,"rows":[]})");
    EXPECT_EQ(run(busy).reason, "download") << "a payload of another job";
    deviceToken = "not-a-token";
    EXPECT_EQ(run(busy).reason, "unauthorized");
    deviceToken.reset();
    EXPECT_EQ(run(busy).reason, "unauthorized") << "no device token and no store token";
    EXPECT_FALSE(pending()) << "no credentials: nothing fetched";
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 0);
    EXPECT_EQ(stored(), 0u);
    // A failed job is not answered either: the cloud holds no result for it.
    for (const auto& job : jobs())
        EXPECT_TRUE(job["result"].is_null()) << job.dump();

    // The store's own token stands in for a device token; a cloud that does not answer is the network.
    sql("INSERT INTO app_settings (key, value) VALUES ('cloud_sync_token', ?)", {store.deviceToken});
    cloud.stop();
    EXPECT_EQ(run(busy).reason, "network");
}

TEST_F(ImportCloud, EveryImportCallPassesTheDiagnosticsOfCloudTraffic) {
    const std::string jobId = queue("customers", customers(1));
    ASSERT_TRUE(pending());
    cloud.script("GET", "/v1/stores/<storeId>/imports/<jobId>/payload", 503);
    EXPECT_EQ(run(jobId).reason, "download");
    EXPECT_FALSE(run(jobId).failed);
    // The failed download posts no result, hence one post for two runs. The queue() call is
    // missing from the list because it does not go through the service's client.
    EXPECT_EQ(watch->seen, (std::vector<std::string>{"GET pending 200", "GET payload 503", "GET payload 200",
                                                     "POST result 200"}));
}

TEST_F(ImportCloud, NoPollRunsWhileARestoreIsUnderWay) {
    queue("customers", customers(1));
    auto restoring = std::make_shared<cloudsync::RestoreInProgress>();
    restoring->set(true);
    int offered = 0;
    dataimport::ImportPollWorker worker(nullptr, service, [&](std::vector<ImportPendingJob>) { ++offered; }, restoring);
    test::waitFor(worker.runOnce());
    EXPECT_EQ(offered, 0);
    // The round is skipped before it sends a request, rather than fetching a list and dropping it.
    EXPECT_TRUE(cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending").empty());
    // The worker looks at the flag in each round, so the same worker polls again once it is
    // cleared.
    restoring->set(false);
    test::waitFor(worker.runOnce());
    EXPECT_EQ(offered, 1);
}

} // namespace
} // namespace glimmerpad::test
