#pragma once

// The cloud restore: rebuilds the store database from the cloud's copy when a device takes over a
// store. It pages through the restore stream, empties the synced tables on a fresh start, writes each
// page in one transaction on the store thread (no transaction stays open across a fetch), keeps the
// cursor after each page so that an interrupted restore resumes, repairs legacy rows, checks what it
// wrote and hands the rebooking evidence and receipts to their coordinator. The data invariants are
// dropped for the run, so that rows of older releases can be restored, and put back afterwards;
// whatever could not be put back is reported. One applier serves one run. UI thread.

#include "core/cloud_sync/restore/rebooking_restore_coordinator.h"
#include "core/cloud_sync/restore/restore_residue.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::cloudsync {

struct RestoreResult {
    bool ok = false;
    std::int64_t rowsApplied = 0;
    bool staffRestored = false;
    bool schemaTooNew = false;
    bool failed = false;
    bool network = false;
    std::optional<std::string> reason;
    std::exception_ptr error;
    std::set<std::string> invariantViolations;
    std::set<std::string> skippedRows;
    std::optional<std::string> fkViolations;
    std::set<std::string> pkCollisions;
    std::int64_t malformedRows = 0;
    std::set<std::string> tablesEntirelyLost;
};

class RestoreApplier {
public:
    // The cloud schema this program restores; a newer one is refused before anything is written.
    static constexpr int kLocalSchemaVersion = 138;

    RestoreApplier(db::AppDatabase& database, std::shared_ptr<obs::ObsLogger> logger, std::string storeId,
                   bool markPartialCopy = false);
    RestoreApplier(const RestoreApplier&) = delete;
    RestoreApplier& operator=(const RestoreApplier&) = delete;

    // Never throws once paging has begun; errors before the first fetch (counting a former primary's
    // unsent rows, dropping the invariants) reach the caller.
    QCoro::Task<RestoreResult> run(RestorePageFetch fetch);

    // Store thread, inside the caller's transaction: writes one page, row by row; the skip keys
    // ("<table>:<pk>") of the rows that could not be written. Row failures never escape.
    std::set<std::string> applyPage(const std::vector<nlohmann::ordered_json>& rows);

    // Seconds since the epoch for the finalisation; the system clock when empty.
    std::function<std::int64_t()> nowSeconds;

private:
    struct PageOutcome {
        std::set<std::string> skipped;
        bool staffRestored = false;
        std::int64_t applied = 0;
    };

    QCoro::Task<RestoreResult> pagePhase(RestorePageFetch fetch);
    RestoreResult fetchFailure(const network::RestoreRowsPage& page) const;
    // Store-thread steps.
    void startPagePhase();
    void freshStart();
    PageOutcome applyAndStore(const std::vector<nlohmann::ordered_json>& rows,
                              const std::optional<std::string>& nextCursor);
    RestoreResult finishPages(std::optional<std::int64_t> cloudSchema, RestoreResult partial);
    void settleCapture();

    const std::unordered_set<std::string>& columnsOf(const std::string& table);
    void recordFingerprint(const std::string& key, const std::vector<std::pair<std::string, db::SqlValue>>& row);
    void captureLegacyNote(const nlohmann::ordered_json& row);
    void ensureLegacyCustomerNotesColumn();
    void restoreLegacyCustomerNotes();
    void backfillSurchargeAdjustments();
    void reportError(const std::string& code, const std::string& text, std::exception_ptr error,
                     bool withStack, bool severe, nlohmann::ordered_json extra = nlohmann::ordered_json::object());
    std::int64_t now() const;

    db::AppDatabase& db_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::string storeId_;
    RestoreStateStore state_;
    bool markPartialCopy_;
    RebookingRestoreCoordinator coordinator_;
    std::string runId_;
    struct LegacyNote {
        std::int64_t customerId;
        std::optional<std::int64_t> at;
        std::string text;
    };
    std::vector<LegacyNote> legacyNotes_;
    bool rebookingFinalized_ = false;
    std::map<std::string, std::unordered_set<std::string>> columns_;
    // The upsert of each table and column list met in this run.
    std::unordered_map<std::string, std::string> upserts_;
    std::unordered_map<std::string, std::uint64_t> fingerprints_;
    std::set<std::string> pkCollisions_;
    std::vector<std::string> attemptOrder_;
    std::map<std::string, int> attempts_;
    std::map<std::string, int> failures_;
};

// Reports, once per run, the local checks a restore bypassed to finish (invariants not put back,
// rows skipped, foreign keys, key collisions, malformed entries); nothing when there were none.
void reportRestoreDataBypassed(const std::shared_ptr<obs::ObsLogger>& logger, const RestoreResult& result);

} // namespace glimmerpad::cloudsync
