/*
 * Drives the kit's dialogs as staff would and checks the answer each one gives back. A test calls
 * KitDialogs and keeps the returned task, which has already begun and put its dialog on the
 * overlay. It then finds items by object name, clicks them or taps the window's corner, and
 * settles the task to read the answer. Settling comes after the click, since it runs the event
 * loop until the task ends and a dialog nobody answers would use up the time. The tests share the
 * fixture's window and the process-wide language.
 */
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// An empty screen whose overlay the dialogs open on.
class KitDialogsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // Built after the blank page has loaded, hence the optional. The overlay's item is given
        // as a function, so it is looked up when it is needed and not kept from here.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }
    // The item once it shows; null when it does not come.
    QQuickItem* find(const char* name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name))); });
        return found;
    }
    // True when, with what was set off handled, the item is not shown.
    bool absent(const char* name) {
        // Events that do not drain make this false, so a busy queue fails the test and does not
        // pass for absence.
        return test::drainEvents() && !test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    // Takes the task by value, so callers move in a task they hold; it is spent afterwards. The
    // limit is five seconds.
    template <class T> T settle(QCoro::Task<T> task) { return test::waitFor(std::move(task), 5000); }

    // Declared before dialogs and so destroyed after it, because dialogs holds the harness's
    // engine and a function that reads its window.
    QmlHarness harness;
    std::optional<KitDialogs> dialogs;
};

} // namespace

TEST_F(KitDialogsScreen, LowStockAsksOnlyBeyondCountedStock) {
    // With the last argument false, even 0 against 0 passes without a question. With it true, 2
    // against 3 still leaves a unit and passes, while 3 against 3 below asks.
    EXPECT_TRUE(settle(dialogs->confirmOversell(0, "Cuticle oil", 0, false)));
    EXPECT_TRUE(settle(dialogs->confirmOversell(2, "Cuticle oil", 3, true)));
    EXPECT_TRUE(absent("lowStockDialog"));

    // The tags in the name have to arrive in the message as typed, neither stripped nor escaped.
    auto asked = dialogs->confirmOversell(3, "<b>Cuticle oil</b>", 3, true);
    QQuickItem* message = find("lowStockMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(), "Only 3 of <b>Cuticle oil</b> left. Add anyway?");
    harness.click(find("lowStockAdd"));
    EXPECT_TRUE(settle(std::move(asked)));

    auto outside = dialogs->confirmOversell(0, "Serum", 0, true);
    ASSERT_TRUE(find("lowStockMessage"));
    // The point lies in the window's corner, away from the dialog.
    QTest::mouseClick(&harness.view(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(settle(std::move(outside))) << "a tap outside does not add the unit";
}

TEST_F(KitDialogsScreen, RetryQuestionAnswersTheStaffChoice) {
    auto retry = dialogs->askRetryRecording("Checking the refund record.");
    ASSERT_TRUE(find("mayBeRecorded"));
    QTest::mouseClick(&harness.view(), Qt::LeftButton, {}, QPoint(4, 4));
    // The events are drained before the lookup. Otherwise the button could be found just because
    // the tap had not been handled yet.
    ASSERT_TRUE(test::drainEvents() && find("retryRecording")) << "a tap outside does not close the question";
    harness.click(find("retryRecording"));
    EXPECT_TRUE(settle(std::move(retry)));

    // The second and third arguments give the question and its retry button other object names;
    // the cancel button keeps its own.
    auto cancel = dialogs->askRetryRecording("x", "exchangeMayBeRecorded", "exchangeRetryRecording");
    ASSERT_TRUE(find("exchangeMayBeRecorded"));
    harness.click(find("retryRecordingCancel"));
    EXPECT_FALSE(settle(std::move(cancel)));
}

// An open question follows a switch of language: its texts read again in the new one, what was
// given as a finished text stays, and the answer still comes back.
TEST_F(KitDialogsScreen, AnOpenQuestionFollowsASwitchOfLanguage) {
    const QString name = QStringLiteral("Ava");
    // The first three texts are functions, called again when the language changes while the dialog
    // is up. That is why the message's function holds its own copy of the name. The last is a
    // plain string and cannot change.
    auto asked = dialogs->confirmSettings([] { return tr3("Clear week?", "清空整週?", "清空整周?"); },
                                          [name] { return tr3(QStringLiteral("Remove %1's schedule?"),
                                                              QStringLiteral("移除 %1 的排班?"),
                                                              QStringLiteral("移除 %1 的排班?"))
                                                           .arg(name); },
                                          [] { return tr3("Clear week", "清空整週", "清空整周"); },
                                          QStringLiteral("Keep"));
    const auto shown = [&](const char* item) { return test::visibleText(find(item)); };
    ASSERT_EQ(shown("settingsConfirmTitle"), "Clear week?");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] { return shown("settingsConfirmTitle") == QStringLiteral("清空整週?"); }))
        << shown("settingsConfirmTitle").toStdString();
    // Read without another wait: once the title has changed, the message and the button must have
    // changed with it.
    EXPECT_EQ(shown("settingsConfirmMessage"), QStringLiteral("移除 Ava 的排班?"));
    EXPECT_EQ(shown("settingsConfirmConfirm"), QStringLiteral("清空整週"));
    EXPECT_EQ(shown("settingsConfirmCancel"), QStringLiteral("Keep")) << "a finished text stays as given";
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_TRUE(test::waitUntil([&] { return shown("settingsConfirmTitle") == QStringLiteral("清空整周?"); }));
    harness.click(find("settingsConfirmConfirm"));
    EXPECT_TRUE(settle(std::move(asked)));
    setActiveLanguage(AppLanguage::English);

    // A picker's options and title too.
    std::vector<KitDialogs::PickerOption> options;
    // The answer is the value "all", not the label, so the language in use when the option is
    // tapped makes no difference to the caller.
    options.push_back({[] { return tr3("Entire series", "整個系列", "整个系列"); }, QStringLiteral("all"), QString()});
    auto picked = dialogs->pickSettingsOption(std::move(options), [] { return tr3("Which?", "哪些?", "哪些?"); });
    ASSERT_EQ(shown("settingsPickerOption_0"), "Entire series");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] { return shown("settingsPickerOption_0") == QStringLiteral("整個系列"); }))
        << shown("settingsPickerOption_0").toStdString();
    harness.click(find("settingsPickerOption_0"));
    EXPECT_EQ(settle(std::move(picked)), std::optional<QString>(QStringLiteral("all")));
    setActiveLanguage(AppLanguage::English);
}

