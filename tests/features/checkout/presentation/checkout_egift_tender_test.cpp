// The e-gift as a tender of the checkout dialog: a card number the store's gift cards do not know,
// the deduction taken before a card is charged for the rest, a taken deduction continued, and the
// gates that hold every tender back while a deduction is open or its state is unknown.

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"
#include "features/checkout/presentation/split_payment_view_model.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutPaymentMethod;

// Taps Gift Card and enters the number.
void enterGiftCode(CheckoutDialogViewModel& vm, const QString& code) {
    vm.payByMethod("gift_card");
    // A failed ASSERT leaves only this helper, and the calling test carries on with its next step.
    ASSERT_TRUE(CheckoutRig::promptShown(vm, "giftCard"));
    vm.submitGiftCardCode(code);
}

std::unique_ptr<CheckoutDialogViewModel> openOnTicket(CheckoutRig& rig) {
    auto in = rig.inputs();
    // An existing ticket is what makes the dialog look for an open deduction when it opens.
    in.existingTicketId = 77;
    return rig.open(std::move(in));
}

// A $49.99 sale with an e-gift of $20.00 entered as its gift card: the split of the rest is open.
std::unique_ptr<CheckoutDialogViewModel> openPartEgiftSplit(CheckoutRig& rig) {
    rig.egift = std::make_shared<FakeEgift>();
    rig.egift->card("EG-5555", 2000);
    rig.previews->bill = Money::fromCents(4999);
    // The cap equals the card's balance, so the e-gift covers 2000 of the 4999 cents and the
    // dialog has to split the remaining 2999.
    rig.previews->caps["egift_card"] = Money::fromCents(2000);
    auto vm = rig.open();
    // ASSERT can't be used in a function that returns a value, so a step that fails gives null,
    // and the caller asserts on the result.
    if (!CheckoutRig::settle(*vm))
        return nullptr;
    vm->payByMethod("gift_card");
    if (!CheckoutRig::promptShown(*vm, "giftCard"))
        return nullptr;
    vm->submitGiftCardCode("EG-5555");
    if (!CheckoutRig::promptShown(*vm, "splitPayment"))
        return nullptr;
    return vm;
}

// Puts the rest of the split on a card and confirms it.
bool payTheRestByCard(CheckoutDialogViewModel& vm) {
    auto* split = vm.splitPaymentDialog();
    if (!split)
        return false;
    split->addTender("credit_card");
    // Row 0 is the card, since the e-gift is a locked row. The amount has to be the exact rest,
    // 4999 - 2000 = 2999.
    split->setRowAmount(0, 2999);
    // The split is checked in the background after the amount changes, and it can be confirmed
    // only when that is done.
    if (!detail::runEventsUntil([&] { return split->confirmEnabled(); }, 3000))
        return false;
    vm.answerPrompt(true);
    return true;
}

TEST(CheckoutEgiftTender, AnUnknownGiftCardNumberIsTakenAsAnEgiftThatPaysTheBill) {
    CheckoutRig rig;
    rig.egift = std::make_shared<FakeEgift>();
    // The balance of $100.00 is more than the bill, so the e-gift pays all of it and a plain
    // confirmation comes up instead of a split.
    rig.egift->card("EG-5555", 10000);
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    enterGiftCode(*vm, "EG-5555");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    EXPECT_EQ(rig.giftCards->asked, std::vector<QString>{"EG-5555"}) << "the store's gift cards are asked first";
    EXPECT_EQ(vm->promptData().value("subLine").toString(), QString::fromUtf8("E-Gift ****4242 — — remaining"));
    ASSERT_FALSE(rig.previews->asked.empty());
    // Before the deduction exists the preview names the card by its lookup id; the deduction id
    // appears only in the checkout itself.
    EXPECT_EQ(rig.previews->asked.back().legs.at(0).egiftLookupId, std::optional<std::string>("lk-EG-5555"));
    EXPECT_TRUE(rig.egift->created.empty()) << "nothing is taken before the cashier confirms";
    vm->answerPrompt(true);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));

    ASSERT_EQ(rig.egift->created.size(), 1u);
    const auto& create = rig.egift->created[0];
    EXPECT_EQ(create.ticketId, 77);
    EXPECT_EQ(create.lookupId, "lk-EG-5555");
    // What is taken is the bill of 4999 and not the card's balance of 10000.
    EXPECT_EQ(create.amountCents, 4999);
    ASSERT_EQ(create.checkout["payments"].size(), 1u) << "the primary dry-runs the checkout that follows";
    EXPECT_EQ(create.checkout["payments"][0]["method"], "egift_card");
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    const auto& leg = rig.checkout->attempts[0].body.payments.at(0);
    EXPECT_EQ(leg.method, "egift_card");
    EXPECT_EQ(leg.egiftDeductionId, std::optional<std::int64_t>(9));
    EXPECT_EQ(leg.amount, Money::fromCents(4999));
    EXPECT_FALSE(vm->egiftOpen()) << "the checkout consumed it";
    EXPECT_EQ(rig.completed, 1);
}

