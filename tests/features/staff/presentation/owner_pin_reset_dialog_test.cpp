// The owner PIN reset dialog: code requests, code checks, the lock after wrong codes, the owner pick.

#include "core/cloud/accounts_client.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "features/staff/presentation/owner_pin_reset_dialog_view_model.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace glimmerpad;
using staff::OwnerPinResetDialogViewModel;
using Step = OwnerPinResetDialogViewModel::Step;

namespace {

// The cloud and the primary as the dialog sees them: answers set per test, calls counted.
class OwnerResetFakePort : public staff::OwnerPinResetPort {
public:
    // Both counters go up on entry, before any wait or failure, so failed calls count too.
    int requests = 0;
    int checks = 0;
    std::function<void()> requestFails; // throws to fail the request
    std::optional<QString> token;       // none: a wrong code
    std::function<void()> checkFails;
    std::vector<staff::StaffDto> ownerList;
    // While set, a code request waits until it is released.
    std::shared_ptr<bool> holdRequest;

    QCoro::Task<> requestCode(QString) override {
        ++requests;
        // Waits inside the call by running the event loop, so timers and user actions still happen
        // while the request is pending. The local copy keeps the flag alive even if the test
        // resets the member.
        if (holdRequest) {
            auto hold = holdRequest;
            test::detail::runEventsUntil([hold] { return !*hold; }, 5000);
        }
        // Comes after the wait, so a held request can also fail late.
        if (requestFails)
            requestFails();
        co_return;
    }
    QCoro::Task<std::optional<QString>> verifyCode(QString, QString) override {
        ++checks;
        // A throw means the check itself could not be made or was refused; a wrong code is the
        // empty token returned below.
        if (checkFails)
            checkFails();
        co_return token;
    }
    QCoro::Task<std::vector<staff::StaffDto>> owners() override { co_return ownerList; }
};

staff::StaffDto ownerResetOwner(std::int64_t id, QString name, std::optional<QString> email = std::nullopt) {
    staff::StaffDto s;
    s.id = id;
    s.name = std::move(name);
    s.isOwnerRole = true;
    s.email = std::move(email);
    return s;
}

// Builds the dialog on the fake port with a hand-moved clock. The view model is declared last
// because services() hands it the port, the catalogue and this, which must be initialised first.
// The callbacks keep a pointer to the rig, so it must stay where it was created.
struct OwnerResetRig {
    std::shared_ptr<OwnerResetFakePort> port = std::make_shared<OwnerResetFakePort>();
    // The dialog reads this through the clock callback on each call, so a test moves time by
    // assigning it and never has to wait for the countdown or the lock.
    QDateTime now = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    std::vector<obs::ObsEventDraft> filed;  // what the dialog filed with the event logger
    AppLocalizations catalogue{nullptr};   // the language switches, as the screens' engine hears them
    OwnerPinResetDialogViewModel vm{services()};
    // Runs after the members are built and resets the language, so a test that wants another
    // language must set it after creating the rig.
    OwnerResetRig() { setActiveLanguage(AppLanguage::English); }
    staff::StaffScreenServices services() {
        staff::StaffScreenServices s;
        s.ownerPinReset = [p = port] { return p; };
        s.screen.clock = [this] { return now; };
        s.screen.report = [this](obs::ObsEventDraft d) { filed.push_back(std::move(d)); };
        s.screen.localizations = &catalogue;
        return s;
    }
    // Goes from the first step to a finished code request. The spaces round the address are
    // deliberate and must not make it invalid. The wait ends on Sent and on Failed alike, so
    // failure tests use it too.
    void toCodeStep() {
        vm.continueAsOwner();
        vm.setEmail(" owner@salon.com ");
        vm.sendCode();
        test::detail::runEventsUntil(
            [this] { return vm.sendState() != OwnerPinResetDialogViewModel::SendState::Sending; }, 2000);
    }
    // There is no submit call: setCode starts the check by itself once the code is complete. For a
    // shorter code the dialog is not busy and this returns at once.
    void typeCode(const QString& code) {
        vm.setCode(code);
        test::detail::runEventsUntil([this] { return !vm.busy(); }, 2000);
    }
};

TEST(OwnerPinResetDialog, TheThirdWrongCodeLocksForFifteenMinutesEvenAcrossAResend) {
    OwnerResetRig rig;
    rig.toCodeStep();
    ASSERT_EQ(rig.vm.step(), Step::Code);
    EXPECT_EQ(rig.vm.cooldownSeconds(), 59) << "the first countdown text shows 59";

    // The port has no token yet, so every code is answered as wrong.
    rig.typeCode("111111");
    EXPECT_EQ(rig.vm.codeError(), "Invalid code. Please check and try again");
    rig.typeCode("222222");
    EXPECT_EQ(rig.vm.codeError(), "Invalid code. Please check and try again");
    // The third wrong code is checked at 10:00:00, which puts the end of the lock at 10:15:00.
    rig.typeCode("333333");
    EXPECT_EQ(rig.vm.codeError(), "Too many attempts. Please wait 15 minutes");
    EXPECT_TRUE(rig.vm.locked());
    EXPECT_FALSE(rig.vm.codeEnabled());
    EXPECT_EQ(rig.port->checks, 3);

    rig.vm.setCode("444444");
    EXPECT_EQ(rig.port->checks, 3) << "a locked field takes no code";

    // A resend clears the count but not the lock; it is offered again 59 seconds after the request.
    rig.now = rig.now.addSecs(58);
    EXPECT_EQ(rig.vm.cooldownSeconds(), 1);
    rig.vm.resend();
    EXPECT_EQ(rig.port->requests, 1) << "no resend while the countdown runs";
    // Now 59 seconds after the request. A finished countdown reads as -1, not 0.
    rig.now = rig.now.addSecs(1);
    EXPECT_EQ(rig.vm.cooldownSeconds(), -1);
    rig.vm.resend();
    test::detail::runEventsUntil([&] { return rig.vm.sendState() == OwnerPinResetDialogViewModel::SendState::Sent; },
                                 2000);
    EXPECT_EQ(rig.port->requests, 2);
    EXPECT_TRUE(rig.vm.locked());
    EXPECT_EQ(rig.vm.codeError(), "Too many attempts. Please wait 15 minutes") << "the lock's message while locked";
    // The address was not cleared by Back, so the code can be requested again without typing it.
    rig.vm.backToEmail();
    rig.vm.sendCode();
    EXPECT_TRUE(rig.vm.locked()) << "Back and a new request keep the lock";

    // The last locked second and the first free one: the lock ends exactly at fifteen minutes, not
    // one second later.
    rig.now = QDateTime(QDate(2025, 3, 5), QTime(10, 14, 59));
    EXPECT_TRUE(rig.vm.locked());
    rig.now = QDateTime(QDate(2025, 3, 5), QTime(10, 15, 0));
    EXPECT_FALSE(rig.vm.locked());
    EXPECT_EQ(rig.vm.codeError(), "") << "the fallback lock message goes with the lock";
    // From here on the port accepts the code. It was requested some fourteen minutes ago, yet an
    // accepted code is not turned down by the dialog for its age.
    rig.port->token = "grant";
    rig.port->ownerList = {ownerResetOwner(4, "Mia")};
    // The spy must be attached before the code is typed, because the signal is sent during the
    // check. It carries the token and the owner's id.
    QSignalSpy finished(&rig.vm, &OwnerPinResetDialogViewModel::finished);
    rig.typeCode("555555");
    ASSERT_EQ(finished.size(), 1) << "one owner: the dialog closes at once";
    EXPECT_EQ(finished[0][0].toString(), "grant");
    EXPECT_EQ(finished[0][1].toLongLong(), 4);
}

TEST(OwnerPinResetDialog, AnExpiredCodeCountsWithoutLockingAndATooManyAnswerLocks) {
    OwnerResetRig rig;
    rig.toCodeStep();
    // Five minutes after the request, a code the port refuses is reported as expired instead of
    // invalid.
    rig.now = rig.now.addSecs(300);
    // Three rounds, because three wrong codes are what locks the dialog in the test above.
    for (int i = 0; i < 3; ++i) {
        rig.typeCode("123456");
        EXPECT_EQ(rig.vm.codeError(), "Code has expired. Please request a new one");
    }
    EXPECT_FALSE(rig.vm.locked()) << "expired codes never lock";

    // Status 429 on the check locks the dialog, which the three expired codes before it did not.
    rig.port->checkFails = [] { throw network::AccountsException("verify failed", 429); };
    rig.typeCode("123456");
    EXPECT_TRUE(rig.vm.locked());
    EXPECT_EQ(rig.vm.codeError(), "Too many attempts. Please wait 15 minutes");

    // A fresh rig, since the first one is now locked.
    OwnerResetRig other;
    other.toCodeStep();
    other.port->checkFails = [] {
        // An error without a reply: nobody judged the code, so the message speaks of the
        // connection and the field is emptied for another try.
        throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "offline");
    };
    other.typeCode("123456");
    EXPECT_EQ(other.vm.codeError(), "Couldn't verify the code. Check the internet connection and try again.");
    EXPECT_EQ(other.vm.code(), "");
}

