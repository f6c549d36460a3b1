/*
 * Checks how the entries of sync_outbox become the batch sent to the cloud. coalesce() first folds
 * the entries of one row into one, collectBatch() then reads each row again as it stands and
 * builds its envelope, and deleteSeqs() clears what was dealt with. A batch carries two lists that
 * may differ in length: rows holds what is sent, while seqs also holds entries that gave nothing
 * to send, so that these can be cleared too. Some tests write outbox entries by hand with chosen
 * numbers, others let the store's own statements write them.
 */
#include "core/cloud_sync/cloud_sync_collector.h"
#include "core/database/app_database.h"

#include <gtest/gtest.h>

namespace glimmerpad::cloudsync {
namespace {

using nlohmann::ordered_json;

// The collector works on the database it is given by reference, so db must be declared before it.
// The outbox is emptied before each test, so that numbers and counts depend on the test's own
// entries.
struct Outbox : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    CloudSyncCollector collector{*db};
    void SetUp() override { db->execute("DELETE FROM sync_outbox"); }
    void exec(const std::string& sql) { db->execute(sql); }
    // Writes an outbox entry directly, with a number and time the test chooses. No row needs to
    // exist behind it, which is how rows that are gone and unknown tables are set up.
    void entry(std::int64_t seq, const std::string& table, const std::string& pk, const std::string& op,
               std::int64_t changedAt = 1000) {
        db->execute("INSERT INTO sync_outbox (seq, table_name, row_pk, op, changed_at) VALUES (?, ?, ?, ?, ?)",
                    {seq, table, pk, op, changedAt});
    }
    std::vector<std::int64_t> seqsLeft() {
        std::vector<std::int64_t> out;
        for (const auto& r : db->select("SELECT seq FROM sync_outbox ORDER BY seq"))
            out.push_back(std::get<std::int64_t>(r[0]));
        return out;
    }
};

// What the cloud is sent for each outbox history: the coalescing, the row read again as it stands,
// the excluded columns and "version" only where the table has it, and a row gone by collection time.
TEST_F(Outbox, EachHistoryOfARowGivesTheEnvelopeTheCloudNeeds) {
    exec("INSERT INTO categories (id, name, type, created_at, updated_at) VALUES (7, 'Nails', 'service', 5, 5)");
    exec("INSERT INTO void_reason_types (id, name, created_at) VALUES (3, 'Wrong item', 9)");
    // The deduction inserted next refers to this ticket through its ticket_id.
    exec("INSERT INTO tickets (id, status) VALUES (40, 'open')");
    exec("INSERT INTO egift_deductions (id, ticket_id, operation_key, card_number, created_here, masked_card_ref, "
         "amount_cents, status, created_at, updated_at) VALUES (2, 40, 'op-1', '6012345678901234', 1, '****1234', 500, "
         "'held', 1, 1)");
    exec("INSERT INTO idempotency_keys (key, response_json, created_at) VALUES ('k-1', '{}', 3)");
    exec("UPDATE categories SET name = 'Nails & Spa' WHERE id = 7");
    // The statements above have left outbox entries of their own. They are cleared so that the
    // numbers 1 to 9 are free and the history is exactly the one written below.
    exec("DELETE FROM sync_outbox");
    // Insert, update, update of one row (the newest content goes, with the first entry's time);
    // rows without "version"; the excluded card columns; a text key; a deleted row and an updated one
    // that no longer exists; a table the registry does not know.
    entry(1, "categories", "7", "insert", 1000);
    entry(2, "categories", "7", "update", 2000);
    entry(3, "categories", "7", "update", 3000);
    entry(4, "void_reason_types", "3", "insert", 4000);
    entry(5, "egift_deductions", "2", "update", 5000);
    entry(6, "idempotency_keys", "k-1", "insert", 6000);
    entry(7, "customers", "99", "delete", 7000);
    entry(8, "customers", "98", "update", 8000);
    entry(9, "no_such_table", "1", "insert", 9000);
    // Entries 1, 2 and 3 belong to category 7 and fold into entry 1, so 2 and 3 disappear. The
    // other rows have one entry each and stay as they are.
    collector.coalesce();
    EXPECT_EQ(seqsLeft(), (std::vector<std::int64_t>{1, 4, 5, 6, 7, 8, 9}));

    const CloudSyncBatch batch = collector.collectBatch(200);
    EXPECT_EQ(batch.seqs, (std::vector<std::int64_t>{1, 4, 5, 6, 7, 8, 9}));
    // Seven entries give six rows: number 9 names an unknown table and is not sent, yet it stays
    // in seqs so that it can be cleared and does not sit in the outbox for good.
    ASSERT_EQ(batch.rows.size(), 6u);

    const ordered_json& category = batch.rows[0];
    // The text form is compared, so the order of the members counts as well. The payload has the
    // renamed category, while seq and changedAt come from the first of its three entries.
    EXPECT_EQ(category.dump(),
              ordered_json::parse(R"({"seq":1,"op":"upsert","table":"categories","pk":"7","version":1,"changedAt":1000,
                "payload":{"id":7,"name":"Nails & Spa","name_alt":null,"type":"service","sort_order":0,"is_active":1,
                "device_id":"","version":1,"synced_to_cloud":0,"created_at":5,"updated_at":5}})")
                  .dump());
    EXPECT_FALSE(batch.rows[1].contains("version")) << "void reasons have no version column";
    EXPECT_EQ(batch.rows[1]["payload"]["name"], "Wrong item");
    const ordered_json& card = batch.rows[2]["payload"];
    EXPECT_FALSE(card.contains("card_number"));
    EXPECT_FALSE(card.contains("created_here"));
    EXPECT_EQ(card["masked_card_ref"], "****1234");
    EXPECT_EQ(batch.rows[3]["pk"], "k-1");
    EXPECT_EQ(batch.rows[3]["payload"]["key"], "k-1");
    // A delete carries neither a payload nor a version, since there is no row left to read them
    // from.
    EXPECT_EQ(batch.rows[4].dump(), R"({"seq":7,"op":"delete","table":"customers","pk":"99","changedAt":7000})");
    EXPECT_EQ(batch.rows[5].dump(), R"({"seq":8,"op":"delete","table":"customers","pk":"98","changedAt":8000})")
        << "an update of a row that is gone reaches the cloud as its delete";
}