TEST(CheckoutEgiftTender, LookupRefusalsSayWhyAndTakeNothing) {
    struct Case {
        const char* name;
        // Changes the rig before the dialog is opened. The case "not found" changes nothing,
        // because a fresh fake knows no cards.
        std::function<void(CheckoutRig&)> arrange;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"not found", [](CheckoutRig&) {}, "No gift card or e-gift was found with this number."},
        {"not active", [](CheckoutRig& r) { r.egift->card("EG-5555", 5000, "merged"); },
         "This e-gift was merged into another card. Please use the new card."},
        {"no balance", [](CheckoutRig& r) { r.egift->card("EG-5555", 0); }, "This e-gift has no balance left."},
        {"the primary's answer lost",
         [](CheckoutRig& r) { r.egift->lookupFailure = lostAnswer(); },
         "This card isn't in this store's records, and e-gifts can't be checked right now. Check the internet "
         "connection and try again."},
        {"rate limited", [](CheckoutRig& r) { r.egift->lookupFailure = refused(429, "rate_limited"); },
         "Too many e-gift lookups. Please wait a moment and try again."},
        {"not served", [](CheckoutRig& r) { r.egift.reset(); },
         "The main device (Primary) needs an update before e-gifts can be used."},
        {"unreadable", [](CheckoutRig& r) { r.egift->lookupFailure = std::make_exception_ptr(std::runtime_error("x")); },
         "The e-gift can't be checked right now. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.egift = std::make_shared<FakeEgift>();
        c.arrange(rig);
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        enterGiftCode(*vm, "EG-5555");
        ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.toasts.empty(); }, 3000));
        EXPECT_EQ(rig.lastToast(), c.toast);
        EXPECT_TRUE(rig.previews->asked.empty());
        EXPECT_TRUE(rig.checkout->attempts.empty());
        EXPECT_FALSE(vm->tenderInFlight());
        // The masked ending shown for this card is 4242, so a hit on 5555 could only come from the
        // number that was entered.
        for (const auto& e : rig.events)
            EXPECT_EQ((e.message + e.context.dump()).find("5555"), std::string::npos) << "no card number is filed";
    }
}

TEST(CheckoutEgiftTender, APartEgiftSplitsTheRestAndIsTakenBeforeTheCardIsCharged) {
    CheckoutRig rig;
    rig.useTerminal();
    auto vm = openPartEgiftSplit(rig);
    ASSERT_TRUE(vm);
    EXPECT_EQ(rig.lastToast(), QString::fromUtf8("E-Gift ****4242: $20.00 applied — $29.99 remaining"));
    auto* split = vm->splitPaymentDialog();
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->lockedRows().size(), 1);
    EXPECT_EQ(split->lockedRows()[0].toMap().value("label").toString(), "E-Gift ****4242");
    ASSERT_TRUE(payTheRestByCard(*vm));
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));

    EXPECT_EQ(rig.egift->steps, (std::vector<std::string>{"create@0", "card@0"}))
        << "taken, then marked card-started, before the terminal charges";
    // The terminal charges only the rest, 4999 - 2000 = 2999, and not the whole bill.
    EXPECT_EQ(rig.terminal->saleCents, std::vector<std::int64_t>{2999});
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    const auto& legs = rig.checkout->attempts[0].body.payments;
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(legs[0].method, "egift_card");
    EXPECT_EQ(legs[0].egiftDeductionId, std::optional<std::int64_t>(9));
    EXPECT_EQ(legs[1].method, "credit_card");
    ASSERT_TRUE(legs[1].card);
    EXPECT_FALSE(rig.pendingSales->read()) << "the marker goes once the primary has the sale";
    EXPECT_EQ(rig.completed, 1);
}

