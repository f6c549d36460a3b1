/*
 * Drives the tip keypad of the card sales screen through its ports, first as a plain object and at
 * the end through its QML section and the real question dialog. Keys change an amount in cents,
 * and a pause of 150 ms after the last key asks for a preview of the new total. Previews stay open
 * until the test answers them by index, and time moves only through manual timers, so late answers
 * and pauses can be placed exactly. Saving and leaving a row both end in the adjust port, whose
 * result decides whether the typed tip stays.
 */
#include "features/card_transactions/presentation/card_tip_entry.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

CardTransactionDto tipSale(std::int64_t id, std::optional<std::int64_t> tipCents = std::nullopt) {
    CardTransactionDto row;
    row.id = id;
    row.amount = Money::fromCents(5000);
    row.ticketId = 100 + id;
    row.merchantOrderNo = QStringLiteral("M%1").arg(id);
    row.orderNumber = 40 + id;
    row.cardBrand = QStringLiteral("VISA");
    row.cardLast4 = QStringLiteral("4242");
    if (tipCents)
        row.effectiveTip = Money::fromCents(*tipCents);
    row.tipAdjustable = true;
    return row;
}

// Turns the test's promise into the task that the preview port returns. An exception set on the
// promise is thrown again at the await, which is how fail() reaches the entry.
QCoro::Task<Money> heldCents(QFuture<qint64> future) {
    const qint64 cents = co_await future;
    co_return Money::fromCents(cents);
}

// The screen's side of the tip entry, with the previews and the adjustment held until the test answers.
struct TipScreen {
    // The entry uses both the timers and the catalogue, so they are declared before it and outlive
    // it.
    test::ManualTimers timers;
    AppLocalizations catalogue{nullptr};
    // One preview the entry asked for. The promise is kept here because a QPromise destroyed
    // before it is finished cancels its future, and the test wants to answer later.
    struct Preview {
        std::int64_t rowId;
        Money tip;
        std::shared_ptr<QPromise<qint64>> answer;
    };
    // In the order of asking; answer() and fail() take positions in this list.
    std::vector<Preview> previews;
    std::vector<QString> toasts;
    int previewFailures = 0;
    bool mayAdjust = true;
    int privilegeAsks = 0;
    // An adjustment as the entry requested it. shown is empty when the save came from the keypad,
    // and holds the displayed total when it came from the unsaved-tip question.
    struct Adjust {
        Money tip;
        std::optional<Money> shown;
    };
    std::vector<Adjust> adjusts;
    bool adjustAnswer = true;
    // What the question returns: "save", "discard", or an invalid QVariant for a dialog closed
    // without a choice.
    QVariant dialogAnswer;
    // Runs while the question counts as open, before its answer is given, so a test can look at
    // the entry and act on it in that state.
    std::function<void(CardTipEntry&)> whileAsking;
    // The real question on an overlay, when the test shows one.
    std::function<QCoro::Task<QVariant>(QObject*)> dialog;
    std::unique_ptr<CardTipEntry> entry;

    TipScreen() {
        CardTipEntryPorts ports;
        // The request is listed before the task is returned, so the test can find it as soon as
        // the entry has asked.
        ports.preview = [this](CardTransactionDto row, Money tip) {
            auto promise = std::make_shared<QPromise<qint64>>();
            promise->start();
            previews.push_back({row.id, tip, promise});
            return heldCents(promise->future());
        };
        ports.previewFailed = [this](std::exception_ptr, Money, CardTransactionDto) { ++previewFailures; };
        // Read again at each call, so a test can withdraw the right in the middle.
        ports.mayAdjustTip = [this] { return mayAdjust; };
        ports.withAdjustTip = [this](std::function<QCoro::Task<>()> action) {
            ++privilegeAsks;
            return runAction(std::move(action));
        };
        ports.adjust = [this](CardTransactionDto, Money tip, std::optional<Money> shown) {
            adjusts.push_back({tip, shown});
            return test::ready(adjustAnswer);
        };
        // The real dialog has priority when a test sets one. Otherwise whileAsking runs first and
        // dialogAnswer is read after it.
        ports.askUnsaved = [this](QObject* vm) {
            if (dialog)
                return dialog(vm);
            if (whileAsking)
                whileAsking(*entry);
            return test::ready(dialogAnswer);
        };
        ports.errorToast = [this](QString message) { toasts.push_back(message); };
        ports.timers = timers.factory();
        ports.localizations = &catalogue;
        entry = std::make_unique<CardTipEntry>(std::move(ports));
    }

