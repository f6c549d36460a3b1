#pragma once

// One push pass of the outbox to the cloud: batches collected on the store thread, sent with no
// transaction open, and each answered batch settled (what the cloud took deleted, refusals counted,
// a row refused in three passes quarantined), with the sync status and the observability bridge
// kept up to date. Passes never overlap: a pass asked for while one runs returns false at once.
// UI thread.

#include "core/cloud_sync/cloud_sync_collector.h"
#include "core/cloud_sync/sync_quarantine_store.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class CloudSyncClient;
class CloudSyncConfig;
}
namespace glimmerpad::obs {
class ObsLogger;
class SyncObsBridge;
}

namespace glimmerpad::cloudsync {

class CloudSyncStatusNotifier;
class RestoreInProgress;

struct CloudSyncWorkerInputs {
    db::AppDatabase* database = nullptr;
    std::shared_ptr<const network::CloudSyncConfig> config;
    std::shared_ptr<network::CloudSyncClient> client;
    CloudSyncStatusNotifier* status = nullptr;
    std::string deviceId;
    // True unless the platform reports no network at all.
    std::function<QCoro::Task<bool>()> isOnline;
    std::shared_ptr<obs::SyncObsBridge> bridge;
    std::shared_ptr<obs::ObsLogger> logger;
    // The device token of the secure store; the store's "cloud_sync_token" stands in when it has none.
    std::function<QCoro::Task<std::optional<std::string>>()> tokenSource;
    // Told once per process when two passes in a row were refused with 401 (the device roles'
    // demotion fills it); not awaited. Empty: nothing.
    std::function<void()> onLeaseLost;
    // Whether this device is the store's primary (the stored role, resolved as at boot).
    std::function<bool()> isPrimary;
    std::shared_ptr<RestoreInProgress> restoreInProgress;
    // Milliseconds since the epoch; the system clock when empty.
    std::function<std::int64_t()> nowMs;

    // The rebooking evidence's steps, on the store thread (the cloud restore and evidence work fills
    // them; empty: nothing). The checkpoint runs at the start of every pass, the capture's
    // activation before anything is sent, both skipped while a restore runs.
    std::function<void(db::AppDatabase&, std::int64_t nowSeconds)> rebookingCheckpoint;
    std::function<void(db::AppDatabase&, std::int64_t nowSeconds, const std::string& storeId)> bootstrapRebookingCapture;
    // True while the store holds an unfinished restore copy of a store not yet onboarded: the pass
    // then sends nothing. Empty: never.
    std::function<bool(db::AppDatabase&)> cloudStoreWritesBlocked;
};

class CloudSyncWorker {
public:
    static constexpr int kMaxRounds = 50;

    explicit CloudSyncWorker(CloudSyncWorkerInputs inputs);
    ~CloudSyncWorker();

    // True when at least one batch was acknowledged. A forced pass ignores the backoff.
    QCoro::Task<bool> runOnce(bool force = false);
    bool isRunning() const { return running_; }
    // Distinct outbox rows the cloud refused during the last pass.
    int rejectedInLastRun() const { return rejectedInLastRun_; }

private:
    QCoro::Task<bool> pass(bool force);
    QCoro::Task<> activateRebookingCapture(std::string storeId);
    std::int64_t now() const;

    CloudSyncWorkerInputs in_;
    // Shared with the store thread's steps, which may still run after the worker is gone.
    std::shared_ptr<CloudSyncCollector> collector_;
    std::shared_ptr<SyncQuarantineStore> quarantine_;
    // Ends the work of a pass still awaiting when the worker goes.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool running_ = false;
    int rejectedInLastRun_ = 0;
    int consecutiveUnauthorized_ = 0;
    bool leaseLossSignalled_ = false;
    bool checkpointFailureReported_ = false;
    bool activationFailureReported_ = false;
};

} // namespace glimmerpad::cloudsync
