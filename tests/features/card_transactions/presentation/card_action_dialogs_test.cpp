/*
 * Runs the confirm and retry dialogs of the card actions in a live QML view and checks the reports
 * filed when such an action fails. A dialog test starts the dialog, keeps the returned task, reads
 * or clicks items found by object name, and then waits for the task to get the answer. The
 * remaining tests need no view: they compare the retry texts, the exact JSON of a failure report,
 * and what arrives when a report passes through the logger or an action throws. The active
 * language is shared by the whole process, so tests that change it have to put English back.
 */
#include "app/theme/theme_controller.h"
#include "core/observability/obs_test_logger.h"
#include "features/card_transactions/presentation/card_action_dialogs.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// Leaves severity, moneyRisk and the optional fields at their defaults; the report test relies on
// this to see which keys then turn null and which stay away.
CardActionFailure failure(std::string action, std::string reason) {
    CardActionFailure f;
    f.action = std::move(action);
    f.reason = std::move(reason);
    return f;
}

// Gives each test its own view and dialog host. The helpers wait for items instead of looking
// once, because a dialog may appear some event rounds after the call that opens it.
class CardActionDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // Comes after loadBlank because it takes the view's engine; the content item is asked for
        // through the lambda each time it is needed, not stored here.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }
    // Also covers a test that stops at a failed ASSERT while a Chinese language is set, which
    // would otherwise change the texts the next test reads.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
    // Returns null if the item never becomes visible; textOf and colourOf allow for that.
    QQuickItem* find(const char* name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name))); });
        return found;
    }
    // Handles the waiting events before it looks, so that a dialog which is just closing is not
    // taken for one still open. It is also false when the draining itself fails.
    bool absent(const char* name) {
        return test::drainEvents() && !test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    // The marker text sets a missing item apart from one whose text is empty.
    QString textOf(const char* name) {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // A missing item gives an invalid colour, which equals none of the theme colours the tests
    // expect.
    QColor colourOf(const char* name, const char* property = "color") {
        QQuickItem* item = find(name);
        return item ? item->property(property).value<QColor>() : QColor();
    }
    // The point (4, 4) is in the top left corner of the view, away from the dialog's panel.
    void tapOutside() { QTest::mouseClick(&harness.view(), Qt::LeftButton, {}, QPoint(4, 4)); }
    template <class T> T settle(QCoro::Task<T> task) { return test::waitFor(std::move(task), 5000); }
    // Overload for tasks without a value. Either form has to be called after the click or tap that
    // ends the dialog, as the task does not finish before that.
    void settle(QCoro::Task<> task) { test::waitFor(std::move(task), 5000); }

    // The values go by position: title, subtitle, amount, detail, note and confirm label, then the
    // flag. The first test finds each text again in its own item, so a changed field order shows
    // up there.
    static TransactionConfirm settleBatch(bool destructive) {
        return {"Settle Batch", "12 transactions", "Net total $1,234.50", "Tips $88.00",
                "Closes the batch on the terminal. This cannot be undone.", "Settle Now", destructive};
    }

    QmlHarness harness;
    // Filled in SetUp, once the view exists. Declared after harness and so destroyed before it,
    // while the view and engine it works with are still alive.
    std::optional<KitDialogs> dialogs;
};

} // namespace