    // Previews still unanswered fail when the screen goes, as a request of a closed client does.
    ~TipScreen() {
        // The entry goes first, so that the failures set below no longer reach a living entry.
        entry.reset();
        for (auto& p : previews)
            if (!p.answer->future().isFinished()) {
                // The exception has to be set before finish(), since a finished promise takes no
                // further results.
                p.answer->setException(std::make_exception_ptr(std::runtime_error("closed")));
                p.answer->finish();
            }
        // Lets the coroutines waiting on those promises resume and end while the rest of the
        // screen still exists.
        test::drainEvents();
    }

    // Awaits the action before answering true, so whoever asked for the privilege continues after
    // the work is done.
    static QCoro::Task<bool> runAction(std::function<QCoro::Task<>()> action) {
        co_await action();
        co_return true;
    }

    // Sends one key per character, with "<" meaning backspace, so "12<" types 1, types 2 and
    // removes the 2. "C" goes through as the clear key.
    void keys(const CardTransactionDto& row, const QString& labels) {
        for (const QChar c : labels)
            entry->onTipKey(c == QLatin1Char('<') ? QStringLiteral("⌫") : QString(c), row);
    }
    // Draining makes the entry take in the total before this returns, so a test can check the
    // result on its next line. An index that was not asked for makes at() throw.
    void answer(std::size_t index, qint64 cents) {
        previews.at(index).answer->addResult(cents);
        previews.at(index).answer->finish();
        test::drainEvents();
    }
    void fail(std::size_t index) {
        previews.at(index).answer->setException(std::make_exception_ptr(std::runtime_error("refused")));
        previews.at(index).answer->finish();
        test::drainEvents();
    }
};

// Stores the reply to whether the row may be left, for a test that has to click the dialog in
// between. The entry is held by reference and must outlive the question.
QCoro::Task<> leaveRow(CardTipEntry& entry, CardTransactionDto row, std::optional<bool>* leave) {
    const bool answer = co_await entry.confirmUnsavedTip(row);
    *leave = answer;
}

} // namespace

// The amount is a row of digits in cents, filled from the right. The current tip 1250 becomes 125
// with a backspace, while a digit typed right after a selection starts a new amount.
TEST(CardTipEntry, KeysEditTheSelectedSalesTip) {
    setActiveLanguage(AppLanguage::English);
    TipScreen screen;
    auto& entry = *screen.entry;
    const auto sale = tipSale(1, 1250);
    entry.show(sale);
    entry.select(sale);
    EXPECT_EQ(entry.amountText(), "$12.50") << "a selected sale shows its current tip";
    EXPECT_EQ(entry.caption(), "Enter Tip · Order #41");
    screen.keys(sale, "<");
    EXPECT_EQ(entry.amountText(), "$1.25") << "backspace edits the current tip digit by digit";

    // Selecting again drops the edit and brings back the stored tip, so the next digit replaces
    // 12.50 instead of adding to 1.25.
    entry.select(sale);
    screen.keys(sale, "3");
    EXPECT_EQ(entry.amountText(), "$0.03") << "the first digit after a selection replaces the tip";
    screen.keys(sale, "0");
    EXPECT_EQ(entry.amountText(), "$0.30");

    screen.keys(sale, "C");
    EXPECT_EQ(entry.amountText(), "$0.00");
    EXPECT_TRUE(entry.entryEmpty());
    // Emptying the field is not a wish for a tip of zero, so there is nothing to save. Zero has to
    // be keyed, as shown further down.
    EXPECT_FALSE(entry.unsaved()) << "an emptied entry does not ask before leaving";

    entry.select(tipSale(2));
    EXPECT_EQ(entry.amountText(), "$0.00") << "a sale without a tip starts empty";
    entry.show(tipSale(2));
    entry.key(QStringLiteral("C"));
    entry.key(QStringLiteral("⌫"));
    EXPECT_FALSE(entry.edited()) << "C and backspace do nothing on an empty entry";
    screen.keys(tipSale(2), "0");
    EXPECT_EQ(entry.amountText(), "$0.00");
    EXPECT_FALSE(entry.entryEmpty()) << "0 on an empty entry is a tip of zero, which can be saved";
    // The 0 already entered takes no place: nine of the ten nines fit, giving 999999999 cents.
    screen.keys(tipSale(2), "9999999999");
    EXPECT_EQ(entry.entryText(), "9999999.99") << "a tenth digit is ignored";
}

