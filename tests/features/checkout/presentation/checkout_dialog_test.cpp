/*
 * Drives the checkout dialog's view model against the fakes of CheckoutRig and checks both what
 * the cashier sees and which requests go out. A typical test arranges the fakes, opens the view
 * model and settles it so that a quote is in, then starts a tender. Awaiting a run... task carries
 * a tap to its end, while payByMethod returns at once and the test pumps events until a prompt or
 * a state appears. The fakes record what they were asked, so an empty record after a tap shows
 * that the tender was refused before it reached them.
 */
#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "ready_task.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutPaymentMethod;

TEST(CheckoutDialog, TendersWaitWhileTheQuoteIsPendingOrStale) {
    CheckoutRig rig;
    // Set before open(), because opening already asks for the first quote. Its answer is then held
    // back, and the money state stays pending until release().
    rig.quotes->hold = true;
    auto vm = rig.open();
    EXPECT_EQ(vm->moneyState(), CheckoutMoneyState::pending);
    EXPECT_EQ(vm->pendingText(), "Confirming the price…");
    // Awaiting the task means the tap has run to its end, so an empty preview list shows a refusal
    // and not a request still on its way.
    test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::cash));
    EXPECT_TRUE(rig.previews->asked.empty()) << "no tender while the first quote is out";
    // Cleared before the held answer is let go, so that quotes asked for later are not held as
    // well.
    rig.quotes->hold = false;
    rig.quotes->release();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->moneyState(), CheckoutMoneyState::ready);
    EXPECT_FALSE(vm->tenderBlocked());

    // A saved change whose quote fails leaves the shown quote stale: tenders stay refused.
    rig.quotes->reply = [](const auto&) -> nlohmann::ordered_json { throw std::runtime_error("down"); };
    // A good quote is on screen when this one fails, so the block now comes from staleness and no
    // longer from a pending price. The two are separate reasons, and each must stop a tender by
    // itself.
    test::waitFor(vm->fireQuote(true));
    EXPECT_TRUE(vm->quoteStale());
    EXPECT_TRUE(vm->tenderBlocked());
    test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::card));
    // The list covers the whole test: neither the cash tap on the pending quote nor the card tap
    // on the stale one got as far as a preview.
    EXPECT_TRUE(rig.previews->asked.empty());
    EXPECT_TRUE(rig.checkout->attempts.empty());
}

// The three ways out run one after the other on the same view model, so each tap starts from the
// state that the previous exit left behind.
TEST(CheckoutDialog, TheTenderLockIsReleasedOnEveryWayOut) {
    CheckoutRig rig;
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));

    // Closing the cash keypad.
    vm->payByMethod("cash");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "cash"));
    EXPECT_TRUE(vm->tenderInFlight());
    vm->dismissPrompt();
    // Dismissing only answers the prompt. The lock goes when the waiting tender resumes from the
    // event loop, so the check pumps events instead of reading the flag at once.
    EXPECT_TRUE(detail::runEventsUntil([&] { return !vm->tenderInFlight(); }, 2000));

    // A refused checkout.
    rig.checkout->failures = {refused(409, "payment_total_mismatch")};
    vm->payByMethod("cash");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "cash"));
    // The keypad answers in cents: 5000 is $50.00, enough for the bill of $49.99, so this tender
    // reaches the checkout and meets the refusal there.
    vm->answerPrompt(qlonglong(5000));
    // Both conditions are needed. The attempt is counted before its refusal has been dealt with,
    // so the count alone could be met while the lock is still held.
    EXPECT_TRUE(detail::runEventsUntil([&] { return rig.checkout->attempts.size() == 1 && !vm->tenderInFlight(); }, 2000));
    EXPECT_FALSE(vm->processing());
    EXPECT_EQ(rig.lastToast(), "The ticket total changed while you were paying. Please check the items and try again.");
    EXPECT_EQ(rig.completed, 0);
    EXPECT_TRUE(vm->isOpen());

    // Declining the confirmation of a card taken on a stand-alone machine.
    vm->payByMethod("credit_card");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    EXPECT_FALSE(vm->tenderInFlight()) << "released before the confirmation";
    vm->answerPrompt(false);
    // The one attempt is the refused cash payment from above; declining the confirmation adds
    // none.
    EXPECT_EQ(rig.checkout->attempts.size(), 1u);
}

