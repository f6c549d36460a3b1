/*
 * Rebuilds the local synced tables from pages of cloud rows, then reports what had to be passed
 * over. run() takes the capture triggers and data invariants away, lets pagePhase fetch and apply
 * pages, and puts the invariants back whether or not that worked. Each page is one transaction,
 * after which its cursor is stored, so an interrupted restore can resume. finishPages judges the
 * per-table attempt and failure counts, empties the outbox and only then finalises the rebooking
 * evidence. Database work is handed to db_.run, and the counts, fingerprints, legacy notes and
 * rebookingFinalized_ carry results between those steps.
 */
#include "core/cloud_sync/restore/restore_applier.h"

#include "core/cloud_sync/cloud_sync_collector.h"
#include "core/cloud_sync/restore/unsent_primary_rows.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/rebooking_capture.h"
#include "core/database/upgrade/data_repairs.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcRestore, "glimmerpad.restore")

namespace glimmerpad::cloudsync {

namespace {

using nlohmann::ordered_json;
using Values = std::vector<std::pair<std::string, db::SqlValue>>;

// Booleans become 1 or 0. Arrays and objects are stored as their compact JSON text, with invalid
// UTF-8 replaced so that one bad string inside them does not make the dump throw.
db::SqlValue sqlValueOf(const ordered_json& value) {
    if (value.is_null())
        return nullptr;
    if (value.is_boolean())
        return std::int64_t{value.get<bool>() ? 1 : 0};
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned())
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string())
        return value.get<std::string>();
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

ordered_json sqlJsonOf(const db::SqlValue& value) {
    return std::visit(
        [](const auto& v) -> ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return nullptr;
            else
                return v;
        },
        value);
}

// Gives one text form for keys, reports and fingerprints. Integer 5 and text "5" both give 5, and
// NULL gives null.
std::string keyText(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    return sqlJsonOf(value).dump();
}

// A member of the restore row as the skip key writes it: text as it is, anything else as JSON.
std::string memberText(const ordered_json& row, const char* key) {
    // An absent member and a JSON null both give "null", so a skipped row without a pk still gets
    // a key, such as "staff:null".
    const auto it = row.find(key);
    if (it == row.end())
        return "null";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

Values::iterator find(Values& values, const std::string& column) {
    return std::find_if(values.begin(), values.end(), [&column](const auto& e) { return e.first == column; });
}

// Leaving the column out differs from writing NULL: a new row takes the column's default, and an
// existing row keeps its value because the upsert does not mention the column.
void removeWhenNull(Values& values, const std::string& column) {
    const auto it = find(values, column);
    if (it != values.end() && std::holds_alternative<std::nullptr_t>(it->second))
        values.erase(it);
}

// An appointment's version does not go down when a row is written over an existing one: local 7
// and incoming 5 stay 7, local 5 and incoming 7 become 7. A local version that is not an integer
// counts as 0. Every other column takes the incoming value.
std::string upsertAssignment(const std::string& table, const std::string& column) {
    if (table == "appointments" && column == "version")
        return "version = MAX(CASE WHEN typeof(appointments.version) = 'integer' THEN appointments.version ELSE 0 "
               "END, excluded.version)";
    return column + " = excluded." + column;
}

// The columns a uniqueness failure names, when all belong to `table`.
std::optional<std::vector<std::string>> uniqueConstraintColumns(const std::string& message, const std::string& table) {
    // SQLite lists the columns after this text as table.column, separated by commas. For table t,
    // "UNIQUE constraint failed: t.a, t.b" gives a and b.
    static const std::string marker = "UNIQUE constraint failed: ";
    const std::size_t at = message.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    std::string rest = message.substr(at + marker.size());
    std::vector<std::string> columns;
    std::size_t start = 0;
    // With no further comma the part ends at the end of the text, and start then lies one past it,
    // which ends the loop.
    while (start <= rest.size()) {
        std::size_t comma = rest.find(',', start);
        if (comma == std::string::npos)
            comma = rest.size();
        std::string part = rest.substr(start, comma - start);
        const auto first = part.find_first_not_of(" \t\n");
        const auto last = part.find_last_not_of(" \t\n");
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        const std::size_t dot = part.find('.');
        // A message that names an index instead of columns, or a column of another table, gives no
        // answer, and the caller then passes the original error on.
        if (dot == std::string::npos || part.substr(0, dot) != table)
            return std::nullopt;
        std::string column = part.substr(dot + 1);
        // Cuts at the first blank, so that words appended after the column name do not become part
        // of it.
        column = column.substr(0, column.find_first_of(" \t\n"));
        if (column.empty())
            return std::nullopt;
        columns.push_back(column);
        start = comma + 1;
    }
    if (columns.empty())
        return std::nullopt;
    return columns;
}

// Positive numbers are taken as seconds, with any fraction cut off; text must be an ISO date.
// Zero, negative numbers and unreadable text give no time, so the caller can try another column.
std::optional<std::int64_t> payloadTime(const ordered_json& payload, const char* column) {
    const auto it = payload.find(column);
    if (it == payload.end())
        return std::nullopt;
    if (it->is_number() && it->get<double>() > 0)
        return static_cast<std::int64_t>(it->get<double>());
    if (it->is_string()) {
        const QDateTime parsed = QDateTime::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed.toSecsSinceEpoch();
    }
    return std::nullopt;
}

// Turns an error into the fixed word that ends an "apply_exception:" reason. The two specific
// handlers must stay ahead of std::exception, their common base, or they would not be reached.
std::string errorTypeName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const RestoreStateError&) {
        return "RestoreStateError";
    } catch (const std::invalid_argument&) {
        return "ArgumentError";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // SQLite's errors name themselves; the others by their class.
        if (std::string(typeid(e).name()).find("SQLite") != std::string::npos)
            return "SqliteException";
        return "StateError";
    } catch (...) {
        return "UnknownError";
    }
}

} // namespace

