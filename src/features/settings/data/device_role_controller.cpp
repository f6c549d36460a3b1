/*
 * Switches a device between the primary and secondary role and runs a cloud sync on demand,
 * publishing progress and outcome as one state with a change signal. Each of these operations
 * publishes busy, runs injected steps, turns an exception into an error text and publishes an idle
 * state. The two role switches work on their own copy of the dependencies, and a shared alive flag
 * keeps them from touching a controller destroyed meanwhile. Order matters inside a switch:
 * refusals and unsent rows come first, then the server and the role, then the services around
 * them. A required step that was not supplied throws where it is needed.
 */
#include "features/settings/data/device_role_controller.h"

#include "core/observability/error_summary.h"
#include "core/utils/detach.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPromise>

#include <chrono>
#include <coroutine>
#include <stdexcept>

namespace glimmerpad::settings {

namespace {

using namespace std::chrono_literals;

// Limit for each step that stops something, and for starting the roster refresher.
constexpr std::chrono::milliseconds kStopLimit = 8s;
constexpr std::chrono::milliseconds kSelfCheckLimit = 3s;
// Together with kRunningPassLooks this bounds the wait for a pass already under way: 50 looks of
// 200 ms, about 10 s, before each forced pass.
constexpr std::chrono::milliseconds kRunningPassWait = 200ms;
constexpr std::chrono::milliseconds kStallPause = 500ms;
constexpr int kDrainAttempts = 40;
// Consecutive passes without progress that end a drain early, before its 40 attempts are used up.
constexpr int kDrainStalls = 5;
constexpr int kRunningPassLooks = 50;

// The error wins: `done` is kept only when there is no error, so a state never carries both.
DeviceRoleSwitchState idleWith(std::optional<std::string> error, std::optional<std::string> done) {
    DeviceRoleSwitchState s;
    s.error = std::move(error);
    if (!s.error)
        s.done = std::move(done);
    return s;
}

DeviceRoleSwitchState failedWith(std::string error) { return idleWith(std::move(error), std::nullopt); }
DeviceRoleSwitchState doneWith(std::string done) { return idleWith(std::nullopt, std::move(done)); }

// What one finished pass comes to, read from the status it left.
DeviceRoleSwitchState syncOutcome(const cloudsync::CloudSyncStatusState& status) {
    // Checked first and answered as done, not as an error: being offline hides any failure text
    // the status also holds.
    if (status.offline)
        return idleWith(std::nullopt, "offline");
    // These conditions are errors even without a recorded text, hence the fallback wording.
    if (status.unauthorized || status.pendingActivation || status.deviceConflict)
        return idleWith(status.lastError.value_or("sync failed"), std::nullopt);
    // Both are needed: a failure count without a text falls through and is answered as "sync".
    if (status.consecutiveFailures >= 1 && status.lastError)
        return idleWith(status.lastError, std::nullopt);
    return idleWith(std::nullopt, "sync");
}

// The reporter is optional; with none set the draft is dropped.
void fileReport(const std::function<void(obs::ObsEventDraft)>& report, obs::ObsEventDraft draft) {
    if (!report)
        return;
    try {
        report(std::move(draft));
    } catch (...) {
        // A report never fails the switch it describes.
    }
}

// The debug line and the event of an operation that failed as a whole (`operation`: becomePrimary,
// becomeSecondary, syncNow); answers the failure's text.
std::string reportOperationFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& operation,
                                   const std::string& reason, std::exception_ptr failure) {
    // The full text goes to the debug line and to the caller, which publishes it as the error; the
    // event's message names only the failure's type.
    const std::string text = obs::failureText(failure);
    qDebug().noquote() << QString::fromStdString("[DeviceRoleController] " + operation + " failed:")
                       << QString::fromStdString(text);
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "device role: " + operation + " failed (" + obs::errorTypeName(failure) + ")";
    draft.context = {{"reason", reason}};
    draft.error = failure;
    fileReport(report, std::move(draft));
    return text;
}

// A step whose failure the switch survives: its debug line (`line`), then a warning.
void reportStepFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& line,
                       const std::string& what, const std::string& reason, std::exception_ptr failure) {
    qDebug().noquote() << QString::fromStdString("[DeviceRoleController] " + line + ":")
                       << QString::fromStdString(obs::failureText(failure));
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "device role: " + what + " failed (" + obs::errorTypeName(failure) + ")";
    draft.context = {{"reason", reason}};
    draft.error = failure;
    fileReport(report, std::move(draft));
}