TEST(CheckoutEgiftTender, AnApprovedCardBesideAnEgiftKeepsAnEgiftMarkerUntilTheSaleIsRecorded) {
    CheckoutRig rig;
    rig.useTerminal();
    // The card is approved first and the checkout refused afterwards, so money has been taken that
    // no ticket shows yet.
    rig.checkout->failures = {refused(409, "payment_total_mismatch")};
    auto vm = openPartEgiftSplit(rig);
    ASSERT_TRUE(vm);
    ASSERT_TRUE(payTheRestByCard(*vm));
    ASSERT_TRUE(detail::runEventsUntil([&] { return rig.checkout->attempts.size() == 1 && !vm->processing(); }, 3000));
    // The marker has to survive the refusal, and it is tagged as a sale beside an e-gift. The
    // deduction stays open along with it, in contrast to a refused checkout without a card, where
    // the e-gift is given back.
    const auto marker = rig.pendingSales->read();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->amountCents, 2999);
    EXPECT_TRUE(rig.pendingSales->isEgiftSale(marker->mon));
    EXPECT_EQ(rig.egift->releases, 0) << "a deduction whose card was charged is never given back on its own";
    EXPECT_TRUE(vm->egiftOpen());
}

TEST(CheckoutEgiftTender, ADeclinedCardLegUnmarksTheEgiftAndCancelOrderGivesItBack) {
    CheckoutRig rig;
    rig.useTerminal();
    rig.terminal->declineNext = 1;
    auto vm = openPartEgiftSplit(rig);
    ASSERT_TRUE(vm);
    ASSERT_TRUE(payTheRestByCard(*vm));
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "splitCardFailed"));
    // The mark is set before the charge and taken back after the decline. Left in place, it would
    // say that a card may have been charged, and such a deduction is not given back on its own.
    EXPECT_EQ(rig.egift->cardMarks, (std::vector<bool>{true, false})) << "a decline takes the card mark back";
    EXPECT_TRUE(vm->egiftOpen()) << "the deduction waits for Retry Card";

    // Cancelling gives the e-gift back by itself, which is allowed because the declined card took
    // no money.
    vm->answerPrompt(false); // Cancel Order
    ASSERT_TRUE(detail::runEventsUntil([&] { return rig.egift->releases == 1 && !vm->tenderInFlight(); }, 3000));
    EXPECT_EQ(rig.lastToast(), "The e-gift payment was released.");
    EXPECT_FALSE(vm->egiftOpen());
    EXPECT_TRUE(rig.checkout->attempts.empty()) << "no leg is recorded";
    EXPECT_EQ(rig.completed, 0);
}

TEST(CheckoutEgiftTender, CancellingTheSplitOfTheRestTakesNothingFromTheEgift) {
    CheckoutRig rig;
    auto vm = openPartEgiftSplit(rig);
    ASSERT_TRUE(vm);
    // The deduction is taken only after the split is confirmed, so leaving at this point has
    // nothing to give back.
    vm->dismissPrompt();
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->tenderInFlight(); }, 3000));
    EXPECT_TRUE(rig.egift->created.empty());
    EXPECT_EQ(rig.egift->releases, 0);
}

