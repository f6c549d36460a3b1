#pragma once

// The first backup's dialog and the offer that opens it. The dialog's model runs the forced sync
// passes from the moment it is made and closes the dialog once the outbox is empty or the run lets
// go; "Continue in background" lets go at once. The offer shows the dialog only for a backlog above
// 300 rows, marks the first backup done whatever the dialog ends with, and says how it ended.

#include "features/settings/data/first_backup.h"
#include "core/utils/timer.h"
#include "shared/boot/first_backup_passes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {
class AppToast;
class KitDialogs;
}

namespace glimmerpad::settings {

class SettingsRepository;

class FirstBackupDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The first backup's offer makes it for its dialog")
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(double done READ done NOTIFY changed)
    Q_PROPERTY(double total READ total NOTIFY changed)

public:
    FirstBackupDialogModel(FirstBackupController::Operations operations, QObject* parent = nullptr);
    ~FirstBackupDialogModel() override;

    double fraction() const { return controller_->fraction(); }
    double done() const { return static_cast<double>(controller_->done()); }
    double total() const { return static_cast<double>(controller_->total()); }
    FirstBackupPhase phase() const { return controller_->phase(); }

    // Starts the run (once).
    void start();
    Q_INVOKABLE void continueInBackground();

signals:
    void changed();
    // The run ended: "complete" or "released".
    void ended(const QString& phase);

private:
    void onChanged();

    std::unique_ptr<FirstBackupController> controller_;
    bool started_ = false;
    bool endedSent_ = false;
};

// The operations of a first backup over the cloud sync's passes: the backlog, a forced pass, a
// wait on the given timers, and the status after the pass.
// `clock`: the steady clock when empty.
FirstBackupController::Operations firstBackupOperations(
    boot::FirstBackupPasses passes, utils::TimerFactory timers,
    std::function<std::chrono::steady_clock::time_point()> clock = {});

struct FirstBackupOffer {
    std::shared_ptr<SettingsRepository> settings;
    boot::FirstBackupPasses passes;
    utils::TimerFactory timers;
    std::function<std::chrono::steady_clock::time_point()> clock;   // the steady clock when empty
    KitDialogs* dialogs = nullptr;
    QPointer<AppToast> toast;
    // Whether the screen that offers it is still shown.
    std::function<bool()> stillShown;
};

// Offers the first backup once (its dialog over the kit's overlay); toasts how it ended while the
// screen is still shown. Failures reach the caller.
QCoro::Task<> offerFirstBackup(FirstBackupOffer offer);

} // namespace glimmerpad::settings
