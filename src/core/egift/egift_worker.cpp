/*
 * Repeats a pass over the e-gift service, sweep first and then drain, from a timer and once
 * straight from start. Timer ticks and direct callers all enter through runOnce, which shares the
 * pass in flight through a future. Failures of the service calls end in a log line and an optional
 * report.
 */
#include "core/egift/egift_worker.h"

#include "core/cloud_sync/restore_in_progress.h"
#include "core/egift/egift_service.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPromise>

#include <typeinfo>

namespace glimmerpad::egift {

struct EgiftWorker::Flight {
    QFuture<void> done;
};

EgiftWorker::EgiftWorker(EgiftService& service, std::function<bool()> isPrimary, std::shared_ptr<obs::ObsLogger> logger,
                         const cloudsync::RestoreInProgress* restore, utils::TimerFactory timers,
                         std::chrono::milliseconds period)
    : service_(service), isPrimary_(std::move(isPrimary)), logger_(std::move(logger)), restore_(restore),
      timers_(utils::orEventLoopTimers(std::move(timers))), period_(period) {}

EgiftWorker::~EgiftWorker() { stop(); }

bool EgiftWorker::running() const { return timer_ && timer_->isActive(); }

bool EgiftWorker::mayWork() const {
    if (restore_ && restore_->isSet())
        return false;
    return !isPrimary_ || isPrimary_();
}

void EgiftWorker::start() {
    if (running())
        return;
    timer_ = timers_();
    // The tick holds life_ weakly, so one that fires after the worker is gone starts nothing.
    std::weak_ptr<int> alive = life_;
    timer_->start(
        period_,
        [this, alive] {
            if (alive.lock())
                utils::detach(runOnce(), {});
        },
        true);
    utils::detach(runOnce(), {});
}

void EgiftWorker::stop() {
    if (timer_)
        timer_->stop();
    timer_.reset();
}

QCoro::Task<void> EgiftWorker::runOnce() {
    if (flight_) {
        // Waits on a copy of the future, since flight_ may be reset before this caller resumes.
        QFuture<void> joined = flight_->done;
        co_await joined;
        co_return;
    }
    auto flight = std::make_shared<Flight>();
    QPromise<void> promise;
    promise.start();
    flight->done = promise.future();
    flight_ = flight;
    std::weak_ptr<int> alive = life_;
    co_await pass();
    // The worker may have been destroyed during the pass, so life_ is checked before flight_ is
    // touched. Clearing it before finish lets a woken waiter start a new pass.
    if (alive.lock() && flight_ == flight)
        flight_.reset();
    promise.finish();
}

QCoro::Task<void> EgiftWorker::pass() {
    if (!mayWork())
        co_return;
    std::exception_ptr failure;
    try {
        co_await service_.sweep();
        // Asked again because a restore may have begun while the sweep was suspended.
        if (mayWork())
            co_await service_.drain(true);
    } catch (...) {
        // Kept rather than thrown on, so runOnce still clears its flight and finishes the promise.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    std::string name = "unknown";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        name = typeid(e).name();
    } catch (...) {
    }
    qDebug().noquote() << QString::fromStdString("egift worker pass failed (" + name + ")");
    if (logger_) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "e-gift worker pass failed (" + name + ")";
        draft.context["kind"] = name;
        draft.error = failure;
        logger_->reportError(std::move(draft));
    }
}

} // namespace glimmerpad::egift