TEST_F(CardActionDialogs, ConfirmAnswersOnlyTheConfirmButton) {
    // The dialog is already running when the call returns; the task is held unfinished while the
    // texts are read and is awaited after the click.
    auto confirmed = showTransactionConfirmDialog(*dialogs, settleBatch(false));
    EXPECT_EQ(textOf("kitDialogTitle"), "Settle Batch");
    EXPECT_EQ(textOf("transactionConfirmSubtitle"), "12 transactions");
    EXPECT_EQ(textOf("transactionConfirmAmount"), "Net total $1,234.50");
    EXPECT_EQ(textOf("transactionConfirmDetail"), "Tips $88.00");
    EXPECT_EQ(textOf("transactionConfirmNote"), "Closes the batch on the terminal. This cannot be undone.");
    EXPECT_EQ(test::visibleText(find("transactionConfirmCancel")), "Cancel");
    EXPECT_EQ(test::visibleText(find("transactionConfirmConfirm")), "Settle Now");
    harness.shotEveryScript("transaction_confirm_settle");
    harness.click(find("transactionConfirmConfirm"));
    EXPECT_TRUE(settle(std::move(confirmed)));

    auto cancelled = showTransactionConfirmDialog(*dialogs, settleBatch(false));
    harness.click(find("transactionConfirmCancel"));
    EXPECT_FALSE(settle(std::move(cancelled)));

    auto outside = showTransactionConfirmDialog(*dialogs, settleBatch(true));
    // Waits until the dialog is on screen. A tap sent earlier would hit the empty view, and the
    // dialog would stay open with its task unfinished.
    ASSERT_TRUE(find("transactionConfirmConfirm"));
    tapOutside();
    EXPECT_FALSE(settle(std::move(outside))) << "a tap outside is Cancel";
    EXPECT_TRUE(absent("transactionConfirmDialog"));

    // The Cancel label comes from the active language, while the other texts are handed in by the
    // caller and stay as given.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    auto chinese = showTransactionConfirmDialog(*dialogs, settleBatch(false));
    EXPECT_EQ(test::visibleText(find("transactionConfirmCancel")), "取消");
    harness.click(find("transactionConfirmCancel"));
    EXPECT_FALSE(settle(std::move(chinese)));
}

TEST_F(CardActionDialogs, ConfirmTakesTheThemeAccentOrTheDestructiveRed) {
    ThemeController& theme = harness.theme();
    // Each look is tried with both kinds of dialog: the plain one must follow the theme, the
    // destructive one a fixed red for the button and the theme's danger colour for the note.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme.setDark(dark);
        auto plain = showTransactionConfirmDialog(*dialogs, settleBatch(false));
        EXPECT_EQ(colourOf("transactionConfirmConfirm"), theme.accent());
        EXPECT_EQ(colourOf("transactionConfirmNote"), theme.warning()) << "the note is amber";
        harness.click(find("transactionConfirmCancel"));
        EXPECT_FALSE(settle(std::move(plain)));

        auto destructive = showTransactionConfirmDialog(*dialogs, settleBatch(true));
        EXPECT_EQ(colourOf("transactionConfirmConfirm"), QColor(0xE8, 0x2E, 0x3D)) << "the same red in both looks";
        EXPECT_EQ(colourOf("transactionConfirmNote"), theme.danger());
        if (dark)
            harness.shot("transaction_confirm_destructive_en_dark");
        harness.click(find("transactionConfirmCancel"));
        EXPECT_FALSE(settle(std::move(destructive)));
    }
    // Shows that the accent really changes with the look. If it were one constant, the comparison
    // in the loop could not tell a button that follows the theme from one with a fixed colour.
    theme.setDark(false);
    const QColor lightAccent = theme.accent();
    theme.setDark(true);
    EXPECT_NE(theme.accent(), lightAccent) << "violet on light, gold on dark";
    theme.setDark(false);
}