TEST_F(KitDialogsScreen, OpenPriceGateIsSkippedWhenEveryLineIsDecided) {
    // Counts writes over all the gates in this test. The total of one below also shows that the
    // line that already had a price wrote nothing.
    int writes = 0;
    auto write = [&](OpenPriceGateLine, Money, std::shared_ptr<OpenPriceWriteRun>) -> QCoro::Task<bool> {
        ++writes;
        return test::ready<bool>(true);
    };
    // Stands in for staff typing a price and answers $25.00 at once, so no second dialog has to be
    // driven.
    auto prompt = [](QString) -> QCoro::Task<std::optional<Money>> { co_return Money::fromCents(2500); };
    EXPECT_TRUE(settle(dialogs->confirmOpenPriceLines({{1, "Cut", 1, Money::fromCents(3000)}}, write, prompt)));
    EXPECT_TRUE(absent("openPriceEnter-0"));

    // No price on the line makes the gate show. Entering one takes the prompt's $25.00, writes it
    // once, and Continue then answers true.
    auto gate = dialogs->confirmOpenPriceLines({{1, "Cut", 1, std::nullopt}}, write, prompt);
    harness.click(find("openPriceEnter-0"));
    harness.click(find("openPriceGateContinue"));
    EXPECT_TRUE(settle(std::move(gate)));
    EXPECT_EQ(writes, 1);

    auto dismissed = dialogs->confirmOpenPriceLines({{1, "Cut", 1, std::nullopt}}, write, prompt);
    ASSERT_TRUE(find("openPriceEnter-0"));
    QTest::mouseClick(&harness.view(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(settle(std::move(dismissed))) << "a tap outside counts as Cancel";
}

TEST_F(KitDialogsScreen, DateRangeAcrossTheEndOfAMonth) {
    // The initial range puts February 2026 in the left pane, 0, and March in the right, 1. Day
    // names hold pane and day, so 0-27 is 27 February and 1-2 is 2 March. The first tap begins a
    // new range in place of 1 to 2 February.
    auto picked = dialogs->pickDateRange(QDate(2020, 1, 1), QDate(2026, 3, 10),
                                         std::make_pair(QDate(2026, 2, 1), QDate(2026, 2, 2)));
    ASSERT_TRUE(find("dateRangeDay-0-27"));
    harness.click(find("dateRangeDay-0-27"));
    harness.click(find("dateRangeDay-1-2"));
    harness.click(find("dateRangeApply"));
    const auto range = settle(std::move(picked));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, QDate(2026, 2, 27));
    EXPECT_EQ(range->second, QDate(2026, 3, 2));
}

TEST_F(KitDialogsScreen, ADialogGoesWithItsViewModelOrItsLayer) {
    auto write = [](OpenPriceGateLine, Money, std::shared_ptr<OpenPriceWriteRun>) -> QCoro::Task<bool> { co_return true; };
    auto prompt = [](QString) -> QCoro::Task<std::optional<Money>> { co_return std::nullopt; };
    // The test owns this view model and deletes it while the dialog still shows it, as happens
    // when a screen goes away.
    auto* vm = new OpenPriceGateViewModel({{1, "Cut", 1, std::nullopt}}, write, prompt);
    auto shown = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/OpenPriceGateDialog.qml")),
                                 {{QStringLiteral("vm"), QVariant::fromValue<QObject*>(vm)}});
    ASSERT_TRUE(find("openPriceEnter-0"));
    delete vm;
    // An invalid variant is the sign of no answer; the wait has to end with it and not hang on a
    // dialog that can no longer reply.
    EXPECT_FALSE(settle(std::move(shown)).isValid()) << "it answers nothing";
    EXPECT_TRUE(absent("openPriceEnter-0")) << "and is gone from the overlay";

    // A layer closed with a dialog up (its window went) takes the dialog with it: the wait ends.
    QPointer<QQuickItem> layer = new QQuickItem(harness.view().contentItem());
    // The function holds its own QPointer, which turns null when the layer is deleted, so it
    // cannot hand out a dangling item.
    KitDialogs onLayer([layer] { return layer.data(); }, harness.view().engine());
    auto asked = onLayer.confirmOversell(3, "Serum", 3, true);
    ASSERT_TRUE(find("lowStockAdd"));
    delete layer.data();
    EXPECT_FALSE(settle(std::move(asked))) << "no answer, so no unit is added";
    EXPECT_TRUE(absent("lowStockAdd"));
}
