/*
 * Runs a single import pass as a coroutine. Stored results go out first, then the waiting jobs are
 * fetched and a non-empty list goes to the callback. A busy flag keeps passes from overlapping,
 * and an exception on the way is held until the flag is cleared, then reported as a warning.
 */
#include "core/data_import/import_poll_worker.h"

#include "core/cloud_sync/restore_in_progress.h"
#include "core/data_import/import_log.h"
#include "core/data_import/import_service.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

namespace glimmerpad::dataimport {

ImportPollWorker::ImportPollWorker(std::shared_ptr<obs::ObsLogger> logger, std::shared_ptr<ImportService> service,
                                   std::function<void(std::vector<ImportPendingJob>)> onPending,
                                   std::shared_ptr<cloudsync::RestoreInProgress> restoreInProgress)
    : logger_(std::move(logger)), service_(std::move(service)), onPending_(std::move(onPending)),
      restoreInProgress_(std::move(restoreInProgress)) {}

QCoro::Task<> ImportPollWorker::runOnce() {
    if (busy_ || (restoreInProgress_ && restoreInProgress_->isSet()))
        co_return;
    // No suspension lies between the check above and this line, so a second call on the same
    // thread finds the flag set.
    busy_ = true;
    std::exception_ptr failure;
    try {
        co_await service_->repostStoredResults();
        const std::optional<std::vector<ImportPendingJob>> jobs = co_await service_->fetchPending();
        // The callback runs while busy_ is still true, so a runOnce started from inside it returns
        // at once. An exception it throws counts as a failure of the poll.
        if (jobs && !jobs->empty() && onPending_)
            onPending_(*jobs);
    } catch (...) {
        failure = std::current_exception();
    }
    busy_ = false;
    if (!failure)
        co_return;
    const std::string type = obs::errorTypeName(failure);
    qCDebug(lcImport).noquote() << "ImportPollWorker.runOnce error:" << QString::fromStdString(type);
    if (!logger_)
        co_return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "import poll failed: " + type;
    draft.context["reason"] = "import_poll_failed";
    draft.error = failure;
    logger_->reportError(std::move(draft));
}

} // namespace glimmerpad::dataimport
