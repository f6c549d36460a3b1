#include "core/pricing/payment_evaluation.h"
#include "core/pricing/stored_value_balance.h"
#include "core/pricing/tender_adjustment.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;

namespace {

using V = std::vector<double>;
constexpr auto kSurcharge = PricingAdjustmentMode::surcharge;
constexpr auto kCashDiscount = PricingAdjustmentMode::cashDiscount;
constexpr auto kNone = PricingAdjustmentMode::none;

V adjustments(const TenderAdjustment& t) {
    V out;
    for (const auto& leg : t.legs) {
        out.push_back(leg.adjustment);
    }
    return out;
}

TenderLegInput cashLeg(double amount, std::optional<double> tendered = std::nullopt) {
    return {amount, std::nullopt, "cash", tendered};
}
TenderLegInput cardLeg(double amount) {
    return {amount, std::nullopt, "credit_card", std::nullopt};
}
TenderLegInput storedLeg(double amount, StoredValueTender kind, std::optional<double> balance,
                         std::optional<std::int64_t> id = std::nullopt, std::optional<double> eligible = std::nullopt) {
    const char* method = kind == StoredValueTender::giftCard      ? "gift_card"
                         : kind == StoredValueTender::storeCredit ? "store_credit"
                                                                  : "package";
    return {amount, StoredValueCard{balance, eligible, id, kind}, method, std::nullopt};
}

} // namespace

// A sale of 103.00 with a 3.00 tip and an adjustable base of 100.00.
TEST(TenderAdjustment, SurchargeLeavesTheTipAlone) {
    const TenderAdjustment one = adjustTenders({{103.00, "credit_card"}}, kSurcharge, 100.00, 0.03, 3.00, 103.00);
    EXPECT_EQ(adjustments(one), (V{3.00})) << "the tip is stripped from the card leg before its surcharge";
    EXPECT_DOUBLE_EQ(one.legs[0].charge, 106.00);
    EXPECT_DOUBLE_EQ(one.surcharge, 3.00);
    EXPECT_DOUBLE_EQ(one.totalCharge, 106.00);
    EXPECT_EQ(one.cashDiscount, 0.0);

    const TenderAdjustment split =
        adjustTenders({{50.00, "cash"}, {53.00, "credit_card"}}, kSurcharge, 100.00, 0.03, 3.00, 103.00);
    EXPECT_EQ(adjustments(split), (V{0, 1.59})) << "the cash covers the tip; the card carries 53/100 of 3.00";
    EXPECT_DOUBLE_EQ(split.surcharge, 1.59);
    EXPECT_DOUBLE_EQ(split.totalCharge, 104.59);

    // The tip is taken from the card legs in order once the other legs run out.
    const TenderAdjustment cards = adjustTenders({{2.00, "cash"}, {1.00, "credit_card"}, {100.00, "credit_card"}},
                                                 kSurcharge, 100.00, 0.03, 3.00, 103.00);
    EXPECT_EQ(adjustments(cards), (V{0, 0, 3.00}));
}

TEST(TenderAdjustment, CashDiscountIsNegativeAndKeepsTheTip) {
    const TenderAdjustment t =
        adjustTenders({{60.00, "cash"}, {50.00, "credit_card"}}, kCashDiscount, 100.00, 0.04, 10.00, 110.00);
    // T stays 110.00 (no tip is stripped): 60/110 of 4 % of 100.00 = 2.1818…
    EXPECT_EQ(adjustments(t), (V{-2.18, 0}));
    EXPECT_DOUBLE_EQ(t.cashDiscount, 2.18);
    EXPECT_EQ(t.surcharge, 0.0);
    EXPECT_DOUBLE_EQ(t.totalCharge, 107.82);
}

TEST(TenderAdjustment, NothingToAdjust) {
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
        const TenderAdjustment t =
            adjustTenders({{40.004, "credit_card"}, {59.996, "cash"}}, c.mode, c.base, c.rate, c.tip, c.total);
        EXPECT_EQ(adjustments(t), (V{0, 0}));
        EXPECT_EQ(t.legs[0].charge, 40.00);
        EXPECT_EQ(t.legs[1].charge, 60.00);
        EXPECT_EQ(t.legs[0].applied, 40.004);
    }
}

