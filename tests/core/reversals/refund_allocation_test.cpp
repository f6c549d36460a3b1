/*
 * Checks how money taken on a ticket is shared out again when it is given back. The first tests
 * build tender capacities by hand and follow an amount through the arithmetic: shared over the
 * tenders, split into bill and adjustment, grossed up from bill to full amount, and turned into
 * payment rows. The later tests write payments to an in-memory database and check the capacities
 * and the residual method worked out from those rows. Figures are written in dollars, and small
 * helpers turn them into Money, so comparisons are made in whole cents.
 */
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_tender_capacities.h"

#include "core/tickets/ticket_read_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace glimmerpad::network {
namespace {

// Rounds to whole cents, with half a cent going up: 0.005 becomes 0.01 and 0.004 becomes nothing.
// The allocation cases below rely on this to produce a zero amount.
Money revallocUsd(double dollars) {
    return Money::fromDollarsChecked(dollars);
}

// Without a bill space the tender counts as unadjusted, so its bill equals what it took. The
// parameters run in a different order from the fields of TenderCapacity, where bill space comes
// before refunded.
TenderCapacity revallocCap(const std::string& method, double tendered, double refunded = 0,
                           std::optional<std::int64_t> cardId = std::nullopt, std::optional<double> billSpace = {}) {
    return TenderCapacity{method, cardId, revallocUsd(tendered), revallocUsd(billSpace.value_or(tendered)),
                          revallocUsd(refunded)};
}

// The figures of the cases below, written in dollars as the worked examples give them.
struct Alloc {
    std::string method;
    double amount = 0;
    std::optional<std::int64_t> cardId;
    // Marks the part of the refund that went beyond the capacities and so falls to the residual
    // method.
    bool residual = false;
};
std::vector<RefundAllocation> revallocAllocs(const std::vector<Alloc>& list) {
    std::vector<RefundAllocation> out;
    for (const Alloc& a : list)
        out.push_back({a.method, revallocUsd(a.amount), a.cardId, a.residual});
    return out;
}
// The adjustment comes first and the bill part second, here and in the leg and row helpers below.
// Both are plain doubles, so swapping them still compiles.
ReversalSplit revallocSplit(double adjustment, double amount) {
    return {revallocUsd(adjustment), revallocUsd(amount)};
}
GrossUpLeg revallocLeg(double adjustment, double bill, std::optional<std::int64_t> cardId, const std::string& method,
                       bool residual) {
    return {revallocUsd(adjustment), revallocUsd(bill), cardId, method, residual};
}
ReversalPaymentRow revallocRow(double adjustment, double amount, std::optional<std::int64_t> cardId,
                               const std::string& method) {
    return {revallocUsd(adjustment), revallocUsd(amount), cardId, method};
}
std::vector<TenderAmount> revallocAmounts(const std::vector<std::pair<double, std::string>>& list) {
    std::vector<TenderAmount> out;
    for (const auto& [amount, method] : list)
        out.push_back({revallocUsd(amount), method});
    return out;
}

// Capacities as whole cents, so sums of doubles compare as the money they are.
std::vector<std::string> revallocCents(const std::vector<TenderCapacity>& list) {
    // Each entry reads key, tendered/bill/refunded. A card that took 103.00 on a 100.00 bill and
    // gave back 10.30 is "credit_card# 10300/10000/1030", with nothing after the # when there is
    // no id.
    std::vector<std::string> out;
    for (const auto& c : list)
        out.push_back(c.key() + " " + std::to_string(c.tendered.cents()) + "/" + std::to_string(c.billSpace.cents()) +
                      "/" + std::to_string(c.refunded.cents()));
    return out;
}

// Stored value is used before cash-like tenders, and those go by what they have left (tendered
// less refunded), not by what they took. A card with 20 taken and 10 refunded has 10 left, so it
// still comes before 3 in cash: a refund of 12 takes 10 and then 2.
TEST(RefundAllocation, DrainsStoredValueThenCashLikeLargestFirstThenResidual) {
    struct Case {
        const char* name;
        std::vector<TenderCapacity> cashLike;
        std::vector<TenderCapacity> storedValue;
        double amount;
        std::vector<Alloc> expected;
    };
    const Case cases[] = {
        {"gift card first, then card and cash in list order on equal capacity",
         {revallocCap("credit_card", 5), revallocCap("cash", 5)},
         {revallocCap("gift_card", 4, 0, 12)},
         10.00,
         {{"gift_card", 4.00, 12, false}, {"credit_card", 5.00, std::nullopt, false}, {"cash", 1.00, std::nullopt, false}}},
        {"largest remaining capacity first, whatever the list order",
         {revallocCap("cash", 3), revallocCap("credit_card", 20, 10)},
         {},
         12.00,
         {{"credit_card", 10.00, std::nullopt, false}, {"cash", 2.00, std::nullopt, false}}},
        {"0.004 rounds to nothing", {revallocCap("cash", 5)}, {}, 0.004, {}},
        {"0.005 rounds to a cent", {revallocCap("cash", 5)}, {}, 0.005, {{"cash", 0.01, std::nullopt, false}}},
        {"negative amount", {revallocCap("cash", 5)}, {}, -3.0, {}},
        {"one cent over the capacities goes to the residual method",
         {revallocCap("cash", 7)},
         {revallocCap("package", 5, 0, 3)},
         12.01,
         {{"package", 5.00, 3, false}, {"cash", 7.00, std::nullopt, false}, {"credit_card", 0.01, std::nullopt, true}}},
        {"a capacity refunded beyond what it took gets nothing",
         {revallocCap("cash", 10, 12), revallocCap("credit_card", 2)},
         {},
         5.00,
         {{"credit_card", 2.00, std::nullopt, false}, {"credit_card", 3.00, std::nullopt, true}}},
        {"no tenders at all", {}, {}, 8.50, {{"credit_card", 8.50, std::nullopt, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The residual method is credit_card in each case, even where the card is also a tender.
        // Its own share and the residual then stay two entries, as with 2.00 and 3.00 out of 5.00,
        // and the cash refunded to 2 below zero neither gets a share nor raises the others.
        EXPECT_EQ(allocateRefund(c.cashLike, "credit_card", c.storedValue, revallocUsd(c.amount)),
                  revallocAllocs(c.expected));
    }
}

TEST(RefundAllocation, SplitDividesAnAmountBetweenBillAndAdjustment) {
    struct Case {
        const char* name;
        TenderCapacity capacity;
        double amount;
        std::pair<double, double> expected; // adjustment, bill
    };
    // The bill part is the amount times bill space over tendered, and the adjustment is the rest.
    // For the surcharge, 10 × 100 / 103 = 9.71 leaves 0.29; for the discount, 10 × 100 / 97 =
    // 10.31 leaves -0.31. With nothing tendered there is no ratio to apply, so both parts are zero
    // and do not add up to the amount.
    const Case cases[] = {
        {"card surcharge 3 on a 100 bill", revallocCap("credit_card", 103, 0, {}, 100), 10.00, {0.29, 9.71}},
        {"cash discount: bill part above the amount", revallocCap("cash", 97, 0, {}, 100), 10.00, {-0.31, 10.31}},
        {"no adjustment", revallocCap("cash", 50), 12.34, {0, 12.34}},
        {"nothing tendered", revallocCap("cash", 0, 0, {}, 0), 10.00, {0, 0}},
        {"zero amount", revallocCap("credit_card", 103, 0, {}, 100), 0.001, {0, 0}},
        {"negative bill space counts as zero", revallocCap("cash", 10, 0, {}, -2), 5.00, {5.00, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitReversal(c.capacity, revallocUsd(c.amount)),
                  revallocSplit(c.expected.first, c.expected.second));
    }
}

TEST(RefundAllocation, SplitPartsAlwaysAddUpToTheAmountInCents) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<std::int64_t> centsDist(1, 5'000'000);
    std::uniform_int_distribution<int> adjustDist(-500, 500); // ±5 % of the bill
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t bill = centsDist(rng);
        // The rate is in ten-thousandths of the bill. The product can reach 2.5 billion, which
        // needs the 64-bit type of bill. The floor of one cent keeps the range for x on the next
        // line valid and stays clear of the nothing-tendered case, whose parts do not add up.
        const std::int64_t tendered = std::max<std::int64_t>(1, bill + bill * adjustDist(rng) / 10000);
        const std::int64_t x = std::uniform_int_distribution<std::int64_t>(1, tendered)(rng);
        const ReversalSplit s = splitReversal(revallocCap("credit_card", tendered / 100.0, 0, {}, bill / 100.0),
                                              Money::fromCents(x));
        ASSERT_EQ(s.amount.cents() + s.adjustment.cents(), x)
            << "bill " << bill << " tendered " << tendered << " x " << x;
    }
}

TEST(RefundAllocation, GrossUpAddsEachTendersAdjustmentToItsBillShare) {
    const auto card = revallocCap("credit_card", 103, 0, {}, 100);
    // 9.71 of bill on the card carries 9.71 × 3 / 100 = 0.2913 → 0.29.
    EXPECT_EQ(grossUpBillSpaceReversal({card}, false, "cash", {}, revallocUsd(9.71)),
              (std::vector<GrossUpLeg>{revallocLeg(0.29, 9.71, std::nullopt, "credit_card", false)}));

    // The card's bill space (100) is used up first; the residual carries the residual tender's
    // adjustment unless told otherwise, and none when that tender is not among the capacities.
    const auto cash = revallocCap("cash", 19.40, 0, {}, 20); // 3 % cash discount
    // The 130 of bill is used up as 100 on the card, 20 on the cash and 10 left over. The leftover
    // takes the card's rate, 10 × 3 / 100 = 0.30, although the card's own bill space is already
    // spent.
    const auto legs = grossUpBillSpaceReversal({card, cash}, false, "credit_card", {}, revallocUsd(130));
    ASSERT_EQ(legs.size(), 3u);
    EXPECT_EQ(legs[0], revallocLeg(3.00, 100.00, std::nullopt, "credit_card", false));
    EXPECT_EQ(legs[1], revallocLeg(-0.60, 20.00, std::nullopt, "cash", false));
    EXPECT_EQ(legs[2], revallocLeg(0.30, 10.00, std::nullopt, "credit_card", true));
    EXPECT_EQ(grossUpBillSpaceReversal({card, cash}, true, "credit_card", {}, revallocUsd(130))[2].adjustment, Money());
    EXPECT_EQ(grossUpBillSpaceReversal({card}, false, "custom:Check", {}, revallocUsd(110))[1].adjustment, Money());
}

TEST(RefundAllocation, PaymentRowsSplitCashLikeSharesAndMergeThePayout) {
    // Two cash tenders told apart by their numbers 1 and 2, so each cash share below can be
    // matched to its own capacity.
    const std::vector<TenderCapacity> tenders = {revallocCap("cash", 50, 0, 1), revallocCap("cash", 30, 0, 2),
                                                 revallocCap("credit_card", 103, 0, {}, 100)};
    const std::vector<RefundAllocation> allocations = revallocAllocs({{"gift_card", 4.00, 9, false},
                                                                      {"cash", 5.00, 1, false},
                                                                      {"credit_card", 10.00, std::nullopt, false},
                                                                      {"cash", 7.00, 2, false},
                                                                      {"custom:Check", 1.00, std::nullopt, true}});
    // With the payout flag set, the cash shares 5.00 and 7.00 leave their places and become one
    // 12.00 row at the end, under the payout method and with no adjustment. The card share is
    // still split, the gift card share keeps its card id 9, and the residual custom share stays a
    // row of its own.
    EXPECT_EQ(reversalPaymentRows(allocations, tenders, true, "credit_card"),
              (std::vector<ReversalPaymentRow>{revallocRow(0, 4.00, 9, "gift_card"),
                                               revallocRow(0.29, 9.71, std::nullopt, "credit_card"),
                                               revallocRow(0, 1.00, std::nullopt, "custom:Check"),
                                               revallocRow(0, 12.00, std::nullopt, "credit_card")}));
    // Without the payout flag every share is its own row; cash slot numbers are not card ids.
    const auto plain = reversalPaymentRows(allocations, tenders, false, "credit_card");
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[1], revallocRow(0, 5.00, std::nullopt, "cash"));
}

TEST(RefundAllocation, CustomTotalsPerMethodInFirstAppearanceOrder) {
    // The two Check amounts, 12.34 and 0.66, meet in one total of 13.00 even though a cash amount
    // stands between them. Tenders that are not custom are left out.
    EXPECT_EQ(customTenderTotals(revallocAmounts(
                  {{12.34, "custom:Check"}, {1.00, "cash"}, {0.66, "custom:Check"}, {5.00, "custom:Book"}})),
              (std::vector<CustomTenderTotal>{{"custom:Check", revallocUsd(13.0)}, {"custom:Book", revallocUsd(5.0)}}));
    EXPECT_TRUE(customTenderTotals(revallocAmounts({{3, "cash"}})).empty());
    // Just the cash shares count towards the payout, 5 + 7 = 12, and the card's 2.50 does not.
    // With the flag off, the total is zero even when there are cash shares.
    EXPECT_EQ(TicketReversalPlan(
                  {revallocAllocs({{"cash", 5, 1, false}, {"credit_card", 2.5, {}, false}, {"cash", 7, 2, false}}), true})
                  .payoutMoneyTotal(),
              revallocUsd(12.0));
    EXPECT_EQ(TicketReversalPlan({revallocAllocs({{"cash", 5, 1, false}}), false}).payoutMoneyTotal(), Money());
}

// A fresh database with one completed ticket for each test. The order of the members matters: rows
// needs db, and ticket is inserted through rows, so they must be declared in that order.
struct RevAllocStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    test::TicketRows rows{*db};
    std::int64_t ticket = rows.ticket("completed");
    std::int64_t pay(const std::string& method, double amount, test::TicketRows::Cols extra = {}) {
        return rows.payment(ticket, method, amount, std::move(extra));
    }
};

TEST(RefundTenderCapacities, DepositTicketBecomesNumberedCashSlots) {
    RevAllocStore s;
    s.pay("online_deposit", 20);
    s.pay("credit_card", 50);
    s.pay("cash", 30);
    s.pay("store_credit", 8);
    s.pay("cash", -10);
    EXPECT_TRUE(ticketTookOnlineDeposit(*s.db, s.ticket));
    // Once a deposit was taken, the deposit, card and cash payments all count as cash, numbered
    // from the largest: 50, 30, 20. The 10 already given back is charged to slot 1, while store
    // credit keeps its own method and gets no number.
    EXPECT_EQ(revallocCents(reversalCashLikeCapacitiesFor(*s.db, s.ticket)),
              (std::vector<std::string>{"cash#1 5000/5000/1000", "cash#2 3000/3000/0", "cash#3 2000/2000/0",
                                        "store_credit# 800/800/0"}));
}

TEST(RefundTenderCapacities, CashLikeCapacitiesCarryAdjustmentsAndReturns) {
    RevAllocStore s;
    s.pay("credit_card", 100, {{"adjustment", 3.0}});
    s.pay("cash", 20, {{"adjustment", -0.6}});
    s.pay("gift_card", 5);
    s.pay("credit_card", -10, {{"adjustment", -0.3}});
    s.pay("custom:Check", -4); // money back on a tender never taken: no capacity
    // The adjustment is part of what a tender took but not of its bill: 100 + 3 = 103 on the card,
    // 20 - 0.60 = 19.40 in cash. Money given back includes its adjustment too, 10 + 0.30 = 10.30.
    // The gift card payment is absent because it is stored value.
    EXPECT_EQ(revallocCents(cashLikeCapacitiesFor(*s.db, s.ticket)),
              (std::vector<std::string>{"credit_card# 10300/10000/1030", "cash# 1940/2000/0"}));
    EXPECT_FALSE(ticketTookOnlineDeposit(*s.db, s.ticket));
    EXPECT_EQ(reversalCashLikeCapacitiesFor(*s.db, s.ticket), cashLikeCapacitiesFor(*s.db, s.ticket));
}

TEST(RefundTenderCapacities, StoredValueFromPackagesGiftCardLedgerAndEgift) {
    RevAllocStore s;
    s.pay("package", 15, {{"customer_package_id", std::int64_t{4}}});
    s.pay("package", -5, {{"customer_package_id", std::int64_t{4}}});
    const auto card = s.rows.insert("gift_cards", {{"code", std::string("GC1")}, {"balance", 0.0},
                                                   {"created_at", std::int64_t{0}}});
    // The ledger's signs run opposite to those of the payments: a redemption is negative and a
    // refund to the card positive. No gift card payment is added here, so the 12.00 taken and 2.00
    // returned must come from these two rows.
    s.rows.insert("gift_card_transactions", {{"gift_card_id", card}, {"type", std::string("redeem")},
                                             {"amount", -12.0}, {"balance_after", 0.0}, {"ticket_id", s.ticket},
                                             {"created_at", std::int64_t{0}}});
    s.rows.insert("gift_card_transactions", {{"gift_card_id", card}, {"type", std::string("refund")},
                                             {"amount", 2.0}, {"balance_after", 2.0}, {"ticket_id", s.ticket},
                                             {"created_at", std::int64_t{0}}});
    EXPECT_EQ(revallocCents(storedValueCapacitiesFor(*s.db, s.ticket)),
              (std::vector<std::string>{"package#4 1500/1500/500",
                                        "gift_card#" + std::to_string(card) + " 1200/1200/200"}));
}

TEST(RefundTenderCapacities, ResidualMethod) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> payments;
        std::string expected;
    };
    // Stored value is never picked, so a 90 gift card loses to a 40 check. A deposit makes the
    // answer cash even though the card paid more, and cash is also the fallback when no cash-like
    // tender was used.
    const Case cases[] = {
        {"deposit and card", {{"online_deposit", 20}, {"credit_card", 50}}, "cash"},
        {"package only", {{"package", 30}}, "cash"},
        {"nothing paid", {}, "cash"},
        {"card then an equal custom payment: the earlier wins", {{"credit_card", 30}, {"custom:Check", 30}}, "credit_card"},
        {"largest cash-like", {{"cash", 10}, {"gift_card", 90}, {"custom:Check", 40}}, "custom:Check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so payments from one case cannot sway the largest tender of
        // the next.
        RevAllocStore s;
        for (const auto& [m, a] : c.payments)
            s.pay(m, a);
        EXPECT_EQ(residualRefundMethodFor(*s.db, s.ticket), c.expected);
    }
}

} // namespace
} // namespace glimmerpad::network
