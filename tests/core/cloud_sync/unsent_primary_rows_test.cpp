/*
 * Checks what happens to the sync_outbox rows a device still holds when it stops being the
 * primary. Marking records the highest waiting seq in the setting unsynced_primary_max_seq; rows
 * at or below it are then either discarded or uploaded for review in batches of 200, and the
 * marker goes once they are dealt with. Rows with a higher seq are ordinary outbox rows and stay.
 * The first test covers marking and discarding, the second an upload that is refused halfway and
 * then retried.
 */
#include "core/cloud/cloud_http.h"
#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/restore/unsent_primary_rows.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/observability/obs_test_logger.h"
#include "fakes/standin_cloud.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <regex>

namespace glimmerpad::cloudsync {
namespace {

using nlohmann::ordered_json;

// Each helper hands its work to db->run and waits for the result, so the steps of a test take
// effect in the order they are written.
struct FormerPrimary : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(true);
    test::ObsTestLogger obs;

    void sql(const std::string& text, std::vector<db::SqlValue> binds = {}) {
        test::waitFor(db->run([text, binds](db::AppDatabase& d) { d.execute(text, binds); }));
    }
    std::vector<std::int64_t> seqs() {
        return test::waitFor(db->run([](db::AppDatabase& d) {
            std::vector<std::int64_t> out;
            for (const auto& r : d.select("SELECT seq FROM sync_outbox ORDER BY seq"))
                out.push_back(std::get<std::int64_t>(r[0]));
            return out;
        }));
    }
    // The setting is stored as text, hence the string comparisons in the tests. No value means
    // that the settings row is missing, which is how a cleared marker looks.
    std::optional<std::string> marker() {
        return test::waitFor(db->run([](db::AppDatabase& d) -> std::optional<std::string> {
            const auto v = d.selectValue("SELECT value FROM app_settings WHERE key = 'unsynced_primary_max_seq'");
            return v ? std::optional<std::string>(std::get<std::string>(*v)) : std::nullopt;
        }));
    }
    std::int64_t mark() { return test::waitFor(db->run([](db::AppDatabase& d) { return markUnsyncedPrimaryRows(d); })); }
    std::int64_t waiting() { return test::waitFor(db->run([](db::AppDatabase& d) { return unsyncedPrimaryRowCount(d); })); }
    // Outbox entries with exactly these seqs (rows of a table the test does not care for).
    void outbox(std::initializer_list<std::int64_t> list) {
        // Clearing first leaves exactly the listed seqs, with nothing from set-up or an earlier
        // call.
        sql("DELETE FROM sync_outbox");
        for (const std::int64_t seq : list)
            sql("INSERT INTO sync_outbox (seq, table_name, row_pk, op, changed_at) VALUES (?, 'categories', ?, 'insert', 1)",
                {seq, std::to_string(seq)});
    }
};

TEST_F(FormerPrimary, TheMarkerNeverMovesDownAndCoversOnlyTheRowsAtOrBelowIt) {
    outbox({});
    EXPECT_EQ(mark(), 0);
    EXPECT_FALSE(marker()) << "an empty outbox marks nothing";
    sql("INSERT INTO app_settings (key, value) VALUES ('unsynced_primary_max_seq', '12')");
    outbox({5, 6, 7, 8, 9});
    // The highest seq here is 9, below the stored 12, so the marker stays at 12. All five rows lie
    // under it and are counted.
    EXPECT_EQ(mark(), 5);
    EXPECT_EQ(marker(), "12");
    outbox({});
    EXPECT_EQ(mark(), 0);
    EXPECT_EQ(marker(), "12") << "an empty outbox leaves the older marker";

    // With the marker at 9, rows 7, 8 and 9 are covered and 10 is not. The discard therefore
    // reports three and leaves seq 10 in place.
    sql("UPDATE app_settings SET value = '9' WHERE key = 'unsynced_primary_max_seq'");
    outbox({7, 8, 9, 10});
    EXPECT_EQ(waiting(), 3);
    const std::int64_t discarded =
        test::waitFor(db->run([logger = obs.logger](db::AppDatabase& d) { return discardUnsyncedPrimaryRows(d, logger); }));
    EXPECT_EQ(discarded, 3);
    EXPECT_EQ(seqs(), (std::vector<std::int64_t>{10}));
    EXPECT_FALSE(marker());
    // Seq 10 is still in the outbox, but without a marker no row counts as left over from a former
    // primary.
    EXPECT_EQ(waiting(), 0);
    const auto events = obs.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["context"]["reason"], "unsynced_primary_rows_discarded");
    EXPECT_EQ(events.back()["message"], "discarded 3 unsent row(s) of a former Primary");
}

