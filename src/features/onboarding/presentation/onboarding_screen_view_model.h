#pragma once

// The new-store wizard as the screen shows it: the page on view, the side panel's steps, the bottom
// bar, and the four pages of the new-store path (store information, owner account, service setup
// and the closing page) over the one draft the onboarding controller keeps. Every edit goes into the
// draft at once; the draft is kept on the device three seconds after the last change (never the
// PIN), and a draft kept from an earlier run is taken back when the wizard opens on a blank one.
// The closing page's button makes the store; the screen then offers the first backup, asks for push
// registration and goes to the dashboard. The welcome page's other road signs in to a cloud
// account: a landing page with three choices, then the sign-in panel, whose owner step writes the
// same draft's name and PIN.

#include "core/utils/input_validation.h"
#include "features/onboarding/presentation/sign_in_panel_view_model.h"
#include "core/utils/timer.h"
#include "shared/ui/field_validation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad {
class AppLocalizations;
}

namespace glimmerpad::onboarding {

class OnboardingController;
class OnboardingDraftStore;

class OnboardingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for the onboarding screen")
    // A new store: 0 welcome, 1 store information, 2 owner account, 3 service setup, 4 closing page.
    // Signing in: 0 welcome, 1 landing, 2 the sign-in panel.
    Q_PROPERTY(int page READ page NOTIFY changed)
    // "" until the welcome page is answered, then "signUp" or "signIn".
    Q_PROPERTY(QString entry READ entry NOTIFY changed)
    Q_PROPERTY(bool signInActive READ signInActive NOTIFY changed)
    Q_PROPERTY(glimmerpad::onboarding::SignInPanelViewModel* signIn READ signIn CONSTANT)
    // The owner page asks for the phone and e-mail (the new store's road) or the name alone.
    Q_PROPERTY(bool ownerContactFields READ ownerContactFields NOTIFY changed)
    Q_PROPERTY(bool finishing READ finishing NOTIFY changed)
    // Unknown (undefined) until the first check answers.
    Q_PROPERTY(QVariant online READ online NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY changed)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed)
    Q_PROPERTY(bool showNext READ showNext NOTIFY changed)
    Q_PROPERTY(bool nextValid READ nextValid NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    // The bar's forward button spins (the code being sent).
    Q_PROPERTY(bool barBusy READ barBusy NOTIFY changed)
    // The store information page.
    Q_PROPERTY(QString storeName READ storeName NOTIFY changed)
    Q_PROPERTY(QString storePhone READ storePhone NOTIFY changed)
    Q_PROPERTY(QString storeStreet READ storeStreet NOTIFY changed)
    Q_PROPERTY(QString storeSuite READ storeSuite NOTIFY changed)
    Q_PROPERTY(QString storeCity READ storeCity NOTIFY changed)
    Q_PROPERTY(QString storeState READ storeState NOTIFY changed)
    Q_PROPERTY(QString storeStateLabel READ storeStateLabel NOTIFY changed)
    Q_PROPERTY(QString storeZip READ storeZip NOTIFY changed)
    Q_PROPERTY(QVariantMap hours READ hours NOTIFY changed)
    Q_PROPERTY(QVariantList stateOptions READ stateOptions CONSTANT)
    // Each field's shown fault by its key ("name", "phone", ... "hours"), in the active language.
    Q_PROPERTY(QVariantMap storeErrors READ storeErrors NOTIFY changed)
    // The owner account page.
    Q_PROPERTY(QString ownerName READ ownerName NOTIFY changed)
    Q_PROPERTY(QString ownerPhone READ ownerPhone NOTIFY changed)
    Q_PROPERTY(QString ownerEmail READ ownerEmail NOTIFY changed)
    Q_PROPERTY(QVariantMap ownerErrors READ ownerErrors NOTIFY changed)
    Q_PROPERTY(int pinFilled READ pinFilled NOTIFY changed)
    Q_PROPERTY(bool pinSet READ pinSet NOTIFY changed)
    Q_PROPERTY(QString pinTitle READ pinTitle NOTIFY changed)
    Q_PROPERTY(QString pinError READ pinError NOTIFY changed)
    // The service setup page: the selected mode ("" when the switches match none) and the switches.
    Q_PROPERTY(QString selectedMode READ selectedMode NOTIFY changed)
    Q_PROPERTY(bool autoAssignStaff READ autoAssignStaff NOTIFY changed)
    Q_PROPERTY(bool autoStartService READ autoStartService NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kSaveDelay{3000};
    static constexpr std::chrono::milliseconds kPinSettle{250};

    struct Deps {
        OnboardingController* controller = nullptr;
        std::shared_ptr<OnboardingDraftStore> drafts;
        // Whether the device has a network now (the offline banner); none: unknown.
        std::function<QCoro::Task<bool>()> online;
        // Offers the first backup once the store is made; told whether its caller is still shown.
        std::function<QCoro::Task<>(std::function<bool()> stillShown)> firstBackup;
        // Offers the welcome tour once the owner is signed in.
        std::function<QCoro::Task<>()> welcomeTour;
        // Asks the push service to register now; its failures are dropped.
        std::function<QCoro::Task<>()> registerPush;
        // The store's language ("en", "zh", "zh-Hans"); none switches the program's language only.
        std::function<QCoro::Task<>(std::string tag)> setLanguage;
        std::function<void(const QString& location)> go;
        utils::TimerFactory timers;
        // The catalogue whose language switch re-words the screen.
        QPointer<AppLocalizations> localizations;
        std::function<void(std::exception_ptr)> report;
        // The account sign-in; none leaves its road closed.
        SignInController* signIn = nullptr;
        // After a restore: the screens' data read afresh.
        std::function<void()> invalidateAllDomains;
        // An extra device once enrolled: it becomes a secondary that has no primary address yet.
        std::function<void()> enrolledAsSecondary;
    };

    explicit OnboardingScreenViewModel(Deps deps, QObject* parent = nullptr);
    ~OnboardingScreenViewModel() override;

    int page() const { return page_; }
    QString entry() const { return entry_; }
    bool signInActive() const { return signInActive_; }
    SignInPanelViewModel* signIn() const { return signInPanel_; }
    bool ownerContactFields() const { return !signInActive_; }
    bool finishing() const { return finishing_; }
    QVariant online() const;
    QStringList steps() const;
    int stepIndex() const;
    bool showBack() const;
    bool showNext() const;
    bool nextValid() const;
    QString nextLabel() const;
    bool barBusy() const;

    QString storeName() const;
    QString storePhone() const;
    QString storeStreet() const;
    QString storeSuite() const;
    QString storeCity() const;
    QString storeState() const;
    QString storeStateLabel() const;
    QString storeZip() const;
    QVariantMap hours() const;
    QVariantList stateOptions() const;
    QVariantMap storeErrors() const;

    QString ownerName() const;
    QString ownerPhone() const;
    QString ownerEmail() const;
    QVariantMap ownerErrors() const;
    int pinFilled() const { return static_cast<int>(typed_.size()); }
    bool pinSet() const;
    QString pinTitle() const;
    QString pinError() const;

    QString selectedMode() const;
    bool autoAssignStaff() const;
    bool autoStartService() const;

    // After the first frame: a kept draft comes back when the wizard's own is blank.
    Q_INVOKABLE void restoreDraft();
    Q_INVOKABLE void checkOnline();
    // "signUp" opens the store information page, "signIn" the sign-in's landing page.
    Q_INVOKABLE void choose(const QString& entry);
    // The landing page's three roads, each from a fresh sign-in.
    Q_INVOKABLE void addDevice();
    Q_INVOKABLE void restoreMainPos();
    Q_INVOKABLE void openNewStore();
    Q_INVOKABLE void pickLanguage(const QString& code);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();

    // A store field's new text ("name", "phone", "street", "suite", "city", "zip"); answers what the
    // field keeps (the phone formatted, at most ten digits).
    Q_INVOKABLE QString editStore(const QString& field, const QString& text);
    Q_INVOKABLE void blurStore(const QString& field);
    Q_INVOKABLE void chooseState(const QString& code);
    Q_INVOKABLE void stateMenuClosed();
    Q_INVOKABLE void setHours(const QVariantMap& hours);

    // An owner field ("name", "phone", "email").
    Q_INVOKABLE QString editOwner(const QString& field, const QString& text);
    Q_INVOKABLE void blurOwner(const QString& field);
    Q_INVOKABLE void pinDigit(const QString& digit);
    Q_INVOKABLE void pinBackspace();
    Q_INVOKABLE void pinClear();

    Q_INVOKABLE void applyMode(const QString& mode);
    Q_INVOKABLE void toggleAutoAssign();
    Q_INVOKABLE void toggleAutoStart();

    // The closing page's button: makes the store (one run at a time).
    Q_INVOKABLE void finish();
    QCoro::Task<> runFinish();
    // The owner's name and PIN set after a sign-in: the store is finished under the owner.
    QCoro::Task<> finalizeSignIn();
    // The restored store's "Go To Dashboard".
    void finishRestore();

    // The words of a finish failure code, in the active language.
    static QString finishErrorMessage(const std::string& code);

signals:
    void changed();
    void toastError(const QString& message);
    // The field (its key, as "field-store-name") the page should scroll to.
    void scrollTo(const QString& fieldKey);

private:
    bool stepValid(int page) const;
    bool onEmailStep() const;
    bool restored() const;
    void startSignIn(void (*mode)(SignInController&));
    void exitSignIn();
    void signInChanged();
    std::map<utils::StoreField, utils::OnboardingError> storeIssues() const;
    std::map<utils::OwnerField, utils::OnboardingError> ownerIssues() const;
    void goTo(int page);
    void takeJoinedAddress();
    void draftChanged();
    void submitPin();
    void showStoreErrors();
    void showOwnerErrors();

    Deps deps_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int page_ = 0;
    QString entry_;
    bool signInActive_ = false;
    SignInPanelViewModel* signInPanel_ = nullptr;
    bool finalizing_ = false;
    bool finishing_ = false;
    std::optional<bool> online_;
    std::unique_ptr<utils::Timer> saveTimer_;
    std::unique_ptr<utils::Timer> pinTimer_;
    FieldValidation<utils::StoreField> storeShown_;
    FieldValidation<utils::OwnerField> ownerShown_;
    std::vector<QString> typed_;
    std::optional<QString> firstPin_;
    enum class PinProblem { none, mismatch, missing };
    PinProblem pinProblem_ = PinProblem::none;
    bool pinWaiting_ = false;
};

} // namespace glimmerpad::onboarding
