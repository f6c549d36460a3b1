/*
 * These tests run the restore of a store's cloud rows against an in-memory database, with the
 * cloud replaced by a scripted stream of pages. Each page passes from the script through a fetch
 * function to a new applier, which writes its rows and stores the next cursor, so a later run can
 * resume from the database alone. The tests then compare tables, settings, outbox and logged
 * reasons. They cover early stops, resumed runs, row collisions, repairs of older rows, evidence
 * conflicts and the wiping of an interrupted copy. The last tests check the fetch retry on a
 * simulated clock and the settings that mark a partial copy.
 */
#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/cloud_sync/restore/restore_applier.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/cloud_sync/restore/unsent_primary_rows.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/observability/obs_test_logger.h"
#include "fakes/standin_cloud.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>

namespace glimmerpad::cloudsync {
namespace {

using network::RestoreRowsPage;
using nlohmann::ordered_json;

// The key travels as text even where the payload's id is a number, so callers pass both and must
// keep them in step.
ordered_json row(const std::string& table, const std::string& pk, ordered_json payload) {
    return {{"op", "upsert"}, {"table", table}, {"pk", pk}, {"payload", std::move(payload)}};
}
ordered_json category(int id, const std::string& name) {
    return row("categories", std::to_string(id), {{"id", id}, {"name", name}, {"type", "service"}});
}
// A next cursor of nullopt marks the last page. The default schema 138 is one the applier accepts,
// while 139 is turned away as too new in a test below.
RestoreRowsPage page(std::vector<ordered_json> rows, std::optional<std::string> next,
                     std::optional<std::int64_t> schema = 138) {
    RestoreRowsPage p;
    p.ok = true;
    p.rows = std::move(rows);
    p.nextCursor = std::move(next);
    p.schemaVersion = schema;
    return p;
}
// The page's ok flag is left at its default. With all three arguments false the failure stands for
// a server error, which the runs report as "server_error".
RestoreRowsPage failure(bool network, bool unauthorized = false, bool badRequest = false) {
    RestoreRowsPage p;
    p.network = network;
    p.unauthorized = unauthorized;
    p.badRequest = badRequest;
    return p;
}

// The cloud's stream as a test scripts it: the answers for each cursor ("" for the first page), in
// turn, the last one repeating; every cursor asked for is recorded.
struct ScriptedStream {
    std::map<std::string, std::deque<RestoreRowsPage>> answers;
    std::vector<std::string> asked;
    void on(const std::string& cursor, RestoreRowsPage answer) { answers[cursor].push_back(std::move(answer)); }
    // The returned function holds a pointer to this stream, so the stream must outlive the run
    // that uses it. A cursor with no scripted answer gets a server failure instead of an endless
    // wait.
    RestorePageFetch fetch() {
        return [this](std::optional<std::string> cursor) {
            asked.push_back(cursor.value_or(""));
            std::deque<RestoreRowsPage>& queue = answers[cursor.value_or("")];
            if (queue.empty())
                return test::ready(failure(false));
            RestoreRowsPage answer = queue.front();
            // The last answer stays in the queue. With a failure and then a page scripted for
            // "c3", the first request gets the failure, and the second and later ones get the
            // page.
            if (queue.size() > 1)
                queue.pop_front();
            return test::ready(answer);
        };
    }
};

// The fixture hands its SQL to db->run and waits for the result, so a statement is finished before
// the next line of a test looks at its effect.
struct Restore : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(true);
    test::ObsTestLogger obs;
    const std::string storeId = "store-1";

