#pragma once

// The outbox rows a former primary never sent. When the device leaves the primary role its outbox
// is marked (app setting "unsynced_primary_max_seq": the highest seq that belongs to them); while any
// marked row waits, a restore refuses to run, since it would empty the outbox. Becoming primary
// again settles them: sent to the cloud's review area as late batches, or discarded by the owner.
// Rows written after the mark are ordinary outbox rows and are never touched here.

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class CloudSyncClient;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::cloudsync {

inline constexpr const char* kUnsyncedPrimaryMaxSeqKey = "unsynced_primary_max_seq";
inline constexpr int kLateBatchSize = 200;

// Store thread. Raises the marker to the outbox's highest seq (it never moves down; an empty outbox
// leaves it) and gives the number of marked rows.
std::int64_t markUnsyncedPrimaryRows(db::AppDatabase& database);
// Store thread. Outbox rows at or below the marker; 0 without one.
std::int64_t unsyncedPrimaryRowCount(db::AppDatabase& database);
// Store thread. Deletes the marked rows and the marker in one transaction; how many went.
std::int64_t discardUnsyncedPrimaryRows(db::AppDatabase& database, const std::shared_ptr<obs::ObsLogger>& logger);

// The batch id of the late batch of one seq range: a UUID v5 in the URL namespace of
// "salon-late-batch:<storeId>:<deviceId>:<firstSeq>:<lastSeq>", the same whenever it is sent again.
std::string lateBatchId(const std::string& storeId, const std::string& deviceId, std::int64_t firstSeq,
                        std::int64_t lastSeq);

// UI thread. Sends the marked rows as late batches of up to 200, each deleted once the cloud took
// it; true when all went (or there were none), false at the first refusal, the marker staying.
QCoro::Task<bool> quarantineUnsyncedPrimaryRows(std::shared_ptr<network::CloudSyncClient> client,
                                                db::AppDatabase* database, std::string deviceId, std::string endpoint,
                                                std::shared_ptr<obs::ObsLogger> logger, std::string storeId,
                                                std::string token);

} // namespace glimmerpad::cloudsync
