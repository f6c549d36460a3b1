#pragma once

// One data-import poll: the results the cloud has not taken yet are posted again, then the waiting
// jobs are fetched and handed on. Start-up runs it once on a primary (and on a device without a
// role); the sign-in and store-creation flows run it again. Nothing runs while a cloud restore or a
// switch to primary is under way.

#include "core/data_import/import_types.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::cloudsync {
class RestoreInProgress;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::dataimport {

class ImportService;

class ImportPollWorker {
public:
    ImportPollWorker(std::shared_ptr<obs::ObsLogger> logger, std::shared_ptr<ImportService> service,
                     std::function<void(std::vector<ImportPendingJob>)> onPending,
                     std::shared_ptr<cloudsync::RestoreInProgress> restoreInProgress);

    // Never throws; a poll while another runs does nothing.
    QCoro::Task<> runOnce();
    bool busy() const { return busy_; }

private:
    std::shared_ptr<obs::ObsLogger> logger_;
    std::shared_ptr<ImportService> service_;
    std::function<void(std::vector<ImportPendingJob>)> onPending_;
    std::shared_ptr<cloudsync::RestoreInProgress> restoreInProgress_;
    bool busy_ = false;
};

} // namespace glimmerpad::dataimport
