// The checkout screen over the dialog's view-model: what the cashier sees on the screen and in each
// prompt, in both looks and languages (GLIMMERPAD_SHOTS).

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/split_payment_view_model.h"
#include "app/theme/theme_controller.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QQuickItem>
#include <QTest>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// One checkout with its window. Members are destroyed in reverse order: the window first, then the
// view-model it shows, then the folder and the rig the view-model was opened from. Keep new
// members in an order that respects this.
struct CheckoutScreen {
    CheckoutRig rig;
    TempDir dir;
    // Made before the window, so the window goes first.
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};

    // The store has to be in the rig before open(), so a test that needs its own store passes it
    // here. Replies can be changed later, but then need retryQuote().
    explicit CheckoutScreen(std::shared_ptr<FakeStoreReads> store = nullptr) {
        rig.store = std::move(store);
        // The figures add up: 57.99 + 2.50 + 1.49 = 61.98, and a tip of 6.00 makes it 67.98. Any
        // tip given as a rate gets the same 6.00, whatever the rate; a tip without a rate is
        // quoted as none.
        rig.quotes->reply = [](const CheckoutQuoteRequest& r) {
            const bool tipped = r.tip && r.tip->rate;
            auto q = quoteReply(tipped ? 67.98 : 61.98);
            q["rawSubtotal"] = 57.99;
            q["tipBase"] = 49.99;
            q["serviceTax"] = 2.50;
            q["productTax"] = 1.49;
            q["tipAmount"] = tipped ? 6.0 : 0.0;
            return q;
        };
        auto in = rig.inputs();
        // Two at $4.00 are the 8.00 between the tip base of 49.99 and the subtotal of 57.99. The
        // line belongs to Bea, which gives the tip split a second person.
        models::CheckoutProductLine shampoo;
        shampoo.key = "cart:2";
        shampoo.name = "Shampoo";
        shampoo.price = Money::fromCents(400);
        shampoo.quantity = 2;
        shampoo.staffId = 2;
        shampoo.staffName = "Bea";
        in.lines.products.push_back(shampoo);
        vm = rig.open(std::move(in));
    }
    // Waits for the view-model to settle before any QML exists, so the first frame already has its
    // figures. Returns false if settling, writing the file or loading it fails; tests assert on
    // it, as nothing after it makes sense without a window.
    bool load() {
        if (!CheckoutRig::settle(*vm))
            return false;
        // The dialog is loaded from a small file in the temporary folder, which imports the module
        // and creates the dialog by its type name, as the application's own QML would.
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(import QtQuick
import Glimmerpad
CheckoutDialog { }
)");
        // Closing flushes the text to disk; without it the engine could read an empty file.
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    QString text() {
        // Handles queued events first, so changes in the view-model have reached the items before
        // their text is gathered.
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    // Looks among visible items only, so a null result means hidden as well as absent. The tests
    // use that to check that something has gone.
    QQuickItem* item(const char* name) { return findVisibleItem(harness.view().contentItem(), name); }
};

TEST(CheckoutScreen, ShowsTheSaleAndTakesCashWithATip) {
    CheckoutScreen s;
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.text().contains("Cut"));
    EXPECT_TRUE(s.text().contains("Shampoo\n ×2")) << "the count follows the name";
    EXPECT_TRUE(s.text().contains("$61.98"));
    s.harness.shotEveryLook("checkout_screen");

    // 18 % of the 49.99 tip base would be about 9.00, but the reply says 6.00. Seeing $67.98
    // therefore shows that the total comes from the quote and is not worked out on the screen.
    s.harness.click(s.item("checkoutTip_2"));   // 18 %
    ASSERT_TRUE(CheckoutRig::settle(*s.vm));
    EXPECT_TRUE(s.text().contains("$67.98")) << s.text().toStdString();

    s.harness.click(s.item("checkoutPayCash"));
    // The view-model reports its prompt before the window has drawn it, hence the events handled
    // before the picture is taken.
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "cash"));
    QCoreApplication::processEvents();
    s.harness.shotEveryLook("checkout_cash_keypad");
    // The answer is in cents: 70.00 tendered against 67.98 leaves the 2.02 of change checked
    // below.
    s.vm->answerPrompt(qlonglong(7000));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "complete"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Change due: $2.02")) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("Cash applied"));
    EXPECT_TRUE(s.text().contains("Cash tendered"));
    s.harness.shotEveryLook("checkout_payment_complete");
    s.harness.click(s.item("checkoutCompleteDone"));
    // Closing may take some turns of the event loop, so it is waited for; the sale must then have
    // been completed exactly once.
    EXPECT_TRUE(detail::runEventsUntil([&] { return !s.vm->isOpen(); }, 2000));
    EXPECT_EQ(s.rig.completed, 1);
}