// Here the entries come from the store's own UPDATE and DELETE. The two fold into one, and the
// deletion wins because the row can no longer be read.
TEST_F(Outbox, ARowUpdatedThenDeletedIsSentAsADelete) {
    exec("INSERT INTO void_reason_types (id, name, created_at) VALUES (3, 'Wrong item', 9)");
    exec("DELETE FROM sync_outbox");
    exec("UPDATE void_reason_types SET name = 'Wrong size' WHERE id = 3");
    exec("DELETE FROM void_reason_types WHERE id = 3");
    collector.coalesce();
    const CloudSyncBatch batch = collector.collectBatch(200);
    ASSERT_EQ(batch.rows.size(), 1u);
    EXPECT_EQ(batch.rows[0]["op"], "delete");
    EXPECT_EQ(batch.rows[0]["pk"], "3");
    EXPECT_EQ(batch.seqs.size(), 1u);
}

TEST_F(Outbox, VanishedEvidenceSendsNothingAndTheBatchIsBoundedBySeq) {
    // No such event exists in the table. A missing customers row would be sent as a delete, but
    // for this table a vanished row sends nothing.
    entry(50, "rebooking_events", "ev-1", "insert");
    for (std::int64_t seq = 51; seq <= 70; ++seq)
        entry(seq, "customers", std::to_string(seq), "delete");
    // The second argument is the highest number to take, inclusive: 50 to 57 gives eight entries,
    // and without the vanished event seven rows.
    const CloudSyncBatch late = collector.collectBatch(200, 57);
    EXPECT_EQ(late.seqs, (std::vector<std::int64_t>{50, 51, 52, 53, 54, 55, 56, 57}));
    EXPECT_EQ(late.rows.size(), 7u) << "the vanished evidence row is not sent";
    EXPECT_EQ(late.rows.back()["seq"], 57);
    EXPECT_EQ(collector.collectBatch(5).seqs.size(), 5u);

    // An empty list must delete nothing: the one event and the twenty customers still make 21.
    // Clearing the eight entries of the batch then leaves 13, starting at 58.
    collector.deleteSeqs({});
    EXPECT_EQ(collector.outboxCount(), 21);
    collector.deleteSeqs(late.seqs);
    EXPECT_EQ(collector.outboxCount(), 13);
    EXPECT_EQ(seqsLeft().front(), 58);
}

} // namespace
} // namespace glimmerpad::cloudsync
