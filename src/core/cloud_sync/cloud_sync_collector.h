#pragma once

// The outbox (sync_outbox, filled by the change-capture triggers) as the rows the cloud sync carries:
// repeated changes of one row coalesced, the oldest entries read in seq order, each changed row read
// again as it stands now and wrapped in an envelope row, and entries deleted once their batch is
// settled. Store thread: every call runs there (AppDatabase::run from elsewhere) and catches nothing.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct TableInfo;
}

namespace glimmerpad::cloudsync {

struct CloudSyncBatch {
    // What is to be sent, in seq order.
    std::vector<nlohmann::ordered_json> rows;
    // The seq of every entry read, in seq order, those that gave no row included.
    std::vector<std::int64_t> seqs;
};

// One column of a row as stored: its SQL name and value.
using StoredRow = std::vector<std::pair<std::string, nlohmann::ordered_json>>;

class CloudSyncCollector {
public:
    explicit CloudSyncCollector(db::AppDatabase& database) : database_(database) {}

    // Of all entries of one (table, primary key) only the oldest stays, with its own op and time.
    void coalesce();
    // At most `limit` entries by seq, with `maxSeq` only those at or below it.
    //
    // An insert or update whose row is gone is sent as a delete: a row updated and then deleted
    // before its entries were sent would otherwise stay in the cloud's copy and come back with the
    // next restore (a delete of a row the cloud never had does no harm). The rebooking evidence is
    // the exception: a vanished evidence row sends nothing and marks the capture incomplete, so that
    // the evidence is derived again.
    CloudSyncBatch collectBatch(int limit, std::optional<std::int64_t> maxSeq = std::nullopt);
    void deleteSeqs(const std::vector<std::int64_t>& seqs);
    std::int64_t outboxCount();

    // {"seq", "op": "upsert", "table", "pk", "version" (only when the row has that column),
    // "changedAt", "payload": every column but the table's excluded ones, in column order}.
    static nlohmann::ordered_json buildUpsertEnvelopeRow(std::int64_t changedAt, StoredRow row,
                                                         const std::string& pk, std::int64_t seq,
                                                         const db::TableInfo& spec);
    // {"seq", "op": "delete", "table", "pk", "changedAt"}.
    static nlohmann::ordered_json buildDeleteEnvelopeRow(std::int64_t changedAt, const std::string& table,
                                                         const std::string& pk, std::int64_t seq);
    // The synced table of that name, or none.
    static const db::TableInfo* syncSpecFor(const std::string& table);

private:
    std::optional<StoredRow> readRow(const db::TableInfo& spec, const std::string& pk);

    db::AppDatabase& database_;
};

} // namespace glimmerpad::cloudsync
