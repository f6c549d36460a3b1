/*
 * Merges restored evidence and receipt rows into the local tables and moves the run's journal from
 * phase to phase. The calls go begin, mergeEvidenceRow for each row, markPagesDone, then finalize;
 * after begin, the calls that touch the journal throw unless it names their run. A merge that
 * finds a disagreement keeps the local row and notes its key in conflicts_, which makes finalize
 * refuse and tells settleAfterConflict which rows to leave out of the upload queue. The journal is
 * stored in the database, while conflicts_ lives only as long as the object.
 */
#include "core/cloud_sync/restore/rebooking_restore_coordinator.h"

#include "core/database/app_database.h"
#include "core/database/ops/rebooking_capture.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace glimmerpad::cloudsync {

namespace {

// The null result doubles as the test for a table this class does not handle, so isEvidenceTable
// and mergeEvidenceRow cannot disagree about which tables belong here.
const char* keyColumnOf(const std::string& table) {
    if (table == "rebooking_events" || table == "rebooking_checkpoints")
        return "evidence_key";
    if (table == "idempotency_keys")
        return "key";
    return nullptr;
}

// The receipt columns that say which command it answered, in comparison order.
const char* const kReceiptIdentity[] = {"store_id",           "command_hash",        "mutation_epoch",
                                        "actor_staff_id",     "approval_staff_id",   "required_permission",
                                        "target_ids_json",    "outcome",             "status_code",
                                        "created_at"};

const db::SqlValue* valueIn(const RestoredRow& row, const std::string& column) {
    for (const auto& [name, value] : row)
        if (name == column)
            return &value;
    return nullptr;
}

// An absent column counts as NULL, so a column known to one side only matches as long as the other
// side holds NULL there. Numbers are compared as doubles: integer 1 equals real 1.0, whichever
// kind the page or the local table used.
bool sameValue(const db::SqlValue* a, const db::SqlValue* b) {
    static const db::SqlValue null = nullptr;
    const db::SqlValue& x = a ? *a : null;
    const db::SqlValue& y = b ? *b : null;
    const auto number = [](const db::SqlValue& v) -> std::optional<double> {
        if (const auto* i = std::get_if<std::int64_t>(&v))
            return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&v))
            return *d;
        return std::nullopt;
    };
    const auto nx = number(x);
    const auto ny = number(y);
    if (nx && ny)
        return *nx == *ny;
    return x == y;
}

std::string newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

struct Journal {
    std::string storeId;
    std::string runId;
    std::string phase;
};

// A missing, non-text or empty setting means no journal. Absent members read as empty strings,
// while a member that is present but not text makes the JSON library throw.
std::optional<Journal> readJournal(db::AppDatabase& db, const std::string& storeId) {
    const auto value =
        db.selectValue("SELECT value FROM app_settings WHERE key = ?", {RebookingRestoreCoordinator::journalKey(storeId)});
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (!text || text->empty())
        return std::nullopt;
    const nlohmann::json parsed = nlohmann::json::parse(*text);   // a value that is no JSON fails the call
    if (!parsed.is_object())
        throw std::runtime_error("the restore journal is not a JSON object");
    return Journal{parsed.value("storeId", ""), parsed.value("runId", ""), parsed.value("phase", "")};
}