// state_ is built from the member storeId_, since the parameter has been moved from by then;
// storeId_ must therefore be declared before state_. The run id is new for each object, so a
// restore resumed by another applier starts a new journal run.
RestoreApplier::RestoreApplier(db::AppDatabase& database, std::shared_ptr<obs::ObsLogger> logger, std::string storeId,
                               bool markPartialCopy)
    : db_(database), logger_(std::move(logger)), storeId_(std::move(storeId)),
      state_(RestoreStateStore::forStore(database, storeId_)), markPartialCopy_(markPartialCopy), coordinator_(database),
      runId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {}

// nowSeconds, when set, takes the place of the system clock.
std::int64_t RestoreApplier::now() const {
    if (nowSeconds)
        return nowSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void RestoreApplier::reportError(const std::string& code, const std::string& text, std::exception_ptr error,
                                 bool withStack, bool severe, ordered_json extra) {
    if (!logger_)
        return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = severe ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    draft.message = text + ": " + obs::failureText(error);
    // This is a label made of the class and the code, not a call stack.
    if (withStack)
        draft.stack = "RestoreApplier(" + code + ")";
    draft.context = ordered_json::object();
    draft.context["reason"] = code;
    // Added after the reason, so an entry of the same name in extra would replace it.
    for (auto& [key, value] : extra.items())
        draft.context[key] = value;
    draft.error = error;
    logger_->reportError(std::move(draft));
}

// ---- the run ----

QCoro::Task<RestoreResult> RestoreApplier::run(RestorePageFetch fetch) {
    // The restore's own writes would fire the capture triggers, so they go first. A failure there
    // is reported and the restore goes on, whereas an error from dropDataInvariants ends the run
    // before any page is fetched.
    const auto prepare = [this](db::AppDatabase& db) {
        try {
            db::RebookingCapture(db).removeSourceTriggers();
        } catch (...) {
            qCDebug(lcRestore).noquote() << "[RestoreApplier] removing capture triggers failed: "
                                         << QString::fromStdString(obs::failureText(std::current_exception()));
            reportError("restore_remove_capture_triggers", "restore: removing rebooking capture triggers failed",
                        std::current_exception(), false, false);
        }
        db.dropDataInvariants();
    };
    co_await db_.run(prepare);
    // An error before the first fetch reaches the caller, but only once the invariants are back.
    RestoreResult result;
    std::exception_ptr early;
    try {
        result = co_await pagePhase(std::move(fetch));
    } catch (...) {
        // The language forbids co_await inside a handler, so the error is kept here and the
        // clean-up below can still be awaited before it is thrown again.
        early = std::current_exception();
    }
    const bool ok = result.ok;
    // Runs after failures too, since the invariants are gone in either case. Legacy notes are
    // converted only after a complete restore, and before the invariants return, so that the check
    // which yields the violations also sees the rows this adds.
    const auto finish = [this, ok](db::AppDatabase& db) {
        if (ok)
            restoreLegacyCustomerNotes();
        std::set<std::string> violations = db.reinstallDataInvariants();
        settleCapture();
        return violations;
    };
    result.invariantViolations = co_await db_.run(finish);
    if (early)
        std::rethrow_exception(early);
    co_return result;
}

// The triggers return only if finalize opened a new evidence stream. Otherwise, which includes a
// conflict in a restore that is otherwise ok, capture is invalidated and its state row removed, so
// that no stream continues over rewritten data.
void RestoreApplier::settleCapture() {
    try {
        db::RebookingCapture capture(db_);
        if (rebookingFinalized_) {
            capture.installSourceTriggers();
        } else {
            capture.invalidate();
            db_.execute("DELETE FROM rebooking_capture_state");
        }
    } catch (...) {
        qCDebug(lcRestore).noquote() << "[RestoreApplier] settling rebooking capture failed: "
                                     << QString::fromStdString(obs::failureText(std::current_exception()));
        reportError("restore_settle_rebooking_capture", "restore: settling rebooking capture failed",
                    std::current_exception(), false, false);
    }
}

RestoreResult RestoreApplier::fetchFailure(const network::RestoreRowsPage& page) const {
    RestoreResult r;
    r.failed = true;
    r.network = page.network;
    // The order decides when several flags are set: a network failure wins over unauthorized, and
    // that over bad_request.
    r.reason = page.network ? "network" : page.unauthorized ? "unauthorized" : page.badRequest ? "bad_request" : "server_error";
    return r;
}

void RestoreApplier::startPagePhase() {
    // Pages may bring a child row before its parent, so enforcement is off while they are written,
    // and finishPages looks for broken references afterwards. SQLite ignores this setting inside a
    // transaction, so it has to come before the page transactions. A resumed run needs it again,
    // because it belongs to the connection.
    db_.execute("PRAGMA foreign_keys = OFF");
    ensureLegacyCustomerNotesColumn();
}

// Empties the synced tables for a restore that has no stored cursor. The deletions, the
// partial-copy marker and the cursor clean-up share one transaction, so emptied tables are not
// left without the marker when markPartialCopy_ asks for it.
void RestoreApplier::freshStart() {
    db_.transaction([&] {
        for (const db::TableInfo* table : db::AppDatabase::syncedTableInfos()) {
            const std::string name(table->sqlName);
            // Local evidence and receipts must survive, because mergeEvidenceRow compares the
            // restored rows with them.
            if (RebookingRestoreCoordinator::isEvidenceTable(name))
                continue;
            db_.execute("DELETE FROM " + name);
        }
        if (markPartialCopy_)
            markRestorePartialCopy(db_, storeId_);
        db_.execute("DELETE FROM app_settings WHERE key LIKE 'cloud_restore_cursor:%'");
        const ClearedCharges cleared = clearUnbookedCardChargesOfOtherStore(db_, storeId_);
        if (cleared.deleted > 0 && logger_) {
            obs::ObsEventDraft draft;
            draft.type = "sync_failure";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "restore: cleared " + std::to_string(cleared.deleted) +
                            " unbooked card charge(s) of a previous store";
            draft.context = ordered_json::object();
            draft.context["reason"] = "restore_unbooked_charges_other_store_cleared";
            draft.context["count"] = cleared.deleted;
            draft.context["previousStoreId"] = cleared.ownerStoreId.value_or("");
            draft.context["storeId"] = storeId_;
            logger_->reportError(std::move(draft));
        }
    });
}

RestoreApplier::PageOutcome RestoreApplier::applyAndStore(const std::vector<ordered_json>& rows,
                                                          const std::optional<std::string>& nextCursor) {
    PageOutcome out;
    if (!rows.empty()) {
        // The page is committed before the cursor moves on. If the run stops in between, the next
        // one fetches the same page and upserts it again; storing the cursor first could lose the
        // page.
        out.skipped = db_.transaction([&] { return applyPage(rows); });
        for (const ordered_json& row : rows) {
            const auto table = row.find("table");
            // The text built here must match the skip key that applyPage writes, or a staff row
            // that failed would count as restored.
            if (table != row.end() && table->is_string() && *table == "staff" &&
                !out.skipped.count("staff:" + memberText(row, "pk")))
                out.staffRestored = true;
        }
        // The skipped set holds distinct keys: 500 rows with 2 skipped keys give 498, and a key
        // that failed twice is taken off once. Rows passed over without an error, such as deletes,
        // stay in the count.
        out.applied = static_cast<std::int64_t>(rows.size()) - static_cast<std::int64_t>(out.skipped.size());
    }
    state_.setCursor(nextCursor);
    return out;
}

// Errors from the two steps before the try block leave as exceptions, which run() holds until its
// clean-up is done. From the cursor read onwards they become a failed result.
QCoro::Task<RestoreResult> RestoreApplier::pagePhase(RestorePageFetch fetch) {
    const auto refusedCount = [](db::AppDatabase& db) { return unsyncedPrimaryRowCount(db); };
    const std::int64_t waiting = co_await db_.run(refusedCount);
    // Refuses before anything is deleted: freshStart would wipe rows that have not yet reached the
    // cloud.
    if (waiting > 0) {
        RestoreResult refused;
        refused.failed = true;
        refused.reason = "unsynced_primary_rows";
        co_return refused;
    }
    const auto start = [this](db::AppDatabase&) { return startPagePhase(); };
    co_await db_.run(start);

    RestoreResult partial;
    try {
        const auto readCursor = [this](db::AppDatabase&) { return state_.cursor(); };
        std::optional<std::string> cursor = co_await db_.run(readCursor);
        // A stored cursor means that an earlier run already emptied the tables and wrote some
        // pages, so freshStart must not run again.
        const bool resumed = cursor.has_value();
        bool firstPage = true;
        std::optional<std::int64_t> cloudSchema;
        while (true) {
            network::RestoreRowsPage page = co_await fetch(cursor);
            // The stored cursor is left alone, so the next run continues with the page that could
            // not be fetched.
            if (!page.ok)
                co_return fetchFailure(page);
            if (firstPage) {
                // Checked on the first page, before freshStart, so that data from a newer schema
                // does not cost the local rows. A page without a schema number passes.
                if (page.schemaVersion && *page.schemaVersion > kLocalSchemaVersion) {
                    RestoreResult tooNew;
                    tooNew.schemaTooNew = true;
                    co_return tooNew;
                }
                cloudSchema = page.schemaVersion;
                // A failure here does not stop the restore. If the journal was not written for
                // this run, markPagesDone throws later, and the run then ends with capture
                // invalidated instead of finalised.
                const auto begin = [this](db::AppDatabase&) {
                    try {
                        coordinator_.begin(runId_, storeId_);
                    } catch (...) {
                        qCDebug(lcRestore).noquote() << "[RestoreApplier] rebooking coordinator.begin failed: "
                                                     << QString::fromStdString(obs::failureText(std::current_exception()));
                        reportError("restore_rebooking_begin", "restore: rebooking coordinator.begin failed",
                                    std::current_exception(), true, true);
                    }
                };
                co_await db_.run(begin);
                if (!resumed) {
                    const auto fresh = [this](db::AppDatabase&) { freshStart(); };
                    co_await db_.run(fresh);
                }
            }
            // Copied out because the loop still needs it after the page's rows have moved into the
            // task.
            const std::optional<std::string> next = page.nextCursor;
            // Moved, not copied, to the store thread: a page holds up to 500 rows.
            auto apply = [this, rows = std::move(page.rows), next](db::AppDatabase&) {
                return applyAndStore(rows, next);
            };
            const PageOutcome outcome = co_await db_.run(std::move(apply));
            partial.skippedRows.insert(outcome.skipped.begin(), outcome.skipped.end());
            partial.staffRestored = partial.staffRestored || outcome.staffRestored;
            partial.rowsApplied += outcome.applied;
            partial.malformedRows += page.malformedRows;
            if (!next)
                break;
            // The same cursor again would fetch the same page without end. An absent next cursor
            // has already left the loop, so both sides hold a value here, except that the very
            // first cursor may be empty and then cannot be equal.
            if (next == cursor) {
                RestoreResult stuck;
                stuck.failed = true;
                stuck.reason = "stuck_cursor";
                co_return stuck;
            }
            cursor = next;
            firstPage = false;
        }
        const auto finishing = [this, cloudSchema, partial](db::AppDatabase&) { return finishPages(cloudSchema, partial); };
        RestoreResult finished = co_await db_.run(finishing);
        co_return finished;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qCDebug(lcRestore).noquote() << "[RestoreApplier] run() failed: " << QString::fromStdString(obs::failureText(error));
        reportError("restore_run_failed", "restore: run() failed", error, true, true);
        // Carries only the reason and the error, not the counts gathered so far. Pages already
        // committed stay in the database.
        RestoreResult failed;
        failed.failed = true;
        failed.reason = "apply_exception:" + errorTypeName(error);
        failed.error = error;
        co_return failed;
    }
}

// After the last page: the legacy surcharge split, the foreign-key note, the lost tables, the final
// transaction and the rebooking evidence: the failed outcome when a table was lost, else `partial`
// made the complete outcome.
RestoreResult RestoreApplier::finishPages(std::optional<std::int64_t> cloudSchema, RestoreResult partial) {
    // Only data from a cloud schema below 84 is split: 83 is, 84 is not, and neither is data whose
    // first page gave no number.
    if (cloudSchema && *cloudSchema < 84)
        backfillSurchargeAdjustments();

    // Broken references are noted, not treated as a failure. The note gives the full count but at
    // most five examples, as in
    // "fk_violation:2:payments(rowid=7)->tickets,payments(rowid=9)->tickets".
    const auto fk = db_.select("PRAGMA foreign_key_check");
    std::optional<std::string> fkNote;
    if (!fk.empty()) {
        std::string note = "fk_violation:" + std::to_string(fk.size()) + ":";
        for (std::size_t i = 0; i < fk.size() && i < 5; ++i)
            note += (i ? "," : "") + keyText(fk[i][0]) + "(rowid=" + keyText(fk[i][1]) + ")->" + keyText(fk[i][2]);
        fkNote = note;
    }

    // A table is lost when at least 3 upserts were tried and all failed: 3 of 3 is lost, 2 of 2
    // and 4 of 5 are not. Rows rejected before their upsert appear in neither count. attemptOrder_
    // keeps the reason in order of first appearance.
    std::vector<std::string> lost;
    for (const std::string& table : attemptOrder_)
        if (attempts_[table] >= 3 && failures_[table] == attempts_[table])
            lost.push_back(table);
    // Leaves before the transaction below, so a lost table clears neither the outbox nor the
    // restore state or the partial-copy marker.
    if (!lost.empty()) {
        RestoreResult failed;
        failed.failed = true;
        std::string reason = "table_data_loss:";
        for (std::size_t i = 0; i < lost.size(); ++i) {
            reason += (i ? "," : "") + lost[i] + ":" + std::to_string(failures_[lost[i]]);
            failed.tablesEntirelyLost.insert(lost[i]);
        }
        failed.reason = reason;
        failed.skippedRows = partial.skippedRows;
        failed.pkCollisions = pkCollisions_;
        failed.malformedRows = partial.malformedRows;
        return failed;
    }

    // Must precede finalize and settleAfterConflict: both put receipts and evidence into
    // sync_outbox, and emptying it later would drop them. The cursor state and the marker go in
    // the same transaction, so the restore is not marked complete while old entries still wait.
    db_.transaction([&] {
        db_.execute("DELETE FROM sync_outbox");
        state_.clear();
        clearRestorePartialCopyMarker(db_);
    });

    const std::int64_t seconds = now();
    try {
        coordinator_.markPagesDone(runId_, storeId_);
        coordinator_.finalize(seconds, runId_, storeId_);
        // Set only when both calls above returned; settleCapture reads it to decide whether the
        // triggers come back.
        rebookingFinalized_ = true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qCDebug(lcRestore).noquote() << "[RestoreApplier] rebooking coordinator.finalize failed: "
                                     << QString::fromStdString(obs::failureText(error));
        reportError("restore_rebooking_finalize", "restore: rebooking coordinator.finalize failed", error, true, true);
        // Evidence that disagrees with the cloud's keeps the restore unfinalised, but the restore has
        // rewritten the data and emptied the outbox: writes prepared against the old data must still
        // be refused, and the receipts and evidence held only here must still reach the cloud.
        bool conflict = false;
        // Throwing the error again lets its type and code be examined. Any failure other than the
        // conflict is left as reported, with no settling.
        try {
            std::rethrow_exception(error);
        } catch (const RestoreStateError& e) {
            conflict = e.code() == "evidence_conflict_blocks_ready";
        } catch (...) {
        }
        if (conflict) {
            try {
                coordinator_.settleAfterConflict(seconds, runId_, storeId_);
            } catch (...) {
                reportError("restore_rebooking_finalize", "restore: rebooking coordinator.finalize failed",
                            std::current_exception(), true, true);
            }
        }
    }

    // The restore counts as complete even when the evidence could not be finalised, since the
    // pages themselves were applied.
    partial.ok = true;
    partial.fkViolations = fkNote;
    partial.pkCollisions = pkCollisions_;
    return partial;
}

// ---- one page ----

const std::unordered_set<std::string>& RestoreApplier::columnsOf(const std::string& table) {
    // Column names are read once per table and kept, so code that changes a table's columns must
    // erase its entry, as ensureLegacyCustomerNotesColumn does for customers.
    const auto it = columns_.find(table);
    if (it != columns_.end())
        return it->second;
    std::unordered_set<std::string> names;
    for (const auto& row : db_.select("PRAGMA table_info('" + table + "')"))
        names.insert(std::get<std::string>(row[1]));
    return columns_.emplace(table, std::move(names)).first->second;
}

// A digest of the row's columns and values, the names in ascending order and each value with its
// kind (text with its length), so that two rows digest alike exactly when their contents are alike
// (but for a 64-bit collision, which would only leave one repeated key unreported).
void RestoreApplier::recordFingerprint(const std::string& key, const Values& row) {
    std::vector<const std::pair<std::string, db::SqlValue>*> sorted;
    sorted.reserve(row.size());
    for (const auto& entry : row)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::uint64_t digest = 14695981039346656037ull;
    const auto mix = [&digest](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            digest ^= bytes[i];
            digest *= 1099511628211ull;
        }
    };
    for (const auto* entry : sorted) {
        // The length goes in ahead of the bytes so that neighbouring texts cannot run together:
        // "ab" then "c" would otherwise feed the same bytes as "a" then "bc".
        const std::size_t nameSize = entry->first.size();
        mix(&nameSize, sizeof nameSize);
        mix(entry->first.data(), nameSize);
        const db::SqlValue& value = entry->second;
        // The variant's index marks the kind, so integer 1 and real 1.0 give different digests,
        // and NULL, which adds no bytes of its own, still leaves a trace.
        const char kind = static_cast<char>('0' + value.index());
        mix(&kind, 1);
        if (const auto* i = std::get_if<std::int64_t>(&value))
            mix(i, sizeof *i);
        else if (const auto* d = std::get_if<double>(&value))
            mix(d, sizeof *d);
        else if (const auto* t = std::get_if<std::string>(&value)) {
            const std::size_t size = t->size();
            mix(&size, sizeof size);
            mix(t->data(), size);
        }
    }
    // The first sight of a key only stores its digest. Contents A, A, B under one key report it
    // once, at B; the newest digest is then kept for the next comparison.
    const auto [it, inserted] = fingerprints_.try_emplace(key, digest);
    if (inserted)
        return;
    if (it->second != digest)
        pkCollisions_.insert(key);
    it->second = digest;
}

