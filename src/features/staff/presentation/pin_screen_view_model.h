#pragma once

#include "features/staff/data/pin_login_failure.h"
#include "features/staff/presentation/reconnect_primary_view_model.h"
#include "features/staff/presentation/staff_session_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace glimmerpad {
class AppLocalizations;
}

namespace glimmerpad::staff {

// The failure message of a sign-in in the active language; none counts as a wrong PIN. The
// attempt limiter's refusal names the seconds to wait.
QString pinLoginFailureMessage(std::optional<PinLoginFailureKind> kind, std::optional<int> retryAfterSeconds = {});

// The PIN sign-in screen: the typed digits, the sign-in with its failures and recovery paths
// ("Fix connection", "Trouble logging in?", the owner PIN reset completed on this keypad).
class PinScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for the PIN screen")
    Q_PROPERTY(glimmerpad::staff::StaffSessionModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    Q_PROPERTY(bool messageIsNotice READ messageIsNotice NOTIFY changed)
    Q_PROPERTY(int filledCount READ filledCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool resetMode READ resetMode NOTIFY changed)
    Q_PROPERTY(bool showFixConnection READ showFixConnection NOTIFY changed)
    Q_PROPERTY(QString primaryAddress READ primaryAddress NOTIFY changed)
    // The "Fix connection" dialog.
    Q_PROPERTY(glimmerpad::staff::ReconnectPrimaryViewModel* reconnect READ reconnect CONSTANT)

public:
    static constexpr int kPinLength = 4;
    static constexpr int kTroubleStreak = 3;

    // Counts itself in the session model's PIN screens for as long as it lives (the sign-out guard
    // makes sure one shows). Its texts follow the language switches of `localizations` (the engine's).
    explicit PinScreenViewModel(StaffSessionModel* model = nullptr, AppLocalizations* localizations = nullptr,
                                QObject* parent = nullptr);
    ~PinScreenViewModel() override;

    StaffSessionModel* model() const { return model_; }
    ReconnectPrimaryViewModel* reconnect() const { return reconnect_; }
    void setModel(StaffSessionModel* model);

    QString title() const;
    QString message() const;
    bool messageIsError() const;
    bool messageIsNotice() const;
    int filledCount() const { return static_cast<int>(digits_.size()); }
    bool busy() const { return busy_; }
    bool resetMode() const { return grant_.has_value(); }
    bool showFixConnection() const;
    QString primaryAddress() const;
    int wrongPinStreak() const { return streak_; }

    Q_INVOKABLE void digit(const QString& digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void forgotPin();
    Q_INVOKABLE void backToLogin() { exitReset(); }
    // The answer of "Trouble logging in?": true when the owner chose to reset the PIN.
    Q_INVOKABLE void troubleAnswered(bool resetChosen);
    // The address the reconnect dialog closed with.
    Q_INVOKABLE void reconnectTo(const QString& address);

signals:
    void modelChanged();
    void changed();
    // The panel shakes and a heavy haptic is given.
    void refused();
    void selectionClick();
    void signedIn();
    void troubleLoggingIn();
    void reconnectRequested();
    void toastError(const QString& message);

private:
    enum class Override { none, mismatch, pinInUse, notAllowed, offline, failed };

    QCoro::Task<> submit();
    QCoro::Task<> submitResetStep();
    QCoro::Task<> runForgotPin();
    QCoro::Task<> runReconnect(QString address);
    void shakeBack(Override message, bool keepNewPin = false);
    void exitReset(Override message = Override::none);
    QString overrideText() const;

    QPointer<StaffSessionModel> model_;
    ReconnectPrimaryViewModel* reconnect_;
    QString digits_;
    bool busy_ = false;
    bool errorShown_ = false;
    std::optional<PinLoginFailureKind> failure_;
    std::optional<int> retryAfter_;
    bool connectionProblem_ = false;
    bool takenOverNotice_ = false;
    std::optional<PinResetGrant> grant_;
    std::optional<QString> firstNewPin_;
    Override override_ = Override::none;
    int streak_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::staff