    void sql(const std::string& text, std::vector<db::SqlValue> binds = {}) {
        // Text and binds are captured by value, so the job does not depend on the caller's
        // arguments.
        test::waitFor(db->run([text, binds](db::AppDatabase& d) { d.execute(text, binds); }));
    }
    std::int64_t count(const std::string& text) {
        return test::waitFor(db->run([text](db::AppDatabase& d) { return std::get<std::int64_t>(*d.selectValue(text)); }));
    }
    // Reads the first column of each row as text so that one comparison fits all types.
    // std::to_string gives a double six decimals, so money is formatted with printf in the SQL
    // instead. NULL becomes the word "NULL" and cannot be told from that text.
    std::vector<std::string> column(const std::string& text) {
        return test::waitFor(db->run([text](db::AppDatabase& d) {
            std::vector<std::string> out;
            for (const auto& r : d.select(text))
                out.push_back(std::holds_alternative<std::string>(r[0]) ? std::get<std::string>(r[0])
                              : std::holds_alternative<std::int64_t>(r[0]) ? std::to_string(std::get<std::int64_t>(r[0]))
                              : std::holds_alternative<double>(r[0])       ? std::to_string(std::get<double>(r[0]))
                                                                           : std::string("NULL"));
            return out;
        }));
    }
    // nullopt means that the key has no row; a stored NULL would come back as the text "NULL".
    std::optional<std::string> setting(const std::string& key) {
        const auto values = column("SELECT value FROM app_settings WHERE key = '" + key + "'");
        return values.empty() ? std::nullopt : std::optional<std::string>(values[0]);
    }
    // Builds a new applier for each run, so whatever a second run knows about the first must have
    // come from the database or the stream.
    RestoreResult run(ScriptedStream& stream, bool markPartialCopy = false) {
        RestoreApplier applier(*db, obs.logger, storeId, markPartialCopy);
        return test::waitFor(applier.run(stream.fetch()), 20000);
    }
    // Collects the reason of each logged event that has one in its context, in log order; events
    // without one are passed over.
    std::vector<std::string> reasons() {
        std::vector<std::string> out;
        for (const auto& e : obs.events())
            if (e.contains("context") && e["context"].contains("reason"))
                out.push_back(e["context"]["reason"].get<std::string>());
        return out;
    }
    // Leaves out the three evidence tables because finalising queues their rows again, so a
    // completed restore may rightly have such entries waiting.
    std::string nonEvidenceOutbox() {
        return std::to_string(count("SELECT COUNT(*) FROM sync_outbox WHERE table_name NOT IN "
                                    "('rebooking_events','rebooking_checkpoints','idempotency_keys')"));
    }
};

TEST_F(Restore, ANetworkFailureOnPageThreeResumesAtTheStoredCursorWithoutEmptyingAnything) {
    // No cursor is stored yet, so the first run is a fresh start and category 99 is removed with
    // the other local rows.
    sql("INSERT INTO categories (id, name, type) VALUES (99, 'Local only', 'service')");
    ScriptedStream stream;
    stream.on("", page({category(1, "Nails")}, "c2"));
    stream.on("c2", page({category(2, "Hair")}, "c3"));
    stream.on("c3", failure(true));
    // Second answer for "c3": the first run uses up the failure before it, and the resumed run
    // gets this page, which ends the stream.
    stream.on("c3", page({category(3, "Spa"), row("staff", "1", {{"id", 1}, {"name", "Ada"}, {"pin", "x"}})}, std::nullopt));

    const RestoreResult first = run(stream);
    EXPECT_TRUE(first.failed);
    EXPECT_TRUE(first.network);
    EXPECT_EQ(first.reason, "network");
    EXPECT_EQ(column("SELECT id FROM categories ORDER BY id"), (std::vector<std::string>{"1", "2"}))
        << "the fresh start emptied the local rows; pages 1 and 2 are in";
    // The stored cursor names the page that failed, not the last one applied. Resuming there
    // neither skips page 3 nor repeats page 2.
    EXPECT_EQ(setting("cloud_restore_cursor:" + storeId), "c3");
    EXPECT_NE(nonEvidenceOutbox(), "0") << "the outbox keeps the entries of the rows restored so far";

    // This row shows whether the second run empties the tables: it would vanish on a fresh start,
    // as category 99 did.
    sql("INSERT INTO categories (id, name, type) VALUES (50, 'Added between runs', 'service')");
    const RestoreResult second = run(stream);
    EXPECT_TRUE(second.ok) << second.reason.value_or("");
    EXPECT_TRUE(second.staffRestored);
    // Counts this run's rows alone, the category "Spa" and the staff member; the two rows of the
    // first run are not included.
    EXPECT_EQ(second.rowsApplied, 2);
    EXPECT_EQ(stream.asked, (std::vector<std::string>{"", "c2", "c3", "c3"})) << "the second run starts at page 3";
    EXPECT_EQ(column("SELECT id FROM categories ORDER BY id"), (std::vector<std::string>{"1", "2", "3", "50"}))
        << "a resumed run empties nothing";
    // A completed run removes its cursor; if it stayed, the next restore would resume instead of
    // starting fresh.
    EXPECT_FALSE(setting("cloud_restore_cursor:" + storeId));
    EXPECT_EQ(nonEvidenceOutbox(), "0") << "only the evidence that finalising queued again is left to send";
}

// Each case stops before the tables are emptied, which category 99 proves by surviving. The number
// of fetches tells where the stop came: 0 means the run was refused before asking the cloud, 1
// means the first answer decided it.
TEST_F(Restore, RunsThatStopEarlySayWhyAndLeaveTheTablesAsTheyWere) {
    struct Case {
        const char* name;
        RestoreRowsPage firstPage;
        bool unsentRowsWaiting;
        const char* reason;   // null: the newer-schema outcome
        std::size_t fetches;
    };
    // The newer-schema page carries a valid category, so finding just row 99 afterwards shows that
    // the schema is checked before any row is written.
    const Case cases[] = {
        {"a newer schema", page({category(1, "Nails")}, std::nullopt, 139), false, nullptr, 1},
        {"a former primary's rows wait", page({category(1, "Nails")}, std::nullopt), true, "unsynced_primary_rows", 0},
        {"401", failure(false, true), false, "unauthorized", 1},
        {"400", failure(false, false, true), false, "bad_request", 1},
        {"5xx", failure(false), false, "server_error", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM categories");
        // Without this reset the marker set in the second case would stop the later ones with
        // "unsynced_primary_rows" before they fetched anything.
        sql("DELETE FROM app_settings WHERE key = 'unsynced_primary_max_seq'");
        sql("INSERT INTO categories (id, name, type) VALUES (99, 'Local', 'service')");
        if (c.unsentRowsWaiting) {
            // A result above 0 confirms that rows were really marked as waiting, so the refusal
            // that follows has its cause.
            EXPECT_GT(test::waitFor(db->run([](db::AppDatabase& d) { return markUnsyncedPrimaryRows(d); })), 0);
        }
        ScriptedStream stream;
        stream.on("", c.firstPage);
        const RestoreResult result = run(stream);
        EXPECT_EQ(stream.asked.size(), c.fetches);
        EXPECT_FALSE(result.ok);
        if (c.reason) {
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.reason, c.reason);
            EXPECT_FALSE(result.schemaTooNew);
        } else {
            // A schema that is too new is an outcome of its own: neither ok nor failed.
            EXPECT_TRUE(result.schemaTooNew);
            EXPECT_FALSE(result.failed);
        }
        EXPECT_EQ(column("SELECT id FROM categories"), (std::vector<std::string>{"99"})) << "nothing was written";
    }
}

TEST_F(Restore, ACursorThatDoesNotMoveFailsTheRunAfterItsPageWasApplied) {
    ScriptedStream stream;
    stream.on("", page({category(1, "Nails")}, "c2"));
    // The page for "c2" names "c2" as its successor. The script repeats its last answer, so a run
    // that followed the cursor without comparing it would fetch this page forever.
    stream.on("c2", page({category(2, "Hair")}, "c2"));
    const RestoreResult result = run(stream);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.reason, "stuck_cursor");
    EXPECT_EQ(column("SELECT id FROM categories ORDER BY id"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(setting("cloud_restore_cursor:" + storeId), "c2");
}

TEST_F(Restore, TheRestoredRowWinsAUniquenessCollisionAndAWhollyFailedTableFailsTheRun) {
    const auto timeOff = [](int id, const char* name) {
        return row("time_off_types", std::to_string(id), {{"id", id}, {"name", name}, {"created_at", 1}});
    };
    // The payload has no date, and the expectations below show that such a row cannot be stored
    // and is counted as skipped.
    const auto holidayWithoutDate = [](int id) { return row("store_holidays", std::to_string(id), {{"id", id}, {"device_id", "d"}}); };
    {
        ScriptedStream stream;
        // One page mixes the ways a row can go wrong. The two holidays are reported as skipped,
        // while the unknown table, the delete and the empty payload are passed over without being
        // listed. Category 6 comes twice with different names, so the later name stands and the
        // key is reported; category 7 comes twice unchanged and is not.
        stream.on("", page({timeOff(1, "Sick"), timeOff(2, "Sick"), holidayWithoutDate(1), holidayWithoutDate(2),
                            row("unknown_table", "1", {{"id", 1}}), ordered_json{{"op", "delete"}, {"table", "categories"}, {"pk", "1"}},
                            row("categories", "4", ordered_json::object()),
                            row("categories", "5", {{"id", 5}, {"name", "Brows"}, {"type", "service"}, {"from_a_newer_release", 1}}),
                            category(6, "Lashes"), category(6, "Lashes & Brows"), category(7, "Spa"), category(7, "Spa")},
                           std::nullopt));
        const RestoreResult result = run(stream);
        EXPECT_TRUE(result.ok) << result.reason.value_or("") << " two failed rows do not lose a table";
        EXPECT_EQ(column("SELECT id || ':' || name FROM time_off_types"), (std::vector<std::string>{"2:Sick"}))
            << "the later row holding the name replaced the earlier one";
        EXPECT_EQ(result.skippedRows, (std::set<std::string>{"store_holidays:1", "store_holidays:2"}));
        EXPECT_EQ(column("SELECT name FROM categories ORDER BY id"), (std::vector<std::string>{"Brows", "Lashes & Brows", "Spa"}))
            << "a member the table lacks is dropped; passed-over rows write nothing; the later content stands";
        EXPECT_EQ(result.pkCollisions, (std::set<std::string>{"categories:6"})) << "the same content twice is no collision";
        // The report joins the skipped rows and the key collisions into one reason string, listed
        // in the sorted order of their sets.
        reportRestoreDataBypassed(obs.logger, result);
        const auto events = reasons();
        EXPECT_NE(std::find(events.begin(), events.end(),
                            "restore_bypassed:rows:store_holidays:1,store_holidays:2;pk_collisions:categories:6"),
                  events.end());
    }
    ScriptedStream stream;
    // The same broken rows as above, but three of them and not one stored: now the table counts as
    // wholly lost and the run fails, where two were tolerated.
    stream.on("", page({holidayWithoutDate(1), holidayWithoutDate(2), holidayWithoutDate(3)}, std::nullopt));
    const RestoreResult lost = run(stream);
    EXPECT_TRUE(lost.failed);
    EXPECT_EQ(lost.reason, "table_data_loss:store_holidays:3");
    EXPECT_EQ(lost.tablesEntirelyLost, (std::set<std::string>{"store_holidays"}));
    EXPECT_EQ(lost.skippedRows.size(), 3u);
}

// With schema 83 the ticket's surcharge of 3.00 is shared out in proportion to the payments of 60
// and 43, together 103. 60/103 of 3.00 is 1.75, leaving 58.25, and 43/103 is 1.25, leaving 41.75.
// The total drops by the surcharge from 106.00 to 103.00, which equals the payments plus their
// adjustments. From schema 84 the same rows are kept as sent.
TEST_F(Restore, AnOldFirstPageSplitsTicketSurchargesOverTheirPayments) {
    for (const std::int64_t schema : {83, 84}) {
        SCOPED_TRACE(schema);
        // Both passes use one database. The first completes and leaves no cursor, so the second
        // starts fresh and its rows replace the repaired ones.
        ScriptedStream stream;
        stream.on("", page({row("tickets", "1", {{"id", 1}, {"status", "completed"}, {"surcharge", 3.0}, {"total", 106.0}}),
                            row("payments", "1", {{"id", 1}, {"ticket_id", 1}, {"method", "card"}, {"amount", 60.0}, {"adjustment", 0}, {"paid_at", 1}}),
                            row("payments", "2", {{"id", 2}, {"ticket_id", 1}, {"method", "cash"}, {"amount", 43.0}, {"adjustment", 0}, {"paid_at", 1}})},
                           std::nullopt, schema));
        ASSERT_TRUE(run(stream).ok);
        const auto payments = column("SELECT printf('%.2f/%.2f', amount, adjustment) FROM payments ORDER BY id");
        const auto total = column("SELECT printf('%.2f', total) FROM tickets");
        if (schema == 83) {
            EXPECT_EQ(payments, (std::vector<std::string>{"58.25/1.75", "41.75/1.25"}));
            EXPECT_EQ(total, (std::vector<std::string>{"103.00"}));
        } else {
            EXPECT_EQ(payments, (std::vector<std::string>{"60.00/0.00", "43.00/0.00"}));
            EXPECT_EQ(total, (std::vector<std::string>{"106.00"}));
        }
        EXPECT_EQ(nonEvidenceOutbox(), "0") << "the repair's own changes are not sent";
    }
}

// A conflict in the evidence does not fail the restore. It holds back the last journal step, so
// the phase stays "pages_done" and no capture state is started, but the epoch is replaced and
// receipts without a conflict are still queued.
TEST_F(Restore, AnEvidenceConflictStillReplacesTheEpochAndQueuesTheReceiptsAgain) {
    sql("INSERT INTO app_settings (key, value) VALUES (?, 'epoch-before')", {"rebooking_mutation_epoch:" + storeId});
    sql("INSERT INTO idempotency_keys (key, response_json, status_code, created_at, store_id, command_hash) VALUES "
        "('k-conflict', '{}', 200, 5, ?, 'hash-local'), ('k-only-here', '{\"a\":1}', 201, 6, ?, 'hash-2')",
        {storeId, storeId});
    ScriptedStream stream;
    // The cloud's receipt matches the local one in all but command_hash, which is enough to make
    // the two conflict.
    stream.on("", page({category(1, "Nails"),
                        row("idempotency_keys", "k-conflict",
                            {{"key", "k-conflict"}, {"response_json", "{}"}, {"status_code", 200}, {"created_at", 5},
                             {"store_id", storeId}, {"command_hash", "hash-cloud"}})},
                       std::nullopt));
    const RestoreResult result = run(stream);
    EXPECT_TRUE(result.ok) << "the restore still completes";

    const auto epoch = setting("rebooking_mutation_epoch:" + storeId);
    ASSERT_TRUE(epoch);
    EXPECT_NE(*epoch, "epoch-before") << "writes prepared against the old data are refused from now on";
    // Compares the whole outbox, so it also shows that the restored category left no entry behind.
    EXPECT_EQ(column("SELECT table_name || ':' || row_pk || ':' || op FROM sync_outbox ORDER BY seq"),
              (std::vector<std::string>{"idempotency_keys:k-only-here:insert"}))
        << "the receipt held only here goes to the cloud; the conflicting one waits";
    EXPECT_EQ(ordered_json::parse(*setting("cloud_restore_run:" + storeId))["phase"], "pages_done");
    EXPECT_EQ(column("SELECT command_hash FROM idempotency_keys WHERE key = 'k-conflict'"),
              (std::vector<std::string>{"hash-local"}))
        << "the local receipt is never changed";
    const auto events = reasons();
    EXPECT_NE(std::find(events.begin(), events.end(), "restore_rebooking_finalize"), events.end());
    EXPECT_EQ(count("SELECT COUNT(*) FROM rebooking_capture_state"), 0) << "the capture is left invalidated";
}

// Follows a partial copy through its life: the interrupted run leaves a marker, the marker keeps
// the sync worker from sending, and the wipe removes rows, outbox, cursor, marker and store link
// together.
TEST_F(Restore, AnInterruptedCopyBlocksCloudWritesUntilItsResidueIsWiped) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    sql("INSERT INTO app_settings (key, value) VALUES ('store_id', ?), ('cloud_sync_token', ?)",
        {link.storeId, link.deviceToken});
    ScriptedStream stream;
    stream.on("", page({category(1, "Nails")}, "c2"));
    stream.on("c2", page({category(2, "Hair")}, "c3"));
    stream.on("c3", failure(true));
    // Passing true makes the applier record the partial copy under the fixture's store id, which
    // is not the id of the linked store.
    EXPECT_TRUE(run(stream, true).failed);
    EXPECT_EQ(setting("cloud_restore_partial_store"), storeId);
    // There must be something to send; with an empty outbox the check that no batch was posted
    // would pass for the wrong reason.
    ASSERT_NE(nonEvidenceOutbox(), "0");

    const auto config = std::make_shared<network::CloudSyncConfig>(*db, cloud.url());
    // Declared before the worker, which keeps a pointer to it, so that it is destroyed after the
    // worker.
    CloudSyncStatusNotifier status;
    CloudSyncWorkerInputs in;
    in.database = db.get();
    in.config = config;
    in.client = std::make_shared<network::CloudSyncClient>();
    in.status = &status;
    in.deviceId = link.deviceId;
    in.isOnline = [] { return test::ready(true); };
    // Gives the worker the check that reads the marker; the device is reported online, so being
    // offline cannot explain the missing upload.
    in.cloudStoreWritesBlocked = [](db::AppDatabase& d) { return cloudStoreWritesBlocked(d); };
    CloudSyncWorker worker(std::move(in));
    EXPECT_FALSE(test::waitFor(worker.runOnce(true), 20000));
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/sync/batch").empty()) << "nothing of the partial copy left the device";

    const auto wiped = test::waitFor(db->run([logger = obs.logger](db::AppDatabase& d) {
        return clearRestoreResidueIfAny(d, logger);
    }));
    // The wipe returns the store id that the marker held, and a second call, finding no marker,
    // returns nothing.
    EXPECT_EQ(wiped, storeId);
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_FALSE(setting("cloud_restore_partial_store"));
    EXPECT_FALSE(setting("cloud_restore_cursor:" + storeId));
    EXPECT_FALSE(setting("store_id"));
    const auto events = reasons();
    EXPECT_NE(std::find(events.begin(), events.end(), "restore_residue_cleared"), events.end());
    EXPECT_FALSE(test::waitFor(db->run([logger = obs.logger](db::AppDatabase& d) {
        return clearRestoreResidueIfAny(d, logger);
    }))) << "nothing left to wipe";
}

TEST_F(Restore, RowsOfOlderReleasesAreRepairedOnTheWay) {
    // A resumed run: nothing is emptied, so the local appointment meets the restored one.
    sql("INSERT INTO customers (id, name) VALUES (1, 'Ada')");
    // Version 7 is higher than the 5 that the cloud sends, so the merged row shows which side each
    // column came from.
    sql("INSERT INTO appointments (id, customer_id, scheduled_at, status, version) VALUES (1, 1, 100, 'booked', 7)");
    // The stored cursor is what makes this a resumed run; the script accordingly has an answer for
    // "c1" and none for the first page.
    sql("INSERT INTO app_settings (key, value) VALUES (?, 'c1')", {"cloud_restore_cursor:" + storeId});
    ScriptedStream stream;
    // The appointment takes the cloud's status but keeps version 7, and customer_notify goes from
    // 1 to 0. Bo's note is trimmed and moved to customer_notes, with the customer's updated_at as
    // both of its times. The customer keyed "x" has no numeric id and is skipped along with its
    // note. The deduction loses its card number, and created_here goes from 1 to 0.
    stream.on("c1", page({row("appointments", "1", {{"id", 1}, {"customer_id", 1}, {"scheduled_at", 100}, {"status", "arrived"},
                                                     {"version", 5}, {"customer_notify", 1}}),
                          row("customers", "2", {{"id", 2}, {"name", "Bo"}, {"notes", "  call first  "}, {"updated_at", 1700000000}}),
                          row("customers", "x", {{"name", "No id"}, {"notes", "lost"}}),
                          row("egift_deductions", "3", {{"id", 3}, {"ticket_id", 1}, {"operation_key", "op-3"}, {"card_number", "4111"},
                                                        {"created_here", 1}, {"masked_card_ref", "**11"}, {"amount_cents", 500},
                                                        {"status", "applied"}, {"created_at", 1}, {"updated_at", 1}})},
                         std::nullopt));
    const RestoreResult result = run(stream);
    ASSERT_TRUE(result.ok) << result.reason.value_or("");
    EXPECT_EQ(result.skippedRows, std::set<std::string>{"customers:x"}) << "a customer keyed by no number, its note not kept";
    EXPECT_EQ(column("SELECT status || ':' || version || ':' || customer_notify FROM appointments"),
              (std::vector<std::string>{"arrived:7:0"}))
        << "an older version never lowers the local one, and the restored booking notifies nobody";
    EXPECT_EQ(column("SELECT customer_id || ':' || content || ':' || created_at || ':' || updated_at FROM customer_notes"),
              (std::vector<std::string>{"2:call first:1700000000:1700000000"}));
    EXPECT_EQ(column("SELECT IFNULL(card_number, 'NULL') || ':' || created_here FROM egift_deductions"),
              (std::vector<std::string>{"NULL:0"}))
        << "what the device keeps to itself is never taken from the cloud";
}

// Unauthorised answers and server failures are fetched again, while a network failure or a bad
// request is returned at once. The totals fit waits that double from 500 ms: two make 1500, and
// five (500, 1000, 2000, 4000, 8000) make 15500. A sixth wait of 16000 would pass twenty seconds,
// so the sixth answer is final.
TEST(RestoreRetry, TransientFailuresAreFetchedAgainWithinTwentySecondsOfThePage) {
    struct Case {
        const char* name;
        std::vector<RestoreRowsPage> answers;
        std::size_t fetches;
        std::int64_t waitedMs;
        bool ok;
    };
    const RestoreRowsPage unauthorized = failure(false, true);
    const Case cases[] = {
        {"401 every time", std::vector<RestoreRowsPage>(8, unauthorized), 6, 15500, false},
        {"network", {failure(true), page({}, std::nullopt)}, 1, 0, false},
        {"server failure twice", {failure(false), failure(false), page({}, std::nullopt)}, 3, 1500, true},
        {"400", {failure(false, false, true), page({}, std::nullopt)}, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock starts at its epoch, so its time at the end is the sum of the waits. The delay
        // moves it forward without sleeping, which keeps the test fast and exact.
        auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
        auto fetches = std::make_shared<std::size_t>(0);
        std::vector<RestoreRowsPage> answers = c.answers;
        RetryOptions options;
        options.clock = [clock] { return *clock; };
        options.delay = [clock](std::chrono::milliseconds wait) {
            *clock += wait;
            return test::ready();
        };
        // The counter is shared because the test reads it after the calls. at() throws if a fetch
        // goes past the scripted answers, so one retry too many cannot go unnoticed.
        RestorePageFetch fetch = withTransientFailureRetry(
            [fetches, answers](std::optional<std::string>) { return test::ready(answers.at((*fetches)++)); }, options);
        const RestoreRowsPage result = test::waitFor(fetch(std::string("c1")));
        EXPECT_EQ(*fetches, c.fetches);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock->time_since_epoch()).count(), c.waitedMs);
        EXPECT_EQ(result.ok, c.ok);
    }
}

} // namespace
} // namespace glimmerpad::cloudsync