// Goes through the prompts one after another on a single screen. Each must be closed, and its
// tender ended, before the next button is pressed, so the waits between the parts matter as much
// as the checks.
TEST(CheckoutScreen, PromptsOfCardSplitGiftCardAndTipSplit) {
    CheckoutScreen s;
    ASSERT_TRUE(s.load());

    s.harness.click(s.item("checkoutPayCard"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "confirmPayment"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Card  $61.98")) << s.text().toStdString();
    s.harness.shotEveryLook("checkout_card_confirm");
    s.harness.click(s.item("checkoutPromptCancel"));
    // Waiting for the prompt alone is not enough: the tender may still be winding down, and the
    // split below starts a new one.
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty() && !s.vm->tenderInFlight(); }, 2000));

    // The split takes its bill from the preview and not from the quote, so the preview is given
    // the same 61.98.
    s.rig.previews->bill = Money::fromCents(6198);
    s.harness.click(s.item("checkoutSplit"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "splitPayment"));
    auto* split = s.vm->splitPaymentDialog();
    ASSERT_NE(split, nullptr);
    QCoreApplication::processEvents();
    s.harness.click(s.item("splitAddTender"));
    s.harness.click(s.item("splitAdd_credit_card"));
    s.harness.click(s.item("splitRowAmount_0"));
    QCoreApplication::processEvents();
    auto* pad = s.item("splitAmountPad");
    ASSERT_NE(pad, nullptr) << "a tap on the amount opens the keypad";
    // Invoking a signal by name emits it, so the pad closes as if cancelled there, without an
    // amount being entered.
    QMetaObject::invokeMethod(pad, "cancelled");
    QCoreApplication::processEvents();
    EXPECT_EQ(s.item("splitAmountPad"), nullptr);
    // 20.00 of 61.98 is covered by the card row, which leaves 41.98. The remaining figure is
    // waited for because it is not ready as soon as the amount is set.
    split->setRowAmount(0, 2000);
    // A part paid: what is left to take shows under what was applied.
    ASSERT_TRUE(detail::runEventsUntil([&] { return split->remainingText() == "$41.98"; }, 3000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Still due")) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("$41.98")) << s.text().toStdString();
    s.harness.shotEveryScript("checkout_split_still_due");
    split->addTender("cash");
    // 50.00 in cash against the 41.98 still due: only 41.98 is applied, so the applied total is
    // 61.98 and the change is 8.02.
    split->setRowAmount(1, 5000);
    EXPECT_TRUE(detail::runEventsUntil([&] { return split->confirmEnabled(); }, 3000));
    QCoreApplication::processEvents();
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains("Cash tendered")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("$61.98")) << "the applied total";
    EXPECT_TRUE(shown.contains("$8.02")) << "the change due";
    s.harness.shotEveryScript("checkout_split");
    s.harness.click(s.item("splitCancel"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty() && !s.vm->tenderInFlight(); }, 2000));
    // Filled-in rows are only a draft: cancelling the split must not have sent a checkout.
    EXPECT_TRUE(s.rig.checkout->attempts.empty());

    // Makes the lookup itself fail, which is a different path from a number that no card has.
    s.rig.giftCards->fails = true;
    s.harness.click(s.item("checkoutPayGift"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "giftCard"));
    QCoreApplication::processEvents();
    s.harness.shotEveryLook("checkout_gift_card");
    s.vm->answerPrompt(QStringLiteral("6000123412341234"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return !s.rig.toasts.empty(); }, 2000));
    EXPECT_EQ(s.rig.lastToast(), "Couldn't look up gift card");
    // Both the message and the context are searched, since the number could slip into either of
    // them.
    for (const auto& e : s.rig.events)
        EXPECT_FALSE(QString::fromStdString(e.message + e.context.dump()).contains("6000123412341234"))
            << "a card number never reaches a report";

    // Picks a tip and waits for its quote, so that the split has an amount to share.
    s.harness.click(s.item("checkoutTip_1"));
    ASSERT_TRUE(CheckoutRig::settle(*s.vm));
    s.harness.click(s.item("checkoutTipSplit"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "tipSplit"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Ann"));
    s.harness.shotEveryLook("checkout_tip_split");
    s.harness.click(s.item("checkoutTipSplitConfirm"));
    // Confirming the panel is what makes the split active; opening it changes nothing in the sale
    // yet.
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->tipSplitActive(); }, 2000));

    // The sale now holds a tip and a split, so closing asks first. Only the confirmation below
    // really closes the dialog.
    s.vm->closeWithConfirm();
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "discard"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Discard these changes?"));
    s.harness.shotEveryLook("checkout_discard");
    s.harness.click(s.item("checkoutPromptConfirm"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return !s.vm->isOpen(); }, 2000));
}