TEST(CheckoutDialog, CashShortOfTheBillIsRefusedWithTheWayToSplitIt) {
    CheckoutRig rig;
    // The primary records no more cash than was handed over: $20.00 of $49.99.
    rig.previews->bill = Money::fromCents(4999);
    // The cap bounds what the preview accepts as cash. With a bill of 4999 and a cap of 2000, 2999
    // cents stay uncovered, which is what the refusal is about.
    rig.previews->caps["cash"] = Money::fromCents(2000);
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    struct Case { AppLanguage language; const char* toast; };
    const Case cases[] = {
        {AppLanguage::English,
         "The cash handed over doesn't cover the amount due. To take part of it in cash, use Split Bill."},
        {AppLanguage::TraditionalChinese, "收取的現金不足以支付應付金額。若只以現金支付部分金額，請使用「分開付款」。"},
        {AppLanguage::SimplifiedChinese, "收取的现金不足以支付应付金额。若只以现金支付部分金额，请使用「分开付款」。"},
    };
    // One view model serves all three languages, so each refusal also has to leave the dialog
    // ready for the next cash tap.
    for (const Case& c : cases) {
        // The active language lives outside the rig, and it is set before the tap so that the
        // refusal is worded in it.
        setActiveLanguage(c.language);
        vm->payByMethod("cash");
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "cash"));
        vm->answerPrompt(qlonglong(2000));
        EXPECT_TRUE(detail::runEventsUntil([&] { return !vm->tenderInFlight(); }, 2000));
        EXPECT_EQ(rig.lastToast(), QString::fromUtf8(c.toast));
    }
    // Put back because the language outlasts this rig and other tests compare English texts.
    setActiveLanguage(AppLanguage::English);
    EXPECT_TRUE(rig.checkout->attempts.empty()) << "nothing is charged";
    EXPECT_TRUE(vm->isOpen());
}

TEST(CheckoutDialog, CashWithATipCompletesOnceAndPrints) {
    CheckoutRig rig;
    // The fake prices the tip itself, since the dialog takes its total from the quote: 18 % of
    // 49.99 is 8.9982, rounded to 9.00, and 49.99 + 9.00 gives 58.99. Without a tip rate in the
    // request it answers 49.99.
    rig.quotes->reply = [](const CheckoutQuoteRequest& r) {
        const bool tipped = r.tip && r.tip->rate;
        auto q = quoteReply(tipped ? 58.99 : 49.99);
        q["tipAmount"] = tipped ? 9.0 : 0.0;
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->chooseTip(1);   // 18 %
    // A new tip asks for a new quote, and due() shows 5899 only after that answer is in.
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->due(), Money::fromCents(5899));
    EXPECT_EQ(rig.quotes->asked.back().tip->rate, 0.18);

    vm->payByMethod("cash");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "cash"));
    vm->answerPrompt(qlonglong(6000));
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    const auto& sent = rig.checkout->attempts[0];
    EXPECT_EQ(sent.ticketId, 77);
    // Compared as dumped text, so the order of the keys and the number format count too. The
    // amount is the bill of 58.99, while the 60.00 handed over travels apart as tendered; 60.00 -
    // 58.99 is the $1.01 of change checked below.
    EXPECT_EQ(checkoutBody(sent.body).dump(),
              R"({"payments":[{"method":"cash","amount":58.99,"tendered":60.0}],"discount":{"amount":0.0,"source":""},)"
              R"("quotedTotal":58.99,"tip":{"rate":0.18,"isCustom":false,"customAmount":0.0},"checkoutStaffId":3})");
    EXPECT_EQ(vm->promptData().value("changeText").toString(), "$1.01");
    EXPECT_EQ(vm->promptData().value("paidText").toString(), "$60.00");
    // The sale is reported when the completion prompt comes up, before the cashier answers it. The
    // same count after closing shows that the answer does not report it again.
    EXPECT_EQ(rig.completed, 1);
    ASSERT_EQ(rig.printed.size(), 1u);
    EXPECT_EQ(rig.printed[0], std::make_tuple(std::int64_t{77}, false, true));
    vm->answerPrompt(true);
    EXPECT_TRUE(detail::runEventsUntil([&] { return !vm->isOpen(); }, 2000));
    EXPECT_EQ(rig.completed, 1);
}

