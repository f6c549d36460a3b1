#pragma once

#include "core/utils/input_validation.h"
#include "core/utils/timer.h"
#include "features/staff/data/owner_pin_reset_service.h"
#include "features/staff/presentation/staff_screen_services.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::staff {

// The owner PIN reset dialog: confirm being the owner, e-mail a one-time code, check it with the
// cloud and pick the owner whose PIN is reset. It ends with `finished(verified)` or `cancelled()`.
class OwnerPinResetDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff module makes it for its dialog")
    Q_PROPERTY(Step step READ step NOTIFY changed)
    Q_PROPERTY(SendState sendState READ sendState NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    // The error line of the code step: the last error, or the lock's message while locked.
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    // Seconds until a resend is allowed; -1 when it is allowed now.
    Q_PROPERTY(int cooldownSeconds READ cooldownSeconds NOTIFY changed)
    Q_PROPERTY(bool codeEnabled READ codeEnabled NOTIFY changed)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY changed)
    // Owners to pick from: {"staffId", "name", "email"}.
    Q_PROPERTY(QVariantList owners READ owners NOTIFY changed)

public:
    enum class Step { Confirm, Email, Code, Pick };
    Q_ENUM(Step)
    enum class SendState { Sending, Sent, Failed };
    Q_ENUM(SendState)

    // The reset's service is read at each step (none while the device has no primary).
    explicit OwnerPinResetDialogViewModel(StaffScreenServices services, QObject* parent = nullptr);
    ~OwnerPinResetDialogViewModel() override;

    Step step() const { return step_; }
    SendState sendState() const { return sendState_; }
    bool busy() const { return busy_; }
    bool locked() const;
    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString code() const { return code_; }
    // Digits only, at most 6; the sixth starts the check.
    void setCode(const QString& code);
    QString emailError() const;
    QString codeError() const;
    int cooldownSeconds() const;
    bool codeEnabled() const { return !busy_ && !locked(); }
    bool resendEnabled() const { return !busy_ && cooldownSeconds() < 0; }
    QVariantList owners() const;

    Q_INVOKABLE void cancel();
    Q_INVOKABLE void continueAsOwner();
    Q_INVOKABLE void backToConfirm();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void resend();
    Q_INVOKABLE void backToEmail();
    Q_INVOKABLE void pickOwner(qint64 staffId);

    static constexpr int kLockSeconds = 900;
    static constexpr int kCodeLifetimeSeconds = 300;
    static constexpr int kCooldownSeconds = 59;

signals:
    void changed();
    // The dialog closes with this proof.
    void finished(QString token, qint64 staffId);
    void cancelled();
    // A failed check: the heavy haptic.
    void rejected();

private:
    enum class CodeProblem {
        none,
        sendTooMany,
        sendOffline,
        sendFailed,
        expired,
        invalid,
        locked,
        verifyFailed,
        noOwner
    };

    void send(bool resending);
    QCoro::Task<> requestCode(int seq, QString email);
    void sendFailed(std::exception_ptr failure);
    QCoro::Task<> verify();
    void startCooldown();
    void stopCooldown();
    void lock();
    QDateTime now() const { return services_.screen.now(); }
    std::shared_ptr<OwnerPinResetPort> service() const;
    void report(const char* what, const char* reason, const std::exception_ptr& error, bool attach);

    StaffScreenServices services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Step step_ = Step::Confirm;
    int requestSeq_ = 0;
    SendState sendState_ = SendState::Sending;
    bool busy_ = false;
    QString email_;
    QString code_;
    std::optional<utils::OnboardingError> emailError_;
    CodeProblem codeError_ = CodeProblem::none;
    std::optional<QDateTime> codeSentAt_;
    int wrongCodes_ = 0;
    std::optional<QDateTime> lockedUntil_;
    QTimer lockTimer_;
    // The countdown runs from this moment; the timer only redraws it every second.
    std::optional<QDateTime> cooldownFrom_;
    QTimer cooldownTimer_;
    std::vector<StaffDto> owners_;
    std::optional<QString> token_;
};

// The reset's success dialog: closes itself after its display time.
class OwnerPinResetSuccessViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff module makes it for its dialog")
public:
    // The timers are the screens' (a test moves the display time on by hand).
    explicit OwnerPinResetSuccessViewModel(utils::TimerFactory timers, QObject* parent = nullptr);
    ~OwnerPinResetSuccessViewModel() override;
    static constexpr int kDisplayMs = 3000;
    Q_INVOKABLE void start();
    bool running() const { return timer_->isActive(); }
signals:
    void done();

private:
    std::unique_ptr<utils::Timer> timer_;
};

} // namespace glimmerpad::staff
