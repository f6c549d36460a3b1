#include "core/cloud/cloud_sync_client.h"
#include "core/models/json_read.h"
#include "standin_cloud/sync/sync_module.h"
#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using network::CloudSyncBatchResult;
using network::CloudSyncClient;
using nlohmann::ordered_json;

// The change time follows from the seq (seq 4 gives 4000), so the two never disagree about which
// row is newer.
ordered_json upsert(std::int64_t seq, const std::string& table, const std::string& pk, ordered_json payload) {
    return {{"seq", seq}, {"op", "upsert"}, {"table", table}, {"pk", pk}, {"changedAt", 1000 * seq}, {"payload", payload}};
}
// Carries no payload: the table and pk alone name the row to remove.
ordered_json deleted(std::int64_t seq, const std::string& table, const std::string& pk) {
    return {{"seq", seq}, {"op", "delete"}, {"table", table}, {"pk", pk}, {"changedAt", 1000 * seq}};
}

// The order of the members matters: store is made by cloud, so cloud has to be declared, and thus
// built, first. GoogleTest builds a new fixture for each test, so seqs can start at 1 again.
struct SyncCloud : ::testing::Test {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    CloudSyncClient client;
    // Whatever is left out falls back to the store's own device. The two are independent: giving
    // just a token still sends the store's own device id, which lets a test pair that id with a
    // foreign token.
    CloudSyncBatchResult post(std::vector<ordered_json> rows, std::optional<std::string> token = std::nullopt,
                              std::string deviceId = {}) {
        return test::waitFor(client.postBatch(deviceId.empty() ? store.deviceId : deviceId, cloud.url(), std::move(rows),
                                        store.storeId, token ? token : store.deviceToken));
    }
    ordered_json rows(const std::string& table) {
        return ordered_json::parse(
            cloudCall("GET", cloud.url() + "/standin/sync/" + store.storeId + "/rows?table=" + table).body)["rows"];
    }
    // An ASSERT returns from this helper alone; the calling test is marked failed but runs on.
    void refuse(const std::string& body) {
        ASSERT_EQ(cloudCall("POST", cloud.url() + "/standin/sync/" + store.storeId + "/refusals", body).status, 200);
    }
};

TEST_F(SyncCloud, KeepsTheNewestRowPerKeyAndRemovesDeletedOnes) {
    const CloudSyncBatchResult first = post({upsert(1, "categories", "7", {{"id", 7}, {"name", "Nails"}}),
                                             upsert(2, "customers", "3", {{"id", 3}, {"name", "Ada"}}),
                                             upsert(3, "customers", "4", {{"id", 4}, {"name", "Bo"}})});
    EXPECT_TRUE(first.acked);
    EXPECT_TRUE(first.rejected.empty());
    // Key 7 comes twice, seq 4 before seq 1, so keeping whichever row arrived last would leave
    // "older". The delete at seq 5 is newer than customer 3's upsert at seq 2 and removes it.
    const CloudSyncBatchResult second = post({upsert(4, "categories", "7", {{"id", 7}, {"name", "Nails & Spa"}}),
                                              upsert(1, "categories", "7", {{"id", 7}, {"name", "older"}}),
                                              deleted(5, "customers", "3")});
    EXPECT_TRUE(second.acked);
    const ordered_json categories = rows("categories");
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0]["payload"]["name"], "Nails & Spa") << "an older seq does not replace a newer one";
    EXPECT_EQ(categories[0]["seq"], 4);
    const ordered_json customers = rows("customers");
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(customers[0]["pk"], "4");

    const auto summary = ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/sync/" + store.storeId).body);
    // Counts the rows kept, not those received: six were sent and one is left per table. An
    // ordered_json compares its keys in order too, so categories must come first.
    EXPECT_EQ(summary["counts"], (ordered_json{{"categories", 1}, {"customers", 1}}));
    EXPECT_EQ(summary["batches"], 2);
    EXPECT_EQ(summary["leaseHolder"], store.deviceId);
}