TEST(CheckoutDialog, AnApprovedCardIsNeverChargedTwiceWhenTheTicketWriteFails) {
    CheckoutRig rig;
    rig.useTerminal();
    // The ticket exists before the charge; the completion's own write of it then fails.
    int calls = 0;
    // Only ensureTicket is replaced; the other inputs stay as the rig builds them. The counter is
    // captured by reference and declared before the view model, so it outlives the callback.
    auto inputs = rig.inputs();
    inputs.ensureTicket = [&calls]() -> QCoro::Task<std::int64_t> {
        // Call 1 gives the charge its ticket, call 2 is the write after the approval and fails,
        // and from call 3 on the answer is 77 again, which lets the next tap finish the booking.
        if (++calls == 2)
            return test::failed<std::int64_t>(std::make_exception_ptr(std::runtime_error("write failed")));
        return test::ready<std::int64_t>(77);
    };
    auto vm = rig.open(std::move(inputs));
    ASSERT_TRUE(CheckoutRig::settle(*vm));

    test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::card));
    EXPECT_EQ(rig.terminal->calls, std::vector<std::string>{"sale"});
    EXPECT_TRUE(rig.checkout->attempts.empty());
    // Read now, while the record exists: its order number is compared with the booked card leg
    // below, after the accepted checkout has removed the record.
    const auto marker = rig.pendingSales->read();
    ASSERT_TRUE(marker) << "the approved charge keeps its marker";
    EXPECT_EQ(marker->amountCents, 4999);
    EXPECT_FALSE(vm->tenderInFlight());
    EXPECT_TRUE(rig.lastToast().contains("The card has already been charged ($49.99, ref SP77T")) << rig.lastToast().toStdString();

    // The next tap books the same approval: no second charge.
    vm->payByMethod("credit_card");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    // Counted over both taps. Counting the sales rather than comparing the whole list leaves room
    // for other terminal calls in between.
    EXPECT_EQ(std::count(rig.terminal->calls.begin(), rig.terminal->calls.end(), "sale"), 1);
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    const auto& card = rig.checkout->attempts[0].body.payments.at(0).card;
    ASSERT_TRUE(card);
    // The same order number as in the marker proves that the booked leg is the first approval, and
    // 49.99 matches the marker's 4999 cents.
    EXPECT_EQ((*card)["merchantOrderNo"], marker->mon);
    EXPECT_EQ((*card)["chargedAmount"], 49.99);
    EXPECT_FALSE(rig.pendingSales->read()) << "removed once the primary accepted the checkout";
    EXPECT_EQ(rig.completed, 1);
}

TEST(CheckoutDialog, TheCommitKeyGoesWithTheFirstCardAttemptOnly) {
    CheckoutRig rig;
    rig.useTerminal();
    // A discount of 10.00 on a base of 49.99 is above the 5.00 that the 10 % threshold allows, so
    // this sale needs a manager. That is where the action token checked below comes from.
    rig.quotes->reply = [](const auto&) {
        auto q = quoteReply(39.99);
        q["discountBase"] = 49.99;
        q["manualDiscountAmount"] = 10.0;
        q["effectiveDiscountAmount"] = 10.0;
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // A queued failure is used up by one attempt: the first checkout is refused after the card was
    // approved, and the second one goes through.
    rig.checkout->failures = {refused(409, "insufficient_points")};
    test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::card));
    ASSERT_EQ(rig.checkout->attempts.size(), 1u);
    EXPECT_EQ(rig.checkout->attempts[0].idempotencyKey, std::optional<std::string>("commit-1"));
    EXPECT_TRUE(rig.pendingSales->read()) << "a refused checkout keeps the charged card's marker";
    EXPECT_EQ(rig.checkout->attempts[0].actionToken, std::optional<std::string>("manager-token"));
    // The retry reuses the approved sale; a fresh record is made before it, and the key of the first
    // is never sent again.
    vm->payByMethod("credit_card");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    ASSERT_EQ(rig.checkout->attempts.size(), 2u);
    // This holds for a new key as well as for no key at all; what matters is that the first key is
    // not repeated.
    EXPECT_NE(rig.checkout->attempts[1].idempotencyKey, rig.checkout->attempts[0].idempotencyKey);
    EXPECT_EQ(std::count(rig.terminal->calls.begin(), rig.terminal->calls.end(), "sale"), 1);
}