TEST(CheckoutEgiftTender, GatesHoldEveryTenderWhileADeductionIsReadOpenOrOutOfDate) {
    // While the open deduction is read at opening.
    {
        CheckoutRig rig;
        auto gate = std::make_shared<PendingAnswer<bool>>();
        // Holds the answer about the open deduction until the gate completes, then answers like
        // the ordinary fake. This keeps the dialog in the state between opening and knowing.
        struct Held : FakeEgift {
            std::shared_ptr<PendingAnswer<bool>> gate;
            QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t id) override {
                co_await gate;
                co_return co_await FakeEgift::openDeduction(id);
            }
        };
        auto held = std::make_shared<Held>();
        held->gate = gate;
        rig.egift = held;
        auto vm = openOnTicket(rig);
        // The quote is in at this point, so the refusals below come from the unfinished deduction
        // read and not from a pending price.
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        EXPECT_TRUE(vm->egiftFlow().loading());
        test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::cash));
        // Completing a sale with nothing due bypasses the tender buttons, so it has to respect the
        // same gate.
        test::waitFor(vm->runCompleteZeroDue());
        EXPECT_TRUE(rig.previews->asked.empty()) << "refused while the deduction is read";
        gate->complete(true);
        ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->egiftFlow().loading(); }, 3000));
    }
    // While a deduction is open: every tender, the split and the card are refused.
    {
        CheckoutRig rig;
        rig.egift = std::make_shared<FakeEgift>();
        rig.egift->take(2500);
        auto vm = openOnTicket(rig);
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm->egiftOpen(); }, 3000));
        // Each tap is awaited to its end, so an empty prompt means that it was refused and not
        // merely slow. The empty preview list after the loop covers all of these taps and the
        // custom tender as well.
        for (auto m : {CheckoutPaymentMethod::cash, CheckoutPaymentMethod::card, CheckoutPaymentMethod::split,
                       CheckoutPaymentMethod::gift}) {
            test::waitFor(vm->runPayByMethod(m));
            EXPECT_EQ(vm->prompt(), QString());
        }
        test::waitFor(vm->runPayByCustom("Venmo"));
        EXPECT_TRUE(rig.previews->asked.empty());
        EXPECT_EQ(rig.lastToast(), "This ticket has an e-gift payment in progress. Finish or release it first, in "
                                   "Checkout or Ticket Detail.");
        EXPECT_FALSE(vm->tenderInFlight());
    }
    // A release refused because the deduction was used, on a ticket still open: out of date.
    {
        CheckoutRig rig;
        struct Used : FakeEgift {
            QCoro::Task<EgiftDeductionDto> release(std::int64_t) override {
                ++releases;
                // The throw is what the caller sees. The co_return after it is not reached, but it
                // makes the function a coroutine, so the error travels in the task.
                std::rethrow_exception(refused(409, "egift_invalid_state"));
                co_return EgiftDeductionDto(*current);
            }
        };
        auto used = std::make_shared<Used>();
        used->take(2500);
        rig.egift = used;
        auto vm = openOnTicket(rig);
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm->egiftOpen(); }, 3000));
        auto* banner = qobject_cast<CheckoutEgiftBannerViewModel*>(vm->egiftBanner());
        // The banner's second button releases the deduction. The refusal says that it was already
        // used while the ticket is still open, so the screen can no longer be believed and blocks
        // all tenders.
        test::waitFor(banner->runSecondary());
        EXPECT_TRUE(vm->egiftFlow().stale());
        EXPECT_TRUE(vm->tenderBlocked());
        EXPECT_TRUE(banner->stale());
        EXPECT_TRUE(banner->staleText().startsWith("This e-gift payment was already used or given back"));
        test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::cash));
        EXPECT_TRUE(rig.previews->asked.empty());
        EXPECT_FALSE(vm->tenderInFlight());
    }
}

