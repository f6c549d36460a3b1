// Settling an exchange's difference: collecting it with one tender under the store's adjustment, or
// giving it back over the tenders the ticket was paid with.

#include "core/reversals/exchange_settlement.h"

#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using network::ExchangeSettlement;
using network::GiveBackTenders;
using network::SettlementLeg;
using network::TenderCapacity;

// Dollars go through usd, so legs are compared as money and not as doubles. The adjustment is
// signed: 0.30 is a surcharge on top of the amount, -0.40 a cash discount off it.
SettlementLeg leg(const std::string& method, std::optional<std::int64_t> cardId, double amount, double adjustment) {
    return {method, cardId, usd(amount), usd(adjustment)};
}

// Both rates are set whatever the mode is. A card leg without an adjustment in a cash discount
// store therefore shows that the mode decided it, not a rate of zero.
db::StoreSetting storeWith(const std::string& mode, double surcharge = 0.03, double cashDiscount = 0.04) {
    db::StoreSetting s;
    s.pricingAdjustmentMode = mode;
    s.surchargeRate = surcharge;
    s.cashDiscountRate = cashDiscount;
    return s;
}

// The net is the amount plus the adjustment: 10.00 × 0.03 gives 0.30 and 10.30 for a card, 10.00 ×
// 0.04 gives 0.40 and 9.60 for cash. For 0.50 the surcharge is 0.015, which becomes 0.02.
TEST(ExchangeSettlement, CollectingPutsTheStoresAdjustmentOnTheChosenTender) {
    const struct {
        const char* name;
        const char* mode;
        std::optional<std::string> method;
        double amount;
        // False while a difference is to be collected and no tender is chosen: the net then stays
        // at the bare amount and there are no legs. An even exchange has no legs either, but its
        // adjustment counts as known.
        bool known;
        std::vector<SettlementLeg> legs;
        double net;
    } cases[] = {
        {"card in a surcharge store",
         "surcharge",
         "credit_card",
         10.00,
         true,
         {leg("credit_card", {}, 10.00, 0.30)},
         10.30},
        {"cash in a surcharge store", "surcharge", "cash", 10.00, true, {leg("cash", {}, 10.00, 0)}, 10.00},
        {"cash in a cash discount store", "cash_discount", "cash", 10.00, true, {leg("cash", {}, 10.00, -0.40)}, 9.60},
        {"card in a cash discount store",
         "cash_discount",
         "credit_card",
         10.00,
         true,
         {leg("credit_card", {}, 10.00, 0)},
         10.00},
        {"half a cent of surcharge rounds up",
         "surcharge",
         "credit_card",
         0.50,
         true,
         {leg("credit_card", {}, 0.50, 0.02)},
         0.52},
        {"a custom tender carries nothing",
         "surcharge",
         "custom:Check",
         10.00,
         true,
         {leg("custom:Check", {}, 10.00, 0)},
         10.00},
        {"no tender chosen yet", "surcharge", std::nullopt, 10.00, false, {}, 10.00},
        {"an even exchange", "surcharge", "credit_card", 0.0, true, {}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExchangeSettlement s = network::resolveExchangeSettlement(c.method, storeWith(c.mode), usd(c.amount));
        EXPECT_EQ(s.adjustmentKnown, c.known);
        EXPECT_EQ(s.legs, c.legs);
        EXPECT_EQ(s.netAmount, usd(c.net));
    }
}

TEST(ExchangeSettlement, GivingBackDrainsStoredValueThenTheLargestTenderAndGrossesUpItsAdjustment) {
    GiveBackTenders tenders;
    tenders.storedValue = {TenderCapacity{"gift_card", 7, usd(5.00), usd(5.00), usd(0)}};
    // 20.60 on the card, of which 0.60 was surcharge; 10.00 in cash.
    tenders.cashLike = {TenderCapacity{"credit_card", std::nullopt, usd(20.60), usd(20.00), usd(0)},
                        TenderCapacity{"cash", std::nullopt, usd(10.00), usd(10.00), usd(0)}};
    const ExchangeSettlement s = network::resolveExchangeSettlement(std::nullopt, storeWith("surcharge"), usd(-30.00), tenders);
    EXPECT_TRUE(s.adjustmentKnown);
    EXPECT_EQ(s.legs,
              (std::vector<SettlementLeg>{leg("gift_card", 7, 5.00, 0), leg("credit_card", std::nullopt, 20.00, 0.60),
                                          leg("cash", std::nullopt, 5.00, 0)}));
    EXPECT_EQ(s.netAmount, usd(-30.60));
    // The card slice includes the surcharge given back, 20.00 + 0.60. The money total below counts
    // the cash leg alone, without the card or the gift card.
    EXPECT_EQ(network::exchangeCardSlice(s.legs), usd(20.60));
    EXPECT_EQ(network::exchangeMoneyTotal(s.legs), usd(5.00));
}

TEST(ExchangeSettlement, WhatNoTenderCanTakeGoesToTheResidualAtTheCurrentRate) {
    GiveBackTenders tenders;
    tenders.cashLike = {TenderCapacity{"credit_card", std::nullopt, usd(10.30), usd(10.00), usd(0)}};
    // The card can take only 10.00 of the 15.00 and no cash tender is listed, so the other 5.00
    // needs a method named here.
    tenders.residualMethod = "cash";
    const auto store = storeWith("cash_discount");
    // The card gives back its own surcharge share; the residual cash leg takes today's cash discount.
    const ExchangeSettlement s = network::resolveExchangeSettlement(std::nullopt, store, usd(-15.00), tenders);
    // The 0.30 follows from the card's capacity (10.30 against 10.00), although this store adds no
    // surcharge now. Cash gets 5.00 less 4 %, which makes 10.30 + 4.80 = 15.10.
    EXPECT_EQ(s.legs, (std::vector<SettlementLeg>{leg("credit_card", std::nullopt, 10.00, 0.30),
                                                  leg("cash", std::nullopt, 5.00, -0.20)}));
    EXPECT_EQ(s.netAmount, usd(-15.10));

    // Through a deposit ticket's payout the residual carries nothing.
    tenders.residualHasNoAdjustment = true;
    const ExchangeSettlement payout = network::resolveExchangeSettlement(std::nullopt, store, usd(-15.00), tenders);
    EXPECT_EQ(payout.legs.back(), (leg("cash", std::nullopt, 5.00, 0)));
    EXPECT_EQ(payout.netAmount, usd(-15.30));
}

TEST(ExchangeSettlement, PayoutMergesTheCashLegsIntoOneFirstLeg) {
    const std::vector<SettlementLeg> legs{leg("gift_card", 3, 4.00, 0), leg("cash", std::nullopt, 5.00, -0.20),
                                          leg("credit_card", std::nullopt, 2.00, 0.06),
                                          leg("cash", std::nullopt, 1.01, 0)};
    // The cash legs add up, 5.00 + 1.01 with -0.20 + 0, and take the payout's method. The card leg
    // already there stays on its own, although its method is now the same.
    EXPECT_EQ(network::mergePayoutLegs(legs, "credit_card"),
              (std::vector<SettlementLeg>{leg("credit_card", std::nullopt, 6.01, -0.20), leg("gift_card", 3, 4.00, 0),
                                          leg("credit_card", std::nullopt, 2.00, 0.06)}));
    EXPECT_EQ(network::exchangeGiveBackLegs(legs, false, "credit_card"), legs);
    const std::vector<SettlementLeg> noCash{leg("gift_card", 3, 4.00, 0)};
    // Without a cash leg nothing is put in front, so no leg of zero appears.
    EXPECT_EQ(network::mergePayoutLegs(noCash, "cash"), noCash);
    // Cash with its adjustments: 5.00 − 0.20 + 1.01.
    EXPECT_EQ(network::exchangeMoneyTotal(legs), usd(5.81));
}

} // namespace
} // namespace glimmerpad::test