// A failed restore arrives as an outcome and not as an exception, so this event carries the reason
// but no error object.
void reportRestoreFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& reason) {
    qDebug().noquote() << "[DeviceRoleController] becomePrimary restore failed:" << QString::fromStdString(reason);
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "device role: becomePrimary restore failed (" + reason + ")";
    draft.context = {{"reason", reason}};
    fileReport(report, std::move(draft));
}

// Filed after the rows were deleted, with the number the deletion returned; a count of 0 is
// reported as well.
void reportOutboxDiscarded(const std::function<void(obs::ObsEventDraft)>& report, std::int64_t rows) {
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "discarded " + std::to_string(rows) + " unsent row(s) to leave Primary";
    draft.context = {{"reason", "unsynced_rows_discarded_on_demotion"}, {"count", rows}};
    fileReport(report, std::move(draft));
}

// A step of a switch that ran over its limit.
class StepTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whole seconds only: 8000 ms reads "8 s", and a limit below one second would read "0 s".
std::exception_ptr timedOut(const std::string& step, std::chrono::milliseconds limit) {
    return std::make_exception_ptr(
        StepTimedOut(step + " did not finish within " + std::to_string(limit.count() / 1000) + " s"));
}

// Builds the exception without throwing it, so that call sites write `throw missing(...)` and the
// end of that path is visible there.
std::runtime_error missing(const char* step) {
    return std::runtime_error(std::string("the role switch cannot ") + step + " on this device");
}

