// The split payment dialog's pricing and the checkout carrying a confirmed split out.

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/split_payment_view_model.h"

#include <QTest>

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutPaymentMethod;

// Previews the test answers one by one (or fails), to hold answers in flight.
struct GatedPreviews : TenderPreviewRepository {
    // The override below answers every request itself and uses nothing of the base, so a null
    // argument is enough.
    GatedPreviews() : TenderPreviewRepository(nullptr) {}
    // Held through a shared pointer, so a call stays valid while the vector grows.
    struct Call {
        TenderPreviewRequest request;
        // Completed once by the test: with a result for an answer, or with nullopt for a failure.
        std::shared_ptr<PendingAnswer<std::optional<TenderPreviewResult>>> answer =
            std::make_shared<PendingAnswer<std::optional<TenderPreviewResult>>>();
    };
    std::vector<std::shared_ptr<Call>> calls;
    // Works out the figures for a request; this struct only decides when they are delivered.
    FakePreviews pricer;
    // Records the request before suspending, so a test can count and inspect requests that are
    // still unanswered. The request is taken by value and the pending answer is copied to a local,
    // which keeps both alive in the coroutine while it waits.
    QCoro::Task<TenderPreviewResult> previewRequest(TenderPreviewRequest r, std::chrono::milliseconds) override {
        auto call = std::make_shared<Call>();
        call->request = r;
        calls.push_back(call);
        auto answer = call->answer;
        auto value = co_await answer;
        // An empty answer becomes a receive time-out, so the view model sees the same kind of
        // exception as for a reply that never came.
        if (!value)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "receive time-out");
        co_return *value;
    }
    // Prices request i as it was sent, not the rows as they are now, so a late answer carries
    // outdated figures just as a slow reply would. An index that was never requested throws.
    void answer(std::size_t i) {
        auto result = test::waitFor(pricer.previewRequest(calls.at(i)->request, std::chrono::seconds(1)));
        calls.at(i)->answer->complete(result);
    }
    void fail(std::size_t i) { calls.at(i)->answer->complete(std::nullopt); }
};

struct SplitRig {
    std::shared_ptr<GatedPreviews> previews = std::make_shared<GatedPreviews>();
    std::vector<network::MoneyFailure> failures;
    // Opens the dialog on a bill of $49.99. The failure callback captures this rig, so the rig
    // must outlive the view model it returns; the tests declare it first for that reason.
    std::unique_ptr<SplitPaymentViewModel> open(std::vector<models::PaymentEntry> locked = {}, Money storeCredit = {}) {
        previews->pricer.bill = Money::fromCents(4999);
        SplitPaymentInputs in{{"custom:Venmo"}, std::move(locked), CheckoutQuoteRequest{}, {}, storeCredit};
        SplitPaymentServices svc{previews, [this](const network::MoneyFailure& f) { failures.push_back(f); }, {}};
        return std::make_unique<SplitPaymentViewModel>(std::move(in), std::move(svc));
    }
    // Waits for exactly n requests. A surplus that is already there makes it time out, but one
    // arriving later goes unnoticed, so a test that needs to rule that out drains the events and
    // counts again.
    bool calls(std::size_t n) {
        return detail::runEventsUntil([&] { return previews->calls.size() == n; }, 3000);
    }
};