TEST(CheckoutDialog, DiscountApprovalAtTheLimitAndOneCentAbove) {
    struct Case {
        const char* name;
        double discount;
        bool asks;
    };
    // A base of 49.99 at the 10 % threshold allows 5.00 (4.999 rounded to cents).
    const Case cases[] = {{"at the limit", 5.00, false}, {"one cent above", 5.01, true}};
    // Each case gets its own rig, so the list of approvals asked starts empty and its size belongs
    // to this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        // The quote confirms the discount under test: 49.99 - 5.00 leaves 44.99, and 49.99 - 5.01
        // leaves 44.98.
        rig.quotes->reply = [&](const auto&) {
            auto q = quoteReply(49.99 - c.discount);
            q["discountBase"] = 49.99;
            q["manualDiscountAmount"] = c.discount;
            return q;
        };
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        const auto applied = test::waitFor(vm->resolveAndApplyDiscount({"fixed", c.discount}, true, "Manual"));
        // The discount is applied in both cases, because the rig's manager approves unless told
        // otherwise. The cases differ only in whether the manager was asked.
        EXPECT_EQ(applied, Money::fromDollars(c.discount));
        EXPECT_EQ(rig.approvalsAsked.size(), c.asks ? 1u : 0u);
    }
}

TEST(CheckoutDialog, AKeptApprovalIsSentUntil180Seconds) {
    CheckoutRig rig;
    rig.quotes->reply = [](const auto&) {
        auto q = quoteReply(39.99);
        q["discountBase"] = 49.99;
        q["manualDiscountAmount"] = 10.0;
        q["effectiveDiscountAmount"] = 10.0;
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_TRUE(test::waitFor(vm->ensureDiscountApproval()));
    EXPECT_EQ(rig.approvalsAsked.size(), 1u);
    // The rig's clock is moved by hand, so the age of the approval is exact and the test does not
    // wait. This is the moment at which the approval was given.
    const QDateTime granted = rig.now;
    rig.now = granted.addSecs(179);
    EXPECT_EQ(vm->freshDiscountApprovalToken(), std::optional<std::string>("manager-token"));
    EXPECT_TRUE(test::waitFor(vm->ensureDiscountApproval()));
    EXPECT_EQ(rig.approvalsAsked.size(), 1u) << "still fresh at 179 s";
    // The limit itself is already too old: 179 seconds still counts as fresh, 180 does not.
    rig.now = granted.addSecs(180);
    EXPECT_FALSE(vm->freshDiscountApprovalToken());
    // Takes the manager's answer away. Otherwise the second request would be granted again, and
    // the refusal and its toast could not be seen.
    rig.approvalAnswer.reset();
    EXPECT_FALSE(test::waitFor(vm->ensureDiscountApproval()));
    EXPECT_EQ(rig.approvalsAsked.size(), 2u) << "asked again at 180 s";
    EXPECT_EQ(rig.lastToast(), "This discount needs manager approval. Ask a manager to approve it, then try again.");
}

TEST(CheckoutDialog, ALostAnswerWithAnEgiftLegIsSettledByReadingTheTicket) {
    // A leg built by hand that pays the whole 49.99 with deduction 12. Passing it straight to
    // completeWith() skips lookup and confirmation, so the tests below are about the lost answer
    // alone.
    models::PaymentEntry egift;
    egift.method = "egift_card";
    egift.amount = Money::fromCents(4999);
    egift.egiftDeductionId = 12;

    // The ticket is found completed: paid, and reported once.
    {
        CheckoutRig rig;
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        // A lost answer differs from a refusal: the checkout may or may not have been booked, so
        // the ticket's status has to decide.
        rig.checkout->failures = {lostAnswer()};
        rig.checkout->status = [] { return QStringLiteral("completed"); };
        test::waitFor(vm->completeWith({egift}, std::nullopt));
        EXPECT_EQ(rig.completed, 1);
        EXPECT_FALSE(vm->isOpen());
        EXPECT_EQ(rig.lastToast(), "The payment went through. The ticket is paid.");
        EXPECT_TRUE(rig.checkout->attempts.at(0).body.payments.at(0).method == "egift_card");
    }
    // The read fails: every tender is refused until a read succeeds.
    {
        CheckoutRig rig;
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        rig.checkout->failures = {lostAnswer()};
        rig.checkout->status = []() -> QString { throw std::runtime_error("offline"); };
        test::waitFor(vm->completeWith({egift}, std::nullopt));
        EXPECT_TRUE(vm->needsReread());
        EXPECT_EQ(rig.completed, 0);
        // The tap tries the read again before anything else. It still fails, so no preview is
        // asked for and the one attempt stays the only one.
        test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::cash));
        EXPECT_TRUE(rig.previews->asked.empty()) << "blocked while the outcome is unknown";
        EXPECT_EQ(rig.checkout->attempts.size(), 1u);

        // Now the read succeeds, and the same cash tap ends the sale as paid instead of taking
        // cash for a ticket that needs none.
        rig.checkout->status = [] { return QStringLiteral("completed"); };
        test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::cash));
        EXPECT_EQ(rig.completed, 1) << "the re-read finds it paid";
        EXPECT_TRUE(rig.previews->asked.empty());
        EXPECT_FALSE(vm->isOpen());
    }
}