void writeJournal(db::AppDatabase& db, const std::string& storeId, const std::string& runId, const char* phase) {
    nlohmann::ordered_json journal = nlohmann::ordered_json::object();
    journal["storeId"] = storeId;
    journal["runId"] = runId;
    journal["phase"] = phase;
    db.execute("INSERT INTO app_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               {RebookingRestoreCoordinator::journalKey(storeId), journal.dump()});
}

// The rows come back as bare values, so the names are read separately and paired by position; this
// relies on cid order being the order of SELECT *. The table and key column are joined into the
// SQL and must be names that keyColumnOf knows.
RestoredRow localRow(db::AppDatabase& db, const std::string& table, const char* keyColumn, const std::string& key) {
    const auto rows = db.select("SELECT * FROM " + table + " WHERE " + keyColumn + " = ?", {key});
    if (rows.empty())
        return {};
    const auto columns = db.select("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
    RestoredRow out;
    for (std::size_t i = 0; i < columns.size() && i < rows[0].size(); ++i)
        out.emplace_back(std::get<std::string>(columns[i][0]), rows[0][i]);
    return out;
}

} // namespace

bool RebookingRestoreCoordinator::isEvidenceTable(const std::string& table) {
    return keyColumnOf(table) != nullptr;
}

void RebookingRestoreCoordinator::begin(const std::string& runId, const std::string& storeId) {
    db_.transaction([&] {
        const auto journal = readJournal(db_, storeId);
        // Repeating begin for the same run changes nothing, so a phase already reached is not set
        // back to "begun".
        if (journal && journal->runId == runId)
            return;
        const auto state = db_.select("SELECT store_id FROM rebooking_capture_state WHERE singleton = 1");
        // Evidence left by another store must go before this store's rows are merged into the same
        // tables. Receipts stay, because they carry their own store_id and requeue selects by it.
        // Without a state row, or with a store_id that is not text, nothing is deleted.
        if (!state.empty() && std::get_if<std::string>(&state[0][0]) &&
            std::get<std::string>(state[0][0]) != storeId) {
            db_.execute("DELETE FROM rebooking_events");
            db_.execute("DELETE FROM rebooking_checkpoints");
            db_.execute("DELETE FROM rebooking_capture_state");
        }
        writeJournal(db_, storeId, runId, "begun");
    });
}

// A key not held locally is inserted as it came. For a key that exists, the stored evidence is not
// changed: equal rows need no write, and a difference only adds "table:key" to conflicts_.
void RebookingRestoreCoordinator::mergeEvidenceRow(const RestoredRow& row, const std::string& table) {
    const char* keyColumn = keyColumnOf(table);
    if (!keyColumn)
        throw std::invalid_argument("table: not a rebooking-evidence/receipt table");
    const db::SqlValue* keyValue = valueIn(row, keyColumn);
    const auto* key = keyValue ? std::get_if<std::string>(keyValue) : nullptr;
    if (!key)
        throw std::invalid_argument(std::string(keyColumn) + ": the key of a restored " + table + " row is not text");
    const RestoredRow local = localRow(db_, table, keyColumn, *key);
    if (local.empty()) {
        std::string names;
        std::string marks;
        std::vector<db::SqlValue> values;
        for (const auto& [name, value] : row) {
            names += (names.empty() ? "" : ", ") + name;
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(value);
        }
        db_.execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
        return;
    }
    if (table == "idempotency_keys") {
        mergeReceipt(local, row, *key);
        return;
    }
    // The union of both column sets is compared, so a value found on one side only is noticed as
    // well.
    std::set<std::string> columns;
    for (const auto& entry : local)
        columns.insert(entry.first);
    for (const auto& entry : row)
        columns.insert(entry.first);
    for (const std::string& column : columns) {
        if (column == keyColumn)
            continue;
        if (!sameValue(valueIn(local, column), valueIn(row, column))) {
            conflicts_.insert(table + ":" + *key);
            return;
        }
    }
}

// Receipts that answered different commands under one key are a conflict. The reply text is not
// part of that identity: where both sides hold a reply, the local one stays, even if the two
// differ.
void RebookingRestoreCoordinator::mergeReceipt(const RestoredRow& local, const RestoredRow& incoming,
                                               const std::string& key) {
    for (const char* column : kReceiptIdentity)
        if (!sameValue(valueIn(local, column), valueIn(incoming, column))) {
            conflicts_.insert("idempotency_keys:" + key);
            return;
        }
    const db::SqlValue* localReply = valueIn(local, "response_json");
    const db::SqlValue* restoredReply = valueIn(incoming, "response_json");
    const bool localPruned = !localReply || std::holds_alternative<std::nullptr_t>(*localReply);
    const bool restoredPruned = !restoredReply || std::holds_alternative<std::nullptr_t>(*restoredReply);
    // A reply cleared on either side ends up cleared: here the local one follows the restored row,
    // and a reply already cleared locally is not filled in again.
    if (!localPruned && restoredPruned)
        db_.execute("UPDATE idempotency_keys SET response_json = ? WHERE key = ?", {nullptr, key});
}

void RebookingRestoreCoordinator::markPagesDone(const std::string& runId, const std::string& storeId) {
    db_.transaction([&] {
        const auto journal = readJournal(db_, storeId);
        if (!journal || journal->runId != runId)
            throw RestoreStateError("restore_run_mismatch");
        // A run that is already "ready" keeps that phase, so that a late call cannot reopen it for
        // finalize.
        if (journal->phase != "ready")
            writeJournal(db_, storeId, runId, "pages_done");
    });
}

void RebookingRestoreCoordinator::requeue(std::int64_t now, const std::string& storeId, bool skipConflicts) {
    // Older entries for these tables are dropped first, so each key is queued once even when
    // requeue runs again.
    db_.execute("DELETE FROM sync_outbox WHERE table_name IN ('rebooking_events','rebooking_checkpoints',"
                "'idempotency_keys')");
    struct Source {
        const char* table;
        std::string select;
        std::vector<db::SqlValue> binds;
    };
    const Source sources[] = {
        {"rebooking_events", "SELECT evidence_key FROM rebooking_events", {}},
        {"rebooking_checkpoints", "SELECT evidence_key FROM rebooking_checkpoints", {}},
        {"idempotency_keys", "SELECT key FROM idempotency_keys WHERE store_id = ?", {storeId}},
    };
    for (const Source& source : sources)
        for (const auto& row : db_.select(source.select, source.binds)) {
            const std::string key = std::get<std::string>(row[0]);
            // The text must have the same "table:key" form that the merge methods insert. Receipts
            // in conflict are therefore skipped too.
            if (skipConflicts && conflicts_.count(std::string(source.table) + ":" + key))
                continue;
            // The queue gets milliseconds from a clock value in seconds: 1700000000 becomes
            // 1700000000000.
            db_.execute("INSERT INTO sync_outbox (table_name, row_pk, op, changed_at) VALUES (?, ?, 'insert', ?)",
                        {std::string(source.table), key, now * 1000});
        }
}

void RebookingRestoreCoordinator::replaceEpoch(const std::string& storeId) {
    db_.execute("INSERT INTO app_settings(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                {"rebooking_mutation_epoch:" + storeId, newUuid()});
}

void RebookingRestoreCoordinator::finalize(std::int64_t now, const std::string& runId, const std::string& storeId) {
    db_.transaction([&] {
        const auto journal = readJournal(db_, storeId);
        if (!journal || journal->runId != runId)
            throw RestoreStateError("restore_run_mismatch");
        // A second finalize of the same run is a no-op; without this check it would queue
        // everything again and change the epoch once more.
        if (journal->phase == "ready")
            return;
        if (journal->phase != "pages_done")
            throw RestoreStateError("restore_not_complete");
        // Thrown before the first write, so the journal is still at "pages_done", the one phase
        // settleAfterConflict accepts.
        if (!conflicts_.empty())
            throw RestoreStateError("evidence_conflict_blocks_ready");
        requeue(now, storeId, false);
        replaceEpoch(storeId);
        db::RebookingCapture(db_).initializeBaseline(now, "restore", storeId, newUuid());
        // Written last and in the same transaction as the queue, the epoch and the baseline, so
        // "ready" is not stored without them.
        writeJournal(db_, storeId, runId, "ready");
    });
}

// Leaves the phase as it is, so a repeated call passes the same checks, rebuilds the queue entries
// and sets yet another epoch.
void RebookingRestoreCoordinator::settleAfterConflict(std::int64_t now, const std::string& runId,
                                                      const std::string& storeId) {
    db_.transaction([&] {
        const auto journal = readJournal(db_, storeId);
        if (!journal || journal->runId != runId)
            throw RestoreStateError("restore_run_mismatch");
        if (journal->phase != "pages_done")
            throw RestoreStateError("restore_not_complete");
        requeue(now, storeId, true);
        replaceEpoch(storeId);
    });
}

} // namespace glimmerpad::cloudsync