TEST(SplitPaymentDialog, EditsArePricedTogetherAndOnlyTheNewestAnswerCounts) {
    SplitRig rig;
    auto split = rig.open();
    ASSERT_TRUE(rig.calls(1)) << "the locked legs alone are priced when it opens";
    EXPECT_TRUE(rig.previews->calls[0]->request.legs.empty());
    rig.previews->answer(0);
    EXPECT_FALSE(split->confirmEnabled()) << "nothing pays the ticket yet";
    EXPECT_TRUE(detail::runEventsUntil([&] { return split->remainingShown(); }, 2000));
    EXPECT_EQ(split->remainingText(), "$49.99") << "the whole bill is still due";

    // Rows are numbered in the order they are added: the card is row 0 and cash row 1. Together
    // they give $20.00 + $40.00, more than the $49.99 due.
    split->addTender("credit_card");
    split->setRowAmount(0, 2000);
    split->addTender("cash");
    split->setRowAmount(1, 4000);
    ASSERT_TRUE(rig.calls(2)) << "quick edits send one request";
    // Four calls made up this edit. Draining gives a second request the chance to appear before
    // the count is checked again.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(rig.previews->calls.size(), 2u);
    ASSERT_EQ(rig.previews->calls[1]->request.legs.size(), 2u);

    // An edit while that answer is out: the old answer is dropped, the figures wait.
    split->setRowAmount(1, 2999);
    EXPECT_EQ(split->appliedText(), QString::fromUtf8("—"));
    // This answer is for $20.00 + $40.00, which would cover the bill. If it counted, confirm would
    // be enabled with figures for legs that are no longer entered.
    rig.previews->answer(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(split->appliedText(), QString::fromUtf8("—"));
    EXPECT_FALSE(split->confirmEnabled());
    ASSERT_TRUE(rig.calls(3));
    rig.previews->answer(2);
    EXPECT_TRUE(detail::runEventsUntil([&] { return split->confirmEnabled(); }, 2000));
    // $20.00 + $29.99 meets the bill to the cent, hence neither change nor a remainder.
    EXPECT_EQ(split->appliedText(), "$49.99");
    EXPECT_FALSE(split->changeShown());
    EXPECT_FALSE(split->remainingShown()) << "nothing is left once the legs pay the bill";

    const auto result = split->confirmable();
    ASSERT_TRUE(result);
    // No surcharge is set in this test, so the card is charged just its leg.
    EXPECT_EQ(result->cardCharge, Money::fromCents(2000));
    ASSERT_EQ(result->payments.size(), 2u);
    EXPECT_EQ(result->payments[1].method, "cash");
    EXPECT_EQ(result->payments[1].tendered, Money::fromCents(2999));

    // Undoing back to the answered legs makes that answer current again at once.
    split->setRowAmount(1, 3000);
    EXPECT_FALSE(split->confirmEnabled());
    split->setRowAmount(1, 2999);
    EXPECT_TRUE(split->confirmEnabled());
}

// A run is a series of failures with no success or retry between them. Edits send new requests but
// do not end the run; retry does, so the next failure is reported again.
TEST(SplitPaymentDialog, ARunOfFailuresIsReportedOnceAndRetryReportsAgain) {
    SplitRig rig;
    auto split = rig.open();
    ASSERT_TRUE(rig.calls(1));
    rig.previews->fail(0);
    EXPECT_TRUE(detail::runEventsUntil([&] { return split->retryShown(); }, 2000));
    split->addTender("cash");
    split->setRowAmount(0, 1000);
    ASSERT_TRUE(rig.calls(2));
    rig.previews->fail(1);
    split->setRowAmount(0, 1100);
    ASSERT_TRUE(rig.calls(3));
    rig.previews->fail(2);
    EXPECT_TRUE(detail::runEventsUntil([&] { return split->retryShown(); }, 2000));
    // Three requests have failed by now, the opening one and those for $10.00 and $11.00, yet
    // there is one report.
    ASSERT_EQ(rig.failures.size(), 1u);
    EXPECT_EQ(rig.failures[0].operation, "checkout.split");

    split->retry();
    ASSERT_TRUE(rig.calls(4));
    // The retry offer goes away while the repeated request is out and comes back when that fails
    // too.
    EXPECT_FALSE(split->retryShown());
    rig.previews->fail(3);
    EXPECT_TRUE(detail::runEventsUntil([&] { return split->retryShown(); }, 2000));
    EXPECT_EQ(rig.failures.size(), 2u);

    // An answer without a recorded amount on every leg fails the same way.
    split->retry();
    ASSERT_TRUE(rig.calls(5));
    auto partial = test::waitFor(rig.previews->pricer.previewRequest(rig.previews->calls[4]->request, {}));
    // The request had a cash leg, so a result with no legs leaves it without a recorded amount.
    // The view model has to treat that as a failure, since confirming would mean not knowing what
    // the leg pays.
    partial.legs.clear();
    rig.previews->calls[4]->answer->complete(partial);
    EXPECT_TRUE(detail::runEventsUntil([&] { return rig.failures.size() == 3; }, 2000));
    EXPECT_TRUE(split->retryShown());
    EXPECT_FALSE(split->confirmEnabled());
}

TEST(SplitPaymentDialog, RowsTendersAndTheKeypad) {
    SplitRig rig;
    models::PaymentEntry gift;
    gift.method = "gift_card";
    gift.amount = Money::fromCents(1000);
    // A $10.00 gift card leg is locked, and the customer has $15.00 of store credit.
    auto split = rig.open({gift}, Money::fromCents(1500));
    ASSERT_TRUE(rig.calls(1));
    rig.previews->answer(0);
    QCoreApplication::processEvents();
    QStringList offered;
    for (const auto& t : split->available())
        offered << t.toMap().value("method").toString();
    // The locked gift card is not offered again, and the custom tender keeps its full method
    // string.
    EXPECT_EQ(offered, (QStringList{"credit_card", "cash", "store_credit", "custom:Venmo"}));

    split->addTender("store_credit");
    EXPECT_FALSE(split->rows()[0].toMap().value("removable").toBool()) << "a single row cannot be removed";
    // $49.99 less the locked $10.00. The new store credit row has no amount yet and does not
    // change it.
    EXPECT_EQ(split->remainingText(), "$39.99") << "still due beside the locked leg";
    // The two limits have different sources: the maximum is the store credit balance, $15.00, and
    // the initial amount is what the bill still needs, $39.99.
    const auto entry = split->amountEntry(0);
    EXPECT_EQ(entry.value("maxCents").toLongLong(), 1500);
    EXPECT_EQ(entry.value("initialCents").toLongLong(), 3999) << "prefilled with what remains beside a locked leg";
    split->addTender("cash");
    EXPECT_TRUE(split->rows()[0].toMap().value("removable").toBool());
    EXPECT_EQ(split->rows()[1].toMap().value("label").toString(), "Cash tendered");
    EXPECT_EQ(split->rows()[1].toMap().value("amountText").toString(), "$0.00");
    split->setRowAmount(1, 0);
    // Neither row has been given an amount, so the one leg left is the locked gift card.
    EXPECT_EQ(split->legSet().legs.size(), 1u) << "an empty row is not priced";
    split->removeRow(1);
    EXPECT_EQ(split->rowList().size(), 1u);
}

// Follows a split from the tender button to the recorded payment. The card leg is $20.00 with a
// surcharge of $0.60, and $30.00 in cash is given for the remaining $29.99.
TEST(CheckoutSplit, ACardAndCashSplitChargesTheCardAndCompletesBothLegs) {
    CheckoutRig rig;
    rig.useTerminal();
    rig.previews->bill = Money::fromCents(4999);
    rig.previews->cardSurchargeCents = 60;
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->payByMethod("split");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "splitPayment"));
    // The tender lock is held for as long as the split dialog is open, not just while the card is
    // being charged.
    EXPECT_TRUE(vm->tenderInFlight());
    auto* split = vm->splitPaymentDialog();
    ASSERT_NE(split, nullptr);
    split->addTender("credit_card");
    split->setRowAmount(0, 2000);
    split->addTender("cash");
    split->setRowAmount(1, 3000);
    ASSERT_TRUE(detail::runEventsUntil([&] { return split->confirmEnabled(); }, 3000));
    EXPECT_EQ(split->rows()[0].toMap().value("chargeNote").toString(), "Charge $20.60");
    EXPECT_TRUE(split->totalChargeShown());
    vm->answerPrompt(true);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    // One sale of 2000 + 60 cents; comparing the whole list also rules out a second charge.
    EXPECT_EQ(rig.terminal->saleCents, std::vector<std::int64_t>{2060}) << "the card is charged with its surcharge";
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    const auto& legs = rig.checkout->attempts[0].body.payments;
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(legs[0].method, "credit_card");
    // The leg pays $20.00 of the bill. The surcharge is not part of that amount and appears only
    // in the card data, as the 20.60 charged.
    EXPECT_EQ(legs[0].amount, Money::fromCents(2000));
    ASSERT_TRUE(legs[0].card);
    EXPECT_EQ((*legs[0].card)["chargedAmount"].get<double>(), 20.6);
    EXPECT_EQ(legs[1].method, "cash");
    // The amount is what the cash leg pays, $29.99, and tendered is what was handed over, $30.00;
    // the difference is the $0.01 of change.
    EXPECT_EQ(legs[1].amount, Money::fromCents(2999));
    EXPECT_EQ(legs[1].tendered, Money::fromCents(3000));
    EXPECT_EQ(vm->promptData().value("changeText").toString(), "$0.01");
    EXPECT_EQ(rig.completed, 1);
}