// A lost checkout answer whose ticket turns out paid: a card sale of the ticket still on record on
// this device (the in-flight marker, a parked sale) goes only once the primary's journal shows it
// booked; otherwise it stays for the recovery.
TEST(CheckoutDialog, APaidTicketAfterALostAnswerKeepsCardRecordsUntilTheJournalHasTheSale) {
    models::PaymentEntry egift;
    egift.method = "egift_card";
    egift.amount = Money::fromCents(4999);
    egift.egiftDeductionId = 12;
    // The field kept says whether the card records of ticket 77 must survive. An empty journal
    // function stands for a journal that gives no answer, which has to count the same as a sale
    // not found.
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> journal;
        bool kept;
    };
    const Case cases[] = {
        {"booked", [](const std::string&) { return true; }, false},
        {"not in the journal", [](const std::string&) { return false; }, true},
        {"journal unreachable", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.journal = c.journal;
        terminal::PendingSale parked;
        parked.mon = "SP77P";
        parked.ticketId = 77;
        parked.amountCents = 1000;
        rig.pendingSales->park(parked);
        // A copy that differs in order number and ticket. It is the control: a sale of ticket 12
        // must be neither looked up nor removed, whatever the journal says.
        terminal::PendingSale other = parked;
        other.mon = "SP12P";
        other.ticketId = 12;
        rig.pendingSales->park(other);
        // The third record is the in-flight marker, for $25.00 on ticket 77. Marker and parked
        // sales are stored apart, so the test covers both.
        rig.pendingSales->mark(2500, "sale", "SP77M", std::nullopt, 77);
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        rig.checkout->failures = {lostAnswer()};
        rig.checkout->status = [] { return QStringLiteral("completed"); };
        test::waitFor(vm->completeWith({egift}, std::nullopt));
        ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->isOpen(); }, 2000));
        EXPECT_EQ(rig.completed, 1);
        // The order is part of the check: first the in-flight marker, then the parked sale.
        EXPECT_EQ(rig.journalAsked, (std::vector<std::pair<std::int64_t, std::string>>{{77, "SP77M"}, {77, "SP77P"}}))
            << "only this ticket's sales are looked up";
        EXPECT_EQ(rig.pendingSales->read().has_value(), c.kept);
        std::vector<std::string> left;
        for (const auto& p : rig.pendingSales->parked())
            left.push_back(p.mon);
        // SP12P is left in every case. SP77P stays in front of it, in the order they were parked,
        // when the journal did not confirm the sale.
        EXPECT_EQ(left, c.kept ? (std::vector<std::string>{"SP77P", "SP12P"}) : (std::vector<std::string>{"SP12P"}));
    }
}

TEST(CheckoutDialog, QuotedLinePricesAreAdoptedByTheCent) {
    CheckoutRig rig;
    double quoted = 49.99;
    rig.quotes->reply = [&](const auto&) {
        auto q = quoteReply(quoted);
        // The outer list becomes a JSON object because each pair begins with a string, and
        // {quoted} becomes an array with one price for the one service line. The empty lists are
        // spelled array() because bare braces would give null.
        q["linePrices"] = {{"services", {quoted}}, {"products", nlohmann::json::array()},
                           {"packages", nlohmann::json::array()}};
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->lines().services[0].price, Money::fromCents(4999));
    // The reply reads this variable by reference, so the next quote carries the new price. From
    // 49.99 to 50.00 is the smallest possible step, which a comparison with a tolerance of one
    // cent would miss.
    quoted = 50.00;
    vm->retryQuote();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->lines().services[0].price, Money::fromCents(5000)) << "one cent apart is another price";
}

