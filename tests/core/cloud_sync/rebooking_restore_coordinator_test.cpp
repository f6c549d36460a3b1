/*
 * These tests drive the restore coordinator over an in-memory database and check its steps in
 * order: begin a run for a store, merge evidence rows, mark the pages done, finalise. The outcome
 * is read back through SQL, from a JSON journal and an epoch in app_settings, the outbox and the
 * capture state. Where two coordinators are used, they share one database, so the second meets the
 * rows and journal that the first left. The cases cover a merge without conflict, one that a
 * conflict stops, and a change of store.
 */
#include "core/cloud_sync/restore/rebooking_restore_coordinator.h"
#include "core/database/app_database.h"
#include "core/database/ops/rebooking_capture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace glimmerpad::cloudsync {
namespace {

const std::string kStream = "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// The database is declared before the coordinator because members are built in declaration order
// and the coordinator is constructed from *db.
struct Coordinator : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    RebookingRestoreCoordinator coordinator{*db};

    // The query must yield a row holding an integer, as with COUNT(*): the optional is
    // dereferenced unchecked, and std::get throws on another type.
    std::int64_t integer(const std::string& sql) { return std::get<std::int64_t>(*db->selectValue(sql)); }
    // A missing row, a NULL and a value that is not text all come back as nullopt, so an
    // expectation of "no text" cannot tell them apart.
    std::optional<std::string> text(const std::string& sql) {
        const auto v = db->selectValue(sql);
        return v && std::holds_alternative<std::string>(*v) ? std::optional(std::get<std::string>(*v)) : std::nullopt;
    }
    // Parses the run journal kept as JSON per store. The key must exist, so call this after a
    // begin for that store.
    std::string phase(const std::string& storeId = "s1") {
        return nlohmann::json::parse(*text("SELECT value FROM app_settings WHERE key = 'cloud_restore_run:" + storeId + "'"))
            .at("phase");
    }
    // The id also serves as the sequence number and as the tail of evidence_key, so two calls with
    // one id describe the same event and can differ in status alone. That is how a test makes a
    // duplicate or a conflict.
    static RestoredRow event(std::int64_t id, const std::string& status) {
        return {{"evidence_key", kStream + ":" + std::to_string(id)}, {"id", id}, {"stream_id", kStream},
                {"stream_seq", id}, {"kind", "appointment_state"}, {"fact_id", std::int64_t{7}},
                {"effective_at", std::int64_t{100}}, {"recorded_at", std::int64_t{100}}, {"replaces_event_id", nullptr},
                {"is_retraction", std::int64_t{0}}, {"customer_id", std::int64_t{1}}, {"status", status},
                {"scheduled_at", std::int64_t{100}}, {"completed_at", nullptr}, {"is_deleted", std::int64_t{0}}};
    }
    // Two receipts with one key can differ in the stored reply alone; a nullptr reply stands for a
    // pruned one.
    static RestoredRow receipt(const std::string& key, db::SqlValue reply) {
        return {{"key", key}, {"response_json", std::move(reply)}, {"status_code", std::int64_t{200}},
                {"created_at", std::int64_t{5}}, {"store_id", "s1"}, {"command_hash", "h"}};
    }
};