// Calls completeSplitResult directly, with 5000 as the cents already charged. The new card part is
// $49.99, one cent less, which is enough for a refusal before the terminal or the checkout is
// reached.
TEST(CheckoutSplit, ACardPartOtherThanTheOneAlreadyChargedIsRefused) {
    CheckoutRig rig;
    rig.useTerminal();
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    SplitPaymentResult result;
    models::PaymentEntry card;
    card.method = "credit_card";
    card.amount = Money::fromCents(4999);
    result.payments = {card};
    result.cardCharge = Money::fromCents(4999);
    test::waitFor(vm->completeSplitResult(result, 5000));
    const QString expected = "This ticket's card was already charged $50.00. To finish, the card part must be exactly "
                             "$50.00: restore the tip or discount it had, or have a manager release the e-gift. The "
                             "card was not charged again.";
    EXPECT_EQ(rig.lastToast(), expected);
    // Now there is no card leg at all, so the earlier $50.00 would be left out of the split.
    result.payments[0].method = "cash";
    result.cardCharge.reset();
    test::waitFor(vm->completeSplitResult(result, 5000));
    EXPECT_EQ(rig.toasts.size(), 2u) << "a split without a card leg is refused the same way";
    EXPECT_TRUE(rig.terminal->calls.empty());
    EXPECT_TRUE(rig.checkout->attempts.empty());

    // A card leg with no previewed charge is a money failure, and nothing is charged.
    result.payments[0].method = "credit_card";
    test::waitFor(vm->completeSplitResult(result));
    ASSERT_EQ(rig.failures.size(), 1u);
    EXPECT_EQ(rig.failures[0].operation, "checkout.split");
    EXPECT_TRUE(rig.terminal->calls.empty());
}

