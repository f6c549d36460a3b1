#pragma once

// The rebooking evidence and command receipts of a cloud restore. The device may hold evidence and
// receipts the cloud lacks, so their restored rows are merged into the local ones instead of
// overwriting them; a journal (app setting "cloud_restore_run:<storeId>") follows the run through
// "begun", "pages_done" and "ready"; and finalising re-queues the merged rows for upload, replaces
// the store's mutation epoch (writes prepared against the old data are refused from then on) and
// opens a new evidence stream over the restored data. Store thread.

#include "core/database/table_layer.h"

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::cloudsync {

// A call that does not fit the journal: "restore_run_mismatch", "restore_not_complete" or
// "evidence_conflict_blocks_ready".
class RestoreStateError : public std::runtime_error {
public:
    explicit RestoreStateError(const std::string& code) : std::runtime_error(code) {}
    std::string code() const { return what(); }
};

// A restored row: column name and value, in the order the page gave them.
using RestoredRow = std::vector<std::pair<std::string, db::SqlValue>>;

class RebookingRestoreCoordinator {
public:
    explicit RebookingRestoreCoordinator(db::AppDatabase& database) : db_(database) {}

    static bool isEvidenceTable(const std::string& table);
    static std::string journalKey(const std::string& storeId) { return "cloud_restore_run:" + storeId; }

    void begin(const std::string& runId, const std::string& storeId);
    // std::invalid_argument ("table: not a rebooking-evidence/receipt table") for another table.
    void mergeEvidenceRow(const RestoredRow& row, const std::string& table);
    void markPagesDone(const std::string& runId, const std::string& storeId);
    void finalize(std::int64_t now, const std::string& runId, const std::string& storeId);
    // What a restore still owes when finalising was refused for conflicts: the store's mutation epoch
    // is replaced and every receipt of the store and every evidence row outside the conflict set is
    // queued for upload again. The journal stays at "pages_done" and no new stream is opened.
    void settleAfterConflict(std::int64_t now, const std::string& runId, const std::string& storeId);

    const std::set<std::string>& conflicts() const { return conflicts_; }

private:
    void requeue(std::int64_t now, const std::string& storeId, bool skipConflicts);
    void replaceEpoch(const std::string& storeId);
    void mergeReceipt(const RestoredRow& local, const RestoredRow& incoming, const std::string& key);

    db::AppDatabase& db_;
    std::set<std::string> conflicts_;
};

} // namespace glimmerpad::cloudsync