TEST_F(CardActionDialogs, RetryRunsOnlyFromItsButtonAndAfterTheDialogClosed) {
    TerminalRetry texts = terminalRetryTexts(TerminalRetryUse::voidSale);
    // The use supplies title, subtitle and button label; the detail lines and the message belong
    // to the single failure and are filled in by the caller.
    texts.details = terminalRetryDetailLines("Visa · 4242", 1042, "$58.00");
    texts.message = "Card declined: Do not honour";
    int retries = 0;
    bool dialogGoneAtRetry = false;
    auto retried = showTerminalRetryDialog(*dialogs, texts, [&] {
        ++retries;
        // Looked up at the moment the callback runs and kept for later, because after settle the
        // dialog is gone in any case and the order could no longer be seen.
        dialogGoneAtRetry = !test::findVisibleItem(harness.view().contentItem(), "terminalRetryDialog");
    });
    EXPECT_EQ(textOf("kitDialogTitle"), "Transaction couldn't be voided");
    // The card label and the order number 1042 are joined into one line; the total follows as a
    // line of its own.
    EXPECT_EQ(textOf("terminalRetryDetail-0"), "Visa · 4242 · #1042");
    EXPECT_EQ(textOf("terminalRetryDetail-1"), "Transaction total $58.00");
    EXPECT_EQ(textOf("terminalRetrySubtitle"), "Status remains Unsettled");
    EXPECT_EQ(textOf("terminalRetryMessage"), "Card declined: Do not honour");
    EXPECT_EQ(textOf("terminalRetryMessage").isEmpty(), false);
    EXPECT_EQ(colourOf("terminalRetryMessage"), harness.theme().error());
    harness.click(find("terminalRetryRetry"));
    settle(std::move(retried));
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(dialogGoneAtRetry);

    // The same counter is used for both refusals, so a retry run by either would lift it above the
    // 1 from the first dialog.
    auto outside = showTerminalRetryDialog(*dialogs, texts, [&] { ++retries; });
    ASSERT_TRUE(find("terminalRetryRetry"));
    tapOutside();
    settle(std::move(outside));
    auto cancelled = showTerminalRetryDialog(*dialogs, texts, [&] { ++retries; });
    harness.click(find("terminalRetryCancel"));
    settle(std::move(cancelled));
    EXPECT_EQ(retries, 1) << "a tap outside and Cancel run nothing";
    EXPECT_TRUE(absent("terminalRetryDialog"));
}

TEST_F(CardActionDialogs, RetryDialogInEveryLook) {
    // Without saved pictures the loop would check little that the other tests do not, so it is
    // skipped.
    if (!QmlHarness::savingShots())
        GTEST_SKIP() << "only saves the looks";
    const std::pair<AppLanguage, const char*> languages[] = {{AppLanguage::English, "en"},
                                                             {AppLanguage::TraditionalChinese, "zh_Hant"},
                                                             {AppLanguage::SimplifiedChinese, "zh_Hans"}};
    for (const auto& [language, tag] : languages)
        for (bool dark : {false, true}) {
            // Has to come before the texts are built, because terminalRetryTexts resolves them in
            // the language active at the call. Three languages in two looks give six pictures.
            setActiveLanguage(language);
            TerminalRetry texts = terminalRetryTexts(TerminalRetryUse::refund);
            texts.details = terminalRetryDetailLines("Visa · 4242", 1042, "$58.00");
            texts.message = "Card declined: Do not honour";
            // The callback can be empty because the dialog is left by Cancel, which does not run
            // it.
            auto shown = showTerminalRetryDialog(*dialogs, texts, {});
            ASSERT_TRUE(find("terminalRetryRetry"));
            harness.look(QString("terminal_retry_refund_%1_%2").arg(tag, dark ? "dark" : "light"), language, dark);
            harness.click(find("terminalRetryCancel"));
            settle(std::move(shown));
        }
    harness.theme().setDark(false);
}