TEST(CheckoutScreen, TheSplitsPaymentMenuAddsARowAndClosesOnEscapeOrATapOutside) {
    CheckoutScreen s;
    ASSERT_TRUE(s.load());
    s.rig.previews->bill = Money::fromCents(6198);
    s.harness.click(s.item("checkoutSplit"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "splitPayment"));
    QCoreApplication::processEvents();
    // The same button item is used for the whole test, which holds because the split stays open
    // until the end.
    QQuickItem* button = s.item("splitAddTender");
    ASSERT_NE(button, nullptr);
    // The menu counts as shown while its cash entry is visible.
    const auto menuShown = [&] { return s.item("splitAdd_cash") != nullptr; };

    s.harness.click(button);
    ASSERT_TRUE(detail::runEventsUntil(menuShown, 2000));
    // The two items have different parents, so both points are mapped to the scene: the top of the
    // entry must not lie above the bottom edge of the button.
    EXPECT_GE(s.item("splitAdd_cash")->mapToScene(QPointF(0, 0)).y(), button->mapToScene(QPointF(0, button->height())).y())
        << "the menu opens under its button";
    s.harness.shotEveryScript("checkout_split_add_menu");
    // The button is also outside the menu. If the press closed the menu and the click then opened
    // it again, it would never seem to close; this catches that.
    s.harness.click(button);
    EXPECT_TRUE(detail::runEventsUntil([&] { return !menuShown(); }, 2000)) << "its button closes it again";

    s.harness.click(button);
    ASSERT_TRUE(detail::runEventsUntil(menuShown, 2000));
    // The key goes to the window, as from a real keyboard, so whichever item has the focus decides
    // what Escape closes.
    QTest::keyClick(&s.harness.view(), Qt::Key_Escape);
    EXPECT_TRUE(detail::runEventsUntil([&] { return !menuShown(); }, 2000)) << "Escape closes it";
    EXPECT_EQ(s.vm->prompt(), "splitPayment") << "and leaves the split open";

    s.harness.click(button);
    ASSERT_TRUE(detail::runEventsUntil(menuShown, 2000));
    // The label is read while the entry exists, because the choice removes the menu. The new row
    // must show the same words.
    const QString cash = s.item("splitAdd_cash")->property("text").toString();
    ASSERT_FALSE(cash.isEmpty());
    s.harness.click(s.item("splitAdd_cash"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return !menuShown(); }, 2000)) << "a choice closes it";
    ASSERT_NE(s.item("splitRowAmount_0"), nullptr) << "and adds its row";
    EXPECT_TRUE(s.text().contains(cash)) << s.text().toStdString();

    s.harness.click(button);
    // Watches the card entry this time, so the check does not depend on cash still being offered
    // once it has a row.
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("splitAdd_credit_card") != nullptr; }, 2000));
    // One tap has two effects to check: the menu goes, and the amount underneath still receives
    // the tap and opens its keypad.
    s.harness.click(s.item("splitRowAmount_0"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.item("splitAdd_credit_card") == nullptr; }, 2000)) << "a tap outside closes it";
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.item("splitAmountPad") != nullptr; }, 2000))
        << "and that tap reaches the amount it landed on";
    // The keypad is closed first, so that the click on Cancel lands on the split itself.
    QMetaObject::invokeMethod(s.item("splitAmountPad"), "cancelled");
    QCoreApplication::processEvents();
    s.harness.click(s.item("splitCancel"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty() && !s.vm->tenderInFlight(); }, 2000));
}