TEST_F(SyncCloud, ABatchSentTwiceIsKeptOnce) {
    // Built by hand with a fixed batch id, because postBatch gives each call a new one and a
    // second post would then count as another batch.
    const std::string body =
        CloudSyncClient::batchBody(store.storeId, store.deviceId, "batch-1",
                                   {upsert(1, "categories", "7", {{"id", 7}, {"name", "Nails"}})})
            .toStdString();
    const auto url = cloud.url() + "/v1/sync/batch";
    const auto once = cloudCall("POST", url, body, store.deviceToken);
    ASSERT_EQ(once.status, 200) << once.body;
    // Would refuse seq 1 if the second send were handled afresh, so equal answers prove that the
    // first one was replayed.
    cloudCall("POST", cloud.url() + "/standin/sync/" + store.storeId + "/refusals", R"({"table":"categories"})");
    const auto again = cloudCall("POST", url, body, store.deviceToken);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(jsonOf(again), jsonOf(once)) << "the first answer, not a refusal scripted since";
    const auto batches = ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/sync/" + store.storeId + "/batches").body);
    EXPECT_EQ(batches["batches"].size(), 1u);
}

TEST_F(SyncCloud, OnlyTheLeaseHolderOfAnActiveStoreIsTaken) {
    const std::vector<ordered_json> one{upsert(1, "categories", "7", {{"id", 7}})};
    StandinCloud::Store second;
    // The lambda fills second by reference and the next statements read it, so the test relies on
    // onStateThread returning after the lambda has run.
    cloud.server().onStateThread([&](standin::StandinContext& c) {
        const auto device = c.addDevice(store.storeId, std::nullopt);
        second = {store.storeId, store.storeCode, device.deviceId, device.deviceToken};
    });
    EXPECT_TRUE(post(one, second.deviceToken, second.deviceId).unauthorized) << "not the store's first device";
    // The body still names this store and its lease holder; the token alone is what differs.
    EXPECT_TRUE(post(one, cloud.createStore("Other").deviceToken).unauthorized) << "another store's token";
    ASSERT_EQ(cloudCall("POST", cloud.url() + "/standin/sync/" + store.storeId + "/lease",
                        ordered_json{{"deviceId", second.deviceId}}.dump())
                  .status,
              200);
    EXPECT_TRUE(post(one, second.deviceToken, second.deviceId).acked) << "the new primary";
    EXPECT_TRUE(post(one).unauthorized) << "the former primary";
    // Tried with the current lease holder, so that the lease cannot be the cause of the refusal.
    cloudCall("POST", cloud.url() + "/standin/stores/" + store.storeId + "/active", R"({"active":false})");
    EXPECT_TRUE(post(one, second.deviceToken, second.deviceId).pendingActivation) << "an inactive store: 403";
}

TEST_F(SyncCloud, RefusalsByRowAndScriptedAnswersBecomeTheirResults) {
    refuse(R"({"seq":2,"reason":"bad_payload","times":1})");
    refuse(R"({"table":"services"})");
    // Seq 1 matches neither refusal, seq 2 matches the one by seq, and seq 3 the one by table,
    // which gave no reason and so reports "refused". Refused rows do not keep the batch from being
    // acked.
    const CloudSyncBatchResult refused = post({upsert(1, "categories", "7", {{"id", 7}}),
                                               upsert(2, "customers", "3", {{"id", 3}}),
                                               upsert(3, "services", "9", {{"id", 9}})});
    EXPECT_TRUE(refused.acked);
    EXPECT_EQ(refused.rejected, (std::set<std::int64_t>{2, 3}));
    EXPECT_EQ(refused.rejectionReasons.at(2), "bad_payload");
    EXPECT_EQ(refused.rejectionReasons.at(3), "refused");
    EXPECT_EQ(rows("customers").size(), 0u);
    EXPECT_EQ(post({upsert(2, "customers", "3", {{"id", 3}})}).rejected.size(), 0u) << "the seq's refusal was used up";

    // The pointer to member lets one loop check a different flag of the result for each status.
    struct Case {
        int status;
        std::string body;
        bool CloudSyncBatchResult::*flag;
    };
    const Case cases[] = {
        {401, "{}", &CloudSyncBatchResult::unauthorized},
        {403, "{}", &CloudSyncBatchResult::pendingActivation},
        {409, "{}", &CloudSyncBatchResult::deviceConflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        cloud.script("POST", "/v1/sync/batch", c.status, c.body);
        const CloudSyncBatchResult r = post({upsert(9, "categories", "8", {{"id", 8}})});
        EXPECT_TRUE(r.*c.flag);
        EXPECT_FALSE(r.acked);
    }
    // A plain failure: a 5xx, a 200 that is not "ok", a 200 that is no JSON; a refusal without a
    // reason is still a refusal.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{{503, "{}"}, {200, R"({"ok":false})"}, {200, "<html>"}}) {
        SCOPED_TRACE(body);
        cloud.script("POST", "/v1/sync/batch", status, body);
        const CloudSyncBatchResult r = post({upsert(9, "categories", "8", {{"id", 8}})});
        EXPECT_TRUE(r.plainFailure());
        // An answer of any status means that the cloud was reached; offline is for a connection
        // that fails.
        EXPECT_FALSE(r.offline);
    }
    cloud.script("POST", "/v1/sync/batch", 200, R"({"ok":true,"rejected":[{"seq":7}]})");
    const CloudSyncBatchResult bare = post({upsert(7, "categories", "8", {{"id", 8}})});
    EXPECT_EQ(bare.rejected, std::set<std::int64_t>{7});
    EXPECT_TRUE(bare.rejectionReasons.empty());
    // Without a seq there is no telling which row was refused, so the client throws instead of
    // reporting a plain failure as it does for "<html>".
    cloud.script("POST", "/v1/sync/batch", 200, R"({"ok":true,"rejected":[{"reason":"x"}]})");
    EXPECT_THROW(post({upsert(7, "categories", "8", {{"id", 8}})}), models::JsonDecodeError);
}

