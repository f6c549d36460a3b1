#pragma once

// The primary's side of the store's data imports: which jobs the cloud holds, and for one job the
// download, the apply (on the store thread, the rows and their stored result in one transaction)
// and the post of its row results; a result that did not reach the cloud is posted again by a later
// pass instead of the job being applied twice. Runs on the UI thread; the credentials are read afresh
// for every operation.

#include "core/data_import/import_types.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class CloudSyncConfig;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::dataimport {

class ImportApplier;
class ImportClient;
class ImportResultStore;

using DeviceTokenSource = std::function<QCoro::Task<std::optional<std::string>>()>;
using PhaseCallback = std::function<void(ImportJobPhase)>;

struct ImportServiceInputs {
    std::shared_ptr<obs::ObsLogger> logger;
    std::shared_ptr<ImportClient> client;
    db::AppDatabase* database = nullptr;
    std::shared_ptr<ImportApplier> applier;
    std::shared_ptr<ImportResultStore> results;
    std::shared_ptr<network::CloudSyncConfig> config;
    // The device's own token; the store's fallback token of the configuration when it has none.
    DeviceTokenSource deviceToken;
};

class ImportService {
public:
    explicit ImportService(ImportServiceInputs inputs);

    // The waiting jobs of the kinds this device applies, in the cloud's order; none when there are no
    // credentials or the call failed.
    QCoro::Task<std::optional<std::vector<ImportPendingJob>>> fetchPending();
    // Runs one job to its end; `onPhase` hears each step. Never throws.
    QCoro::Task<ImportJobRunResult> processJob(ImportPendingJob job, PhaseCallback onPhase);
    // Posts the stored results again; answers how many the cloud accepted.
    QCoro::Task<int> repostStoredResults();

    struct Auth {
        std::string endpoint;
        std::string storeId;
        std::string token;
    };

private:
    QCoro::Task<std::optional<Auth>> auth();
    QCoro::Task<ImportJobRunResult> runJob(ImportPendingJob job, PhaseCallback onPhase);
    // Posts the rows of a job and drops its stored result once the cloud has settled it.
    QCoro::Task<ImportPostResult> post(Auth a, std::string jobId, std::vector<ImportRowResult> rows);
    void report(const std::string& message, const char* reason, std::exception_ptr error, bool severe);
    static void logRejected(const std::string& jobId, const ImportPostResult& post);

    ImportServiceInputs in_;
};

} // namespace glimmerpad::dataimport
