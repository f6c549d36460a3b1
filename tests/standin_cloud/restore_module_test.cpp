/*
 * Checks how a store's rows are handed back to a device page by page, and how batches that come
 * too late are set aside. Rows go in through the inspection route or as a batch pushed by the
 * program's client; they come out either as the raw answer, with a page size the test picks, or as
 * the page the client makes of it. Scripts posted to the inspection route change single answers,
 * so that the client's reading of refusals, malformed rows and repeated cursors can be seen. The
 * tests share one fixture class, but each runs on its own cloud and store.
 */
#include "core/cloud/cloud_sync_client.h"
#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using network::CloudSyncClient;
using network::RestoreRowsPage;
using nlohmann::ordered_json;

// The order of the members matters: the store is made by the cloud, so the cloud must be declared,
// and with that built, first. GoogleTest builds a new fixture for each test, so neither rows nor
// scripts pass from one to the next.
struct RestoreCloud : ::testing::Test {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    CloudSyncClient client;

    std::string inspection(const std::string& tail) { return cloud.url() + "/standin/restore/" + store.storeId + tail; }
    // Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper; the
    // calling test runs on.
    void load(const std::vector<ordered_json>& rows) {
        const auto answer = cloudCall("POST", inspection("/rows"), ordered_json{{"rows", ordered_json(rows)}}.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    void script(const std::string& body) {
        const auto answer = cloudCall("POST", inspection("/scripts"), body);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    // The key is text while the id in the payload stays a number: category(7, "Nails") has pk "7"
    // and id 7.
    static ordered_json category(int id, const std::string& name) {
        return {{"table", "categories"}, {"pk", std::to_string(id)}, {"payload", {{"id", id}, {"name", name}}}};
    }
    // A page as the stand-in answers it, with a page size of the test's choosing.
    network::CloudAnswer page(std::optional<std::string> cursor, int limit,
                              std::optional<std::string> token = std::nullopt) {
        // The cursor is put into the address without escaping, so it must consist of characters a
        // query may hold. Cursors handed out by an earlier page are passed back as they came.
        std::string url = cloud.url() + "/v1/restore/rows?storeId=" + store.storeId + "&limit=" + std::to_string(limit);
        if (cursor)
            url += "&cursor=" + *cursor;
        return cloudCall("GET", url, {}, token ? *token : store.deviceToken);
    }
    // The same route through the program's client, which picks the page size itself. Without a
    // cursor it asks for the first page.
    RestoreRowsPage fetch(std::optional<std::string> cursor = std::nullopt) {
        return test::waitFor(client.getRestoreRows(std::move(cursor), cloud.url(), store.storeId, store.deviceToken));
    }
    // Rows in the form a device pushes them, with a sequence number and a time of change besides
    // what the stream gives back. Numbering starts at 1: rows(3) has the keys "1", "2" and "3".
    std::vector<ordered_json> rows(std::size_t count) {
        std::vector<ordered_json> out;
        for (std::size_t i = 1; i <= count; ++i)
            out.push_back({{"seq", i}, {"op", "upsert"}, {"table", "categories"}, {"pk", std::to_string(i)},
                           {"changedAt", 1000}, {"payload", {{"id", i}}}});
        return out;
    }
};

TEST_F(RestoreCloud, HandsOutTheKeptRowsInStreamOrderPageByPage) {
    load({category(7, "Nails"), category(3, "Hair"), category(9, "Brows"), category(4, "Spa"), category(5, "Lashes")});
    load({category(3, "Hair & Colour")});   // replaced: it keeps its place in the stream

    std::vector<std::string> seen;
    std::optional<std::string> cursor;
    std::vector<std::size_t> sizes;
    // Five rows at two a page need three rounds. The limit of five keeps a cursor that never ends
    // from looping forever; the check of the sizes would then fail.
    for (int guard = 0; guard < 5; ++guard) {
        const auto answer = page(cursor, 2);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const ordered_json body = ordered_json::parse(answer.body);
        EXPECT_EQ(body["schemaVersion"], 138);
        sizes.push_back(body["rows"].size());
        for (const auto& row : body["rows"]) {
            EXPECT_EQ(row["op"], "upsert");
            EXPECT_EQ(row["table"], "categories");
            seen.push_back(row["pk"].get<std::string>() + "=" + row["payload"]["name"].get<std::string>());
        }
        // A null cursor marks the last page; here it comes with the third, which holds the one row
        // left over.
        if (body["nextCursor"].is_null())
            break;
        cursor = body["nextCursor"].get<std::string>();
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1}));
    EXPECT_EQ(seen, (std::vector<std::string>{"7=Nails", "3=Hair & Colour", "9=Brows", "4=Spa", "5=Lashes"}));

    const RestoreRowsPage whole = fetch();
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.rows.size(), 5u) << "the program's page of 500 holds them all";
    EXPECT_FALSE(whole.nextCursor);
    EXPECT_EQ(whole.schemaVersion, 138);
}

