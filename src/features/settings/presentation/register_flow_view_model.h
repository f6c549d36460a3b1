#pragma once

// The "Enable cloud upload" page over the program's one RegisterController: which of its three
// steps shows (the e-mail form, the code pad, the transfer confirmation), the words each step shows
// for the controller's state, and the code pad's own state (the digits typed, the refused look, the
// pending submission and the resend cooldown), which lives only while the pad is shown. The page
// holds no flow state: the controller keeps it, so a page opened again shows the step left. Once the
// flow has reached its end the page is told, once, to close.

#include "features/settings/data/register_controller.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::utils {
class Timer;
}

namespace glimmerpad::settings {

// The confirmation's subtitle for the account's stores this device may bind, in the active language.
QString registerConfirmSubtitle(const std::vector<network::StoreSummary>& stores);

class RegisterFlowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings module makes it for the page")
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool backShown READ backShown NOTIFY changed)
    Q_PROPERTY(bool conflictShown READ conflictShown NOTIFY changed)
    Q_PROPERTY(QString confirmSubtitle READ confirmSubtitle NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(bool codeRefused READ codeRefused NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(int cooldown READ cooldown NOTIFY changed)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY changed)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY changed)

public:
    static constexpr int codeLength = 6;
    static constexpr int submitDelayMs = 250;
    static constexpr int resendCooldownSeconds = 30;

    RegisterFlowViewModel(RegisterController& controller, ScreenServices services, QObject* parent = nullptr);
    ~RegisterFlowViewModel() override;

    QString step() const;
    QString email() const { return QString::fromStdString(state().email); }
    bool busy() const { return state().busy; }
    QString error() const { return QString::fromStdString(state().error.value_or("")); }
    bool backShown() const { return state().step == RegisterStep::email; }
    bool conflictShown() const { return state().error == kRegisterEmailConflict; }
    QString confirmSubtitle() const { return registerConfirmSubtitle(state().transferStores); }
    QString confirmError() const;
    int digitCount() const { return static_cast<int>(digits_.size()); }
    bool codeRefused() const { return codeRefused_; }
    bool submitting() const { return submitting_; }
    int cooldown() const { return cooldown_; }
    QString resendLabel() const;
    bool resendEnabled() const { return !busy() && cooldown_ == 0; }
    // The code as typed so far.
    QString code() const { return digits_; }

    // The e-mail step: "Send code" (and the keyboard's done key), "Sign in & add this store".
    Q_INVOKABLE void sendCode(const QString& address);
    Q_INVOKABLE void startTransfer();
    // The code pad's keys and the resend button.
    Q_INVOKABLE void digit(const QString& digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void resend();
    // The confirmation: "Add this store", "Cancel".
    Q_INVOKABLE void confirmTransfer();
    Q_INVOKABLE void cancelTransfer();

signals:
    void changed();
    // The flow has reached its end: the page closes with true (told once).
    void finished();
    // A code was refused: the pad shakes the device.
    void codeRefusedNow();

private:
    const RegisterState& state() const { return controller_->state(); }
    void onState();
    void enterCodeStep();
    void leaveCodeStep();
    void startCooldown();
    void tick();
    void submitNow();
    void toastError(const QString& text) const;

    QPointer<RegisterController> controller_;
    ScreenServices services_;
    // What the last state said, to tell what changed.
    RegisterStep lastStep_;
    std::optional<std::string> lastError_;
    int lastNonce_ = 0;
    bool finished_ = false;
    // The code pad.
    QString digits_;
    bool codeRefused_ = false;
    bool submitting_ = false;
    int cooldown_ = 0;
    std::unique_ptr<utils::Timer> submitTimer_;
    std::unique_ptr<utils::Timer> cooldownTimer_;
};

} // namespace glimmerpad::settings
