/*
 * Runs the first backup behind a dialog and tells the user how it ended. offerFirstBackup turns
 * the sync passes into controller operations, passes showDialog to maybeShowFirstBackup as the way
 * to show them, and toasts the phase that comes back. showDialog makes the model, starts it and
 * waits for the dialog. The model owns the controller, forwards its changes to QML and emits ended
 * once when the phase leaves running.
 */
#include "features/settings/presentation/first_backup_dialog_model.h"

#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

#include <coroutine>

namespace glimmerpad::settings {

namespace {

// Resumes the waiting coroutine when the timer fires.
struct TimerWait {
    // Not owned: the timer belongs to the coroutine that awaits this.
    utils::Timer* timer;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { timer->start(delay, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};

// The coroutine's frame owns the timer across the wait. Were it destroyed earlier, its callback
// would not resume the caller.
QCoro::Task<> sleepOn(utils::TimerFactory timers, std::chrono::milliseconds delay) {
    std::unique_ptr<utils::Timer> timer = timers();
    TimerWait wait{timer.get(), delay};
    co_await wait;
}

QCoro::Task<std::optional<FirstBackupPhase>> showDialog(KitDialogs* dialogs, FirstBackupController::Operations ops) {
    if (!dialogs)
        co_return std::nullopt;
    // Made without a parent, so this function has to delete it.
    auto* model = new FirstBackupDialogModel(std::move(ops));
    model->start();
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(model)}};
    const QVariant answer = co_await dialogs->showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/FirstBackupDialog.qml")), properties);
    const FirstBackupPhase phase = model->phase();
    // Deferred, because the dialog may answer from inside one of the model's own signals, which
    // must finish first.
    model->deleteLater();
    // Closed without an answer while still running means there is no outcome to report. A run that
    // has ended counts even without an answer.
    if (!answer.isValid() && phase == FirstBackupPhase::running)
        co_return std::nullopt;
    co_return phase;
}

} // namespace

FirstBackupDialogModel::FirstBackupDialogModel(FirstBackupController::Operations operations, QObject* parent)
    : QObject(parent), controller_(std::make_unique<FirstBackupController>(std::move(operations))) {
    connect(controller_.get(), &FirstBackupController::changed, this, &FirstBackupDialogModel::onChanged);
}

FirstBackupDialogModel::~FirstBackupDialogModel() {
    // The run still under way ends at its next step without a word.
    controller_->dispose();
}

void FirstBackupDialogModel::start() {
    // A second call must not begin another run on the same controller.
    if (started_)
        return;
    started_ = true;
    // The controller lives until this model goes, and the run stops at its next step after that.
    utils::detach(controller_->run(), {});
}

void FirstBackupDialogModel::continueInBackground() {
    controller_->continueInBackground();
}

void FirstBackupDialogModel::onChanged() {
    emit changed();
    // The bindings get their last values before ended goes out. Later changes still reach them,
    // but ended is not sent again.
    if (endedSent_ || controller_->phase() == FirstBackupPhase::running)
        return;
    endedSent_ = true;
    // Whatever phase is neither running nor complete goes out as "released".
    emit ended(controller_->phase() == FirstBackupPhase::complete ? QStringLiteral("complete") : QStringLiteral("released"));
}

FirstBackupController::Operations firstBackupOperations(boot::FirstBackupPasses passes, utils::TimerFactory timers,
                                                        std::function<std::chrono::steady_clock::time_point()> clock) {
    FirstBackupController::Operations ops;
    ops.clock = std::move(clock);
    ops.readBacklog = passes.backlog;
    ops.runPass = passes.runForcedPass;
    const utils::TimerFactory sleepers = utils::orEventLoopTimers(std::move(timers));
    ops.sleep = [sleepers](std::chrono::milliseconds delay) { return sleepOn(sleepers, delay); };
    // Copied on its own, so the closure does not depend on the `passes` argument, which ends with
    // this call.
    const auto status = passes.status;
    ops.readStatus = [status] {
        const boot::CloudSyncProgress p = status();
        FirstBackupStatus s;
        s.pendingCount = p.pendingCount;
        s.offline = p.offline;
        s.unauthorized = p.unauthorized;
        s.pendingActivation = p.pendingActivation;
        s.deviceConflict = p.deviceConflict;
        return s;
    };
    return ops;
}

QCoro::Task<> offerFirstBackup(FirstBackupOffer offer) {
    const FirstBackupController::Operations ops = firstBackupOperations(offer.passes, offer.timers, offer.clock);
    KitDialogs* dialogs = offer.dialogs;
    // Without a check, the screen counts as shown.
    const std::function<bool()> stillShown = offer.stillShown ? offer.stillShown : [] { return true; };
    const std::function<QCoro::Task<std::optional<FirstBackupPhase>>()> show = [dialogs, ops] {
        return showDialog(dialogs, ops);
    };
    const std::optional<FirstBackupPhase> result =
        co_await maybeShowFirstBackup(offer.settings, ops.readBacklog, show, stillShown);
    // Asked again, as the screen may have closed during the dialog. The toast is a QPointer and
    // turns null when its object is destroyed.
    if (!result || !stillShown() || !offer.toast)
        co_return;
    if (*result == FirstBackupPhase::complete)
        offer.toast->success(tr3("Backup complete", "備份完成", "备份完成"));
    else if (*result == FirstBackupPhase::released)
        offer.toast->warning(tr3("Backup will continue in the background", "備份會在背景繼續", "备份会在背景继续"));
}

} // namespace glimmerpad::settings