// Applies the rows one by one inside the caller's transaction. An error costs only its own row,
// which goes into the returned set, while the loop goes on. Deletes, unknown tables, empty
// payloads and rows without a key are passed over and not returned.
std::set<std::string> RestoreApplier::applyPage(const std::vector<ordered_json>& rows) {
    std::set<std::string> skipped;
    for (const ordered_json& row : rows) {
        // Declared outside the try block so that the handler can tell which table failed and
        // whether an upsert had been reached.
        std::string tableName;
        bool attempted = false;
        try {
            const auto op = row.find("op");
            if (op != row.end() && op->is_string() && *op == "delete")
                continue;
            const auto table = row.find("table");
            if (table == row.end() || table->is_null())
                continue;
            if (!table->is_string())
                throw std::invalid_argument("table: is not text");
            tableName = table->get<std::string>();
            const db::TableInfo* tableInfo = CloudSyncCollector::syncSpecFor(tableName);
            if (!tableInfo)
                continue;
            const auto payload = row.find("payload");
            if (payload == row.end() || payload->is_null())
                continue;
            if (!payload->is_object())
                throw std::invalid_argument("payload: is not an object");
            if (payload->empty())
                continue;
            // Reads the raw payload before the column filter, so a note is caught even when
            // customers has no notes column.
            if (tableName == "customers")
                captureLegacyNote(row);

            // Payload members that are not local columns are dropped. This also means that only
            // names read from the table itself are joined into the SQL below.
            const std::unordered_set<std::string>& columns = columnsOf(tableName);
            Values values;
            for (const auto& [name, value] : payload->items())
                if (columns.count(name))
                    values.emplace_back(name, sqlValueOf(value));

            if (tableName == "store_settings")
                for (const char* c : {"holidays_json", "staff_load_unit_minutes", "turn_sheet_json", "hide_staff_selection"})
                    removeWhenNull(values, c);
            if (tableName == "services")
                removeWhenNull(values, "add_on_auto_prompt");
            if (tableName == "appointments") {
                // A version that is not an integer is left out, as upsertAssignment's MAX needs an
                // integer on the incoming side. customer_notify is set to 0 whatever the cloud
                // sent, and is added when the payload lacks it and the column exists.
                const auto version = find(values, "version");
                if (version != values.end() && !std::holds_alternative<std::int64_t>(version->second))
                    values.erase(version);
                const auto notify = find(values, "customer_notify");
                if (notify != values.end())
                    notify->second = std::int64_t{0};
                else if (columns.count("customer_notify"))
                    values.emplace_back("customer_notify", std::int64_t{0});
            }
            if (tableName == "service_packages")
                removeWhenNull(values, "is_certificate");
            if (tableName == "store_settings")
                removeWhenNull(values, "prompt_staff_on_service_add");
            // For this table, columns marked syncOmit are not taken from the cloud even when a
            // payload holds them, so existing rows keep their local values.
            if (tableName == "egift_deductions")
                for (const db::ColumnInfo& c : tableInfo->columns)
                    if (c.syncOmit) {
                        const auto omitted = find(values, std::string(c.sqlName));
                        if (omitted != values.end())
                            values.erase(omitted);
                    }

            const std::string key(tableInfo->syncKey);
            // A payload may leave out its own key; the row's pk then supplies it. If neither gives
            // one, the row is passed over, because the upsert would have nothing to match on.
            if (find(values, key) == values.end() && columns.count(key)) {
                const auto pk = row.find("pk");
                if (pk != row.end())
                    values.emplace_back(key, sqlValueOf(*pk));
            }
            const auto keyEntry = find(values, key);
            if (values.empty() || keyEntry == values.end())
                continue;

            // Evidence leaves here, after the column filter: it is merged, not overwritten, and
            // has no part in the fingerprints or the attempt counts.
            if (RebookingRestoreCoordinator::isEvidenceTable(tableName)) {
                coordinator_.mergeEvidenceRow(values, tableName);
                continue;
            }
            // Has to come before the loop below, which moves the values out.
            recordFingerprint(tableName + ":" + keyText(keyEntry->second), values);

            std::string names;
            std::vector<db::SqlValue> binds;
            binds.reserve(values.size());
            // The values move into the statement's arguments; the names stay for a collision's lookup.
            for (auto& [name, value] : values) {
                if (!names.empty())
                    names += ", ";
                names += name;
                binds.push_back(std::move(value));
            }
            // One statement is kept for each table and column list, since rows of a table may
            // carry different columns. The reference is empty the first time and filled just
            // below.
            std::string& sql = upserts_[tableName + "(" + names];
            if (sql.empty()) {
                std::string marks;
                std::string updates;
                for (const auto& entry : values) {
                    marks += marks.empty() ? "?" : ", ?";
                    if (entry.first != key)
                        updates += (updates.empty() ? "" : ", ") + upsertAssignment(tableName, entry.first);
                }
                // A row that consists of its key alone has nothing to update, and an empty SET
                // list would not be valid SQL.
                sql = "INSERT INTO " + tableName + " (" + names + ") VALUES (" + marks + ") ON CONFLICT(" + key + ") " +
                      (updates.empty() ? "DO NOTHING" : "DO UPDATE SET " + updates);
            }
            // Counted before the statement runs, so that a failing row appears in both attempts_
            // and failures_, as finishPages expects.
            if (!attempts_.count(tableName))
                attemptOrder_.push_back(tableName);
            ++attempts_[tableName];
            attempted = true;
            try {
                db_.execute(sql, binds);
            } catch (const std::exception& first) {
                // The upsert settles only clashes on the sync key. When another row holds the same
                // values in a different unique constraint, that row is deleted and the upsert
                // tried once more, so the restored row wins. Other errors go to the outer handler.
                const auto unique = uniqueConstraintColumns(first.what(), tableName);
                if (!unique)
                    throw;
                std::string where;
                std::vector<db::SqlValue> whereBinds;
                for (const std::string& column : *unique) {
                    where += (where.empty() ? "" : " AND ") + column + " = ?";
                    // The position in values is also the position in binds, where the value now
                    // lives. A column the row does not carry is bound as NULL, which "=" does not
                    // match, so the lookup below finds nothing and the error is passed on.
                    const auto it = find(values, column);
                    whereBinds.push_back(it == values.end() ? db::SqlValue(nullptr)
                                                            : binds[static_cast<std::size_t>(it - values.begin())]);
                }
                if (db_.select("SELECT " + key + " FROM " + tableName + " WHERE " + where, whereBinds).empty())
                    throw;
                db_.execute("DELETE FROM " + tableName + " WHERE " + where, whereBinds);
                db_.execute(sql, binds);
            }
        } catch (const std::exception& e) {
            qCDebug(lcRestore).noquote() << "[RestoreApplier] skipped "
                                         << QString::fromStdString(memberText(row, "table") + ":" + memberText(row, "pk"))
                                         << " — " << e.what();
            skipped.insert(memberText(row, "table") + ":" + memberText(row, "pk"));
            // Only rows that got as far as their upsert count, which keeps failures_ comparable
            // with attempts_.
            if (attempted)
                ++failures_[tableName];
        }
    }
    return skipped;
}