TEST_F(RestoreCloud, TheStreamHoldsWhatThePrimaryPushedAndOnlyForItsStoresDevices) {
    ASSERT_TRUE(test::waitFor(client.postBatch(store.deviceId, cloud.url(), rows(3), store.storeId, store.deviceToken)).acked);
    const RestoreRowsPage pushed = fetch();
    ASSERT_TRUE(pushed.ok);
    ASSERT_EQ(pushed.rows.size(), 3u);
    // The pushed seq and changedAt are gone from the row. ordered_json compares members in order
    // too, so op, table, pk and payload must also come in this sequence.
    EXPECT_EQ(pushed.rows[0], (ordered_json{{"op", "upsert"}, {"table", "categories"}, {"pk", "1"}, {"payload", {{"id", 1}}}}));

    EXPECT_EQ(page(std::nullopt, 10, std::string("0000")).status, 401);
    EXPECT_EQ(page(std::nullopt, 10, cloud.createStore("Other").deviceToken).status, 401) << "another store's device";
    // Sent with the store's own token, so this refusal and the next are due to the cursor and the
    // limit, not to the device.
    EXPECT_EQ(page(std::string("not-a-cursor"), 10).status, 400);
    EXPECT_EQ(page(std::nullopt, 0).status, 400);
}

TEST_F(RestoreCloud, ScriptsBendThePagesAsTheProgramSeesThem) {
    // Twelve loads of a hundred make ids 1 to 1200. That is more than two pages of 500, so pages 1
    // and 2 are both full and both name a next cursor.
    for (int chunk = 0; chunk < 12; ++chunk) {
        std::vector<ordered_json> some;
        for (int i = 1; i <= 100; ++i)
            some.push_back(category(chunk * 100 + i, "c"));
        load(some);
    }

    script(R"({"schemaVersion":139})");
    EXPECT_EQ(fetch().schemaVersion, 139);
    // Removed so that nothing of the version script can bear on the pages fetched below.
    ASSERT_EQ(cloudCall("DELETE", inspection("/scripts")).status, 200);

    script(R"({"malformedOnPage":1,"count":3})");
    const RestoreRowsPage first = fetch();
    EXPECT_EQ(first.rows.size(), 500u);
    // The malformed rows are counted apart: the page still yields its 500 good rows.
    EXPECT_EQ(first.malformedRows, 3);
    ASSERT_TRUE(first.nextCursor);

    // Page 2 is the one asked for with the cursor of page 1. Its answer gives that same cursor
    // back, so a reader that simply followed it would fetch page 2 again.
    script(R"({"repeatCursorOnPage":2})");
    const RestoreRowsPage second = fetch(first.nextCursor);
    EXPECT_EQ(second.rows.size(), 500u);
    EXPECT_EQ(second.nextCursor, first.nextCursor) << "page 2 names its own cursor again";

    struct Case {
        const char* script;
        // The flag of the page that this status must set. It is null for 503, which then equals
        // neither member pointer below, so both flags must stay false although the page is
        // refused.
        bool RestoreRowsPage::*flag;
    };
    const Case cases[] = {{R"({"status":401,"onPage":2})", &RestoreRowsPage::unauthorized},
                          {R"({"status":400,"onPage":2})", &RestoreRowsPage::badRequest},
                          {R"({"status":503,"onPage":2})", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        script(c.script);
        EXPECT_TRUE(fetch().ok) << "page 1 is not scripted";
        const RestoreRowsPage refused = fetch(first.nextCursor);
        EXPECT_FALSE(refused.ok);
        // An answer did arrive, so a refusal must not be taken for a network failure.
        EXPECT_FALSE(refused.network);
        EXPECT_EQ(refused.unauthorized, c.flag == &RestoreRowsPage::unauthorized);
        EXPECT_EQ(refused.badRequest, c.flag == &RestoreRowsPage::badRequest);
        EXPECT_TRUE(fetch(first.nextCursor).ok) << "once only";
    }
}

TEST_F(RestoreCloud, LateBatchesAreKeptForReviewOnceAndNeverApplied) {
    const auto send = [this](const std::string& batchId, std::size_t count) {
        return test::waitFor(client.postLateBatch(batchId, store.deviceId, cloud.url(), rows(count), store.storeId,
                                            store.deviceToken));
    };
    EXPECT_TRUE(send("b-1", 3));
    EXPECT_TRUE(send("b-1", 3)) << "a batch sent again is taken";
    // The count begins with the script: b-2 is the first batch and passes, b-3 is the second and
    // gets the 503, and b-3 sent again is the third and is taken.
    script(R"({"lateBatchStatus":503,"onBatch":2})");
    EXPECT_TRUE(send("b-2", 1));
    EXPECT_FALSE(send("b-3", 2)) << "the second batch after the script";
    EXPECT_TRUE(send("b-3", 2));
    EXPECT_FALSE(test::waitFor(client.postLateBatch("b-4", store.deviceId, cloud.url(), rows(1), store.storeId, "0000")));

    const ordered_json kept = ordered_json::parse(cloudCall("GET", inspection("/late-batches")).body)["batches"];
    // One entry each for b-1, b-2 and b-3, in the order they were taken. The repeat of b-1, the
    // refused try of b-3 and b-4 with its wrong token added none.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]["batchId"], "b-1");
    EXPECT_EQ(kept[0]["rowCount"], 3);
    EXPECT_EQ(kept[0]["reason"], "unsynced_on_role_change");
    EXPECT_EQ(kept[0]["deviceId"], store.deviceId);
    EXPECT_EQ(kept[0]["schemaVersion"], 138);
    EXPECT_EQ(kept[0]["rows"][2]["pk"], "3");
    EXPECT_EQ(kept[2]["batchId"], "b-3");
    EXPECT_TRUE(fetch().rows.empty()) << "nothing of a late batch reaches the store's rows";
}

} // namespace
} // namespace glimmerpad::test