namespace glimmerpad::cloudsync {
namespace {

// The block needs a marker that is not empty and an onboarding that is not "true". A missing
// onboarding value and the text "false" both leave it in force.
TEST(RestoreResidue, TheMarkerBlocksCloudWritesOnlyUntilOnboardingIsComplete) {
    auto db = db::AppDatabase::inMemory(false);
    struct Case {
        std::optional<const char*> marker;
        std::optional<const char*> onboarded;
        bool blocked;
    };
    const Case cases[] = {{"store-1", std::nullopt, true}, {"store-1", "false", true}, {"store-1", "true", false},
                          {std::nullopt, std::nullopt, false}, {"", std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marker.value_or("(none)")) + " / " + c.onboarded.value_or("(none)"));
        // Clears both keys, so a case without a marker does not inherit the one before it.
        db->execute("DELETE FROM app_settings");
        if (c.marker)
            db->execute("INSERT INTO app_settings (key, value) VALUES ('cloud_restore_partial_store', ?)",
                        {std::string(*c.marker)});
        if (c.onboarded)
            db->execute("INSERT INTO app_settings (key, value) VALUES ('onboarding_complete', ?)",
                        {std::string(*c.onboarded)});
        EXPECT_EQ(cloudStoreWritesBlocked(*db), c.blocked);
    }