TEST(OwnerPinResetDialog, EmailChecksSendFailuresAndSeveralOwners) {
    OwnerResetRig rig;
    rig.vm.continueAsOwner();
    rig.vm.sendCode();
    EXPECT_EQ(rig.vm.emailError(), "Email address is required");
    // An address whose domain has no dot, so it gets past the empty check and fails on its form.
    rig.vm.setEmail("owner@salon");
    EXPECT_EQ(rig.vm.emailError(), "") << "an edit clears the error";
    rig.vm.sendCode();
    EXPECT_EQ(rig.vm.emailError(), "Please enter a valid email address");
    // Both faults are found in the dialog before the port is called.
    EXPECT_EQ(rig.port->requests, 0);
    EXPECT_EQ(rig.vm.step(), Step::Email);

    // Three kinds of failure, each with its own text: too many requests, no answer at all, and an
    // answer with a server error.
    const std::pair<std::function<void()>, const char*> failures[] = {
        {[] { throw network::AccountsException("login failed", 429); },
         "Too many attempts. Please wait a moment and try again."},
        {[] { throw network::ApiError(network::ApiErrorKind::connectionTimeout, {}, std::nullopt, "t"); },
         "Couldn't send the code. Check the internet connection and try again."},
        {[] {
             // A 502 means that something did answer, so the text does not blame the internet
             // connection.
             network::ApiReply reply;
             reply.status = 502;
             throw network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "502");
         },
         "We couldn't send the code right now. Please try again later or contact support."},
    };
    // Each failure is filed with the program's event logger through the screens' services.
    for (const auto& [fail, text] : failures) {
        SCOPED_TRACE(text);
        // A new rig for each failure starts with an empty event list, so exactly one event can be
        // expected.
        OwnerResetRig r;
        auto& filed = r.filed;
        r.port->requestFails = fail;
        r.toCodeStep();
        EXPECT_EQ(r.vm.sendState(), OwnerPinResetDialogViewModel::SendState::Failed);
        EXPECT_EQ(r.vm.codeError(), text);
        // A failed request leaves no countdown behind, so the user need not wait out the 59
        // seconds.
        EXPECT_EQ(r.vm.cooldownSeconds(), -1) << "a resend is offered at once";
        EXPECT_TRUE(r.vm.resendEnabled());
        ASSERT_EQ(filed.size(), 1u);
        EXPECT_EQ(filed[0].severity, obs::ObsSeverity::warning);
        EXPECT_EQ(filed[0].context["reason"], "owner_pin_reset_send_failed");
        EXPECT_EQ(filed[0].context["screen"], "pin_login");
        // The whole context is searched as text, so the address is found under whatever key it
        // might appear.
        EXPECT_EQ(filed[0].context.dump().find("owner@salon.com"), std::string::npos) << "the address stays out";
    }

    OwnerResetRig pick;
    pick.toCodeStep();
    pick.port->token = "grant";
    // With two owners the dialog cannot choose by itself, so it goes to the Pick step instead of
    // finishing.
    pick.port->ownerList = {ownerResetOwner(4, "Mia", "mia@salon.com"), ownerResetOwner(9, "Ola")};
    QSignalSpy finished(&pick.vm, &OwnerPinResetDialogViewModel::finished);
    pick.typeCode("12345");
    EXPECT_EQ(pick.port->checks, 0) << "five digits send nothing";
    pick.typeCode("123456");
    EXPECT_EQ(pick.vm.step(), Step::Pick);
    ASSERT_EQ(pick.vm.owners().size(), 2);
    // The argument is the owner's staff id, not a position in the list of two.
    pick.vm.pickOwner(9);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][1].toLongLong(), 9);

    // The code is accepted but the owner list is empty, so there is nobody to reset and the dialog
    // shows an error instead of finishing.
    OwnerResetRig none;
    none.toCodeStep();
    none.port->token = "grant";
    none.typeCode("123456");
    EXPECT_EQ(none.vm.codeError(), "No Owner account was found on this device.");
}