// ---- legacy repairs ----

void RestoreApplier::captureLegacyNote(const ordered_json& row) {
    // Relies on applyPage having checked that the payload is there and is an object.
    const ordered_json& payload = row["payload"];
    const auto notes = payload.find("notes");
    if (notes == payload.end() || !notes->is_string())
        return;
    std::string text = notes->get<std::string>();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // The row's pk is preferred to the payload's id. The whole text must be an integer: "12" is
    // taken, while "12a" and empty text drop the note.
    std::string idText;
    if (const auto pk = row.find("pk"); pk != row.end() && !pk->is_null())
        idText = pk->is_string() ? pk->get<std::string>() : pk->dump();
    else if (const auto id = payload.find("id"); id != payload.end())
        idText = id->is_string() ? id->get<std::string>() : id->dump();
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (idText.empty() || error != std::errc() || end != idText.data() + idText.size())
        return;
    // Prefers the last change to the creation time. With neither, the time stays empty and
    // restoreLegacyCustomerNotes uses its own clock value.
    std::optional<std::int64_t> at = payloadTime(payload, "updated_at");
    if (!at)
        at = payloadTime(payload, "created_at");
    const auto existing =
        std::find_if(legacyNotes_.begin(), legacyNotes_.end(), [id](const LegacyNote& n) { return n.customerId == id; });
    // One note is kept per customer, so a row that comes later in the restore replaces the earlier
    // one.
    if (existing != legacyNotes_.end())
        *existing = LegacyNote{id, at, text};
    else
        legacyNotes_.push_back(LegacyNote{id, at, text});
}