TEST_F(FormerPrimary, MarkedRowsGoForReviewInBatchesWhoseIdsHoldOnTheRetry) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    // Set-up may have queued rows of its own; they would shift the counts and the batch limits
    // below.
    sql("DELETE FROM sync_outbox");
    test::waitFor(db->run([](db::AppDatabase& d) {
        d.transaction([&] {
            for (int i = 1; i <= 450; ++i)
                d.execute("INSERT INTO void_reason_types (name, created_at) VALUES (?, 1)", {"Reason " + std::to_string(i)});
        });
    }));
    const std::vector<std::int64_t> all = seqs();
    ASSERT_EQ(all.size(), 450u);
    EXPECT_EQ(mark(), 450);
    // This row is queued after the marker was set, so its seq lies above it and neither upload may
    // take it.
    sql("INSERT INTO void_reason_types (name, created_at) VALUES ('after the mark', 1)");

    const auto client = std::make_shared<network::CloudSyncClient>();
    const auto upload = [&] {
        return test::waitFor(quarantineUnsyncedPrimaryRows(client, db.get(), link.deviceId, cloud.url(), obs.logger,
                                                            link.storeId, link.deviceToken),
                             30000);
    };
    network::CloudHttpClient http;
    network::CloudCall script;
    script.method = "POST";
    script.url = cloud.url() + "/standin/restore/" + link.storeId + "/scripts";
    script.headers.set("Content-Type", "application/json");
    script.body = R"({"lateBatchStatus":503,"onBatch":2})";
    ASSERT_EQ(test::waitFor(http.send(std::move(script))).status, 200);

    EXPECT_FALSE(upload()) << "the second batch was refused";
    // 451 rows less the accepted 200 leaves 251. The marker has to survive the failure, because
    // the retry finds the remaining rows by it.
    EXPECT_EQ(seqs().size(), 251u) << "the first batch's rows are gone; the rest and the later row stay";
    EXPECT_EQ(marker(), std::to_string(all.back()));
    EXPECT_TRUE(upload());
    EXPECT_EQ(seqs().size(), 1u) << "the row written after the mark is an ordinary outbox row";
    EXPECT_FALSE(marker());

    const auto id = [&](std::size_t first, std::size_t last) {
        // The id is derived from the store, the device and the first and last seq of the batch, so
        // the same range gives the same id on each attempt.
        return lateBatchId(link.storeId, link.deviceId, all[first], all[last]);
    };
    std::vector<std::string> sentIds;
    const std::regex batchId(R"re("batchId":"([^"]+)")re");
    for (const auto& request : cloud.requestsTo("POST", "/v1/sync/late-batch")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(request.body, m, batchId));
        sentIds.push_back(m[1]);
    }
    // Four requests were made: the first batch, the refused second, the second again, and the last
    // 50. The accepted first batch is not sent again.
    EXPECT_EQ(sentIds, (std::vector<std::string>{id(0, 199), id(200, 399), id(200, 399), id(400, 449)}))
        << "the refused batch goes again under the same id";
    EXPECT_EQ(id(0, 199), lateBatchId(link.storeId, link.deviceId, all[0], all[199])) << "a stable id";
    // In the 8-4-4-4-12 text form of a UUID the version digit is at index 14, after 8 + 1 + 4 + 1
    // characters.
    EXPECT_EQ(id(0, 199).substr(14, 1), "5") << "a UUID of version 5";

    network::CloudCall list;
    list.method = "GET";
    list.url = cloud.url() + "/standin/restore/" + link.storeId + "/late-batches";
    const ordered_json kept = ordered_json::parse(test::waitFor(http.send(std::move(list))).body)["batches"];
    // Four requests leave three kept batches, since the refused attempt stored nothing.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]["rowCount"], 200);
    EXPECT_EQ(kept[1]["rowCount"], 200);
    EXPECT_EQ(kept[2]["rowCount"], 50);
    const auto events = obs.events();
    ASSERT_FALSE(events.empty());
    // The count is that of the second upload alone, 200 + 50; the 200 rows accepted in the first
    // one are not included.
    EXPECT_EQ(events.back()["message"], "sent 250 unsent row(s) of a former Primary to review");
}

} // namespace
} // namespace glimmerpad::cloudsync