TEST(CardTipEntry, SectionShowsTheKeypadOrWhyTheTipCannotChange) {
    setActiveLanguage(AppLanguage::English);
    TipScreen screen;
    auto& entry = *screen.entry;
    auto row = tipSale(1);
    // change turns the adjustable sale into the case's row. An empty noteStart means that no note
    // may be shown.
    struct Case {
        const char* name;
        std::function<void(CardTransactionDto&)> change;
        CardTipEntry::Section section;
        const char* noteStart;
    };
    const Case cases[] = {
        {"adjustable", [](CardTransactionDto&) {}, CardTipEntry::Section::Numpad, ""},
        {"split tender", [](CardTransactionDto& r) { r.tipAdjustable = false; }, CardTipEntry::Section::Note, "Tip can’t be"},
        {"deposit refund", [](CardTransactionDto& r) { r.tipBlockedByDepositRefund = true; }, CardTipEntry::Section::Note,
         "A deposit refund"},
        {"settled", [](CardTransactionDto& r) { r.settled = true; }, CardTipEntry::Section::Hidden, ""},
        {"not a sale of a ticket", [](CardTransactionDto& r) { r.ticketId.reset(); }, CardTipEntry::Section::Hidden, ""},
        {"fully reversed", [](CardTransactionDto& r) { r.fullyReversed = true; }, CardTipEntry::Section::Hidden, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so the changes do not add up.
        auto shown = row;
        c.change(shown);
        entry.show(shown);
        EXPECT_EQ(entry.section(), c.section);
        const QString start = QString::fromUtf8(c.noteStart);
        EXPECT_EQ(entry.noteText().left(start.size()), start);
        // The comparison above passes for any note when the expected start is empty. This line
        // makes sure that the note itself is empty then.
        EXPECT_EQ(entry.noteText().isEmpty(), start.isEmpty());
    }
}

// The pause begins anew with each key. The digits come at 0, 100 and 200 ms, the loop ends at 300
// ms, and the preview is due at 350 ms, which the further 50 ms reach.
TEST(CardTipEntry, LivePreviewAsksOncePerPauseAndDropsLateAnswers) {
    setActiveLanguage(AppLanguage::English);
    TipScreen screen;
    auto& entry = *screen.entry;
    const auto sale = tipSale(1, 500);
    entry.show(sale);
    entry.select(sale);
    EXPECT_FALSE(entry.liveTotal()) << "the stored total while nothing is keyed";
    for (const QChar c : QStringLiteral("125")) {
        screen.keys(sale, QString(c));
        screen.timers.advance(100ms);
    }
    EXPECT_TRUE(screen.previews.empty()) << "keys within 150 ms of each other send nothing";
    screen.timers.advance(50ms);
    ASSERT_EQ(screen.previews.size(), 1u);
    EXPECT_EQ(screen.previews[0].tip, Money::fromCents(125));
    EXPECT_FALSE(entry.tipPreviewFor(sale)) << "pending";
    EXPECT_EQ(entry.liveTotal(), std::optional<QString>("—")) << "the row's total waits for the preview";

    // This key makes the tip 12.50 while the preview for 1.25 is still open. Its answer of 51.25
    // would put a total beside a tip it does not belong to.
    screen.keys(sale, "0");
    screen.answer(0, 5125);
    EXPECT_FALSE(entry.tipPreviewFor(sale)) << "an answer after another key is dropped";
    screen.timers.advance(150ms);
    ASSERT_EQ(screen.previews.size(), 2u);
    // 50.00 of the sale plus the typed 12.50.
    screen.answer(1, 6250);
    EXPECT_EQ(entry.tipPreviewFor(sale), Money::fromCents(6250));
    EXPECT_EQ(entry.liveTotal(), std::optional<QString>("$62.50")) << "the row shows the new total beside the tip";
    EXPECT_FALSE(entry.tipPreviewFor(tipSale(2))) << "the preview belongs to its row";

    screen.keys(sale, "1");
    screen.timers.advance(150ms);
    screen.fail(2);
    // Another key sends a new preview after the failed one. It fails too, but the notice for this
    // row has been given, so the count stays at 1.
    screen.keys(sale, "2");
    screen.timers.advance(150ms);
    screen.fail(3);
    EXPECT_EQ(screen.previewFailures, 1) << "two failures in a row for the row show once";
    ASSERT_TRUE(entry.snapshot());
    EXPECT_TRUE(entry.snapshot()->failed);

    screen.mayAdjust = false;
    screen.keys(sale, "3");
    screen.timers.advance(150ms);
    // The four previews asked for so far, at positions 0 to 3. The key typed after the right was
    // withdrawn added none.
    EXPECT_EQ(screen.previews.size(), 4u) << "no live preview without the right to adjust tips";
}

// Three saves in turn: with an empty entry, with an adjustment that fails, and with one that
// succeeds.
TEST(CardTipEntry, SaveRunsTheAdjustmentUnderThePrivilege) {
    setActiveLanguage(AppLanguage::English);
    TipScreen screen;
    auto& entry = *screen.entry;
    const auto sale = tipSale(1, 500);
    entry.show(sale);
    entry.select(sale);
    entry.key(QStringLiteral("C"));
    // save() is not awaited here, so draining the events lets its work finish before the checks.
    entry.save();
    test::drainEvents();
    ASSERT_EQ(screen.toasts.size(), 1u);
    EXPECT_EQ(screen.toasts[0], "Enter a tip amount first (key 0 to remove the tip).");
    EXPECT_EQ(screen.privilegeAsks, 0) << "an empty entry asks for no PIN";

    // The adjustment itself reports failure although the privilege was granted, so the keypad has
    // to stay usable with the typed amount.
    screen.adjustAnswer = false;
    screen.keys(sale, "750");
    entry.save();
    test::drainEvents();
    ASSERT_EQ(screen.adjusts.size(), 1u);
    EXPECT_EQ(screen.adjusts[0].tip, Money::fromCents(750));
    EXPECT_FALSE(screen.adjusts[0].shown) << "Save of the keypad sends no shown total";
    EXPECT_EQ(entry.amountText(), "$7.50") << "a failed save keeps the typed tip";
    EXPECT_TRUE(entry.unsaved());
    EXPECT_FALSE(entry.savingTip());

    screen.adjustAnswer = true;
    // Saves again without typing, which works because the failed save left 7.50 in the entry.
    entry.save();
    test::drainEvents();
    EXPECT_EQ(entry.amountText(), "$0.00") << "a saved tip empties the entry";
    EXPECT_FALSE(entry.edited());
}

// Goes through the ways out of the question on one typed tip: closed, discarded, save failed and
// save done. A last round with a new tip covers staff who may not preview.
TEST(CardTipEntry, UnsavedTipQuestion) {
    setActiveLanguage(AppLanguage::English);
    TipScreen screen;
    auto& entry = *screen.entry;
    const auto sale = tipSale(1, 500);
    entry.show(sale);
    entry.select(sale);
    screen.keys(sale, "800");

    std::vector<QString> seen;
    // The question opens right after the last key, before the pause has run out. No preview has
    // been sent yet, so the total is a dash and Save Tip is off until the answer of 58.00, which
    // is 50.00 plus 8.00, arrives.
    screen.whileAsking = [&](CardTipEntry& e) {
        EXPECT_FALSE(e.saveTipEnabled()) << "Save Tip waits for the new total";
        EXPECT_EQ(e.newTotalLine(), "VISA · 4242 · New total —");
        screen.timers.advance(150ms);
        ASSERT_EQ(screen.previews.size(), 1u);
        screen.answer(0, 5800);
        seen = {e.unsavedLine(), e.newTotalLine(), e.orderLine()};
        EXPECT_TRUE(e.saveTipEnabled());
        // Takes over the total on display, as pressing Save Tip would. Closing the dialog
        // afterwards must still save nothing.
        e.takeShownTotal();
    };
    screen.dialogAnswer = QVariant();
    EXPECT_FALSE(test::waitFor(entry.confirmUnsavedTip(sale))) << "closed without a choice: the row stays";
    // Proves that the callback ran to its end; indexing seen would otherwise read past an empty
    // vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Unsaved tip $8.00");
    EXPECT_EQ(seen[1], "VISA · 4242 · New total $58.00");
    EXPECT_EQ(seen[2], "Order #41 · Current batch");
    EXPECT_EQ(entry.amountText(), "$8.00");

    screen.whileAsking = {};
    screen.dialogAnswer = QStringLiteral("discard");
    // Discard allows leaving without an adjustment. The typed tip and its total are still in the
    // entry afterwards, and the save cases below go on with them.
    EXPECT_TRUE(test::waitFor(entry.confirmUnsavedTip(sale)));
    EXPECT_TRUE(screen.adjusts.empty());

    screen.dialogAnswer = QStringLiteral("save");
    // No key came since the preview, so the total taken here is still 58.00 and goes to the
    // adjustment as shown.
    screen.whileAsking = [](CardTipEntry& e) { e.takeShownTotal(); };
    screen.adjustAnswer = false;
    EXPECT_FALSE(test::waitFor(entry.confirmUnsavedTip(sale))) << "a failed save keeps the row";
    ASSERT_EQ(screen.adjusts.size(), 1u);
    EXPECT_EQ(screen.adjusts[0].shown, Money::fromCents(5800)) << "Save Tip sends the total it showed";
    screen.adjustAnswer = true;
    EXPECT_TRUE(test::waitFor(entry.confirmUnsavedTip(sale)));

    screen.mayAdjust = false;
    // The successful save emptied the entry, so a new tip is needed for the question to come up
    // again.
    screen.keys(sale, "9");
    screen.whileAsking = [&](CardTipEntry& e) {
        seen = {e.newTotalLine()};
        // No preview will come for this tip, so a button that waited for the total would stay off
        // for good.
        EXPECT_TRUE(e.saveTipEnabled()) << "without the right to preview, Save Tip is offered at once";
    };
    screen.dialogAnswer = QVariant();
    test::waitFor(entry.confirmUnsavedTip(sale));
    EXPECT_EQ(seen[0], "VISA · 4242 · New total —");
}

TEST(CardTipEntryScreen, NumpadAndTheUnsavedTipQuestion) {
    TipScreen screen;
    auto& entry = *screen.entry;
    const auto sale = tipSale(1, 1250);
    entry.show(sale);
    entry.select(sale);
    // Declared after the screen and therefore destroyed before it, so the view is gone before the
    // entry it shows.
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    // The panel's background behind the section, so that both themes show as on the screen.
    QQmlComponent backdropComponent(harness.view().engine());
    backdropComponent.setData("import QtQuick\nimport Glimmerpad\nRectangle { color: Theme.panelBackground }", QUrl());
    std::unique_ptr<QObject> backdrop(backdropComponent.create());
    ASSERT_TRUE(backdrop) << backdropComponent.errorString().toStdString();
    auto* backdropItem = qobject_cast<QQuickItem*>(backdrop.get());
    // Sets the visual parent for drawing. Ownership stays with the unique_ptr.
    backdropItem->setParentItem(harness.root());
    backdropItem->setSize(QSizeF(1280, 800));
    QQmlComponent component(harness.view().engine(),
                            QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/CardTipSection.qml")));
    // The entry is passed as a QObject pointer with the initial properties, so vm is set before
    // the section's bindings are first evaluated.
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&entry))},
                           {QStringLiteral("width"), 320}, {QStringLiteral("x"), 900}, {QStringLiteral("y"), 40}};
    std::unique_ptr<QObject> section(component.createWithInitialProperties(properties));
    ASSERT_TRUE(section) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(section.get());
    item->setParentItem(harness.root());
    // A frame must have been drawn before the clicks, so that the items have their final places.
    ASSERT_TRUE(harness.waitForFrame());
    auto* amount = harness.findItem(QStringLiteral("tipNumpadAmount"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->property("text").toString(), "$12.50");
    // Backspace makes 1250 into 125, and the 7 then makes it 1257. The clicks go through the QML
    // keys, unlike the tests that call onTipKey directly.
    harness.click(harness.findItem(QStringLiteral("tipKey_backspace")));
    EXPECT_EQ(amount->property("text").toString(), "$1.25");
    harness.click(harness.findItem(QStringLiteral("tipKey_7")));
    EXPECT_EQ(amount->property("text").toString(), "$12.57");
    screen.timers.advance(150ms);
    ASSERT_EQ(screen.previews.size(), 1u) << "the keypad's keys ask for the live preview";
    // 50.00 plus the typed 12.57. The same total must appear later in the question's text.
    screen.answer(0, 6257);
    harness.shotEveryScript(QStringLiteral("card_tip_numpad"));

    KitDialogs dialogs{[&harness] { return harness.root(); }};
    // From here on the ask port opens the real dialog, and whileAsking and dialogAnswer are no
    // longer used.
    screen.dialog = [&dialogs](QObject* vm) { return askUnsavedTip(&dialogs, vm); };
    std::optional<bool> leave;
    // Started detached, because the question stays open until the click below and a blocking wait
    // would not get that far.
    utils::detach(leaveRow(entry, sale, &leave), {});
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "unsavedTipDiscard"); }));
    ASSERT_TRUE(harness.waitForFrame());
    // Collects the text visible in the whole window, since the dialog lies on an overlay outside
    // the section.
    const QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("Save tip before leaving?")) << text.toStdString();
    EXPECT_TRUE(text.contains("Unsaved tip $12.57")) << text.toStdString();
    EXPECT_TRUE(text.contains("VISA · 4242 · New total $62.57")) << text.toStdString();
    EXPECT_TRUE(text.contains("Order #41 · Current batch")) << text.toStdString();
    harness.shotEveryScript(QStringLiteral("card_tip_unsaved_question"));
    harness.click(test::findVisibleItem(harness.view().contentItem(), "unsavedTipDiscard"));
    // The click is handled through events, so the result may arrive later than the click itself.
    ASSERT_TRUE(test::waitUntil([&] { return leave.has_value(); }));
    EXPECT_TRUE(*leave) << "Discard lets the selection move";
    EXPECT_TRUE(screen.adjusts.empty());
}