TEST(TenderAdjustment, StoreChoiceAndTenderPrices) {
    EXPECT_EQ(storeAdjustmentChoice("surcharge", 0.03, 0.04).rate, 0.03);
    EXPECT_EQ(storeAdjustmentChoice("cash_discount", 0.03, 0.04).mode, kCashDiscount);
    EXPECT_EQ(storeAdjustmentChoice("Surcharge", 0.03, 0.04).mode, kNone) << "another case is no mode";
    EXPECT_EQ(storeAdjustmentChoice("Surcharge", 0.03, 0.04).rate, 0.0);

    CheckoutQuote quote;
    quote.adjustableBase = glimmerpad::Money::fromCents(10000);
    quote.tipAmount = glimmerpad::Money::fromCents(300);
    quote.total = glimmerpad::Money::fromCents(10300);
    const auto json = tenderPricesJson(tenderPricesFor(storeAdjustmentChoice("surcharge", 0.03, 0), quote, 103.00));
    EXPECT_EQ(json.dump(), R"({"mode":"surcharge","rate":0.03,"card":106.0,"cash":103.0})");
}

TEST(PaymentEvaluation, OneCentToleranceInWholeCents) {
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
        EXPECT_EQ(evaluatePayment(c.cash, c.nonCash, c.due), (PaymentEvaluation{c.status, c.change}));
    }
}

TEST(PaymentEvaluation, QuickAmountsAndPayable) {
    EXPECT_EQ(cashQuickAmounts(20), (V{20, 50}));
    EXPECT_EQ(cashQuickAmounts(23.5), (V{23.5, 25, 30, 40}));
    EXPECT_EQ(cashQuickAmounts(0), (V{0}));
    EXPECT_EQ(cashQuickAmounts(61.237), (V{61.24, 65, 70, 80}));

    EXPECT_DOUBLE_EQ(storedValuePayable(false, 20.00, 50.00), 20.00);
    EXPECT_DOUBLE_EQ(storedValuePayable(false, 80.00, 50.00), 50.00);
    EXPECT_EQ(storedValuePayable(true, 80.00, 50.00), 0.0) << "no stored value pays for prepaid value";
    EXPECT_EQ(storedValuePayable(false, -5.00, 50.00), 0.0);

    EXPECT_EQ(amountsAfterChange({{30, false}, {20, true}, {15, true}}, 25), (V{30, 0, 10}));
}

TEST(TenderEvaluation, GiftCardCappedAtItsBalanceWithCashChange) {
    const TenderEvaluation e =
        evaluateTender({storedLeg(30.00, StoredValueTender::giftCard, 20.00, 7), cashLeg(40.00, 40.00)}, kNone, false,
                       50.00, 50.00, 0, 0, 50.00);
    EXPECT_EQ(e.status, PaymentStatus::overpaidCash);
    ASSERT_EQ(e.legs.size(), 2u);
    EXPECT_EQ(e.legs[0].recorded, 20.00);
    EXPECT_EQ(e.legs[0].capped, true);
    EXPECT_EQ(e.legs[0].balanceAfter, 0.0);
    EXPECT_EQ(e.legs[0].tendered, std::nullopt);
    EXPECT_EQ(e.legs[1].recorded, 30.00);
    EXPECT_EQ(e.legs[1].adjusted.charge, 30.00);
    EXPECT_EQ(e.legs[1].capped, std::nullopt);
    EXPECT_EQ(e.legs[1].tendered, 40.00);
    EXPECT_EQ(e.changeDue, 10.00);
    EXPECT_EQ(e.remaining, 0.0);
    EXPECT_EQ(e.quickAmounts, (V{30, 40, 50}));
}

