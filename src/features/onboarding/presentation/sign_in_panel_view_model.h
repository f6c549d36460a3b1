#pragma once

// The account sign-in as its panel and steps show it: the sign-in controller's state in the words
// and lists the step screens read, the controller's operations they call, and what each step keeps
// of its own while it is shown (the e-mail field's shown error, the code's typed digits, the resend
// countdown and the lock's end, the new store's typed name). A step's own part starts afresh each
// time its step is entered. The panel's toasts and its one notice come from here as signals.

#include "features/onboarding/data/sign_in_controller.h"
#include "core/utils/timer.h"
#include "shared/ui/field_validation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad {
class AppLocalizations;
}

namespace glimmerpad::onboarding {

// The words of a failed code request or sign-in ("signInError", "signInErrorOffline", ...) in the
// active language; none for every other code.
std::optional<QString> signInFailureMessage(const std::optional<std::string>& code);
// The body of the failed-restore screen.
QString restoreFailedSubtitleFor(bool networkError);
// The code step's words for the error it shows; empty for any other code.
QString signInCodeErrorMessage(const std::optional<std::string>& code);
// The wizard's Back steps back inside the new-store choices.
bool adoptBackSteps(const SignInState& state);
// The wizard's Back leaves the sign-in for the landing page.
bool adoptBackExits(const SignInState& state);

class SignInPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The onboarding screen makes it with its sign-in")
    // The step shown: "email", "otp", "pickStore", "confirmRestore", "ownerPin", "enrollDone", "done",
    // "restoring", "restoredDone", "blocked", "restoreFailed", "chooseStoreType", "pickOrganization".
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool secondaryMode READ secondaryMode NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    // "firstStore", "newBusiness" or "branch".
    Q_PROPERTY(QString createKind READ createKind NOTIFY changed)
    // "verifying", "downloading" or "syncing".
    Q_PROPERTY(QString restorePhase READ restorePhase NOTIFY changed)
    Q_PROPERTY(QString restoreFailedSubtitle READ restoreFailedSubtitle NOTIFY changed)
    // The account's stores: {name, subtitle, bindable}, in the cloud's order.
    Q_PROPERTY(QVariantList stores READ stores NOTIFY changed)
    Q_PROPERTY(bool anyStoreBindable READ anyStoreBindable NOTIFY changed)
    // The businesses a new branch may go into: {title, subtitle}.
    Q_PROPERTY(QVariantList organizations READ organizations NOTIFY changed)
    // The e-mail step: the text typed (what the wizard's Next sends) and the error shown under it.
    Q_PROPERTY(QString emailDraft READ emailDraft NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    // The code step.
    Q_PROPERTY(int codeFilled READ codeFilled NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(bool codeLocked READ codeLocked NOTIFY changed)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY changed)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY changed)
    // The new store's name form.
    Q_PROPERTY(QString storeNameTyped READ storeNameTyped NOTIFY changed)
    Q_PROPERTY(bool canCreateStore READ canCreateStore NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kCodeSettle{250};
    static constexpr int kResendCooldownSeconds = 30;
    static constexpr int kCodeLength = 6;

    struct Deps {
        SignInController* controller = nullptr;
        utils::TimerFactory timers;
        // The catalogue whose language switch re-words the steps.
        QPointer<AppLocalizations> localizations;
        // Files what escaped an operation (the controller reports its own failures).
        std::function<void(std::exception_ptr)> report;
    };

    explicit SignInPanelViewModel(Deps deps, QObject* parent = nullptr);
    ~SignInPanelViewModel() override;

    const SignInState& state() const;

    QString step() const;
    bool busy() const { return state().busy; }
    QString email() const { return QString::fromStdString(state().email); }
    bool secondaryMode() const { return state().secondaryMode; }
    bool creating() const { return state().creating; }
    QString createKind() const;
    QString restorePhase() const;
    QString restoreFailedSubtitle() const { return restoreFailedSubtitleFor(state().restoreNetworkError); }
    QVariantList stores() const;
    bool anyStoreBindable() const;
    QVariantList organizations() const;
    QString emailDraft() const { return emailDraft_; }
    QString emailError() const;
    int codeFilled() const { return static_cast<int>(digits_.size()); }
    QString codeError() const;
    bool codeLocked() const;
    QString resendLabel() const;
    bool resendEnabled() const { return !busy() && !cooldown_; }
    QString storeNameTyped() const { return storeName_; }
    bool canCreateStore() const { return !busy() && !storeName_.trimmed().isEmpty(); }

    // The e-mail step: each edit (`edited` false for the first frame's copy), the field's blur, the
    // keyboard's done key, and a submit attempt of the wizard's Next with no valid address.
    Q_INVOKABLE void emailEdited(const QString& text, bool edited);
    Q_INVOKABLE void emailBlurred();
    Q_INVOKABLE void submitEmail(const QString& text);
    void showEmailErrors();
    // Sends the code to the address as typed.
    void requestCode(const QString& email);

    // The code step's keypad; a digit answers whether it was taken.
    Q_INVOKABLE bool codeDigit(const QString& digit);
    Q_INVOKABLE void codeBackspace();
    Q_INVOKABLE void codeClear();
    Q_INVOKABLE void resend();

    // The store choices.
    Q_INVOKABLE void pickStore(int index);
    Q_INVOKABLE void editStoreName(const QString& text);
    Q_INVOKABLE void createStore();
    Q_INVOKABLE void chooseStoreType(const QString& kind);
    Q_INVOKABLE void pickOrganization(int index);

    // The restore.
    Q_INVOKABLE void confirmRestore();
    Q_INVOKABLE void cancelRestore();
    Q_INVOKABLE void retryRestore();

signals:
    void changed();
    void toastError(const QString& message);
    void toastSuccess(const QString& message);
    // The new store went into a business the user does not own.
    void othersBusinessNotice();
    // A wrong, expired or locked code came back: the keypad's owner shakes.
    void codeRejected();

private:
    void stateChanged();
    void enterStep(SignInStep step);
    void notifyPanel(const std::optional<SignInState>& previous, const SignInState& next);
    void notifyCodeStep(const std::optional<SignInState>& previous, const SignInState& next);
    void startResendCooldown();
    void armLockTimer();
    void run(QCoro::Task<> task);

    Deps deps_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<SignInState> last_;
    // Raised each time a step is entered: a delayed action of a step that has gone does nothing.
    int entry_ = 0;

    QString emailDraft_;
    // The e-mail field's shown error, made afresh with each e-mail step.
    std::unique_ptr<FieldValidation<int>> emailShown_;

    std::vector<QString> digits_;
    std::optional<std::string> codeError_;
    bool submitting_ = false;
    std::optional<int> cooldown_;
    std::unique_ptr<utils::Timer> cooldownTimer_;
    std::unique_ptr<utils::Timer> lockTimer_;
    std::unique_ptr<utils::Timer> submitTimer_;

    QString storeName_;
};

} // namespace glimmerpad::onboarding
