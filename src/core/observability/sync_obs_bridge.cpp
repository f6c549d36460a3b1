/*
 * Turns sync trouble into logger reports, at most one per episode. Two atomic flags remember what
 * has been reported: resetFailureState clears the failure flag, while onBacklog clears its own
 * once the backlog is back within the threshold. Rejected rows and cloud failures have no such
 * flag and are recorded on each call.
 */
#include "core/observability/obs_logger.h"
#include "core/observability/obs_metrics.h"

namespace glimmerpad::obs {

SyncObsBridge::SyncObsBridge(std::shared_ptr<ObsLogger> logger, std::shared_ptr<ObsMetrics> metrics, int failureThreshold,
                             std::int64_t backlogThreshold)
    : logger_(std::move(logger)), metrics_(std::move(metrics)), failureThreshold_(failureThreshold),
      backlogThreshold_(backlogThreshold) {}

void SyncObsBridge::onSyncFailure(int consecutiveFailures, const std::string& message) {
    // The order matters: exchange runs only once the threshold is reached. With a threshold of 3,
    // failures 1 and 2 leave the flag clear, 3 reports, and 4 is silent.
    if (consecutiveFailures < failureThreshold_ || failureReported_.exchange(true))
        return;
    ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = ObsSeverity::error;
    draft.message = message;
    draft.context = {{"failures", consecutiveFailures}};
    logger_->reportError(std::move(draft));
}

void SyncObsBridge::resetFailureState() {
    failureReported_ = false;
}

void SyncObsBridge::onBacklog(std::int64_t pendingRows) {
    // A backlog equal to the threshold still counts as normal.
    if (pendingRows <= backlogThreshold_) {
        backlogReported_ = false;
        return;
    }
    if (backlogReported_.exchange(true))
        return;
    ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = ObsSeverity::warning;
    draft.message = "outbox backlog above threshold";
    draft.context = {{"backlog", pendingRows}};
    logger_->reportError(std::move(draft));
}

void SyncObsBridge::onRowsRejected(const std::vector<std::pair<std::int64_t, std::string>>& rejected) {
    for (const auto& [seq, reason] : rejected)
        logger_->breadcrumb("sync_reject", {{"seq", seq}, {"reason", reason}});
}

void SyncObsBridge::onCloudFailure() {
    metrics_->incApiFailureCount();
}

} // namespace glimmerpad::obs
