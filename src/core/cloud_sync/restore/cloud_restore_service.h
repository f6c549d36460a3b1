#pragma once

// The cloud restore as the flows that take over a store call it (the cloud sign-in, the switch to
// primary, the onboarding of a new store): one restore run over the bound cloud link with the
// process-wide restore flag raised, the settling of a former primary's unsent rows, and the wipe of
// an unfinished restore copy. UI thread; the sync module builds the one service and publishes it.

#include "core/cloud_sync/restore/restore_applier.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
}

namespace glimmerpad::cloudsync {

class RestoreInProgress;

struct CloudRestoreInputs {
    db::AppDatabase* database = nullptr;
    std::shared_ptr<const network::CloudSyncConfig> config;
    std::shared_ptr<network::CloudSyncClient> client;
    std::shared_ptr<obs::ObsLogger> logger;
    std::string deviceId;
    // The device token of the secure store; the store's "cloud_sync_token" stands in when it has none.
    std::function<QCoro::Task<std::optional<std::string>>()> tokenSource;
    std::shared_ptr<RestoreInProgress> restoreInProgress;
};

struct CloudRestoreOptions {
    // The sign-in's restore fetches a page again on failures worth it; the switch to primary does not.
    bool retryTransientFailures = true;
    bool markPartialCopy = false;
};

class CloudRestoreService {
public:
    explicit CloudRestoreService(CloudRestoreInputs inputs) : in_(std::move(inputs)) {}

    // Restores the store from the cloud's copy; a failed result (reason "no_cloud_link") without an
    // endpoint or a token. Data the run had to pass over is reported.
    QCoro::Task<RestoreResult> restore(std::string storeId, CloudRestoreOptions options);

    QCoro::Task<std::int64_t> markUnsentPrimaryRows();
    QCoro::Task<std::int64_t> unsentPrimaryRowCount();
    // Sends them to the cloud's review area; false when the cloud refused a batch (or there is no link).
    QCoro::Task<bool> uploadUnsentPrimaryRows();
    QCoro::Task<std::int64_t> discardUnsentPrimaryRows();
    // The store id of the unfinished restore copy wiped, none when there was none.
    QCoro::Task<std::optional<std::string>> clearResidue();

private:
    struct Link {
        std::string endpoint;
        std::string storeId;
        std::string token;
    };
    QCoro::Task<std::optional<Link>> link();

    CloudRestoreInputs in_;
};

} // namespace glimmerpad::cloudsync
