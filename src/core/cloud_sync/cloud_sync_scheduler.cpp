/*
 * Runs the given tick coroutine on a repeating timer, which start takes from the factory and stop
 * discards. Each firing launches a detached coroutine counted in underWay_; when the count falls
 * back to zero, idle is emitted, and stopAndWait waits for that. With two overlapping ticks the
 * first to end leaves the count at 1, and only the second emits.
 */
#include "core/cloud_sync/cloud_sync_scheduler.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QCoroSignal>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSyncScheduler, "glimmerpad.cloudsync.scheduler")

namespace glimmerpad::cloudsync {

CloudSyncScheduler::CloudSyncScheduler(CloudSyncSchedulerInputs inputs, QObject* parent)
    : QObject(parent), in_(std::move(inputs)) {
    in_.timers = utils::orEventLoopTimers(std::move(in_.timers));
}

// Ticks still suspended share alive_, so they can see that the object is gone and leave its
// members alone.
CloudSyncScheduler::~CloudSyncScheduler() {
    *alive_ = false;
}

void CloudSyncScheduler::start() {
    paused_ = false;
    // Runs on every start, even when the timer is already active.
    if (in_.onStart)
        in_.onStart();
    if (running())
        return;
    if (!timer_)
        timer_ = in_.timers();
    timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(in_.interval), [this] { onTimer(); }, true);
}

void CloudSyncScheduler::stop() {
    if (timer_)
        timer_->stop();
    timer_.reset();
    if (in_.onStop)
        in_.onStop();
}

QCoro::Task<> CloudSyncScheduler::stopAndWait() {
    stop();
    // An own copy, since the object may be destroyed during the wait; the loop tests it before it
    // touches underWay_.
    const std::shared_ptr<bool> alive = alive_;
    while (*alive && underWay_ > 0)
        co_await qCoro(this, &CloudSyncScheduler::idle);
}

void CloudSyncScheduler::onTimer() {
    if (paused_ || !in_.tick)
        return;
    ++underWay_;
    // Everything comes in as a parameter, because a coroutine keeps its parameters in its frame,
    // whereas captures would die with this temporary lambda at the first suspension.
    [](CloudSyncScheduler* self, std::shared_ptr<bool> alive, std::function<QCoro::Task<>()> tick,
       std::shared_ptr<obs::ObsLogger> logger) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await tick();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const std::string text = obs::failureText(failure);
            qCDebug(lcSyncScheduler).noquote() << QString::fromStdString("CloudSyncScheduler tick error: " + text);
            if (logger) {
                obs::ObsEventDraft draft;
                draft.type = "sync_failure";
                draft.severity = obs::ObsSeverity::error;
                draft.message = "CloudSyncScheduler tick crashed: " + text;
                draft.context = {{"kind", obs::errorTypeName(failure)}};
                draft.error = failure;
                logger->reportError(std::move(draft));
            }
        }
        if (!*alive)
            co_return;
        if (--self->underWay_ == 0)
            emit self->idle();
    }(this, alive_, in_.tick, in_.logger);
}

} // namespace glimmerpad::cloudsync