TEST(TenderEvaluation, StoredValueLimits) {
    // Two legs on one card: the second takes only what the first left.
    const TenderEvaluation same =
        evaluateTender({storedLeg(15.00, StoredValueTender::giftCard, 25.00, 3),
                        storedLeg(15.00, StoredValueTender::giftCard, 25.00, 3), cardLeg(20.00)},
                       kNone, false, 50.00, 50.00, 0, 0, 50.00);
    EXPECT_EQ(same.legs[1].recorded, 10.00);
    EXPECT_EQ(same.legs[1].balanceAfter, 0.0);
    EXPECT_EQ(same.legs[1].capped, true);
    EXPECT_EQ(same.status, PaymentStatus::underpaid);
    EXPECT_DOUBLE_EQ(same.remaining, 5.00);

    // A value card pays up to its eligible amount; store credit up to its balance.
    const TenderEvaluation scoped = evaluateTender({storedLeg(40.00, StoredValueTender::valueCard, 100.00, 9, 32.40),
                                                    storedLeg(40.00, StoredValueTender::storeCredit, 5.00)},
                                                   kNone, false, 60.00, 60.00, 0, 0, 60.00);
    EXPECT_DOUBLE_EQ(scoped.legs[0].recorded, 32.40);
    EXPECT_DOUBLE_EQ(scoped.legs[0].balanceAfter.value(), 67.60);
    EXPECT_DOUBLE_EQ(scoped.legs[1].recorded, 5.00);
    EXPECT_DOUBLE_EQ(scoped.remaining, 22.60);

    // A sale of prepaid value takes no stored value; an unknown balance records nothing.
    const TenderEvaluation prepaid = evaluateTender({storedLeg(10.00, StoredValueTender::giftCard, 50.00),
                                                     storedLeg(10.00, StoredValueTender::valueCard, std::nullopt, 4)},
                                                    kNone, true, 0, 50.00, 0, 0, 50.00);
    for (const auto& leg : prepaid.legs) {
        EXPECT_EQ(leg.recorded, 0.0);
        EXPECT_EQ(leg.capped, true);
    }
    EXPECT_EQ(prepaid.legs[1].balanceAfter, std::nullopt);
}

TEST(TenderEvaluation, StatusesAndChange) {
    // Non-cash more than a cent over the due is blocked.
    EXPECT_EQ(evaluateTender({cardLeg(50.02)}, kNone, false, 50, 50, 0, 0, 50).status, PaymentStatus::overpaidBlocked);

    // Cash handed over below what the leg is charged: not exact after all.
    const TenderEvaluation shortCash = evaluateTender({cashLeg(50.00, 40.00)}, kNone, false, 50, 50, 0, 0, 50);
    EXPECT_EQ(shortCash.status, PaymentStatus::underpaid);
    EXPECT_EQ(shortCash.changeDue, 0.0);

    // No legs.
    const TenderEvaluation empty = evaluateTender({}, kNone, false, 50, 50, 0, 0, 50);
    EXPECT_EQ(empty.status, PaymentStatus::underpaid);
    EXPECT_EQ(empty.remaining, 50.00);
    EXPECT_EQ(empty.quickAmounts, (V{50, 60}));
    EXPECT_EQ(evaluateTender({}, kNone, false, 0, 0.01, 0, 0, 0.01).status, PaymentStatus::exact);

    // A cash discount lowers the cash price and the change is figured on what cash is charged.
    const TenderEvaluation discounted =
        evaluateTender({cashLeg(100.00, 100.00)}, kCashDiscount, false, 100, 100, 0.04, 0, 100);
    EXPECT_EQ(discounted.status, PaymentStatus::exact);
    EXPECT_DOUBLE_EQ(discounted.legs[0].adjusted.charge, 96.00);
    EXPECT_DOUBLE_EQ(discounted.changeDue, 4.00);
    EXPECT_DOUBLE_EQ(discounted.adjustment.cashDiscount, 4.00);
    EXPECT_EQ(discounted.quickAmounts, (V{96, 100}));
}

TEST(StoredValueBalance, DrawsAreJudgedInWholeCents) {
    EXPECT_TRUE(balanceCovers(30.00, 30.00));
    EXPECT_EQ(balanceAfterDraw(30.00, 30.00), 0.0);
    EXPECT_FALSE(balanceCovers(29.99, 30.00));
    EXPECT_TRUE(balanceCovers(0.1 + 0.2, 0.3)) << "0.30000000000000004 covers 0.30";
    EXPECT_TRUE(balanceCovers(0.3, 0.1 + 0.2)) << "and 0.30 covers 0.30000000000000004";
    EXPECT_DOUBLE_EQ(balanceAfterDraw(100.00, 33.33), 66.67);
}