TEST(CheckoutDialog, ClosingAsksOnlyWhenSomethingWasEntered) {
    CheckoutRig rig;
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->chooseTip(0);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->closeWithConfirm();
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "discard"));
    vm->answerPrompt(false);
    EXPECT_TRUE(detail::runEventsUntil([&] { return vm->prompt().isEmpty(); }, 2000));
    EXPECT_TRUE(vm->isOpen());
    // Clears the tip again, so nothing entered is left and closing has nothing to ask about.
    vm->chooseTip(-1);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // Awaited to its end. Nobody answers a prompt here, so the task finishes because it did not
    // ask.
    test::waitFor(vm->runCloseWithConfirm());
    EXPECT_FALSE(vm->isOpen());
    EXPECT_EQ(rig.completed, 0);
}

TEST(CheckoutDialog, ACardPricedForAnotherBillIsNeitherChargedNorConfirmed) {
    // The two paths part after the preview: a terminal charges at once, while a stand-alone
    // machine needs the cashier's confirmation. The mismatch has to stop both before that point.
    for (const bool withTerminal : {true, false}) {
        SCOPED_TRACE(withTerminal ? "terminal" : "stand-alone machine");
        CheckoutRig rig;
        if (withTerminal)
            rig.useTerminal();
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        const auto quotesBefore = rig.quotes->asked.size();
        // The preview now prices the sale at 50.49 while the quote on screen still says 49.99.
        rig.previews->otherBill = 50.49;   // the sale changed on the primary: 49.99 is no longer the bill

        test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::card));
        EXPECT_TRUE(rig.terminal->calls.empty());
        EXPECT_TRUE(vm->prompt().isEmpty()) << "no confirmation of an amount of another bill";
        EXPECT_TRUE(rig.checkout->attempts.empty());
        EXPECT_EQ(rig.lastToast(), "The price changed since this was last checked. Please re-check the ticket and try again.");
        EXPECT_FALSE(vm->tenderInFlight());
        EXPECT_GT(rig.quotes->asked.size(), quotesBefore) << "the price is fetched again";

        // Once the bill agrees again the same tap goes through.
        rig.previews->otherBill.reset();
        // The refusal asked for a new quote, and a tap before its answer would be refused as
        // pending.
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        vm->payByMethod("credit_card");
        if (!withTerminal) {
            ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
            vm->answerPrompt(true);
        }
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
        ASSERT_EQ(rig.checkout->attempts.size(), 1u);
        EXPECT_EQ(rig.checkout->attempts[0].body.payments.at(0).amount, Money::fromCents(4999));
    }
}

TEST(CheckoutDialog, AShownPromptFollowsALanguageSwitch) {
    CheckoutRig rig;
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->payByMethod("cash");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "cash"));
    EXPECT_EQ(vm->promptData().value("title").toString(), "Cash tendered");
    // Switched while the prompt is up: its texts have to be worded anew when read, not kept from
    // the moment it opened.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(vm->promptData().value("title").toString(), QString::fromUtf8("现金收取"));
    EXPECT_EQ(vm->promptData().value("dueText").toString(), "$49.99") << "the figures stay";
    vm->dismissPrompt();
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->tenderInFlight(); }, 2000));

    // A confirmation worded by its caller, with the tender's name from the store.
    setActiveLanguage(AppLanguage::English);
    vm->payByCustom("Venmo");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    EXPECT_EQ(vm->promptData().value("prompt").toString(), "Received $49.99 by Venmo?");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Only the wording around it is translated; the tender's name and the amount stay as they
    // were.
    EXPECT_EQ(vm->promptData().value("prompt").toString(), QString::fromUtf8("已透過 Venmo 收到 $49.99？"));
    EXPECT_EQ(vm->promptData().value("title").toString(), QString::fromUtf8("確認付款"));
    setActiveLanguage(AppLanguage::English);
    vm->answerPrompt(false);
}

