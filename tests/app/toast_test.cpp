/*
 * Checks how a toast is shown, timed, replaced and removed, and how a failed money change is put
 * into words. The toast tests share a fixture that attaches a host and records haptic taps. A
 * toast leaves in two steps: when its time is up it emits leaveRequested with its serial, and it
 * counts as showing until cardFinished is called with that same serial. The message tests run
 * failures through messageFor in several languages, and the last test joins both halves through
 * MoneyFailureListener.
 */
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/money_failure_message.h"
#include "shared/ui/ui_haptics.h"
#include "wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Writes down the strength of each tap, so a test can compare both the kind and the number of
// taps.
struct RecordingHaptics : Haptics {
    QStringList taps;
    void lightImpact() override { taps << QStringLiteral("light"); }
    void mediumImpact() override { taps << QStringLiteral("medium"); }
};

// A toast of the test's own, tapping through recording haptics, with a host attached.
class Toasts : public ::testing::Test {
protected:
    void SetUp() override { toast_.attachHost(); }
    AppToast& toast() { return toast_; }
    // The test keeps its own share of the recorder to read the taps that UiHaptics passes on. The
    // order of these members matters: the toast holds a pointer to uiHaptics and, being declared
    // last, is destroyed first.
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    UiHaptics uiHaptics{haptics};
    AppToast toast_{&uiHaptics};
};

} // namespace