    // The store object writes under a key that carries the store id, the same key the restore runs
    // use for resuming.
    RestoreStateStore cursor = RestoreStateStore::forStore(*db, "store-1");
    cursor.setCursor(std::string("c9"));
    EXPECT_EQ(cursor.cursor(), "c9");
    cursor.setCursor(std::string());
    EXPECT_FALSE(db->selectValue("SELECT value FROM app_settings WHERE key = 'cloud_restore_cursor:store-1'"))
        << "an empty cursor deletes the key";

    db->execute("INSERT INTO app_settings (key, value) VALUES ('unbooked_card_charges_store_id', 'store-A')");
    // Asking for the owning store changes nothing: the owner is reported and its key stays, as the
    // next call shows by still finding store-A.
    EXPECT_EQ(clearUnbookedCardChargesOfOtherStore(*db, "store-A").ownerStoreId, "store-A");
    // For a different store the former owner is returned and its key deleted, so repeating the
    // call finds no owner.
    const ClearedCharges cleared = clearUnbookedCardChargesOfOtherStore(*db, "store-B");
    EXPECT_EQ(cleared.ownerStoreId, "store-A");
    EXPECT_FALSE(db->selectValue("SELECT value FROM app_settings WHERE key = 'unbooked_card_charges_store_id'"));
    EXPECT_FALSE(clearUnbookedCardChargesOfOtherStore(*db, "store-B").ownerStoreId);
}

} // namespace
} // namespace glimmerpad::cloudsync
