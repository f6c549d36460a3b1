// What the sign-in panel tells of a state it is given: the toast of each failed sign-in call in the
// three languages, the failed restore's body, and which way the wizard's Back goes.

#include "features/onboarding/presentation/sign_in_panel_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::onboarding;

// Checks three plain functions of the sign-in panel, without a view model or a network: a failure
// code gives its toast, a lost or present network picks the restore's subtitle, and a sign-in
// state decides what Back does. The first two read the active language, which the process shares,
// so a test sets it before each lookup and ends in English. A code without a toast gives no value
// at all, not an empty text, and so does a missing code.
TEST(SignInTexts, EachFailedSignInCallHasItsToastAndEveryOtherCodeNone) {
    struct Case {
        const char* code;
        const char* en;
        const char* hant;
    };
    const Case cases[] = {
        {"signInError", "Something went wrong. Please sign in again.", "發生錯誤，請重新登入。"},
        {"signInEndpointInvalid", "The cloud address is not valid. Please contact support.", "雲端網址設定有誤，請聯絡技術支援。"},
        {"signInErrorOffline", "Can't reach the cloud. Check the internet connection and try again.", "無法連線到雲端，請檢查網路後再試。"},
        {"signInErrorTls",
         "Couldn't make a secure connection. Check this computer's date and time, and any antivirus or firewall that scans HTTPS.",
         "無法建立安全連線。請檢查這台電腦的日期與時間，以及防毒軟體或防火牆是否攔截 HTTPS。"},
        {"signInErrorRateLimited", "Too many attempts. Wait a few minutes and try again.", "嘗試次數過多，請稍候幾分鐘再試。"},
        {"signInErrorServer", "The cloud is having a problem. Please try again in a moment.", "雲端服務暫時有問題，請稍後再試。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setActiveLanguage(AppLanguage::English);
        EXPECT_EQ(signInFailureMessage(std::string(c.code)), QString::fromUtf8(c.en));
        setActiveLanguage(AppLanguage::TraditionalChinese);
        EXPECT_EQ(signInFailureMessage(std::string(c.code)), QString::fromUtf8(c.hant));
    }
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(signInFailureMessage(std::string("signInErrorOffline")), QString::fromUtf8("无法连接到云端，请检查网络后再试。"));
    setActiveLanguage(AppLanguage::English);
    // These codes get no toast from this function, so a caller has to allow for an empty result.
    // The empty string is treated like an unknown code.
    for (const char* other : {"signInOtpInvalid", "signInResendFailed", "enrollFailed", "createStoreRejected", ""})
        EXPECT_EQ(signInFailureMessage(std::string(other)), std::nullopt) << other;
    EXPECT_EQ(signInFailureMessage(std::nullopt), std::nullopt);
}

TEST(SignInTexts, TheFailedRestoreTellsALostNetworkFromAnInterruptedDownload) {
    setActiveLanguage(AppLanguage::English);
    // The argument tells whether the network is lost. Both texts promise that progress is kept;
    // they differ in what the user should check.
    EXPECT_EQ(restoreFailedSubtitleFor(true),
              QString::fromUtf8("No internet connection. Check your Wi-Fi and tap Retry — your progress is saved."));
    EXPECT_EQ(restoreFailedSubtitleFor(false),
              QString::fromUtf8("Something interrupted the data download. Your progress is saved — tap Retry to continue from where it stopped."));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(restoreFailedSubtitleFor(true), QString::fromUtf8("目前没有网络连接。请检查 Wi-Fi 后点「重试」——进度已保存。"));
    // Put back so that a later test in the same process does not inherit Chinese.
    setActiveLanguage(AppLanguage::English);
}

// At most one of the two answers is true for a state: Back either moves within the new-store
// choices or leaves the panel. Where both are false, as on the code step or during a restore, Back
// does nothing here.
TEST(SignInTexts, BackStepsInsideTheNewStoreChoicesOrLeavesOnlyWhenNotBusy) {
    struct Case {
        const char* name;
        SignInStep step;
        bool creating;
        bool typeChosen;
        bool busy;
        bool steps;
        bool exits;
    };
    // After the step, the flags are creating, typeChosen and busy, then the two expected answers.
    // Rows differing in one flag show what it decides: busy turns off both the e-mail step's exit
    // and the organization step's way back. On the store step creating and typeChosen are both
    // needed, so a chosen type alone, as in the store list, gives no step back.
    const Case cases[] = {
        {"e-mail", SignInStep::email, false, false, false, false, true},
        {"e-mail while the code is sent", SignInStep::email, false, false, true, false, false},
        {"blocked", SignInStep::blocked, false, false, false, false, true},
        {"failed restore", SignInStep::restoreFailed, false, false, false, false, true},
        {"organization", SignInStep::pickOrganization, true, true, false, true, false},
        {"organization while creating", SignInStep::pickOrganization, true, true, true, false, false},
        {"name form after a type", SignInStep::pickStore, true, true, false, true, false},
        {"name form without a type", SignInStep::pickStore, true, false, false, false, false},
        {"store list", SignInStep::pickStore, false, true, false, false, false},
        {"code", SignInStep::otp, false, false, false, false, false},
        {"restoring", SignInStep::restoring, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInState s;
        s.step = c.step;
        s.creating = c.creating;
        s.typeChosen = c.typeChosen;
        s.busy = c.busy;
        EXPECT_EQ(adoptBackSteps(s), c.steps);
        EXPECT_EQ(adoptBackExits(s), c.exits);
    }
}