TEST_F(Toasts, KindsHaveTheirDurationsAndHaptics) {
    struct Case { const char* name; std::function<void()> show; AppToast::Kind kind; int duration; const char* tap; };
    AppToast& t = toast();
    const Case cases[] = {
        {"success", [&t] { t.success(QStringLiteral("Saved")); }, AppToast::Kind::Success, 1800, "light"},
        {"warning", [&t] { t.warning(QStringLiteral("Careful")); }, AppToast::Kind::Warning, 3000, "light"},
        {"error", [&t] { t.error(QStringLiteral("Failed")); }, AppToast::Kind::Error, 4000, "medium"},
        {"given duration", [&t] { t.error(QStringLiteral("Failed"), true, 6000); }, AppToast::Kind::Error, 6000,
         "medium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each case, so the comparison below also proves that showing a toast taps
        // exactly once. The toast of the previous case is still up and is replaced.
        haptics->taps.clear();
        c.show();
        EXPECT_TRUE(toast().showing());
        EXPECT_EQ(toast().kind(), c.kind);
        EXPECT_EQ(toast().duration(), c.duration);
        // A little time passes between showing and checking, so 100 ms are allowed: a success
        // toast must have between 1700 and 1800 ms left.
        EXPECT_GT(toast().remainingTime(), c.duration - 100);
        EXPECT_LE(toast().remainingTime(), c.duration);
        EXPECT_EQ(haptics->taps, QStringList{QString::fromLatin1(c.tap)});
    }
    // The last case passed true as its second argument, which gives the toast its close button.
    EXPECT_TRUE(toast().closable());
}

TEST_F(Toasts, ASecondToastReplacesTheFirstAtOnceAndRestartsTheTimer) {
    QSignalSpy leave(&toast(), &AppToast::leaveRequested);
    toast().error(QStringLiteral("first"), false, 1000);
    const int first = toast().serial();
    // Waits until at least 300 of the 1000 ms are spent. The lower bound rules out -1, the value
    // reported when no toast is being timed. More than 700 ms left afterwards then proves that the
    // timer was restarted.
    ASSERT_TRUE(test::waitUntil([&] { return toast().remainingTime() >= 0 && toast().remainingTime() <= 700; }))
        << "a part of the first toast's time has gone";
    toast().error(QStringLiteral("second"), false, 1000);
    const int second = toast().serial();
    EXPECT_NE(first, second);
    EXPECT_EQ(toast().message(), QStringLiteral("second"));
    EXPECT_GT(toast().remainingTime(), 700) << "the second toast is timed from its own start";

    toast().cardFinished(first);  // a late callback of the replaced card
    EXPECT_TRUE(toast().showing()) << "never removes the newer toast";

    ASSERT_TRUE(leave.wait(3000));
    EXPECT_EQ(leave.count(), 1) << "only the current toast is asked to leave";
    // The signal carries the serial of the toast it is meant for, here the second one.
    EXPECT_EQ(leave.first().at(0).toInt(), second);
    // Running out of time does not remove the toast by itself; this answer from the card does.
    toast().cardFinished(second);
    EXPECT_FALSE(toast().showing());
}

TEST_F(Toasts, WithoutAHostNothingIsShownButTheOldToastGoes) {
    toast().success(QStringLiteral("one"));
    // Detaching drops the toast on display at once, without waiting for a card to finish.
    toast().detachHost();
    EXPECT_FALSE(toast().showing());
    toast().success(QStringLiteral("two"));
    EXPECT_FALSE(toast().showing());
    EXPECT_EQ(toast().remainingTime(), -1);
    toast().attachHost();
}

TEST(MoneyFailureMessages, FamiliesByFlagsAndCause) {
    using C = MoneyFailure::Cause;
    struct Case { MoneyFailure f; const char* en; };
    // A failure is written as cause, code and two flags. The second flag gives "Your latest change
    // wasn't made", whatever the first one says; the first flag alone gives "The change was
    // saved"; with neither, the cause decides the text. The two certificate codes have sentences
    // of their own that go before the flags. An unrecognised code such as x_y is quoted in
    // brackets.
    const Case cases[] = {
        {{C::Rejected, "certificate_not_a_package", true, true}, "This ticket sells a Gift Certificate as a package. Remove that line from the ticket."},
        {{C::Timeout, "certificate_mixed_tax_exempt", true, false}, "A Gift Certificate sold with other items can't be tax exempt, so Tax exempt was turned off. Check the new total before taking payment."},
        {{C::PrimaryUnreachable, {}, true, true}, "Your latest change wasn't made — can't reach the main device. An earlier step was saved, but the amount isn't refreshed."},
        {{C::Rejected, "stale_ticket", false, true}, "Your latest change wasn't made — the main device refused it (stale_ticket). An earlier step was saved, but the amount isn't refreshed."},
        {{C::Rejected, {}, false, true}, "Your latest change wasn't made. An earlier step was saved, but the amount isn't refreshed."},
        {{C::Timeout, {}, true, false}, "The change was saved, but the amount couldn't be refreshed — the main device took too long to answer."},
        {{C::Rejected, "x_y", true, false}, "The change was saved, but the amount couldn't be refreshed — the main device refused it (x_y)."},
        {{C::Unknown, {}, true, false}, "The change was saved, but the amount couldn't be refreshed."},
        {{C::PrimaryUnreachable, {}, false, false}, "Can't reach the main device. Nothing was changed."},
        // A time-out leaves the outcome unknown: never "Nothing was changed".
        {{C::Timeout, {}, false, false}, "The main device took too long to answer, so this may already be recorded. The result is being checked."},
        {{C::Rejected, "closed", false, false}, "The main device refused this change (closed). Nothing was changed."},
        {{C::Rejected, {}, false, false}, "Couldn't update the amount. Nothing was changed."},
    };
    // The active language is shared by the whole process, so it is set before each group of texts
    // is built.
    setActiveLanguage(AppLanguage::English);
    for (const Case& c : cases)
        EXPECT_EQ(messageFor(c.f), QString::fromUtf8(c.en));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(messageFor({C::Rejected, "closed", false, false}),
              QString::fromUtf8("主机拒绝了这次变更（closed），这次操作没有生效。"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(messageFor({C::Timeout, {}, false, false}),
              QString::fromUtf8("主機回應逾時，這筆可能已經記錄，正在確認結果。"));
    // The second argument changes the advice: with true the text points to the online
    // transactions, without it to refreshing the list.
    EXPECT_EQ(onlineDepositErrorText(OnlineDepositError::NotFound, true),
              QString::fromUtf8("找不到這筆定金，請查看線上交易。"));
    setActiveLanguage(AppLanguage::English);
    EXPECT_EQ(onlineDepositErrorText(OnlineDepositError::NotFound),
              QStringLiteral("This deposit was not found. Refresh the list."));
}

TEST_F(Toasts, MoneyFailureListenerShowsAnErrorToast) {
    MoneyFailureListener listener(&toast());
    // The same failure as in the table above, so the toast must carry the sentence messageFor
    // gives for it. It uses the usual 4000 ms of an error and has no close button.
    listener.onFailure({MoneyFailure::Cause::PrimaryUnreachable, {}, false, false});
    EXPECT_TRUE(toast().showing());
    EXPECT_EQ(toast().kind(), AppToast::Kind::Error);
    EXPECT_EQ(toast().duration(), 4000);
    EXPECT_FALSE(toast().closable());
    EXPECT_EQ(toast().message(), QStringLiteral("Can't reach the main device. Nothing was changed."));
}
