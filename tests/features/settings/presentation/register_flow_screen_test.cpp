// The "Enable cloud upload" page against the stand-in cloud: a store made without an account gets
// one through the e-mail step, the code pad and (when the address has an account already) the
// transfer confirmation. What each step shows, the pad's rules (six digits, the delayed submission,
// a refused code, the resend cooldown) on manual timers, and how the page closes.

#include "core/cloud/accounts_client.h"
#include "core/storage/secure_credential_store.h"
#include "features/settings/data/register_controller.h"
#include "features/settings/presentation/register_flow_view_model.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace settings;
using namespace std::chrono_literals;

struct RegisterPage {
    StandinCloud cloud;
    std::shared_ptr<network::AccountsClient> accounts = std::make_shared<network::AccountsClient>();
    storage::InMemorySecureStore secrets;
    std::optional<std::string> storeId;
    std::vector<std::string> statuses;
    std::vector<obs::ObsEventDraft> reports;
    ManualTimers timers;
    AppLocalizations catalogue{nullptr};
    std::unique_ptr<RegisterController> controller;
    std::unique_ptr<RegisterFlowViewModel> vm;
    // Before the window goes, the model it shows stays.
    QmlHarness harness{QSize(1280, 800)};
    std::vector<QString> toasts;
    int lastSerial = 0;
    std::unique_ptr<QSignalSpy> results;

    RegisterPage() {
        harness.toast().attachHost();
        QObject::connect(&harness.toast(), &AppToast::currentChanged, [this] {
            if (harness.toast().serial() != lastSerial && !harness.toast().message().isEmpty()) {
                lastSerial = harness.toast().serial();
                toasts.push_back(harness.toast().message());
            }
        });
        RegisterController::Deps d;
        d.cloud = [this] { return cloudOf(this); };
        d.report = [this](obs::ObsEventDraft draft) { reports.push_back(std::move(draft)); };
        controller = std::make_unique<RegisterController>(std::move(d));
    }
    ~RegisterPage() { setActiveLanguage(AppLanguage::English); }

    static QCoro::Task<RegisterCloud> cloudOf(RegisterPage* self) {
        RegisterCloud c;
        c.endpoint = self->cloud.url();
        c.accounts = self->accounts;
        c.secrets = &self->secrets;
        c.storeId = [self] { return ready(self->storeId); };
        c.setUserStatus = [self](std::string status) {
            self->statuses.push_back(std::move(status));
            return ready();
        };
        c.report = [self](obs::ObsEventDraft draft) { self->reports.push_back(std::move(draft)); };
        co_return c;
    }

