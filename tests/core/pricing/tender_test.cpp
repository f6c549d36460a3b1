/*
 * Checks how the payments on a sale are adjusted, judged and recorded. The first tests take the
 * parts alone: the surcharge or cash discount on each leg, the comparison of paid with due, the
 * suggested cash amounts and the limit on stored value. The later tests run evaluateTender, which
 * brings these together: stored value is capped, the status is set, and change is worked out from
 * the cash that is charged. Small builders turn dollar figures into legs so that each case reads
 * as a sale.
 */
#include "core/pricing/payment_evaluation.h"
#include "core/pricing/tender_adjustment.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;
using glimmerpad::Money;
using glimmerpad::test::usd;

namespace {

using V = std::vector<double>;
using M = std::vector<Money>;
constexpr auto kSurcharge = PricingAdjustmentMode::surcharge;
constexpr auto kCashDiscount = PricingAdjustmentMode::cashDiscount;
constexpr auto kNone = PricingAdjustmentMode::none;

// Gathers the adjustments in leg order, so one comparison checks their number, order and values.
M adjustments(const TenderAdjustment& t) {
    M out;
    for (const auto& leg : t.legs) {
        out.push_back(leg.adjustment);
    }
    return out;
}

// `amount` is what the leg is meant to pay and `tendered` is the cash handed over; it stays empty
// when no figure was given.
TenderLegInput cashLeg(double amount, std::optional<double> tendered = std::nullopt) {
    return {usd(amount), std::nullopt, "cash", tendered ? std::optional(usd(*tendered)) : std::nullopt};
}
TenderLegInput cardLeg(double amount) {
    return {usd(amount), std::nullopt, "credit_card", std::nullopt};
}
// The method text follows from the kind, with a value card falling through to "package". An absent
// balance stays absent, which the evaluation treats differently from a balance of zero. Legs given
// the same id draw on one card.
TenderLegInput storedLeg(double amount, StoredValueTender kind, std::optional<double> balance,
                         std::optional<std::int64_t> id = std::nullopt, std::optional<double> eligible = std::nullopt) {
    const char* method = kind == StoredValueTender::giftCard      ? "gift_card"
                         : kind == StoredValueTender::storeCredit ? "store_credit"
                                                                  : "package";
    const auto money = [](std::optional<double> d) { return d ? std::optional(usd(*d)) : std::nullopt; };
    return {usd(amount), StoredValueCard{money(balance), money(eligible), id, kind}, method, std::nullopt};
}

// The five trailing doubles are adjustable base, amount due, rate, tip and total. The compiler
// can't tell them apart, so swapped arguments would build without complaint.
TenderEvaluation evaluate(const std::vector<TenderLegInput>& legs, PricingAdjustmentMode mode, bool sellsPrepaid,
                          double base, double due, double rate, double tip, double total) {
    return evaluateTender(legs, mode, sellsPrepaid, usd(base), usd(due), rate, usd(tip), usd(total));
}

} // namespace

// A sale of 103.00 with a 3.00 tip and an adjustable base of 100.00.
TEST(TenderAdjustment, SurchargeLeavesTheTipAlone) {
    const TenderAdjustment one =
        adjustTenders({{usd(103.00), "credit_card"}}, kSurcharge, usd(100.00), 0.03, usd(3.00), usd(103.00));
    EXPECT_EQ(adjustments(one), usd({3.00})) << "the tip is stripped from the card leg before its surcharge";
    // The tip is left out of the surcharge base but is still charged: 103.00 + 3.00 = 106.00.
    EXPECT_EQ(one.legs[0].charge, usd(106.00));
    EXPECT_EQ(one.surcharge, usd(3.00));
    EXPECT_EQ(one.totalCharge, usd(106.00));
    EXPECT_EQ(one.cashDiscount, Money());

    const TenderAdjustment split = adjustTenders({{usd(50.00), "cash"}, {usd(53.00), "credit_card"}}, kSurcharge,
                                                 usd(100.00), 0.03, usd(3.00), usd(103.00));
    EXPECT_EQ(adjustments(split), usd({0, 1.59})) << "the cash covers the tip; the card carries 53/100 of 3.00";
    // The ticket's surcharge is the sum over its legs, so the part that falls to cash is not
    // collected and the figure is 1.59, not 3.00.
    EXPECT_EQ(split.surcharge, usd(1.59));
    EXPECT_EQ(split.totalCharge, usd(104.59));

    // The tip is taken from the card legs in order once the other legs run out.
    const TenderAdjustment cards =
        adjustTenders({{usd(2.00), "cash"}, {usd(1.00), "credit_card"}, {usd(100.00), "credit_card"}}, kSurcharge,
                      usd(100.00), 0.03, usd(3.00), usd(103.00));
    // Cash covers 2.00 of the 3.00 tip and the first card the last 1.00. Nothing of that card's
    // leg is left to surcharge, and the second card carries 100/100 of 3.00.
    EXPECT_EQ(adjustments(cards), usd({0, 0, 3.00}));
}