TEST_F(Coordinator, MergedRowsKeepWhatOnlyThisDeviceHadAndConflictsBlockTheFinalisation) {
    coordinator.begin("run-1", "s1");
    coordinator.mergeEvidenceRow(event(1, "booked"), "rebooking_events");
    coordinator.mergeEvidenceRow(event(1, "booked"), "rebooking_events");
    EXPECT_TRUE(coordinator.conflicts().empty()) << "the same event twice";
    coordinator.mergeEvidenceRow(receipt("k1", std::string("{\"ok\":1}")), "idempotency_keys");
    // A reply missing on one side is not a conflict: the merged receipt loses its reply, and the
    // finalisation below still reaches "ready".
    coordinator.mergeEvidenceRow(receipt("k1", nullptr), "idempotency_keys");
    EXPECT_FALSE(text("SELECT response_json FROM idempotency_keys WHERE key = 'k1'")) << "pruned on one side: pruned";
    EXPECT_THROW(coordinator.mergeEvidenceRow(event(2, "x"), "categories"), std::invalid_argument);

    EXPECT_THROW(coordinator.finalize(1000, "run-1", "s1"), RestoreStateError) << "the pages are not done";
    // The run id must be the one that began: run-2 is refused while run-1 is open.
    EXPECT_THROW(coordinator.markPagesDone("run-2", "s1"), RestoreStateError);
    coordinator.markPagesDone("run-1", "s1");
    // Emptied here so that the entries counted below can come from finalize alone.
    db->execute("DELETE FROM sync_outbox");
    coordinator.finalize(1000, "run-1", "s1");
    EXPECT_EQ(phase(), "ready");
    const auto epoch = text("SELECT value FROM app_settings WHERE key = 'rebooking_mutation_epoch:s1'");
    ASSERT_TRUE(epoch);
    // The time 1000 given to finalize appears in changed_at as 1000000, a thousandfold. The count
    // of 2 is one event plus one receipt, although each was merged twice.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_outbox WHERE op = 'insert' AND changed_at = 1000000 AND "
                      "((table_name = 'rebooking_events' AND row_pk = '" + kStream + ":1') OR "
                      "(table_name = 'idempotency_keys' AND row_pk = 'k1'))"),
              2)
        << "every merged row is queued again";
    const auto stream = text("SELECT stream_id FROM rebooking_capture_state");
    ASSERT_TRUE(stream);
    EXPECT_TRUE(db::isCanonicalRebookingStreamId(*stream));
    EXPECT_EQ(text("SELECT start_reason FROM rebooking_capture_state"), "restore");
    coordinator.finalize(2000, "run-1", "s1");
    EXPECT_EQ(text("SELECT value FROM app_settings WHERE key = 'rebooking_mutation_epoch:s1'"), epoch)
        << "a ready journal makes finalising again change nothing";

    // The event that run-1 merged as "booked" is still in the database, so the same key arriving
    // as "cancelled" is a real conflict.
    RebookingRestoreCoordinator next{*db};
    next.begin("run-2", "s1");
    EXPECT_EQ(phase(), "begun");
    next.mergeEvidenceRow(event(1, "cancelled"), "rebooking_events");
    EXPECT_EQ(next.conflicts(), (std::set<std::string>{"rebooking_events:" + kStream + ":1"}));
    next.markPagesDone("run-2", "s1");
    // Caught by hand rather than with EXPECT_THROW, because the error's code has to be checked as
    // well as its type.
    try {
        next.finalize(3000, "run-2", "s1");
        ADD_FAILURE() << "a conflict must block the finalisation";
    } catch (const RestoreStateError& e) {
        EXPECT_EQ(e.code(), "evidence_conflict_blocks_ready");
    }
    // The refused finalisation leaves the journal one step short of "ready".
    EXPECT_EQ(phase(), "pages_done");
    EXPECT_EQ(text("SELECT status FROM rebooking_events WHERE evidence_key = '" + kStream + ":1'"), "booked")
        << "the local row is never changed";
}

TEST_F(Coordinator, BeginEmptiesTheEvidenceOfAnotherStoreOnly) {
    db->execute("INSERT INTO customers (id, name) VALUES (1, 'Ada')");
    db->execute("INSERT INTO appointments (id, customer_id, scheduled_at, status) VALUES (1, 1, 100, 'booked')");
    // The baseline turns the one appointment into one event owned by s1, which gives the two
    // begins below something to keep or to empty.
    db::RebookingCapture(*db).initializeBaseline(100, "bootstrap", "s1", kStream);
    coordinator.begin("run-1", "s1");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_events"), 1) << "the same store's evidence stays";
    RebookingRestoreCoordinator other{*db};
    other.begin("run-9", "s2");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_events"), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_checkpoints"), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_capture_state"), 0);
}

} // namespace
} // namespace glimmerpad::cloudsync