// With the column in place, the upserts also store the old notes in the database, where they
// outlast an interrupted run; legacyNotes_ exists only in memory. A failure is reported and the
// restore continues with that memory alone.
void RestoreApplier::ensureLegacyCustomerNotesColumn() {
    try {
        if (!db_.select("SELECT 1 FROM pragma_table_info('customers') WHERE name = 'notes'").empty())
            return;
        db_.execute("ALTER TABLE customers ADD COLUMN notes TEXT");
        // Drops a cached column list, or columnsOf would go on filtering notes out of the
        // payloads.
        columns_.erase("customers");
    } catch (...) {
        qCDebug(lcRestore).noquote()
            << "[RestoreApplier] adding customers.notes for legacy notes failed — only this run can recover them: "
            << QString::fromStdString(obs::failureText(std::current_exception()));
        reportError("restore_legacy_notes_column", "restore: adding customers.notes for legacy notes failed",
                    std::current_exception(), false, false);
    }
}

// The conversion in the database runs first, and the notes held in memory then serve customers who
// still have none. Each note has its own try block, so one failure does not cost the others.
void RestoreApplier::restoreLegacyCustomerNotes() {
    try {
        db::upgrade::convertLegacyCustomerNotes(db_);
    } catch (...) {
        qCDebug(lcRestore).noquote() << "[RestoreApplier] legacy note conversion skipped — "
                                     << QString::fromStdString(obs::failureText(std::current_exception()));
        reportError("restore_legacy_notes_convert", "restore: legacy note conversion skipped", std::current_exception(),
                    false, false);
    }
    if (!legacyNotes_.empty()) {
        const std::int64_t seconds = now();
        for (const LegacyNote& note : legacyNotes_) {
            try {
                // One existing note is enough to pass the customer over, so a text that has
                // already arrived is not added a second time.
                if (!db_.select("SELECT 1 FROM customer_notes WHERE customer_id = ? LIMIT 1", {note.customerId}).empty())
                    continue;
                if (db_.select("SELECT 1 FROM customers WHERE id = ?", {note.customerId}).empty())
                    continue;
                const std::int64_t at = note.at.value_or(seconds);
                db_.execute("INSERT INTO customer_notes (content, customer_id, created_at, updated_at) VALUES (?, ?, ?, ?)",
                            {note.text, note.customerId, at, at});
            } catch (...) {
                qCDebug(lcRestore).noquote() << "[RestoreApplier] legacy note for " << note.customerId << " skipped — "
                                             << QString::fromStdString(obs::failureText(std::current_exception()));
                ordered_json extra = ordered_json::object();
                extra["customerId"] = note.customerId;
                reportError("restore_legacy_note_row", "restore: legacy note skipped", std::current_exception(), false,
                            false, extra);
            }
        }
    }
    legacyNotes_.clear();
}