TEST(OwnerPinResetDialog, EmailFaultsReadInTheActiveLanguage) {
    struct Case {
        AppLanguage language;
        const char* empty;
        const char* malformed;
    };
    const Case cases[] = {
        {AppLanguage::English, "Email address is required", "Please enter a valid email address"},
        {AppLanguage::TraditionalChinese, "請輸入 Email", "請輸入有效的 Email"},
        {AppLanguage::SimplifiedChinese, "请输入 Email", "请输入有效的 Email"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        OwnerResetRig rig;
        // Must follow the rig, whose constructor sets English.
        setActiveLanguage(c.language);
        rig.vm.continueAsOwner();
        // Spaces alone count as an empty address, not as a malformed one.
        rig.vm.setEmail("   ");
        rig.vm.sendCode();
        EXPECT_EQ(rig.vm.emailError(), QString::fromUtf8(c.empty));
        // Only letters, digits and ._%+- go before the "@".
        rig.vm.setEmail("owner!@salon.com");
        rig.vm.sendCode();
        EXPECT_EQ(rig.vm.emailError(), QString::fromUtf8(c.malformed));
        EXPECT_EQ(rig.port->requests, 0) << "no code is asked for an address that fails";
        // The active language is shared by the whole program, so it is put back before the next
        // test relies on it.
        setActiveLanguage(AppLanguage::English);
    }
}

TEST(OwnerPinResetDialog, TheAnswerOfARequestLeftByBackChangesNothing) {
    OwnerResetRig rig;
    // Holds the request open so that Back can be pressed while it is pending; the failure set next
    // then arrives only after the user has left the code step.
    rig.port->holdRequest = std::make_shared<bool>(true);
    rig.port->requestFails = [] { throw network::AccountsException("login failed", 429); };
    rig.vm.continueAsOwner();
    rig.vm.setEmail("owner@salon.com");
    // Own copy of the flag's pointer, for the timer to release and the wait below to watch.
    auto hold = rig.port->holdRequest;
    // Must be scheduled before sendCode, because the fake port can keep that call waiting until
    // the flag is released. The timer fires inside that wait, goes back first and only then lets
    // the request fail.
    QTimer::singleShot(50, [&] {
        rig.vm.backToEmail();
        *hold = false;
    });
    rig.vm.sendCode();
    test::detail::runEventsUntil([&] { return !*hold; }, 2000);
    // Lets work still queued run before the checks, so that a late change to the dialog would be
    // seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.vm.step(), Step::Email);
    EXPECT_EQ(rig.vm.codeError(), "") << "the late failure is dropped";
    EXPECT_EQ(rig.vm.cooldownSeconds(), -1) << "the countdown is gone";
}

TEST(OwnerPinResetDialogScreen, StepsInLightAndDarkInEnglishAndChinese) {
    for (const auto language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
        setActiveLanguage(language);
        OwnerResetRig rig;
        // Set a second time because the rig's constructor has just switched to English; without it
        // the Chinese pass would show English texts.
        setActiveLanguage(language);
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(
            harness.load("features/staff/presentation/OwnerPinResetCard.qml", {{"vm", QVariant::fromValue(&rig.vm)}}));
        const QString text = test::visibleText(harness.root());
        EXPECT_TRUE(text.contains(language == AppLanguage::English ? "Continue as Owner" : "我是店主，繼續"))
            << text.toStdString();
        // Pictures are taken in the English pass only; the Chinese pass checks the texts.
        if (language == AppLanguage::English)
            harness.shotEveryLook("owner_pin_reset_confirm");
        rig.toCodeStep();
        rig.typeCode("111111");
        // Gives the card a chance to take up the new error before its visible text is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::visibleText(harness.root())
                        .contains(language == AppLanguage::English ? "Invalid code. Please check and try again"
                                                                   : "驗證碼錯誤，請檢查後再試一次"));
        if (language == AppLanguage::English) {
            harness.shotEveryLook("owner_pin_reset_code");
            // Switches the language while the error is showing, with no new code typed: the
            // message must be worded again from the kind of error, not kept as finished text.
            setActiveLanguage(AppLanguage::TraditionalChinese);
            EXPECT_TRUE(test::visibleText(harness.root()).contains("驗證碼錯誤，請檢查後再試一次"))
                << "the open card words its error anew";
            setActiveLanguage(AppLanguage::English);
        }
    }
    // The last pass leaves Chinese active, which would otherwise carry over into later tests.
    setActiveLanguage(AppLanguage::English);
}

} // namespace