TEST(CheckoutEgiftTender, ContinuePaymentTakesATakenDeductionOver) {
    // Less than the bill: the split opens with the deduction fixed; cash pays the rest.
    {
        CheckoutRig rig;
        rig.egift = std::make_shared<FakeEgift>();
        rig.egift->take(2500);
        rig.previews->bill = Money::fromCents(4999);
        rig.previews->caps["egift_card"] = Money::fromCents(2500);
        auto vm = openOnTicket(rig);
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm->egiftOpen(); }, 3000));
        // Not awaited, because it stops at the split prompt until this test answers it. A QCoro
        // task starts at once and keeps running without being awaited.
        vm->runResumeEgift();
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "splitPayment"));
        // The preview names the deduction already taken by its id, where a card that was only
        // looked up goes by its lookup id.
        EXPECT_EQ(rig.previews->asked.at(0).legs.at(0).egiftDeductionId, std::optional<std::int64_t>(9));
        auto* split = vm->splitPaymentDialog();
        split->addTender("cash");
        split->setRowAmount(0, 2499);
        ASSERT_TRUE(detail::runEventsUntil([&] { return split->confirmEnabled(); }, 3000));
        vm->answerPrompt(true);
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
        EXPECT_TRUE(rig.egift->created.empty()) << "the deduction is spent, never taken twice";
        const auto& legs = rig.checkout->attempts.at(0).body.payments;
        ASSERT_EQ(legs.size(), 2u);
        EXPECT_EQ(legs[0].egiftDeductionId, std::optional<std::int64_t>(9));
        // The leg keeps the 2500 that were taken, and the cash of 2499 completes the bill of 4999.
        EXPECT_EQ(legs[0].amount, Money::fromCents(2500));
        EXPECT_EQ(legs[1].method, "cash");
    }
    // Refusals: the bill fell below the deduction; a card started elsewhere; a card started here
    // whose split would need no card.
    struct Case {
        const char* name;
        std::int64_t capCents;
        bool cardStarted;
        bool markerHere;
        QString toast;
    };
    const Case cases[] = {
        {"bill below the deduction", 2000, false, false,
         "The bill is now less than the e-gift payment. Release the e-gift and start the payment again."},
        {"card started on another device", 2500, true, false,
         "The card for this payment may already have been charged on the card machine: do not charge it again "
         "without checking. A manager releases the e-gift, then check out again. If the card machine shows this "
         "payment as approved, record that amount without charging again; otherwise take the payment normally. The "
         "released e-gift amount has to be collected another way."},
        {"card started here, nothing left", 4999, true, true,
         "This ticket's card was already charged $30.00. To finish, the card part must be exactly $30.00: restore the "
         "tip or discount it had, or have a manager release the e-gift. The card was not charged again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.egift = std::make_shared<FakeEgift>();
        // Only the last case takes 4999, the whole bill. That leaves 0 for a card, although the
        // marker below says that 3000 cents were charged.
        rig.egift->take(c.capCents == 4999 ? 4999 : 2500, QStringLiteral("succeeded"), c.cardStarted);
        rig.previews->bill = Money::fromCents(4999);
        rig.previews->caps["egift_card"] = Money::fromCents(c.capCents);
        // The started flag reads the same wherever the charge began. Only a marker on this device
        // tells a card started here from one started elsewhere, and it also supplies the $30.00
        // for the toast.
        if (c.markerHere)
            rig.pendingSales->mark(3000, "sale", "SP77T1", std::nullopt, 77, true);
        auto vm = openOnTicket(rig);
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm->egiftOpen(); }, 3000));
        // Awaited this time, since a refusal ends the task without a prompt to answer.
        test::waitFor(vm->runResumeEgift());
        EXPECT_EQ(rig.lastToast(), c.toast);
        EXPECT_EQ(vm->prompt(), QString());
        EXPECT_TRUE(rig.checkout->attempts.empty());
        EXPECT_EQ(rig.egift->releases, 0);
        EXPECT_FALSE(vm->tenderInFlight());
    }
}