    // The page as the program opens it; again after it was closed, over the same controller.
    void open() {
        if (vm) {
            results.reset();
            ASSERT_TRUE(harness.loadBlank());
        }
        ScreenServices s;
        s.timers = timers.factory();
        s.toast = &harness.toast();
        s.localizations = &catalogue;
        s.report = [this](obs::ObsEventDraft draft) { reports.push_back(std::move(draft)); };
        vm = std::make_unique<RegisterFlowViewModel>(*controller, s);
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/RegisterFlow.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}}));
        results = std::make_unique<QSignalSpy>(harness.root(), SIGNAL(result(QVariant)));
        ASSERT_TRUE(harness.waitForFrame());
    }

    void onboardAnonymousStore() {
        network::OnboardRequest r;
        r.nonce = "nonce-lotus";
        r.deviceId = "device-lotus";
        r.publicKey = "key-lotus";
        r.name = "Lotus Nails";
        const network::OnboardResult made = waitFor(accounts->onboard(r, cloud.url()), 20000);
        storeId = made.storeId;
        secrets.setDeviceToken(made.deviceToken);
    }
    std::string codeFor(const std::string& email) {
        const auto codes = jsonOf(cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=" + email));
        return codes["codes"].empty() ? std::string() : codes["codes"][0]["code"].get<std::string>();
    }
    void existingAccount(const std::string& email) {
        waitFor(accounts->login(email, cloud.url()), 20000);
        ASSERT_TRUE(waitFor(accounts->verifyOtp(email, codeFor(email), cloud.url()), 20000));
    }

    QQuickItem* shown(const QString& name) { return findVisibleItem(harness.view().contentItem(), name); }
    QString textOf(const QString& name) {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    void tap(const QString& name) {
        QQuickItem* item = shown(name);
        ASSERT_TRUE(item) << name.toStdString() << " is not shown";
        harness.click(item);
    }
    void keys(const std::string& digits) {
        for (char d : digits)
            tap(QStringLiteral("pinNumpadKey_") + QChar::fromLatin1(d));
    }
    // The controller's call ended and the page drew what followed.
    bool settled() {
        const bool idle = waitUntil([&] { return !controller->state().busy; }, 20000);
        return idle && harness.waitForFrame();
    }
    QString visible() { return visibleText(harness.view().contentItem()); }
    std::size_t verifies() { return cloud.requestsTo("POST", "/v1/auth/verify-otp").size(); }
};

TEST(RegisterFlowScreen, TheRegisterRoadThroughTheCodePadEndsOnceWithTrue) {
    RegisterPage page;
    page.onboardAnonymousStore();
    page.open();

    // The e-mail step, with the only arrow back of the flow.
    EXPECT_TRUE(page.shown("registerEmailStep"));
    EXPECT_TRUE(page.shown("registerFlowBack"));
    EXPECT_TRUE(page.visible().contains("Enable cloud upload"));
    EXPECT_TRUE(page.visible().contains("Add an email to your store account. We'll send a verification code."));
    EXPECT_FALSE(page.shown("registerConflictText"));
    page.harness.shotEveryScript(QStringLiteral("register_email"));
    page.shown("registerEmailField")->setProperty("text", QStringLiteral(" owner@lotus.example "));
    page.tap("registerSendCode");
    ASSERT_TRUE(page.settled());

    // The code step: no way back, six empty dots.
    ASSERT_TRUE(page.shown("registerOtpStep"));
    EXPECT_FALSE(page.shown("registerFlowBack"));
    EXPECT_TRUE(page.visible().contains("Enter the 6-digit code we emailed you."));
    EXPECT_TRUE(page.visible().contains("If that email has an account, we've sent a 6-digit code."));
    EXPECT_EQ(page.textOf("registerResendLabel"), "Resend code") << "the first resend is allowed at once";
    page.harness.shotEveryScript(QStringLiteral("register_code"));

    // Six digits and a seventh, which is ignored; the code goes 250 ms after the sixth, once.
    page.keys("0000007");
    EXPECT_EQ(page.vm->digitCount(), 6);
    EXPECT_EQ(page.vm->code(), "000000");
    page.timers.advance(249ms);
    EXPECT_EQ(page.verifies(), 0u);
    page.keys("1");
    page.tap("pinNumpadKey_backspace");
    EXPECT_EQ(page.vm->code(), "000000") << "nothing changes the pad while the code is on its way";
    page.timers.advance(1ms);
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(page.verifies(), 1u);

    // Refused: the pad empties, the dots turn to their error look, the toast says so; the next digit
    // ends the error look. A second refusal toasts again.
    EXPECT_EQ(page.vm->digitCount(), 0);
    EXPECT_TRUE(page.vm->codeRefused());
    ASSERT_EQ(page.toasts.size(), 1u);
    EXPECT_EQ(page.toasts.back(), "That code is wrong or expired. Try again.");
    page.harness.shotEveryLook(QStringLiteral("register_code_refused"));
    page.keys("1");
    EXPECT_FALSE(page.vm->codeRefused());
    page.tap("pinNumpadKey_C");
    page.keys("999999");
    page.timers.advance(250ms);
    ASSERT_TRUE(page.settled());
    ASSERT_EQ(page.toasts.size(), 2u);
    EXPECT_EQ(page.toasts.back(), "That code is wrong or expired. Try again.");

    // A resent code, then 30 seconds before the next.
    page.tap("registerResend");
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(page.toasts.back(), "Code resent");
    EXPECT_EQ(page.textOf("registerResendLabel"), "Resend in 30s");
    EXPECT_FALSE(page.vm->resendEnabled());
    page.tap("registerResend");
    EXPECT_EQ(page.cloud.requestsTo("POST", "/v1/auth/register-credentials").size(), 2u);
    page.timers.advance(29s);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_EQ(page.textOf("registerResendLabel"), "Resend in 1s");
    page.timers.advance(1s);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_EQ(page.textOf("registerResendLabel"), "Resend code");
    EXPECT_TRUE(page.vm->resendEnabled());

    // A failure of the cloud keeps the digits: one more digit after a backspace sends them again.
    const std::string code = page.codeFor("owner@lotus.example");
    page.cloud.script("POST", "/v1/auth/verify-otp", 503, "{}");
    page.keys(code);
    page.timers.advance(250ms);
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(page.toasts.back(), "Couldn't enable cloud upload. Please try again.");
    EXPECT_EQ(page.vm->digitCount(), 6);
    EXPECT_EQ(page.results->count(), 0);
    page.tap("pinNumpadKey_backspace");
    page.keys(code.substr(5));
    page.timers.advance(250ms);
    ASSERT_TRUE(page.settled());

    // Done: the page answers true, once, and the account is registered.
    ASSERT_TRUE(waitUntil([&] { return page.results->count() > 0; }));
    ASSERT_TRUE(page.harness.waitForFrame());
    ASSERT_EQ(page.results->count(), 1);
    EXPECT_EQ(page.results->at(0).at(0).toBool(), true);
    EXPECT_EQ(page.statuses, std::vector<std::string>{"registered"});
    EXPECT_EQ(page.controller->state().email, "owner@lotus.example");
}

TEST(RegisterFlowScreen, TheTransferRoadNamesTheAccountsStoresAndCancelsBackToTheAddress) {
    RegisterPage page;
    page.existingAccount("maya@studio.example");
    page.onboardAnonymousStore();
    page.open();
    page.shown("registerEmailField")->setProperty("text", QStringLiteral("maya@studio.example"));
    page.tap("registerSendCode");
    ASSERT_TRUE(page.settled());

    // The address has an account: the way to sign in to it and move this store there.
    ASSERT_TRUE(page.shown("registerConflictText"));
    EXPECT_EQ(page.textOf("registerConflictText"),
              "This email belongs to an existing account. Sign in to add this store to it — your other stores stay "
              "as they are.");
    page.harness.shotEveryScript(QStringLiteral("register_email_conflict"));
    page.tap("registerTransferButton");
    ASSERT_TRUE(page.settled());
    ASSERT_TRUE(page.shown("registerOtpStep"));

    // The account holds two stores this device may bind.
    page.cloud.script("GET", "/v1/me", 200,
                      R"({"userId":"u-maya","email":"maya@studio.example","stores":[)"
                      R"({"storeId":"s-a","storeCode":"A1","name":"A","active":true,"role":"owner"},)"
                      R"({"storeId":"s-b","storeCode":"B1","name":"B","active":true,"role":"owner"}]})");
    page.keys(page.codeFor("maya@studio.example"));
    page.timers.advance(250ms);
    ASSERT_TRUE(page.settled());
    ASSERT_TRUE(page.shown("registerConfirmStep"));
    EXPECT_FALSE(page.shown("registerFlowBack"));
    EXPECT_TRUE(page.visible().contains("Your account already has 2 store(s) (A, B). This store will be added to it — "
                                        "your existing stores aren't affected."));
    page.harness.shotEveryScript(QStringLiteral("register_confirm"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_TRUE(page.visible().contains("你的帳號目前已有 2 家店（A, B）。確認後，目前這家店也會加入此帳號，原有店面不受影響。"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_TRUE(page.visible().contains("你的账号目前已有 2 家店（A, B）。确认后，目前这家店也会加入此账号，原有店面不受影响。"));
    setActiveLanguage(AppLanguage::English);

    // A refused transfer is said on the step; "Cancel" goes back to the address on the register road.
    page.cloud.script("POST", "/v1/stores/transfer", 403, R"({"error":"not_owner"})");
    page.tap("registerConfirmAdd");
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(page.textOf("registerConfirmError"), "Couldn't add the store. Please try again.");
    page.harness.shotEveryLook(QStringLiteral("register_confirm_refused"));
    page.tap("registerConfirmCancel");
    ASSERT_TRUE(page.harness.waitForFrame());
    ASSERT_TRUE(page.shown("registerEmailStep"));
    EXPECT_TRUE(page.shown("registerFlowBack"));
    EXPECT_EQ(page.shown("registerEmailField")->property("text").toString(), "maya@studio.example");
    EXPECT_FALSE(page.controller->state().transferMode);
    EXPECT_EQ(page.results->count(), 0);
    EXPECT_TRUE(page.statuses.empty());
}

TEST(RegisterFlowScreen, TheArrowBackLeavesWithoutAnAnswerAndTheFlowGoesOnWhereItWas) {
    RegisterPage page;
    page.onboardAnonymousStore();
    page.open();
    page.shown("registerEmailField")->setProperty("text", QStringLiteral("owner@lotus.example"));
    page.tap("registerFlowBack");
    ASSERT_EQ(page.results->count(), 1);
    EXPECT_FALSE(page.results->at(0).at(0).isValid()) << "no answer: the caller does nothing";
    EXPECT_EQ(page.cloud.requestsTo("POST", "/v1/auth/register-credentials").size(), 0u);

    // Opened again after a code was asked for, the page shows the code step with an empty pad.
    waitFor(page.controller->requestRegister("owner@lotus.example"), 20000);
    page.open();
    EXPECT_TRUE(page.shown("registerOtpStep"));
    EXPECT_FALSE(page.shown("registerFlowBack"));
    EXPECT_EQ(page.vm->digitCount(), 0);
    // The flow ended elsewhere: opened now, the page closes at once with true.
    waitFor(page.controller->submitCode(page.codeFor("owner@lotus.example")), 20000);
    ASSERT_TRUE(waitUntil([&] { return page.results->count() > 0; }));
    EXPECT_EQ(page.results->count(), 1);
    EXPECT_TRUE(page.results->at(0).at(0).toBool());
    page.open();
    ASSERT_TRUE(waitUntil([&] { return page.results->count() > 0; }));
    EXPECT_TRUE(page.results->at(0).at(0).toBool());
}

} // namespace
} // namespace glimmerpad::test