TEST(TerminalRetryTexts, EachUseAndTheDetailLines) {
    setActiveLanguage(AppLanguage::English);
    const auto lines = terminalRetryDetailLines("—", std::nullopt, "$0.01");
    // Ends the test on a wrong count, so that the indexes 0 and 1 below stay within the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toMap().value("text").toString(), "—") << "no order number: the card label alone";
    EXPECT_FALSE(lines[0].toMap().value("strong").toBool());
    EXPECT_TRUE(lines[1].toMap().value("strong").toBool());

    struct Case { TerminalRetryUse use; const char* title; const char* subtitle; const char* retry; };
    // voidSale is left out here; its title and subtitle are checked in the retry dialog test.
    const Case english[] = {
        {TerminalRetryUse::tipAdjust, "Tip couldn't be adjusted", "Tip amount unchanged", "Retry Tip Adjustment"},
        {TerminalRetryUse::batchClose, "Batch couldn't be settled", "No transactions were sent", "Retry Settlement"},
        {TerminalRetryUse::refund, "Refund couldn't be completed", "No refund transaction was created", "Retry Refund"},
    };
    for (const Case& c : english) {
        const TerminalRetry t = terminalRetryTexts(c.use);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.subtitle, c.subtitle);
        EXPECT_EQ(t.retryLabel, c.retry);
    }
    // One or two samples per Chinese language show that the texts follow the language at each call
    // and are not kept from the English round.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(terminalRetryTexts(TerminalRetryUse::batchClose).title, "批次結算失敗");
    EXPECT_EQ(terminalRetryDetailLines("Visa", 7, "$1.00")[1].toMap().value("text").toString(), "交易金額 $1.00");
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(terminalRetryTexts(TerminalRetryUse::tipAdjust).retryLabel, "重试调整小费");
    setActiveLanguage(AppLanguage::English);
}

TEST(CardActionFailureReport, ContextKeysInOrderAndNullsWhereNotGiven) {
    std::vector<obs::ObsEventDraft> filed;
    auto report = [&](obs::ObsEventDraft d) { filed.push_back(std::move(d)); };

    terminal::PaymentResult unknown;
    unknown.outcome = terminal::PaymentOutcome::unknown;
    unknown.merchantOrderNo = "M-77";
    unknown.transNo = "T9";
    // Sets no merchantOrderNo of its own, so the M-77 expected in the report has to come from the
    // result.
    CardActionFailure tip = failure("tip_adjust", "unconfirmed");
    tip.moneyRisk = true;
    tip.result = unknown;
    tip.ticketId = 12;
    tip.tipAmountCents = 500;
    reportCardActionFailure(report, tip);
    CardActionFailure plain = failure("settle_batch", "record_failed");
    plain.severity = obs::ObsSeverity::warning;
    plain.batchNo = "B1700000000000";
    plain.cardAmount = 12.5;
    reportCardActionFailure(report, plain);
    // Would make a fourth event if it were filed; the count below allows three.
    reportCardActionFailure({}, plain);  // no reporter: dropped, nothing thrown
    CardActionFailure voided = failure("void", "declined");
    voided.merchantOrderNo = "M-1";
    voided.result = unknown;
    reportCardActionFailure(report, voided);

    ASSERT_EQ(filed.size(), 3u);
    EXPECT_EQ(filed[0].type, "card_terminal_failure");
    EXPECT_EQ(filed[0].severity, obs::ObsSeverity::error);
    EXPECT_EQ(filed[0].message, "card_transactions: tip_adjust unconfirmed");
    // Comparing the dumped text makes the key order part of the check. The ids, numbers and tip
    // amount are written as null when unset, whereas moneyRisk, the keys taken from the result and
    // cardAmount appear only when given.
    EXPECT_EQ(filed[0].context.dump(),
              R"({"screen":"card_transactions","action":"tip_adjust","reason":"unconfirmed","moneyRisk":true,)"
              R"("outcome":"unknown","responseCode":null,"cloudFailure":null,"unknown":true,"transNo":"T9",)"
              R"("ticketId":12,"cardTransactionId":null,"merchantOrderNo":"M-77","batchNo":null,"tipAmountCents":500})");
    EXPECT_FALSE(filed[0].stack);

    EXPECT_EQ(filed[1].severity, obs::ObsSeverity::warning);
    EXPECT_EQ(filed[1].context.dump(),
              R"({"screen":"card_transactions","action":"settle_batch","reason":"record_failed","ticketId":null,)"
              R"("cardTransactionId":null,"merchantOrderNo":null,"batchNo":"B1700000000000","tipAmountCents":null,)"
              R"("cardAmount":12.5})")
        << "no moneyRisk key, no result keys";

    EXPECT_EQ(filed[2].context.value("merchantOrderNo", ""), "M-1") << "the given number wins over the result's";

    // Starts as a copy of the unknown result, so turning the outcome to declined must also turn
    // the separate unknown key to false.
    terminal::PaymentResult cloud = unknown;
    cloud.outcome = terminal::PaymentOutcome::declined;
    cloud.cloudFailure = terminal::CloudFailure::unreachable;
    cloud.responseCode = "05";
    CardActionFailure refund = failure("refund", "declined");
    refund.result = cloud;
    const obs::ObsEventDraft d = cardActionFailureEvent(refund);
    // The cloud failure is written with its type name in front, the outcome below without one.
    EXPECT_EQ(d.context.value("cloudFailure", ""), "CloudFailure.unreachable");
    EXPECT_EQ(d.context.value("outcome", ""), "declined");
    EXPECT_EQ(d.context.value("responseCode", ""), "05");
    // The fallback is true, so a missing key fails here just as a wrong value does.
    EXPECT_FALSE(d.context.value("unknown", true));
}