TEST(CheckoutSplit, CustomTendersAreConfirmedOneByOneUnlessACardIsCharged) {
    auto custom = [](const char* name, std::int64_t cents) {
        models::PaymentEntry e;
        e.method = models::customTenderMethod(name);
        e.amount = Money::fromCents(cents);
        return e;
    };
    CheckoutRig rig;
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    SplitPaymentResult result;
    result.payments = {custom("Venmo", 2000), custom("Zelle", 2999)};
    // The dialog that would supply a preview is bypassed, so the test prices the same two legs
    // itself: $20.00 + $29.99 = $49.99.
    result.preview = test::waitFor(rig.previews->previewRequest(
        TenderPreviewRequest::fromQuote(vm->quoteRequest(), {TenderPreviewLeg("custom:Venmo", Money::fromCents(2000)),
                                                             TenderPreviewLeg("custom:Zelle", Money::fromCents(2999))}),
        {}));

    // The second declined: nothing is recorded.
    vm->completeSplitResult(result);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    EXPECT_EQ(vm->promptData().value("prompt").toString(), "Received $20.00 by Venmo?");
    vm->answerPrompt(true);
    // Both confirmations use the same prompt name, so only the text shows that the second one has
    // come up.
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm->promptData().value("prompt") == "Received $29.99 by Zelle?"; }, 2000));
    vm->answerPrompt(false);
    EXPECT_TRUE(detail::runEventsUntil([&] { return vm->prompt().isEmpty(); }, 2000));
    EXPECT_TRUE(rig.checkout->attempts.empty());

    // Beside a card leg (confirmed on a stand-alone machine) the custom leg needs no prompt of its own.
    models::PaymentEntry card;
    card.method = "credit_card";
    card.amount = Money::fromCents(2999);
    // The same amounts as before, with a card in place of the second custom tender. This rig has
    // no terminal set up, so the card itself is confirmed through a prompt.
    result.payments = {custom("Venmo", 2000), card};
    result.cardCharge = Money::fromCents(2999);
    vm->completeSplitResult(result);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    EXPECT_EQ(vm->promptData().value("amountText").toString(), "$29.99");
    EXPECT_EQ(vm->promptData().value("method").toString(), "credit_card");
    vm->answerPrompt(true);
    // Completion follows directly on that one answer, which shows that Venmo was not asked about.
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    EXPECT_EQ(rig.checkout->attempts[0].body.payments.size(), 2u);
}