TEST(CheckoutEgiftTender, AReadAfterALostCheckoutAnswerLetsTendersOnWhenTheTicketIsStillOpen) {
    CheckoutRig rig;
    // The fake holds no deduction, so once the ticket is read as open nothing else is left to
    // block a tender.
    rig.egift = std::make_shared<FakeEgift>();
    auto vm = openOnTicket(rig);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    models::PaymentEntry egift;
    egift.method = "egift_card";
    egift.amount = Money::fromCents(4999);
    egift.egiftDeductionId = 9;
    rig.checkout->failures = {lostAnswer()};
    rig.checkout->status = []() -> QString { throw std::runtime_error("offline"); };
    test::waitFor(vm->completeWith({egift}, std::nullopt));
    ASSERT_TRUE(vm->needsReread());
    EXPECT_EQ(rig.lastToast(), "Couldn't confirm with the main device whether this payment went through. Nothing more "
                               "is charged until it answers: tap Continue payment or Release e-gift to check again.");

    // The ticket is still open and the deduction went back meanwhile: cash may go on.
    rig.checkout->status = [] { return QStringLiteral("open"); };
    // One tap does both: it reads the ticket again, finds it open, clears the block and goes on to
    // the keypad.
    vm->payByMethod("cash");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "cash"));
    EXPECT_FALSE(vm->needsReread());
    EXPECT_EQ(rig.completed, 0);
}

TEST(CheckoutEgiftTender, ARefusedCheckoutGivesAnUnchargedEgiftBackAndShowsOneThatBlocks) {
    CheckoutRig rig;
    rig.egift = std::make_shared<FakeEgift>();
    rig.egift->card("EG-5555", 10000);
    // Only the first checkout is refused. No card was charged beside the e-gift, so it is given
    // back without asking.
    rig.checkout->failures = {refused(409, "payment_total_mismatch")};
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    enterGiftCode(*vm, "EG-5555");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    vm->answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return rig.egift->releases == 1 && !vm->tenderInFlight(); }, 3000));
    EXPECT_FALSE(vm->egiftOpen());
    EXPECT_TRUE(vm->isOpen());

    // Refused with "egift_lock": the deduction that blocks is read and shown.
    ASSERT_TRUE(CheckoutRig::settle(*vm)) << "the refusal asked for a new quote";
    // Clears the fake's deduction, so that the one read later can only be the one taken below.
    rig.egift->current.reset();
    rig.egift->createFailure = refused(409, "egift_lock");
    vm->payByMethod("gift_card");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "giftCard"));
    vm->submitGiftCardCode("EG-5555");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    // Taken while the confirmation is up: creating a deduction now fails with the lock, and the
    // read that follows finds this one of $15.00, standing for a deduction made elsewhere.
    rig.egift->take(1500);
    vm->answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm->egiftOpen() && !vm->tenderInFlight(); }, 3000));
    EXPECT_EQ(vm->egiftFlow().deduction()->amount, Money::fromCents(1500));
    // The one attempt is the refused checkout from the first half. The second payment failed while
    // taking the e-gift, before any checkout was sent.
    EXPECT_EQ(rig.checkout->attempts.size(), 1u) << "nothing more was sent";
}

TEST(CheckoutEgiftTender, ClosingGivesBackADeductionWithoutACardCharge) {
    for (const bool cardStarted : {false, true}) {
        SCOPED_TRACE(cardStarted ? "card started" : "no card");
        CheckoutRig rig;
        rig.egift = std::make_shared<FakeEgift>();
        rig.egift->take(2500, QStringLiteral("succeeded"), cardStarted);
        auto vm = openOnTicket(rig);
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        ASSERT_TRUE(detail::runEventsUntil([&] { return vm->egiftOpen(); }, 3000));
        // Nothing was entered on this ticket, so closing needs no answer and the task can be
        // awaited to its end.
        test::waitFor(vm->runCloseWithConfirm());
        EXPECT_FALSE(vm->isOpen());
        // With a card started, the deduction stays open, since the card may have been charged and
        // giving the e-gift back needs a decision by staff.
        EXPECT_EQ(rig.egift->releases, cardStarted ? 0 : 1);
    }
}

} // namespace
} // namespace glimmerpad::test