TEST(CheckoutScreen, TipSplitRowsEditAndConfirm) {
    CheckoutScreen s;
    ASSERT_TRUE(s.load());
    // The stubbed quote answers this tip with 6.00, the amount the panel starts from.
    s.harness.click(s.item("checkoutTip_1"));
    ASSERT_TRUE(CheckoutRig::settle(*s.vm));
    s.harness.click(s.item("checkoutTipSplit"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "tipSplit"));
    ASSERT_NE(s.vm->tipSplitPanelModel(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Split tip")) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("Tip total: $6.00")) << "the default split shares the whole quoted tip";
    EXPECT_FALSE(s.text().contains("not allocated"));

    // The cashier retypes Ann's share: the status follows the keystrokes.
    auto* field = s.item("checkoutTipSplitAmount_0");
    // The pointer is kept to check later that typing has not replaced the item.
    ASSERT_NE(field, nullptr);
    s.harness.click(field);
    // Selects the old amount so that the typed one replaces it instead of being added to it.
    QTest::keyClick(&s.harness.view(), Qt::Key_A, Qt::ControlModifier);
    // The last digit would be a third decimal, so the field must refuse it and stay at 2.50
    // without rounding up.
    for (const char c : std::string("2.505"))
        QTest::keyClick(&s.harness.view(), c);
    QCoreApplication::processEvents();
    // If each keystroke rebuilt the rows, this would be another item, and the cashier would lose
    // focus and cursor in the middle of an amount.
    EXPECT_EQ(s.item("checkoutTipSplitAmount_0"), field) << "typing keeps the field";
    EXPECT_EQ(field->property("text").toString(), "2.50") << "two decimals at most";
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains("not allocated")) << shown.toStdString();
    // A tip that is only partly shared out may still be confirmed; the rest is pointed out but
    // does not block.
    EXPECT_TRUE(s.item("checkoutTipSplitConfirm")->isEnabled());
    s.harness.shotEveryScript("checkout_tip_split_rows");

    // Bea's row goes; what is left is Ann's 2.50, and that becomes the tip.
    s.harness.click(s.item("checkoutTipSplitRemove_1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.item("checkoutTipSplitAmount_1"), nullptr);
    // The quoted 6.00 less Ann's 2.50 leaves 3.50 with nobody. The total follows the rows and is
    // not held at the quoted tip.
    EXPECT_TRUE(s.text().contains("Tip total: $2.50")) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("$3.50 not allocated")) << s.text().toStdString();
    s.harness.click(s.item("checkoutTipSplitConfirm"));
    // The split must be active and the prompt gone. The panel's model is checked separately, as it
    // may be released a little later.
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->tipSplitActive() && s.vm->prompt().isEmpty(); }, 2000));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->tipSplitPanelModel() == nullptr; }, 2000))
        << "the panel goes with its prompt";
    // The custom tip is the last of the options. It must carry the new total and be the selected
    // one, in place of the rate picked at the start.
    const QVariantList pills = s.vm->tipOptions();
    EXPECT_EQ(pills.last().toMap().value("label").toString(), "$2.50") << "the split's total is the custom tip";
    EXPECT_TRUE(pills.last().toMap().value("selected").toBool());
}