void RestoreApplier::backfillSurchargeAdjustments() {
    const auto tickets = db_.select("SELECT id, surcharge, total FROM tickets WHERE surcharge > 0");
    for (const auto& ticket : tickets) {
        try {
            // One ticket's writes stand or fall together: a half-split ticket would look split to the
            // next run and keep its wrong total.
            db_.transaction([&] {
                const auto payments = db_.select("SELECT id, amount, adjustment FROM payments WHERE ticket_id = ?",
                                                 {ticket[0]});
                // Without payments there is nothing to spread the surcharge over, so the ticket
                // keeps its total.
                if (payments.empty())
                    return;
                const auto real = [](const db::SqlValue& v) {
                    if (const auto* d = std::get_if<double>(&v))
                        return *d;
                    if (const auto* i = std::get_if<std::int64_t>(&v))
                        return static_cast<double>(*i);
                    return 0.0;
                };
                const double surcharge = real(ticket[1]);
                double adjusted = 0;
                for (const auto& p : payments)
                    adjusted += real(p[2]);
                // Adjustments within half a cent of the surcharge mean the ticket is already
                // split: 1.50 + 1.50 against 3.00 is left alone. This keeps a total from being
                // reduced twice; the small extra term absorbs floating-point error.
                if (std::fabs(adjusted - surcharge) <= 0.005 + 1e-9)
                    return;
                std::vector<Money> legs;
                // Amount and adjustment are added back together, so the split starts from the full
                // leg: 40.00 with 1.00 already set apart counts as 41.00.
                for (const auto& p : payments)
                    legs.push_back(Money::fromDollarsChecked(real(p[1]) + real(p[2])));
                const auto split = db::upgrade::backfillTicketSurchargeAcrossLegs(legs, Money::fromDollarsChecked(surcharge));
                if (!split)
                    return;
                // The split's entries are matched to the payments by position, so legs must keep
                // the order of the query.
                for (std::size_t i = 0; i < payments.size(); ++i)
                    db_.execute("UPDATE payments SET adjustment = ?, amount = ? WHERE id = ?",
                                {(*split)[i].adjustment.dollars(), (*split)[i].amount.dollars(), payments[i][0]});
                // The surcharge leaves the total, which is rounded to cents: 103.00 with a
                // surcharge of 3.00 becomes 100.00.
                db_.execute("UPDATE tickets SET total = ? WHERE id = ?",
                            {std::round((real(ticket[2]) - surcharge) * 100.0) / 100.0, ticket[0]});
            });
        } catch (...) {
            qCDebug(lcRestore).noquote() << "[RestoreApplier] surcharge backfill skipped for ticket "
                                         << QString::fromStdString(keyText(ticket[0])) << " — "
                                         << QString::fromStdString(obs::failureText(std::current_exception()));
            ordered_json extra = ordered_json::object();
            extra["ticketId"] = sqlJsonOf(ticket[0]);
            reportError("restore_surcharge_backfill_skipped", "restore: surcharge backfill skipped",
                        std::current_exception(), true, true, extra);
        }
    }
}

