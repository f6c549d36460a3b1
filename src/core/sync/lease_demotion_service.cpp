/*
 * Runs the hand-off as passes of demote(): look for a primary, stop serving, mark the unsent rows,
 * connect. What earlier passes got done is kept in stoppedServing_, stopsDone_ and handedOff_, so
 * a later pass repeats the stops only if one failed, or starts serving again when the primary is
 * no longer found. A pass that ends unconnected arms one timer that calls demote() again, with a
 * growing wait. Every step is awaited, so the service can be destroyed in between; each coroutine
 * therefore holds a copy of alive_ and checks it before touching members again.
 */
#include "core/sync/lease_demotion_service.h"

#include "core/observability/error_summary.h"
#include "core/utils/detach.h"

#include <QDebug>

#include <stdexcept>

namespace glimmerpad::sync {

namespace {

obs::ObsEventDraft demotionFailureDraft(const std::string& what, const std::string& reason, obs::ObsSeverity severity,
                                        std::exception_ptr failure) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = severity;
    draft.message = "lease demotion: " + what + " failed (" + obs::errorTypeName(failure) + ")";
    draft.context = {{"reason", reason}};
    draft.error = failure;
    return draft;
}

// Lets an empty beforeHandOff take the same path as one that threw: it is reported, and the
// hand-off goes on.
std::exception_ptr noHandOffStep() {
    return std::make_exception_ptr(std::logic_error("no step marks the unsent rows before the hand-off"));
}

} // namespace

LeaseDemotionService::LeaseDemotionService(LeaseDemotionCallbacks callbacks, std::function<void(obs::ObsEventDraft)> report,
                                           utils::TimerFactory timers)
    : cb_(std::move(callbacks)), report_(std::move(report)), timers_(utils::orEventLoopTimers(std::move(timers))) {}

// Coroutines still suspended share this flag, and when resumed they read it before any member, so
// they end quietly once it is false.
LeaseDemotionService::~LeaseDemotionService() {
    *alive_ = false;
}

void LeaseDemotionService::report(const char* step, const char* what, const char* reason, obs::ObsSeverity severity,
                                  std::exception_ptr failure) const {
    qDebug().noquote() << QString::fromLatin1("[LeaseDemotionService] %1 failed:").arg(QString::fromLatin1(step))
                       << QString::fromStdString(obs::failureText(failure));
    if (!report_)
        return;
    try {
        report_(demotionFailureDraft(what, reason, severity, failure));
    } catch (...) {
        // A report never stops the demotion.
    }
}

void LeaseDemotionService::scheduleNextRetry() {
    const std::chrono::milliseconds delay = nextDelay_;
    // Doubles with each retry armed, whichever step led to it: 40000 gives 80000, then 160000 is
    // cut to 120000. Serving again does not set it back to kMinDelay.
    nextDelay_ = std::min(delay * 2, kMaxDelay);
    if (!retry_)
        retry_ = timers_();
    const std::weak_ptr<bool> alive = alive_;
    retry_->start(delay, [this, alive] {
        const std::shared_ptr<bool> live = alive.lock();
        if (live && *live)
            utils::detach(demote(), {});
    });
}

QCoro::Task<bool> LeaseDemotionService::stopServing(std::shared_ptr<bool> alive) {
    // Set before the stop is tried: a server stop that fails may have taken effect in part, and
    // only with this flag set does a later pass without a primary call resumeServing.
    stoppedServing_ = true;
    stopsDone_ = false;
    std::exception_ptr failure;
    try {
        if (!cb_.stopServer)
            throw std::logic_error("no step stops the local server");
        co_await cb_.stopServer();
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure waits in a local until this check, because report() reads members that are gone
    // if the service was destroyed during the await.
    if (!*alive)
        co_return false;
    if (failure) {
        report("stopServer", "stopServer", "lease_demotion_stop_server_failed", obs::ObsSeverity::error, failure);
        co_return false;
    }
    try {
        if (!cb_.stopBackground)
            throw std::logic_error("no step stops the primary's jobs");
        co_await cb_.stopBackground();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    if (failure) {
        report("stopBackground", "stopBackground", "lease_demotion_stop_background_failed", obs::ObsSeverity::error,
               failure);
        co_return false;
    }
    // Set before the rows are marked, since only the two stops decide whether stopping must be
    // repeated. A failed marking is reported and still gives true, and a later pass goes straight
    // to connect.
    stopsDone_ = true;
    try {
        if (!cb_.beforeHandOff)
            std::rethrow_exception(noHandOffStep());
        co_await cb_.beforeHandOff();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    if (failure)
        report("beforeHandOff", "marking unsent rows", "lease_demotion_before_hand_off_failed", obs::ObsSeverity::error,
               failure);
    co_return true;
}

// Example: the first pass finds a primary and stops serving, but connect fails, so a retry is
// armed for 5 s with both stop flags true. If that retry finds no primary, it resumes serving,
// clears both flags and arms the next for 10 s; if it finds one, it only connects.
QCoro::Task<> LeaseDemotionService::demote() {
    if (handedOff_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    std::optional<network::VerifiedPrimary> primary;
    std::exception_ptr failure;
    try {
        if (!cb_.locate)
            throw std::logic_error("no step looks for the primary");
        primary = co_await cb_.locate();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        report("locate", "locate", "lease_demotion_locate_failed", obs::ObsSeverity::warning, failure);
        // A failed search counts as nobody found. The failure must be cleared because the variable
        // is used again below: left set, it would make a resume that went through look failed, and
        // stoppedServing_ would stay true.
        primary.reset();
        failure = nullptr;
    }

    if (!primary) {
        // Nobody took over on this network: serve again until someone does.
        if (stoppedServing_) {
            try {
                if (!cb_.resumeServing)
                    throw std::logic_error("no step starts serving again");
                co_await cb_.resumeServing();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive)
                co_return;
            if (failure) {
                report("resumeServing", "resumeServing", "lease_demotion_resume_serving_failed", obs::ObsSeverity::error,
                       failure);
            } else {
                // Cleared only after a resume that went through; otherwise the next pass without a
                // primary tries to resume again.
                stoppedServing_ = false;
                stopsDone_ = false;
            }
        }
        scheduleNextRetry();
        co_return;
    }

    // A stop that failed is made again before the hand-off, so the device never follows another
    // primary while it still serves.
    if (!stoppedServing_ || !stopsDone_) {
        const bool stopped = co_await stopServing(alive);
        if (!*alive)
            co_return;
        if (!stopped) {
            scheduleNextRetry();
            co_return;
        }
    }
    try {
        if (!cb_.connect)
            throw std::logic_error("no step connects to the primary");
        co_await cb_.connect(*primary);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        report("connect", "connect", "lease_demotion_connect_failed", obs::ObsSeverity::warning, failure);
        scheduleNextRetry();
        co_return;
    }
    handedOff_ = true;
    // This pass may have been started by the lease-lost callback while a retry was still armed.
    if (retry_)
        retry_->stop();
}

} // namespace glimmerpad::sync