// Fills each optional field, so the context has all the keys seen in the reports above and a key
// the logger does not let through is noticed.
TEST(CardActionFailureReport, TheLoggerFilesEveryKeyOfTheReport) {
    test::ObsTestLogger log;
    terminal::PaymentResult declined;
    declined.outcome = terminal::PaymentOutcome::declined;
    declined.responseCode = "05";
    declined.cloudFailure = terminal::CloudFailure::unreachable;
    declined.transNo = "T9";
    CardActionFailure f = failure("tip_adjust", "declined");
    f.moneyRisk = true;
    f.result = declined;
    f.ticketId = 12;
    f.cardTransactionId = 40;
    f.merchantOrderNo = "M-77";
    f.batchNo = "B1700000000000";
    f.tipAmountCents = 500;
    f.cardAmount = 42.75;
    // Built on its own as the expected side; the report then builds its event from the same
    // failure and sends it through the logger.
    const nlohmann::ordered_json built = cardActionFailureEvent(f).context;
    reportCardActionFailure([&](obs::ObsEventDraft d) { log.logger->reportError(std::move(d)); }, f);

    // Kept in a variable because filed is a reference into it.
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    const nlohmann::ordered_json& filed = events[0]["context"];
    // Checked by itself, since the loop walks over the built keys and would pass if the builder
    // left out cardAmount.
    EXPECT_EQ(filed.value("cardAmount", 0.0), 42.75);
    for (const auto& [key, value] : built.items()) {
        ASSERT_TRUE(filed.contains(key)) << key << " is dropped";
        EXPECT_EQ(filed.at(key), value) << key << " is filed as built";
    }
}

namespace {
// Throws at its first step. The flag would be set after the throw, so it shows whether the action
// went on.
QCoro::Task<> failingAction(bool* after) {
    throw std::runtime_error("summary read failed");
    *after = true;
    // Makes the function a coroutine, so the exception is held in the task for detach to hand on
    // instead of leaving the call directly.
    co_return;
}
} // namespace

TEST(CardActionFailureReport, AnUncaughtFailureEndsTheActionAsACrash) {
    std::vector<obs::ObsEventDraft> filed;
    bool after = false;
    // The action fails without waiting for anything, so the handler has filed its event by the
    // time detach returns and no event loop is needed.
    utils::detach(failingAction(&after), uncaughtCardActionFailure([&](obs::ObsEventDraft d) { filed.push_back(std::move(d)); }));
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].type, "crash");
    EXPECT_EQ(filed[0].severity, obs::ObsSeverity::fatal);
    // Searches for the exception's text as a part of the message, so wording around it does not
    // matter.
    EXPECT_NE(filed[0].message.find("summary read failed"), std::string::npos);
    EXPECT_TRUE(filed[0].error);
    EXPECT_FALSE(after);
}
