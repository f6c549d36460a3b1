#pragma once

// The cloud's refusals per row and the log of rows given up on, so that one row the cloud keeps
// refusing cannot hold the outbox for ever. Both live in app_settings: "sync_reject_counts" (the
// JSON encoding of [table, pk] to its count) and "sync_quarantine" ({"count": ever quarantined,
// "items": the last 50, oldest first}). Store thread. Nothing here throws: a failure is written to
// the debug log, filed as a "sync_failure" warning, and the call goes on as described.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::cloudsync {

struct QuarantinedItem {
    std::int64_t seq = 0;
    std::string table;
    std::string pk;
    std::string reason;
};

class SyncQuarantineStore {
public:
    static constexpr int kQuarantineAfter = 3;
    static constexpr std::size_t kLogItems = 50;

    SyncQuarantineStore(db::AppDatabase& database, std::shared_ptr<obs::ObsLogger> logger)
        : database_(database), logger_(std::move(logger)) {}

    // One more refusal of the row; true when this was its third (it is to be quarantined now).
    bool recordRejection(const std::string& table, const std::string& pk);
    void clear(const std::string& table, const std::string& pk);
    // clear() of every row, reading and saving the counts once.
    void clearAll(const std::vector<std::pair<std::string, std::string>>& rows);
    void recordQuarantined(const std::string& reason, const std::string& pk, std::int64_t seq, const std::string& table);
    // Rows the cloud has taken since leave the log.
    void resolve(const std::vector<std::pair<std::string, std::string>>& rows);
    std::vector<QuarantinedItem> quarantinedItemsOrThrow();
    std::vector<QuarantinedItem> quarantinedItems();
    std::map<std::string, int> unresolvedByTable();

    static std::string key(const std::string& table, const std::string& pk);

private:
    nlohmann::json loadCounts();
    void saveCounts(const nlohmann::json& counts);
    nlohmann::ordered_json loadLog();
    void saveLog(const nlohmann::ordered_json& log);
    void report(const std::string& debugLine, const std::string& message, std::exception_ptr error);

    db::AppDatabase& database_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

} // namespace glimmerpad::cloudsync