TEST(TenderAdjustment, CashDiscountIsNegativeAndKeepsTheTip) {
    const TenderAdjustment t = adjustTenders({{usd(60.00), "cash"}, {usd(50.00), "credit_card"}}, kCashDiscount,
                                             usd(100.00), 0.04, usd(10.00), usd(110.00));
    // T stays 110.00 (no tip is stripped): 60/110 of 4 % of 100.00 = 2.1818…
    EXPECT_EQ(adjustments(t), usd({-2.18, 0}));
    // The discount is negative on the leg but positive in the ticket figure, and the total charge
    // is 110.00 - 2.18.
    EXPECT_EQ(t.cashDiscount, usd(2.18));
    EXPECT_EQ(t.surcharge, Money());
    EXPECT_EQ(t.totalCharge, usd(107.82));
}

TEST(TenderAdjustment, NothingToAdjust) {
    // Each case removes the adjustment in a different way. In "all tip" the tip equals the total,
    // so once it is stripped there is no amount left to share the surcharge over.
    const struct {
        const char* name;
        PricingAdjustmentMode mode;
        double base, rate, tip, total;
    } cases[] = {
        {"mode none", kNone, 100, 0.03, 0, 100},
        {"rate 0", kSurcharge, 100, 0, 0, 100},
        {"base 0", kSurcharge, 0, 0.03, 0, 100},
        {"all tip", kSurcharge, 100, 0.03, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TenderAdjustment t = adjustTenders({{usd(40.004), "credit_card"}, {usd(59.996), "cash"}}, c.mode,
                                                 usd(c.base), c.rate, usd(c.tip), usd(c.total));
        EXPECT_EQ(adjustments(t), usd({0, 0}));
        EXPECT_EQ(t.legs[0].charge, usd(40.00));
        EXPECT_EQ(t.legs[1].charge, usd(60.00));
        EXPECT_EQ(t.legs[0].applied, usd(40.00)) << "amounts are whole cents from the reader on";
    }
}

TEST(TenderAdjustment, StoreChoiceAndTenderPrices) {
    // The choice takes the rate that belongs to its mode: the first rate for a surcharge, the
    // second for a cash discount. Text that is not recognised gives rate 0 as well as no mode, so
    // neither rate can slip through.
    EXPECT_EQ(storeAdjustmentChoice("surcharge", 0.03, 0.04).rate, 0.03);
    EXPECT_EQ(storeAdjustmentChoice("cash_discount", 0.03, 0.04).mode, kCashDiscount);
    EXPECT_EQ(storeAdjustmentChoice("Surcharge", 0.03, 0.04).mode, kNone) << "another case is no mode";
    EXPECT_EQ(storeAdjustmentChoice("Surcharge", 0.03, 0.04).rate, 0.0);

    CheckoutQuote quote;
    quote.adjustableBase = glimmerpad::Money::fromCents(10000);
    quote.tipAmount = glimmerpad::Money::fromCents(300);
    quote.total = glimmerpad::Money::fromCents(10300);
    const auto json =
        tenderPricesJson(tenderPricesFor(storeAdjustmentChoice("surcharge", 0.03, 0), quote, usd(103.00)));
    // The card price is 103.00 + 3 % of 100.00, and the cash price stays as quoted under a
    // surcharge. Comparing the dumped text also fixes the key order and the number format.
    EXPECT_EQ(json.dump(), R"({"mode":"surcharge","rate":0.03,"card":106.0,"cash":103.0})");
}

TEST(PaymentEvaluation, OneCentToleranceInWholeCents) {
    // A difference of one cent either way is exact and gives no change, so 50.01 in cash for 50.00
    // returns nothing. From two cents over, the outcome depends on the tender: cash can be handed
    // back, but 50.02 without cash is blocked. In the 60.00 + 40.00 row the change of 50.00 comes
    // out of the cash.
    const struct {
        double cash, nonCash, due;
        PaymentStatus status;
        double change;
    } cases[] = {
        {0, 50.00, 50.00, PaymentStatus::exact, 0},
        {50.01, 0, 50.00, PaymentStatus::exact, 0},
        {49.99, 0, 50.00, PaymentStatus::exact, 0},
        {49.98, 0, 50.00, PaymentStatus::underpaid, 0},
        {50.02, 0, 50.00, PaymentStatus::overpaidCash, 0.02},
        {30.00, 20.01, 50.00, PaymentStatus::exact, 0},
        {0, 50.02, 50.00, PaymentStatus::overpaidBlocked, 0},
        {60.00, 40.00, 50.00, PaymentStatus::overpaidCash, 50.00},
        {0.1, 0.2, 0.31, PaymentStatus::exact, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cash << " + " << c.nonCash << " for " << c.due);
        EXPECT_EQ(evaluatePayment(usd(c.cash), usd(c.nonCash), usd(c.due)), (PaymentEvaluation{c.status, usd(c.change)}));
    }
}

TEST(PaymentEvaluation, QuickAmountsAndPayable) {
    // The suggestions start with the amount itself and fit rounding up to the next 5, 10, 20 and
    // 50, with repeats dropped and at most four kept. For 23.50 that is 25, 30 and 40, and 50 no
    // longer fits; for 20 the first three all repeat it.
    EXPECT_EQ(cashQuickAmounts(usd(20)), usd({20, 50}));
    EXPECT_EQ(cashQuickAmounts(usd(23.5)), usd({23.5, 25, 30, 40}));
    EXPECT_EQ(cashQuickAmounts(usd(0)), usd({0}));
    EXPECT_EQ(cashQuickAmounts(usd(61.24)), usd({61.24, 65, 70, 80}));

    // A stored value leg can pay the smaller of its balance and the amount still open, and a
    // negative balance pays nothing.
    EXPECT_EQ(storedValuePayable(false, usd(20.00), usd(50.00)), usd(20.00));
    EXPECT_EQ(storedValuePayable(false, usd(80.00), usd(50.00)), usd(50.00));
    EXPECT_EQ(storedValuePayable(true, usd(80.00), usd(50.00)), usd(0)) << "no stored value pays for prepaid value";
    EXPECT_EQ(storedValuePayable(false, usd(-5.00), usd(50.00)), usd(0));

    // Change is taken from the legs marked true, in order: 20 from the first and the remaining 5
    // from the second. The unmarked leg keeps its 30.
    EXPECT_EQ(amountsAfterChange({{usd(30), false}, {usd(20), true}, {usd(15), true}}, usd(25)), usd({30, 0, 10}));
}

TEST(TenderEvaluation, GiftCardCappedAtItsBalanceWithCashChange) {
    const TenderEvaluation e =
        evaluate({storedLeg(30.00, StoredValueTender::giftCard, 20.00, 7), cashLeg(40.00, 40.00)}, kNone, false, 50.00,
                 50.00, 0, 0, 50.00);
    EXPECT_EQ(e.status, PaymentStatus::overpaidCash);
    ASSERT_EQ(e.legs.size(), 2u);
    // The leg asks for 30.00 but the card holds 20.00, so the cash has to cover the other 30.00.
    EXPECT_EQ(e.legs[0].recorded, usd(20.00));
    EXPECT_EQ(e.legs[0].capped, true);
    EXPECT_EQ(e.legs[0].balanceAfter, usd(0.0));
    EXPECT_EQ(e.legs[0].tendered, std::nullopt);
    // The recorded cash is net of change, 40.00 - 10.00, while `tendered` keeps the full amount
    // handed over.
    EXPECT_EQ(e.legs[1].recorded, usd(30.00));
    EXPECT_EQ(e.legs[1].adjusted.charge, usd(30.00));
    // `capped` is empty on a cash leg, which is not the same as false.
    EXPECT_EQ(e.legs[1].capped, std::nullopt);
    EXPECT_EQ(e.legs[1].tendered, usd(40.00));
    EXPECT_EQ(e.changeDue, usd(10.00));
    EXPECT_EQ(e.remaining, usd(0.0));
    // The suggestions start from the 30.00 left for cash, not from the 50.00 due.
    EXPECT_EQ(e.quickAmounts, usd({30, 40, 50}));
}

TEST(TenderEvaluation, StoredValueLimits) {
    // Two legs on one card: the second takes only what the first left.
    const TenderEvaluation same = evaluate({storedLeg(15.00, StoredValueTender::giftCard, 25.00, 3),
                                            storedLeg(15.00, StoredValueTender::giftCard, 25.00, 3), cardLeg(20.00)},
                                           kNone, false, 50.00, 50.00, 0, 0, 50.00);
    // Both legs state the opening balance of 25.00, but they share id 3, so the second finds 25.00
    // - 15.00 = 10.00.
    EXPECT_EQ(same.legs[1].recorded, usd(10.00));
    EXPECT_EQ(same.legs[1].balanceAfter, usd(0.0));
    EXPECT_EQ(same.legs[1].capped, true);
    EXPECT_EQ(same.status, PaymentStatus::underpaid);
    // The paid amounts are 15.00 + 10.00 + 20.00 = 45.00 of 50.00.
    EXPECT_EQ(same.remaining, usd(5.00));

    // A value card pays up to its eligible amount; store credit up to its balance.
    const TenderEvaluation scoped = evaluate({storedLeg(40.00, StoredValueTender::valueCard, 100.00, 9, 32.40),
                                              storedLeg(40.00, StoredValueTender::storeCredit, 5.00)},
                                             kNone, false, 60.00, 60.00, 0, 0, 60.00);
    // The smallest of the 40.00 asked, the 100.00 balance and the 32.40 eligible wins. The balance
    // falls by what was recorded, not by what was asked.
    EXPECT_EQ(scoped.legs[0].recorded, usd(32.40));
    EXPECT_EQ(scoped.legs[0].balanceAfter.value(), usd(67.60));
    EXPECT_EQ(scoped.legs[1].recorded, usd(5.00));
    EXPECT_EQ(scoped.remaining, usd(22.60));

    // A sale of prepaid value takes no stored value; an unknown balance records nothing.
    const TenderEvaluation prepaid = evaluate({storedLeg(10.00, StoredValueTender::giftCard, 50.00),
                                               storedLeg(10.00, StoredValueTender::valueCard, std::nullopt, 4)},
                                              kNone, true, 0, 50.00, 0, 0, 50.00);
    for (const auto& leg : prepaid.legs) {
        EXPECT_EQ(leg.recorded, usd(0.0));
        EXPECT_EQ(leg.capped, true);
    }
    // The balance afterwards stays unknown and is not reported as zero.
    EXPECT_EQ(prepaid.legs[1].balanceAfter, std::nullopt);
}

TEST(TenderEvaluation, StatusesAndChange) {
    // Non-cash more than a cent over the due is blocked.
    EXPECT_EQ(evaluate({cardLeg(50.02)}, kNone, false, 50, 50, 0, 0, 50).status, PaymentStatus::overpaidBlocked);

    // Cash handed over below what the leg is charged: not exact after all.
    const TenderEvaluation shortCash = evaluate({cashLeg(50.00, 40.00)}, kNone, false, 50, 50, 0, 0, 50);
    // The leg's amount matches the due, but 40.00 handed over does not cover the 50.00 charge. The
    // shortfall must not show up as negative change.
    EXPECT_EQ(shortCash.status, PaymentStatus::underpaid);
    EXPECT_EQ(shortCash.changeDue, usd(0.0));

    // No legs.
    const TenderEvaluation empty = evaluate({}, kNone, false, 50, 50, 0, 0, 50);
    EXPECT_EQ(empty.status, PaymentStatus::underpaid);
    EXPECT_EQ(empty.remaining, usd(50.00));
    EXPECT_EQ(empty.quickAmounts, usd({50, 60}));
    // With no legs a due of 0.01 is still within the one-cent tolerance, so nothing more has to be
    // paid.
    EXPECT_EQ(evaluate({}, kNone, false, 0, 0.01, 0, 0, 0.01).status, PaymentStatus::exact);

    // A cash discount lowers the cash price and the change is figured on what cash is charged.
    const TenderEvaluation discounted =
        evaluate({cashLeg(100.00, 100.00)}, kCashDiscount, false, 100, 100, 0.04, 0, 100);
    // The status compares the undiscounted 100.00 with the due, so the lower charge does not count
    // as underpaid. Change is then 100.00 handed over less the 96.00 charged.
    EXPECT_EQ(discounted.status, PaymentStatus::exact);
    EXPECT_EQ(discounted.legs[0].adjusted.charge, usd(96.00));
    EXPECT_EQ(discounted.changeDue, usd(4.00));
    EXPECT_EQ(discounted.adjustment.cashDiscount, usd(4.00));
    EXPECT_EQ(discounted.quickAmounts, usd({96, 100}));
}
