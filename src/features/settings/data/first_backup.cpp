/*
 * Pushes a sync backlog with repeated passes and tracks its progress for display. run() reads the
 * backlog, then loops over pass, status and sleep. phase_ leaves running either inside run() or
 * through continueInBackground(), which the loop notices after its current pass. The flag behind
 * disposed_ is shared with the coroutine, so it can still be tested once the controller is gone.
 * maybeShowFirstBackup stands apart and decides from a stored setting whether a dialog is offered
 * at all.
 */
#include "features/settings/data/first_backup.h"

#include "features/settings/data/settings_repository.h"

#include <QPointer>

#include <algorithm>

namespace glimmerpad::settings {

namespace {
constexpr std::int64_t kBacklogWithoutDialog = 300;
}

FirstBackupController::FirstBackupController(Operations operations, QObject* parent)
    : QObject(parent), ops_(std::move(operations)) {
    if (!ops_.clock)
        ops_.clock = [] { return std::chrono::steady_clock::now(); };
}

std::int64_t FirstBackupController::done() const {
    // If the pending count exceeds the starting total, the clamp gives 0 instead of a negative:
    // total 500 with 520 remaining is 0 done.
    return std::clamp<std::int64_t>(total_ - remaining_, 0, total_);
}

double FirstBackupController::fraction() const {
    if (total_ <= 0)
        return 1.0;
    return std::clamp(static_cast<double>(done()) / static_cast<double>(total_), 0.0, 1.0);
}

void FirstBackupController::notify() {
    if (!*disposed_)
        emit changed();
}

void FirstBackupController::continueInBackground() {
    if (phase_ != FirstBackupPhase::running)
        return;
    phase_ = FirstBackupPhase::released;
    notify();
}

void FirstBackupController::dispose() {
    *disposed_ = true;
}

QCoro::Task<> FirstBackupController::run() {
    if (phase_ != FirstBackupPhase::running)
        co_return;
    // These copies live in the coroutine frame, because the controller may be deleted during any
    // co_await; members may be touched again only after the check that follows each one.
    const std::shared_ptr<bool> disposed = disposed_;
    const Operations ops = ops_;
    QPointer<FirstBackupController> self(this);
    const std::int64_t backlog = co_await ops.readBacklog();
    if (*disposed || !self)
        co_return;
    total_ = remaining_ = backlog;
    if (backlog <= 0) {
        phase_ = FirstBackupPhase::complete;
        notify();
        co_return;
    }
    notify();
    // Progress is measured against the lowest count so far, not the previous one: from 400, the
    // counts 380, 390, 385 restart the stall clock only at 380.
    std::int64_t lowest = backlog;
    auto lastProgress = ops.clock();
    while (phase_ == FirstBackupPhase::running) {
        co_await ops.runPass();
        if (*disposed || !self)
            co_return;
        const FirstBackupStatus status = ops.readStatus();
        remaining_ = status.pendingCount;
        notify();
        // The user may have let go during the pass or in a changed() handler; without this check,
        // complete could overwrite released.
        if (phase_ != FirstBackupPhase::running)
            break;
        if (remaining_ < 1) {
            phase_ = FirstBackupPhase::complete;
            break;
        }
        if (status.offline || status.unauthorized || status.pendingActivation || status.deviceConflict) {
            phase_ = FirstBackupPhase::released;
            break;
        }
        const auto now = ops.clock();
        if (remaining_ < lowest) {
            lowest = remaining_;
            lastProgress = now;
        } else if (now - lastProgress >= kStallLimit) {
            phase_ = FirstBackupPhase::released;
            break;
        }
        co_await ops.sleep(kPollInterval);
        if (*disposed || !self)
            co_return;
    }
    notify();
}

QCoro::Task<std::optional<FirstBackupPhase>> maybeShowFirstBackup(
    std::shared_ptr<SettingsRepository> settings, std::function<QCoro::Task<std::int64_t>()> readBacklog,
    std::function<QCoro::Task<std::optional<FirstBackupPhase>>()> showDialog, std::function<bool()> stillShown) {
    const bool alreadyDone = co_await settings->getFirstBackupDone();
    if (alreadyDone || !stillShown())
        co_return std::nullopt;
    const std::int64_t backlog = co_await readBacklog();
    if (backlog <= kBacklogWithoutDialog) {
        co_await settings->setFirstBackupDone();
        co_return std::nullopt;
    }
    // The screen may have closed during the read. Leaving here keeps the setting unset, so a later
    // call can still offer the backup.
    if (!stillShown())
        co_return std::nullopt;
    const std::optional<FirstBackupPhase> result = co_await showDialog();
    // Not reached when showDialog throws, so a failed dialog leaves the setting unset.
    co_await settings->setFirstBackupDone();
    co_return result;
}

} // namespace glimmerpad::settings