// Resumes the waiting coroutine when the timer fires.
struct SwitchPause {
    // Borrowed: whoever awaits must keep the timer alive until it fires, as pauseFor does.
    utils::Timer* timer;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { timer->start(delay, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};

// The timer lives in this coroutine's frame, which lasts until the wait is over; the factory is
// called once per pause.
QCoro::Task<> pauseFor(utils::TimerFactory timers, std::chrono::milliseconds delay) {
    std::unique_ptr<utils::Timer> timer = timers();
    SwitchPause wait{timer.get(), delay};
    co_await wait;
}

// One step racing its limit: settles once, with the step's end (its failure included) or the limit.
struct LimitRace {
    // First come, first served: whichever side arrives second finds this set and changes nothing,
    // so the promise is never finished twice.
    bool settled = false;
    std::unique_ptr<utils::Timer> limit;
    QPromise<bool> promise;
};

// A failure takes precedence over `inTime`; finishing the promise is what wakes finishesWithin.
void settleRace(LimitRace& race, bool inTime, std::exception_ptr failure) {
    if (race.settled)
        return;
    race.settled = true;
    if (failure)
        race.promise.setException(failure);
    else
        race.promise.addResult(inTime);
    race.promise.finish();
}

// Catches whatever the step throws, since nobody awaits this coroutine. Its shared pointer keeps
// the race alive when the limit wins and the step ends later.
QCoro::Task<> runInRace(std::function<QCoro::Task<>()> step, std::shared_ptr<LimitRace> race) {
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    settleRace(*race, true, failure);
}

// True when the step ended within the limit, false when the limit came first (the step goes on
// meanwhile and its end is dropped); the step's failure reaches the caller.
QCoro::Task<bool> finishesWithin(std::function<QCoro::Task<>()> step, std::chrono::milliseconds limit,
                                 utils::TimerFactory timers) {
    auto race = std::make_shared<LimitRace>();
    // The promise is started and its future taken before the timer and the step begin, because a
    // step that never suspends settles the race within the detach call below.
    race->promise.start();
    QFuture<bool> settled = race->promise.future();
    race->limit = timers();
    // The race owns the timer, so a strong pointer in the timer's callback would be a cycle and
    // the race would never be freed.
    const std::weak_ptr<LimitRace> weak = race;
    race->limit->start(limit, [weak] {
        if (const auto r = weak.lock())
            settleRace(*r, false, nullptr);
    });
    // Detached, not awaited: a step that hangs must not hold the caller past the limit. The step
    // is moved in, so its captures live as long as it runs.
    utils::detach(runInRace(std::move(step), race), {});
    const bool inTime = co_await settled;
    co_return inTime;
}

// A step that must end within its limit: running over is a failure of the switch.
QCoro::Task<> requireWithin(std::function<QCoro::Task<>()> step, std::chrono::milliseconds limit,
                            utils::TimerFactory timers, std::string what) {
    // A failure of the step itself passes through unchanged; only an overrun becomes StepTimedOut,
    // with `what` opening its text.
    const bool inTime = co_await finishesWithin(std::move(step), limit, std::move(timers));
    if (!inTime)
        std::rethrow_exception(timedOut(what, limit));
}

using SwitchDeps = DeviceRoleController::Deps;

// An empty string counts as absent, the same as no value.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// An empty stored id is answered as none, so callers need to test only the optional.
QCoro::Task<std::optional<std::string>> storedStoreId(const boot::DeviceRoleSteps& steps) {
    if (!steps.storeId)
        throw missing("read the store id");
    std::optional<std::string> id = co_await steps.storeId();
    if (!present(id))
        id.reset();
    co_return id;
}

// A store id is stored, the device is the primary and its onboarding is complete.
QCoro::Task<bool> isLiveCloudPrimary(boot::DeviceRoleSteps steps) {
    const std::optional<std::string> storeId = co_await storedStoreId(steps);
    // Without a role reader the device counts as not primary, while a missing onboarding reader
    // throws, and only once the first two conditions hold.
    if (!storeId || !steps.isPrimaryRole || !steps.isPrimaryRole())
        co_return false;
    if (!steps.onboardingComplete)
        throw missing("read whether onboarding is complete");
    const bool onboarded = co_await steps.onboardingComplete();
    co_return onboarded;
}

// The unsent rows a switch could lose. Towards primary these are the rows marked by a former
// primary; towards secondary it is the outbox, counted only on a live cloud primary. Without a
// store id the answer is 0 both ways.
QCoro::Task<std::int64_t> rowsAtRisk(boot::DeviceRoleSteps steps, bool forPrimary) {
    const std::optional<std::string> storeId = co_await storedStoreId(steps);
    if (!storeId)
        co_return 0;
    if (forPrimary) {
        if (!steps.unsyncedPrimaryRows)
            throw missing("count a former primary's rows");
        const std::int64_t marked = co_await steps.unsyncedPrimaryRows();
        co_return marked;
    }
    const bool live = co_await isLiveCloudPrimary(steps);
    if (!live)
        co_return 0;
    if (!steps.outboxCount)
        throw missing("count the outbox");
    const std::int64_t rows = co_await steps.outboxCount();
    co_return rows;
}

// Sends the outbox up to its highest seq now through the cloud sync's own passes; true once none
// of those rows is left.
QCoro::Task<bool> drainOutbox(SwitchDeps deps) {
    // Checked together before the first await, so a drain never starts that could not be carried
    // through.
    const boot::DeviceRoleSteps& steps = deps.steps;
    if (!steps.cloudSyncEnabled || !steps.outboxHighestSeq || !steps.outboxRowsUpTo || !deps.runForcedPass)
        throw missing("send the outbox");
    // With cloud sync off no pass is tried; the false answer makes the switch end in
    // "unsynced_upload_failed".
    const bool enabled = co_await steps.cloudSyncEnabled();
    if (!enabled)
        co_return false;
    // Fixes the goal at the start. With a highest seq of 120, a row queued later as 121 is not
    // waited for, so new work cannot keep the drain going forever. No highest seq means there is
    // nothing to send.
    const std::optional<std::int64_t> target = co_await steps.outboxHighestSeq();
    if (!target)
        co_return true;
    std::int64_t left = co_await steps.outboxRowsUpTo(*target);
    int stalls = 0;
    for (int attempt = 0; attempt < kDrainAttempts && left > 0 && stalls < kDrainStalls; ++attempt) {
        // Lets a pass already running end first. After the last look the forced pass is run
        // regardless.
        for (int look = 0; look < kRunningPassLooks && deps.syncRunning && deps.syncRunning(); ++look)
            co_await pauseFor(deps.timers, kRunningPassWait);
        co_await deps.runForcedPass();
        const std::int64_t now = co_await steps.outboxRowsUpTo(*target);
        // Only a falling count is progress, and it resets the stalls: 30, 30, 12 left gives one
        // stall and then none. After five in a row the loop ends with rows left and the drain
        // answers false.
        stalls = now < left ? 0 : stalls + 1;
        left = now;
        // Pauses only after a stall; while rows keep going out the next pass follows at once.
        if (left > 0 && stalls > 0)
            co_await pauseFor(deps.timers, kStallPause);
    }
    co_return left == 0;
}

// Settles the outbox before the device leaves the primary role.
QCoro::Task<bool> resolveQueuedUploads(SwitchDeps deps, UnsyncedRowsChoice choice) {
    // Discarding always lets the switch go on; uploading does so only when the drain left none of
    // its rows.
    if (choice == UnsyncedRowsChoice::discard) {
        if (!deps.steps.deleteOutbox)
            throw missing("empty the outbox");
        const std::int64_t gone = co_await deps.steps.deleteOutbox();
        reportOutboxDiscarded(deps.report, gone);
        co_return true;
    }
    const bool drained = co_await drainOutbox(deps);
    co_return drained;
}

// Whether the device answering at `host` is a primary this device may follow.
QCoro::Task<bool> answersAsOurPrimary(boot::DeviceRoleSteps steps, std::string host) {
    if (!steps.probePrimary)
        throw missing("ask the primary");
    const std::optional<boot::ProbedPrimary> answer = co_await steps.probePrimary(host);
    // The device's own id is refused too, so it cannot be set to follow itself.
    if (!answer || answer->role != "primary" || answer->deviceId.empty() || answer->deviceId == steps.ownDeviceId)
        co_return false;
    const std::optional<std::string> ownStore = co_await storedStoreId(steps);
    // A device without a store id accepts any primary that passed the checks above; otherwise the
    // store ids must match.
    co_return !ownStore || answer->storeId == ownStore;
}

// Never fails the switch: the check for a missing step sits inside the try, so its absence is
// reported as a warning like any other failure.
QCoro::Task<> startPushCaught(SwitchDeps deps) {
    std::exception_ptr failure;
    try {
        if (!deps.steps.startPush)
            throw missing("start the push service");
        co_await deps.steps.startPush();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportStepFailure(deps.report, "push start failed", "push start", "become_primary_push_start_failed", failure);
}

// The cloud part of becoming primary: claim, the former primary's rows, the restore. None when it
// went through; otherwise the state to publish.
QCoro::Task<std::optional<DeviceRoleSwitchState>> claimAndRestore(SwitchDeps deps, std::optional<UnsyncedRowsChoice> choice,
                                                                  std::string storeId) {
    const boot::DeviceRoleSteps& steps = deps.steps;
    // All four are checked before the claim, so a device lacking one stops before anything is
    // changed in the cloud.
    if (!steps.claimPrimary || !steps.unsyncedPrimaryRows || !steps.restore || !steps.setRestoreInProgress)
        throw missing("take over the store in the cloud");
    const bool claimed = co_await steps.claimPrimary();
    if (!claimed)
        co_return failedWith("primary_claim_failed");
    // Counted again after the claim. These rows are settled before the restore starts, and a
    // failed upload ends the switch there.
    const std::int64_t marked = co_await steps.unsyncedPrimaryRows();
    if (marked > 0) {
        // Only an explicit discard drops rows; any other choice, none included, sends them.
        if (choice == UnsyncedRowsChoice::discard) {
            if (!steps.discardUnsyncedPrimaryRows)
                throw missing("discard a former primary's rows");
            co_await steps.discardUnsyncedPrimaryRows();
        } else {
            if (!steps.uploadUnsyncedPrimaryRows)
                throw missing("send a former primary's rows");
            const bool sent = co_await steps.uploadUnsyncedPrimaryRows();
            if (!sent)
                co_return failedWith("unsynced_upload_failed");
        }
    }
    // The flag holds the other cloud workers back; it comes down on every way out of the restore.
    steps.setRestoreInProgress(true);
    boot::RoleRestoreOutcome outcome;
    std::exception_ptr failure;
    try {
        // An exception is held back until the flag is down again, then rethrown below.
        outcome = co_await steps.restore(storeId);
    } catch (...) {
        failure = std::current_exception();
    }
    steps.setRestoreInProgress(false);
    if (failure)
        std::rethrow_exception(failure);
    // Tested before `failed`, so a schema that is too new gets its own error and files no restore
    // report.
    if (outcome.schemaTooNew)
        co_return failedWith("restore_blocked_schema_too_new");
    if (outcome.failed) {
        // An empty reason is treated like a missing one.
        const std::string reason = present(outcome.reason) ? *outcome.reason : std::string("unknown");
        reportRestoreFailure(deps.report, reason);
        co_return failedWith(outcome.network ? "restore_failed_network" : "restore_failed");
    }
    co_return std::nullopt;
}

// Runs the whole switch to primary and answers the state to publish; exceptions go to
// becomePrimary.
QCoro::Task<DeviceRoleSwitchState> primarySteps(SwitchDeps deps, std::optional<UnsyncedRowsChoice> choice) {
    const boot::DeviceRoleSteps& steps = deps.steps;
    // Without a choice the switch stops before changing anything if rows are at risk. The caller
    // can ask the user and call again with a choice.
    if (!choice) {
        const std::int64_t atRisk = co_await rowsAtRisk(steps, true);
        if (atRisk > 0)
            co_return failedWith("unsynced_rows_pending");
    }
    if (steps.stopBuffer)
        steps.stopBuffer();
    const std::optional<std::string> storeId = co_await storedStoreId(steps);
    std::optional<std::string> token;
    if (steps.deviceToken)
        token = co_await steps.deviceToken();
    // The cloud part needs both a store id and a device token; without either the device becomes
    // primary with no claim and no restore.
    if (storeId && present(token)) {
        const std::optional<DeviceRoleSwitchState> refused = co_await claimAndRestore(deps, choice, *storeId);
        // A refusal returns before the server is started or the role changed.
        if (refused)
            co_return *refused;
    }
    if (!steps.startServing || !steps.switchToPrimary || !steps.selfCheck)
        throw missing("serve the store");
    // The server is started before the role changes and must answer its own check within 3 s; only
    // then are the buffered writes replayed into it.
    co_await steps.startServing();
    co_await steps.switchToPrimary();
    co_await requireWithin(steps.selfCheck, kSelfCheckLimit, deps.timers, "the check of the own server");
    if (steps.replayBufferIntoSelf)
        co_await steps.replayBufferIntoSelf();
    if (steps.markOnboardingComplete)
        co_await steps.markOnboardingComplete();
    if (steps.startCloudSync)
        co_await steps.startCloudSync();
    co_await startPushCaught(deps);
    // The remaining steps are optional: one that was not supplied is skipped, not treated as a
    // failure.
    if (steps.startCloudDevices)
        steps.startCloudDevices();
    // Ends what secondarySteps starts for a follower, once the device serves by itself.
    if (steps.stopRosterRefresher)
        steps.stopRosterRefresher();
    if (steps.stopPresencePinger)
        steps.stopPresencePinger();
    co_return doneWith("primary");
}

// Gets at most 8 s. An overrun is thrown into the same catch, so timeout, failure and missing step
// all end as one warning and the switch goes on.
QCoro::Task<> stopPushCaught(SwitchDeps deps) {
    std::exception_ptr failure;
    try {
        if (!deps.steps.stopPush)
            throw missing("stop the push service");
        const bool inTime = co_await finishesWithin(deps.steps.stopPush, kStopLimit, deps.timers);
        if (!inTime)
            std::rethrow_exception(timedOut("stopping the push service", kStopLimit));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportStepFailure(deps.report, "push stop failed", "push stop", "become_secondary_push_stop_failed", failure);
}

// Bounded and caught like stopPushCaught; the device has already changed role by now, so a
// refresher that will not start is only reported.
QCoro::Task<> startRefresherCaught(SwitchDeps deps) {
    std::exception_ptr failure;
    try {
        if (!deps.steps.startRosterRefresher)
            throw missing("start the roster refresher");
        const bool inTime = co_await finishesWithin(deps.steps.startRosterRefresher, kStopLimit, deps.timers);
        if (!inTime)
            std::rethrow_exception(timedOut("starting the roster refresher", kStopLimit));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportStepFailure(deps.report, "roster refresher start failed", "roster refresher start",
                          "become_secondary_roster_refresher_failed", failure);
}

// Runs the whole switch to secondary, following the primary at `primaryIp`, and answers the state
// to publish; exceptions go to becomeSecondary.
QCoro::Task<DeviceRoleSwitchState> secondarySteps(SwitchDeps deps, std::string primaryIp,
                                                  std::optional<UnsyncedRowsChoice> unsynced) {
    const boot::DeviceRoleSteps& steps = deps.steps;
    // Nothing is touched unless a primary of this store answers at the address: a typo must not
    // stop the store's primary and leave it following nothing.
    const bool answers = co_await answersAsOurPrimary(steps, primaryIp);
    if (!answers)
        co_return failedWith("primary_unreachable");
    // Read before anything changes: once the role is switched this check could no longer tell that
    // the device had been the live primary.
    const bool wasLive = co_await isLiveCloudPrimary(steps);
    const std::int64_t atRisk = co_await rowsAtRisk(steps, false);
    if (atRisk > 0) {
        if (!unsynced)
            co_return failedWith("unsynced_rows_pending");
        // The drain uses the cloud sync's passes, so it has to come before the cloud sync is
        // stopped. When it fails, the server and the role are still untouched.
        const bool resolved = co_await resolveQueuedUploads(deps, *unsynced);
        if (!resolved)
            co_return failedWith("unsynced_upload_failed");
    }
    if (steps.stopBuffer)
        steps.stopBuffer();
    if (!steps.stopServing || !steps.switchToSecondary || !steps.stopCloudSync)
        throw missing("leave the primary role");
    // An overrun or failure here ends the switch before the role is changed.
    co_await requireWithin(steps.stopServing, kStopLimit, deps.timers, "stopping the local server");
    // Only for a device that was live when the switch began, and after its server has stopped.
    if (wasLive) {
        if (!steps.markUnsyncedPrimaryRows)
            throw missing("mark the unsent rows");
        co_await steps.markUnsyncedPrimaryRows();
    }
    if (steps.clearPresence)
        steps.clearPresence();
    co_await steps.switchToSecondary(primaryIp);
    co_await requireWithin(steps.stopCloudSync, kStopLimit, deps.timers, "stopping the cloud sync");
    co_await stopPushCaught(deps);
    if (steps.stopCloudDevices)
        steps.stopCloudDevices();
    co_await startRefresherCaught(deps);
    if (steps.startPresencePinger)
        steps.startPresencePinger();
    if (steps.startLogRelay)
        steps.startLogRelay();
    // The buffer was stopped above; it is started again, towards the new primary, only when
    // something is waiting in it.
    if (steps.bufferHasPending && steps.startBuffer) {
        const bool waiting = co_await steps.bufferHasPending();
        if (waiting)
            steps.startBuffer(primaryIp);
    }
    co_return doneWith("secondary");
}

} // namespace

// The timer factory is settled here once; the pauses and limits call it without a check.
DeviceRoleController::DeviceRoleController(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    deps_.timers = utils::orEventLoopTimers(std::move(deps_.timers));
}

// Operations still suspended hold a copy of this pointer and read the flag before they touch the
// controller.
DeviceRoleController::~DeviceRoleController() {
    *alive_ = false;
}

// The state is stored before the signal, so a slot that reads it sees the new one.
void DeviceRoleController::publish(DeviceRoleSwitchState next) {
    state_ = std::move(next);
    emit stateChanged();
}

void DeviceRoleController::publishBusy() {
    DeviceRoleSwitchState busy;
    busy.busy = true;
    publish(busy);
}

// A pass already running is answered as done "busy"; no second one is forced and the busy state is
// not published.
QCoro::Task<> DeviceRoleController::syncNow() {
    if (deps_.syncRunning && deps_.syncRunning()) {
        publish(idleWith(std::nullopt, "busy"));
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    publishBusy();
    std::exception_ptr failure;
    try {
        // The status reader is required as well, since the outcome is read from it after the pass.
        if (!deps_.runForcedPass || !deps_.status)
            throw std::runtime_error("cloud sync is not available on this device");
        co_await deps_.runForcedPass();
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller is gone: even a failure is dropped, because reporting it would need the
    // members.
    if (!*alive)
        co_return;
    if (failure) {
        publish(failedWith(reportOperationFailure(deps_.report, "syncNow", "sync_now_failed", failure)));
        co_return;
    }
    publish(syncOutcome(deps_.status()));
}

QCoro::Task<> DeviceRoleController::becomePrimary(std::optional<UnsyncedRowsChoice> choice) {
    const std::shared_ptr<bool> alive = alive_;
    // A copy, so the steps and the reporter outlive the controller: a switch under way runs to its
    // end and only the publishing is left out.
    const SwitchDeps deps = deps_;
    publishBusy();
    DeviceRoleSwitchState outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await primarySteps(deps, choice);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reported through the copied dependencies, so a failure is filed even when the controller no
    // longer exists.
    if (failure)
        outcome = failedWith(reportOperationFailure(deps.report, "becomePrimary", "become_primary_failed", failure));
    if (*alive)
        publish(outcome);
}

// Answers true only when the switch went through to its end; a refusal and a failure both answer
// false, with the reason in the published state.
QCoro::Task<bool> DeviceRoleController::becomeSecondary(std::string primaryIp, std::optional<UnsyncedRowsChoice> unsynced) {
    const std::shared_ptr<bool> alive = alive_;
    const SwitchDeps deps = deps_;
    publishBusy();
    DeviceRoleSwitchState outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await secondarySteps(deps, std::move(primaryIp), unsynced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        outcome = failedWith(reportOperationFailure(deps.report, "becomeSecondary", "become_secondary_failed", failure));
    // Taken before publishing and independent of the alive flag, so the caller gets its answer
    // either way.
    const bool switched = outcome.done == std::optional<std::string>("secondary");
    if (*alive)
        publish(outcome);
    co_return switched;
}

// Changes and publishes nothing: it gives the count that the matching switch checks, true for
// becomePrimary and false for becomeSecondary. A missing step throws to the caller.
QCoro::Task<std::int64_t> DeviceRoleController::pendingUnsyncedRows(bool forPrimary) {
    const std::int64_t rows = co_await rowsAtRisk(deps_.steps, forPrimary);
    co_return rows;
}

// Here a missing step means no unfinished work, not an error.
QCoro::Task<bool> DeviceRoleController::egiftUnfinishedWork() {
    if (!deps_.steps.egiftUnfinishedWork)
        co_return false;
    const bool unfinished = co_await deps_.steps.egiftUnfinishedWork();
    co_return unfinished;
}

} // namespace glimmerpad::settings