TEST(CheckoutSplit, ADeclinedCardLegOffersRetryOrCancelOrder) {
    CheckoutRig rig;
    rig.useTerminal();
    // Two declines cover both the first sale and the retry.
    rig.terminal->declineNext = 2;
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    models::PaymentEntry card;
    card.method = "credit_card";
    card.amount = Money::fromCents(4999);
    SplitPaymentResult result;
    result.payments = {card};
    result.cardCharge = Money::fromCents(4999);

    vm->completeSplitResult(result);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "splitCardFailed"));
    EXPECT_FALSE(vm->tenderInFlight()) << "the lock is given back after the terminal run";
    EXPECT_EQ(vm->promptData().value("title").toString(), "Card Payment Not Completed");
    EXPECT_EQ(vm->promptData().value("confirm").toString(), "Retry Card");
    ASSERT_FALSE(rig.events.empty());
    EXPECT_EQ(rig.events.back().message, "split card leg terminal sale declined");
    vm->answerPrompt(true);   // Retry Card: declined again
    // The prompt name is the same before and after the retry, so the wait also requires a second
    // sale; otherwise the old prompt could satisfy it.
    ASSERT_TRUE(detail::runEventsUntil([&] { return rig.terminal->saleCents.size() == 2 && vm->prompt() == "splitCardFailed"; }, 3000));
    vm->answerPrompt(false);  // Cancel Order
    EXPECT_TRUE(detail::runEventsUntil([&] { return vm->prompt().isEmpty(); }, 2000));
    EXPECT_TRUE(rig.checkout->attempts.empty());
    EXPECT_EQ(rig.completed, 0);
    // Cancelling after the declines records nothing and does not close the checkout, so the ticket
    // can still be paid another way.
    EXPECT_TRUE(vm->isOpen());
}

TEST(CheckoutSplit, AGiftCardThatCoversPartOfTheBillSplitsTheRest) {
    CheckoutRig rig;
    rig.giftCards->cards["GC-1234"] = GiftCardDto{9, "GC-1234", Money::fromCents(1500), true};
    // The card lookup and the preview are separate fakes, so the $15.00 has to be set in both for
    // the balance and the recorded amount to agree.
    rig.previews->caps["gift_card"] = Money::fromCents(1500);
    rig.previews->bill = Money::fromCents(4999);
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->payByMethod("gift_card");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "giftCard"));
    vm->answerPrompt(QStringLiteral("GC-1234"));
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "splitPayment"));
    EXPECT_EQ(rig.lastToast(), "Gift balance $15.00 applied — $34.99 remaining");
    EXPECT_TRUE(vm->tenderInFlight());
    auto* split = vm->splitPaymentDialog();
    ASSERT_NE(split, nullptr);
    // The gift card leg is fixed, since its amount is already decided; only the $34.99 left over
    // can be divided among new rows.
    ASSERT_EQ(split->lockedRows().size(), 1);
    EXPECT_EQ(split->lockedRows()[0].toMap().value("amountText").toString(), "$15.00");
    split->addTender("cash");
    // Locked legs are not counted in the row numbers, so cash is row 0 here.
    split->setRowAmount(0, 4000);
    ASSERT_TRUE(detail::runEventsUntil([&] { return split->confirmEnabled(); }, 3000));
    vm->answerPrompt(true);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    const auto& legs = rig.checkout->attempts[0].body.payments;
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(legs[0].method, "gift_card");
    EXPECT_EQ(legs[0].code, QString("GC-1234"));
    EXPECT_EQ(legs[0].amount, Money::fromCents(1500));
    // Of the $40.00 in cash, $49.99 − $15.00 = $34.99 goes to the bill and $5.01 comes back as
    // change.
    EXPECT_EQ(legs[1].amount, Money::fromCents(3499));
    EXPECT_EQ(vm->promptData().value("changeText").toString(), "$5.01");
}

} // namespace
} // namespace glimmerpad::test