TEST(SyncClient, ABatchWithoutATokenCarriesNoAuthorizationAndEachCallItsOwnBatchId) {
    StandinCloud cloud;
    CloudSyncClient client;
    const auto store = cloud.createStore();
    test::waitFor(client.postBatch(store.deviceId, cloud.url(), {}, store.storeId, std::nullopt));
    test::waitFor(client.postBatch(store.deviceId, cloud.url(), {}, store.storeId, store.deviceToken));
    const auto sent = cloud.requestsTo("POST", "/v1/sync/batch");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].headers.contains("Authorization"));
    // The recorded token is masked, so this shows that a bearer header was sent, not which token
    // it held.
    EXPECT_EQ(sent[1].headers.value("Authorization", ""), "Bearer ***");
    const auto a = nlohmann::json::parse(sent[0].body);
    const auto b = nlohmann::json::parse(sent[1].body);
    EXPECT_NE(a["batchId"], b["batchId"]);
    EXPECT_EQ(a["schemaVersion"], 138);
    // Parsed as ordered_json to see the order as sent; plain json sorts its keys and would put
    // batchId first.
    EXPECT_EQ(nlohmann::ordered_json::parse(sent[0].body).begin().key(), "storeId");

    // Stopped after the recorded requests are read; the same address then refuses the connection.
    cloud.stop();
    const CloudSyncBatchResult offline = test::waitFor(client.postBatch(store.deviceId, cloud.url(), {}, store.storeId, std::nullopt));
    EXPECT_TRUE(offline.offline) << "a refused connection";
}

TEST(SyncClient, RestorePagesKeepTheirObjectRowsAndCountTheRest) {
    StandinCloud cloud;
    CloudSyncClient client;
    // Two objects and a bare 3 give two rows and one malformed, and the page is still ok. The
    // version is written as 138.0 to show that a whole number in floating form is accepted.
    cloud.script("GET", "/v1/restore/rows", 200, R"({"rows":[{"a":1},{"b":2},3],"nextCursor":"c2","schemaVersion":138.0})");
    const auto page = test::waitFor(client.getRestoreRows(std::nullopt, cloud.url(), "s1", "tok"));
    EXPECT_TRUE(page.ok);
    EXPECT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.malformedRows, 1);
    EXPECT_EQ(page.nextCursor, "c2");
    EXPECT_EQ(page.schemaVersion, 138);
    cloud.script("GET", "/v1/restore/rows", 401, "{}");
    EXPECT_TRUE(test::waitFor(client.getRestoreRows(std::string("c2"), cloud.url(), "s1", "tok")).unauthorized);
    const auto sent = cloud.requestsTo("GET", "/v1/restore/rows");
    ASSERT_EQ(sent.size(), 2u);
    // Without a cursor the parameter is left out altogether, not sent empty. The limit comes from
    // the client, as the test passes none.
    EXPECT_EQ(sent[0].query, "storeId=s1&limit=500");
    EXPECT_EQ(sent[1].query, "storeId=s1&cursor=c2&limit=500");
}

} // namespace
} // namespace glimmerpad::test