TEST(CheckoutScreen, GiftCardCodeValueCardsAndAFailedSplitCard) {
    CheckoutScreen s;
    // The view-model was already opened with the constructor's reply, so replacing it is not
    // enough: retryQuote() asks again, and load() then settles on the new figures.
    s.rig.quotes->reply = [](const CheckoutQuoteRequest&) {
        auto q = quoteReply(61.98);
        // The first card can pay the whole 61.98. The second has only 35.50 left, so it covers
        // part of the ticket, and it comes without an eligible amount.
        q["valueCards"] = nlohmann::ordered_json::array(
            {{{"id", 41}, {"name", "Facial Series"}, {"remainingValue", 120.0}, {"payableNow", 61.98}, {"eligibleAmount", 61.98}},
             {{"id", 42}, {"name", "Color Club"}, {"remainingValue", 35.5}, {"payableNow", 35.5}}});
        return q;
    };
    s.vm->retryQuote();
    ASSERT_TRUE(s.load());
    // The quote lists value cards, so the button for them is there.
    EXPECT_NE(s.item("checkoutPayStoredValue"), nullptr);

    s.harness.click(s.item("checkoutPayGift"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "giftCard"));
    // Applying an empty code must leave the prompt open and ask for a number in place.
    s.harness.click(s.item("checkoutGiftCardApply"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Enter a card number")) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("Look up"));
    s.harness.shotEveryScript("checkout_gift_card_code");
    s.harness.click(s.item("checkoutGiftCardCancel"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty(); }, 2000));

    // Return in the field looks the number up as Look up does; a number no gift card has is tried
    // as an e-gift, which this primary does not serve.
    s.harness.click(s.item("checkoutPayGift"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "giftCard"));
    QCoreApplication::processEvents();
    // The click gives the field the focus; the keys below go to the window and would otherwise not
    // reach it.
    s.harness.click(s.item("checkoutGiftCardCode"));
    for (const char c : std::string("EG-5555"))
        QTest::keyClick(&s.harness.view(), c);
    QTest::keyClick(&s.harness.view(), Qt::Key_Return);
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty(); }, 2000));
    // The list holds everything looked up so far, so this also shows that the empty code above was
    // never sent.
    EXPECT_EQ(s.rig.giftCards->asked, std::vector<QString>{"EG-5555"});
    EXPECT_EQ(s.rig.lastToast(), "The main device (Primary) needs an update before e-gifts can be used.");

    s.harness.click(s.item("checkoutPayStoredValue"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "valueCard"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Facial Series"));
    EXPECT_TRUE(s.text().contains("Applies to $61.98 of this ticket"));
    EXPECT_TRUE(s.text().contains("$35.50"));
    s.harness.shotEveryScript("checkout_value_cards");
    // The names count from zero, so this is the second card, id 42. Its id must travel in the
    // first leg of the one preview asked for.
    s.harness.click(s.item("checkoutValueCard_1"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "confirmPayment"));
    ASSERT_EQ(s.rig.previews->asked.size(), 1u);
    EXPECT_EQ(s.rig.previews->asked[0].legs[0].valueCardId, 42);
    s.harness.click(s.item("checkoutPromptCancel"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty() && !s.vm->tenderInFlight(); }, 2000));

    // A card leg of a split that a stand-alone machine did not take: retry or cancel the order.
    SplitPaymentResult split;
    models::PaymentEntry card;
    card.method = "credit_card";
    card.amount = Money::fromCents(6198);
    split.payments = {card};
    split.cardCharge = Money::fromCents(6198);
    s.vm->completeSplitResult(split);
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "confirmPayment"));
    // Answering false says the machine did not take the card. That leads to the retry prompt and
    // does not drop the order at once.
    s.vm->answerPrompt(false);
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "splitCardFailed"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Card Payment Not Completed"));
    EXPECT_TRUE(s.text().contains("Retry Card"));
    s.harness.shotEveryScript("checkout_split_card_failed");
    // Cancelling here gives the order up, so no checkout may have been attempted.
    s.harness.click(s.item("checkoutPromptCancel"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty(); }, 2000));
    EXPECT_TRUE(s.rig.checkout->attempts.empty());
}

