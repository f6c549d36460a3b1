#pragma once

// What keeps an interrupted cloud restore safe: the cursor of the restore stream kept in the store,
// the retry of one page fetch on failures worth another try, the marker of an unfinished restore
// copy with the predicate that keeps such a store from writing to the cloud, the wipe of that residue
// before the device is bound to another store, and the store scope of unbooked card charges.
// Store-thread functions take the database and catch nothing; the retry runs on the UI thread.

#include "core/cloud/cloud_sync_client.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::cloudsync {

// One page of the restore stream for a cursor (none: the first page).
using RestorePageFetch = std::function<QCoro::Task<network::RestoreRowsPage>(std::optional<std::string>)>;

inline constexpr const char* kRestoreCursorPrefix = "cloud_restore_cursor:";
inline constexpr const char* kRestorePartialStoreKey = "cloud_restore_partial_store";

// The cursor of one store's restore stream, app setting "cloud_restore_cursor:<storeId>".
class RestoreStateStore {
public:
    RestoreStateStore(db::AppDatabase& database, std::string key) : db_(&database), key_(std::move(key)) {}
    static RestoreStateStore forStore(db::AppDatabase& database, const std::string& storeId) {
        return RestoreStateStore(database, kRestoreCursorPrefix + storeId);
    }
    // None when missing or empty.
    std::optional<std::string> cursor() const;
    // Writes a non-empty cursor; none or empty deletes the key.
    void setCursor(const std::optional<std::string>& cursor);
    void clear();
    const std::string& key() const { return key_; }

private:
    db::AppDatabase* db_;
    std::string key_;
};

// 500 ms × 2^(attempt − 1); 0 once the exponent passes 63.
std::chrono::milliseconds defaultBackoff(int attempt);
// A 401 and a server failure are worth another fetch; a network failure, a 400 and an answer are not.
bool isTransient(const network::RestoreRowsPage& page);

struct RetryOptions {
    std::function<std::chrono::steady_clock::time_point()> clock;   // the steady clock when empty
    std::function<QCoro::Task<>(std::chrono::milliseconds)> delay;  // a timer when empty
    std::function<std::chrono::milliseconds(int)> backoff;          // defaultBackoff when empty
    std::function<bool(const network::RestoreRowsPage&)> transient;  // isTransient when empty
};
// Fetches a page again while it failed transiently and the 20 s budget of the page allows the next
// wait; the last page fetched is the result. An error the fetch throws ends the call.
RestorePageFetch withTransientFailureRetry(RestorePageFetch fetch, RetryOptions options = {});

void markRestorePartialCopy(db::AppDatabase& database, const std::string& storeId);
std::optional<std::string> restorePartialCopyStoreId(db::AppDatabase& database);
void clearRestorePartialCopyMarker(db::AppDatabase& database);
// An unfinished restore copy of a store that has not finished onboarding: nothing goes to the cloud.
bool cloudStoreWritesBlocked(db::AppDatabase& database);
// Wipes an unfinished restore copy (every synced table, the capture state, the outbox and the
// restore's settings with the bound store) in one transaction; the wiped copy's store id, or none
// when there was no marker.
std::optional<std::string> clearRestoreResidueIfAny(db::AppDatabase& database,
                                                    const std::shared_ptr<obs::ObsLogger>& logger);

struct ClearedCharges {
    std::int64_t deleted = 0;
    std::optional<std::string> ownerStoreId;
};
// Empties unbooked_card_charges when its rows belong to another store than `storeId`.
ClearedCharges clearUnbookedCardChargesOfOtherStore(db::AppDatabase& database, const std::string& storeId);

} // namespace glimmerpad::cloudsync