TEST(CheckoutDialog, TheStoresThresholdAndTendersReplaceTheDefaults) {
    CheckoutRig rig;
    rig.store = std::make_shared<FakeStoreReads>();
    rig.store->settings.discountPinThreshold = 0.25;
    rig.store->tenders = {"Venmo", "Check"};
    // A 20 % discount of 50.00: above the 10 % default, within the store's 25 %.
    rig.quotes->reply = [](const CheckoutQuoteRequest& r) {
        // The discount is 10.00 of 50.00. The 10 % default would allow 5.00 and ask a manager,
        // while the store's 25 % allows 12.50.
        auto q = quoteReply(r.discount ? 40.0 : 50.0);
        q["discountBase"] = 50.0;
        q["effectiveDiscountAmount"] = r.discount ? 10.0 : 0.0;
        q["manualDiscountAmount"] = q["effectiveDiscountAmount"];
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->customTenders(), QStringList({"Venmo", "Check"}));
    EXPECT_EQ(vm->discountThreshold(), 0.25);
    const auto applied = test::waitFor(vm->resolveAndApplyDiscount(CheckoutQuoteDiscount{"fixed", 10.0}, true, "Manual"));
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(applied, Money::fromCents(1000));
    EXPECT_TRUE(rig.approvalsAsked.empty()) << "within the store's own threshold";
    EXPECT_EQ(rig.store->loyaltyReads, 0) << "no customer, no points";
}

TEST(CheckoutDialog, TheMemberTierIsPricedInBeforeMoneyMayMove) {
    CheckoutRig rig;
    rig.store = std::make_shared<FakeStoreReads>();
    rig.store->settings.loyaltyEnabled = true;
    rig.store->points.pointsBalance = 340;
    rig.store->points.pointsBalanceValue = Money::fromCents(340);
    rig.store->tier = models::MembershipTierDto{4, "Gold", Money::fromCents(100000), 0.1, "#D4AF37", "star"};
    // The gate holds the tier read open, so the test decides when the tier becomes known.
    rig.store->tierGate = std::make_shared<PendingAnswer<bool>>();
    auto in = rig.inputs();
    in.customerId = 12;
    auto vm = rig.open(std::move(in));
    // Settling covers the quote only. It succeeds here although the tier is still out, which is
    // why the money state stays pending.
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->moneyState(), CheckoutMoneyState::pending) << "the tier is still being read";
    EXPECT_EQ(vm->pendingText(), "Checking member benefits…");
    test::waitFor(vm->runPayByMethod(CheckoutPaymentMethod::cash));
    EXPECT_TRUE(rig.previews->asked.empty()) << "no tender before the tier is known";
    // The points do not wait for the tier: they are loaded while the gate is still closed.
    EXPECT_TRUE(vm->loyaltyLoaded());
    EXPECT_EQ(vm->loyaltyPoints(), 340);
    EXPECT_EQ(vm->loyaltyPointsValue(), Money::fromCents(340));

    rig.store->tierGate->complete(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->tierLoading(); }, 2000));
    // A second wait is needed, because the tier changes the price: once it is known, another quote
    // goes out that carries its rate of 0.1.
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->moneyState(), CheckoutMoneyState::ready);
    ASSERT_TRUE(rig.quotes->asked.back().tierDiscountRate);
    EXPECT_EQ(*rig.quotes->asked.back().tierDiscountRate, 0.1);

    // A failed tier read still ends the wait; the sale is priced without a tier.
    CheckoutRig other;
    other.store = std::make_shared<FakeStoreReads>();
    other.store->tierFails = true;
    auto in2 = other.inputs();
    in2.customerId = 12;
    auto vm2 = other.open(std::move(in2));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm2->tierLoading(); }, 2000));
    ASSERT_TRUE(CheckoutRig::settle(*vm2));
    EXPECT_EQ(vm2->moneyState(), CheckoutMoneyState::ready);
    // The failed read leaves the rate out of the request altogether, so the sale is quoted at its
    // ordinary price and can still be paid.
    EXPECT_FALSE(other.quotes->asked.back().tierDiscountRate);
    EXPECT_EQ(other.store->loyaltyReads, 0) << "loyalty is off in this store";
    EXPECT_FALSE(other.events.empty());
    EXPECT_EQ(other.events.back().context.value("reason", ""), "membership_tier_load_failed");
}

} // namespace
} // namespace glimmerpad::test