// A refusal is new data for the prompt shown: it appears under the same field, which keeps what was
// typed; a fresh prompt of another kind then shows its own words only.
TEST(CheckoutScreen, AGiftCardRefusalKeepsTheFieldAndTheNextPromptShowsOnlyItsOwn) {
    CheckoutScreen s;
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("checkoutPayGift"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "giftCard"));
    QCoreApplication::processEvents();
    QQuickItem* field = s.item("checkoutGiftCardCode");
    ASSERT_NE(field, nullptr);
    s.harness.click(field);
    // Three characters, one short of the minimum of four.
    for (const char c : std::string("EG1"))
        QTest::keyClick(&s.harness.view(), c);
    QTest::keyClick(&s.harness.view(), Qt::Key_Return);
    EXPECT_TRUE(s.text().contains("Gift card number must be at least 4 characters.")) << s.text().toStdString();
    // The same item must still be there; a prompt built anew would have an empty field, and the
    // cashier would have to type the number again.
    EXPECT_EQ(s.item("checkoutGiftCardCode"), field) << "the refusal updates the prompt in place";
    EXPECT_EQ(field->property("text").toString(), "EG1");

    // The fourth character goes in without another click, so the field has also kept its focus.
    // The refusal goes with the edit itself, before any new lookup.
    QTest::keyClick(&s.harness.view(), '2');
    EXPECT_FALSE(s.text().contains("at least 4 characters")) << "an edit takes the refusal away";
    EXPECT_EQ(field->property("text").toString(), "EG12");
    s.harness.click(s.item("checkoutGiftCardCancel"));
    EXPECT_TRUE(detail::runEventsUntil([&] { return s.vm->prompt().isEmpty(); }, 2000));

    s.harness.click(s.item("checkoutPayCash"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "cash"));
    // The cash prompt follows the gift card prompt in the same window, so any words or field left
    // from the earlier one would show up here.
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains("Cash tendered")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Look up")) << shown.toStdString();
    EXPECT_EQ(s.item("checkoutGiftCardCode"), nullptr);
    s.vm->dismissPrompt();
    // The tender ends after its prompt; waiting keeps the fixture from being torn down in between.
    EXPECT_TRUE(detail::runEventsUntil([&] { return !s.vm->tenderInFlight(); }, 2000));
}

TEST(CheckoutScreen, TheRightColumnWithADepositAndMoneyTakenBefore) {
    CheckoutScreen s;
    s.rig.quotes->reply = [](const CheckoutQuoteRequest&) {
        // Of the 61.98 total, 10.00 was collected before, which leaves 51.98. The online deposit
        // of 20.00 brings that down to the 31.98 still to collect.
        auto q = quoteReply(61.98, 51.98);
        q["displaySubtotal"] = 57.99;
        q["serviceTax"] = 2.5;
        q["productTax"] = 1.49;
        q["netCollected"] = 10.0;
        q["depositCredit"] = {{"kind", "credit"}, {"amount", 20.0}, {"surplus", 0}};
        q["amountDueAfterDeposit"] = 31.98;
        return q;
    };
    // Asks again, as the first quote was requested before this reply was set.
    s.vm->retryQuote();
    ASSERT_TRUE(s.load());
    const QString shown = s.text();
    // The text is gathered once and searched for each phrase, so a failure names the missing one
    // next to all that was shown.
    for (const char* text : {"Payment Summary", "Already collected", "Amount Due", "Online deposit", "Still to collect $31.98"})
        EXPECT_TRUE(shown.contains(text)) << text << " in " << shown.toStdString();
    s.harness.shotEveryScript("checkout_right_column_deposit");
}

TEST(CheckoutScreen, TheStoresTendersAndAPromptAfterASwitchToSimplifiedChinese) {
    // The tender names come from the store, so the two buttons can only appear if the view-model
    // read them from there.
    auto store = std::make_shared<FakeStoreReads>();
    store->tenders = {"Venmo", "Zelle"};
    CheckoutScreen s(store);
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.text().contains("Venmo"));
    EXPECT_TRUE(s.text().contains("Zelle"));
    s.harness.shotEveryLook("checkout_store_tenders");

    s.harness.click(s.item("checkoutPayCash"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "cash"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Cash tendered"));
    // The language changes while the prompt is open, so text that was fixed when the prompt opened
    // would stay English beside the new labels.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    QCoreApplication::processEvents();
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("现金收取"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Cash tendered")) << "no English title over Chinese labels";
    // Takes both looks in the language now active, so the pictures show this same open prompt
    // after the switch.
    for (bool dark : {false, true}) {
        s.harness.theme().setDark(dark);
        s.harness.look(QString("checkout_cash_keypad_zh_Hans_") + (dark ? "dark" : "light"), activeLanguage(), s.harness.theme().dark());
    }
    s.harness.theme().setDark(false);
    // The active language is not part of the fixture and would outlast it, so it is put back for
    // the tests that follow.
    setActiveLanguage(AppLanguage::English);
    s.vm->dismissPrompt();
    EXPECT_TRUE(detail::runEventsUntil([&] { return !s.vm->tenderInFlight(); }, 2000));
}

} // namespace
} // namespace glimmerpad::test