// ---- reporting ----

void reportRestoreDataBypassed(const std::shared_ptr<obs::ObsLogger>& logger, const RestoreResult& result) {
    // A restore that bypassed nothing sends no event.
    if (result.invariantViolations.empty() && result.skippedRows.empty() && result.pkCollisions.empty() &&
        !result.fkViolations && result.malformedRows == 0)
        return;
    const auto joined = [](const std::set<std::string>& items) {
        std::string out;
        for (const std::string& item : items)
            out += (out.empty() ? "" : ",") + item;
        return out;
    };
    std::vector<std::string> parts;
    if (!result.invariantViolations.empty())
        parts.push_back("invariants:" + joined(result.invariantViolations));
    if (!result.skippedRows.empty())
        parts.push_back("rows:" + joined(result.skippedRows));
    if (result.fkViolations)
        parts.push_back(*result.fkViolations);
    if (!result.pkCollisions.empty())
        parts.push_back("pk_collisions:" + joined(result.pkCollisions));
    if (result.malformedRows > 0)
        parts.push_back("malformed_rows:" + std::to_string(result.malformedRows));
    if (!logger)
        return;
    std::string reason = "restore_bypassed:";
    // Kinds are separated by semicolons and their items by commas. Skipped row staff:4 and two
    // malformed rows give "restore_bypassed:rows:staff:4;malformed_rows:2" with a count of 2,
    // since the count is of kinds, not rows.
    for (std::size_t i = 0; i < parts.size(); ++i)
        reason += (i ? ";" : "") + parts[i];
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "restore: bypassed " + std::to_string(parts.size()) + " local check(s) to let restore finish";
    draft.context = ordered_json::object();
    draft.context["reason"] = reason;
    draft.context["count"] = static_cast<std::int64_t>(parts.size());
    logger->reportError(std::move(draft));
}

} // namespace glimmerpad::cloudsync
