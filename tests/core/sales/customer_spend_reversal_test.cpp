/*
 * Checks how refunds lower a customer's total spend. A ticket first gets a spend base from its
 * live lines, spendShare then splits that base over the refunds, and reverseCustomerSpend takes
 * the result off the customer row. Voucher lines are valued separately, because their price is 0
 * while their value lies in the price before redemption. The arithmetic cases need no database;
 * the others write their rows to a store first and read the changed customer back.
 */
#include "core/database/tables/customers_table.h"
#include "core/sales/customer_spend_reversal.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/reversal_lib_fixture.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

#include <random>

namespace glimmerpad::test {

using network::spendShare;

// The stored share belongs to the whole line, so a returned unit takes its part of the discount
// along. The service counts 80.00 - 8.00 = 72.00 and the one product unit left 10.00 - 1.00 =
// 9.00, together 81.00.
TEST(CustomerSpendReversal, BaseWithStoredSharesCountsLiveUnitsNetOfTheirShare) {
    ReversalStore s;
    const auto t = s.ticket({{"discount_amount", 10.0}});
    s.serviceLine(t, 80.0, {{"discount_share", 8.0}});
    const auto product = s.rows.productLine(t, 1, 10.0, 2, {{"discount_share", 2.0}});
    s.exchangeReturn(t, product, 1);
    EXPECT_EQ(network::ticketSpendBase(*s.db, t), usd(81.00));
}

// One line without a share is enough to ignore the shares of all others. The live lines then count
// in full and the whole ticket discount comes off once: 80.00 + 10.00 - 10.00 = 80.00, where
// stored shares would have given 81.00.
TEST(CustomerSpendReversal, BaseWithoutSharesOnOneLineUsesTheOlderSplit) {
    ReversalStore s;
    const auto t = s.ticket({{"discount_amount", 10.0}});
    s.serviceLine(t, 80.0); // no stored share: the whole ticket goes the older way
    const auto product = s.rows.productLine(t, 1, 10.0, 2, {{"discount_share", 2.0}});
    s.exchangeReturn(t, product, 1);
    EXPECT_EQ(network::ticketSpendBase(*s.db, t), usd(80.00));
}

// A line paid by a package has price 0, so its value before redemption is used: 45.00 + 20.00 =
// 65.00.
TEST(CustomerSpendReversal, RedeemedServicesCountAtTheirPreRedeemValue) {
    ReversalStore s;
    const auto t = s.ticket();
    s.serviceLine(t, 0.0, {{"customer_package_id", std::int64_t{3}}, {"pre_redeem_price", 45.0}, {"discount_share", 0.0}});
    s.serviceLine(t, 20.0, {{"discount_share", 0.0}});
    EXPECT_EQ(network::ticketSpendBase(*s.db, t), usd(65.00));
    EXPECT_EQ(network::ticketSpendBase(*s.db, 999), Money()) << "a missing ticket has no spend";
}

// Each share is the base's rounded part after the refund minus the one before it. For 33.33 twice
// and then 33.34 of 100.00, the totals are 24.33, 48.66 and 73.00, so the last step takes 24.34. A
// refund of 20 after 90 is cut at the cap: 73.00 - 65.70 = 7.30. A cap of 0 gives 0 instead of a
// division by zero.
TEST(CustomerSpendReversal, SpendShareTelescopesAndClamps) {
    struct Step {
        double amount, before, expected;
    };
    const struct {
        const char* name;
        double base, cap;
        std::vector<Step> steps;
    } cases[] = {
        {"thirds of the cap", 73.0, 100.0, {{30, 0, 21.90}, {30, 30, 21.90}, {40, 60, 29.20}}},
        {"uneven cents", 73.0, 100.0, {{33.33, 0, 24.33}, {33.33, 33.33, 24.33}, {33.34, 66.66, 24.34}}},
        {"a step past the cap takes only the rest", 73.0, 100.0, {{20, 90, 7.30}}},
        {"nothing left to refund", 73.0, 100.0, {{5, 100, 0.0}}},
        {"no cap", 50.0, 0.0, {{0.01, 0, 0.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& step : c.steps)
            EXPECT_EQ(spendShare(usd(step.amount), usd(step.before), usd(c.base), usd(c.cap)), usd(step.expected));
    }
}

TEST(CustomerSpendReversal, AnySequenceOfRefundsReachingTheCapRemovesExactlyTheBase) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(20261217);
    for (int run = 0; run < 300; ++run) {
        const std::int64_t capCents = std::uniform_int_distribution<std::int64_t>(1, 500'000)(rng);
        // The base may be 0 or larger than the cap, since the split must hold for both.
        const std::int64_t baseCents = std::uniform_int_distribution<std::int64_t>(0, capCents * 2)(rng);
        std::int64_t refunded = 0;
        std::int64_t removed = 0;
        while (refunded < capCents) {
            // Some steps overshoot the cap; the last one always reaches it.
            const std::int64_t step = std::uniform_int_distribution<std::int64_t>(1, capCents / 3 + 2)(rng);
            const Money share = spendShare(Money::fromCents(step), Money::fromCents(refunded), Money::fromCents(baseCents),
                                           Money::fromCents(capCents));
            EXPECT_FALSE(share.isNegative());
            removed += share.cents();
            // Grows by the full step even beyond the cap, so spendShare has to do the clamping
            // itself. Steps are at least 1, which guarantees that the loop ends.
            refunded += step;
        }
        ASSERT_EQ(removed, baseCents) << "cap " << capCents << " base " << baseCents;
    }
}

// A voucher line is covered for good but live only while its redemption stands. Both lines cover
// 35.00 + 25.00 = 60.00; the second was given back, so only 35.00 is live. The 40.00 line has no
// voucher and counts in neither.
TEST(CustomerSpendReversal, VoucherLinesCoverTheirPricesAndKeepOnlyDrawnOnesLive) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto drawn = s.serviceLine(t, 0.0, {{"voucher_id", std::int64_t{1}}, {"pre_redeem_price", 35.0}});
    const auto restored = s.serviceLine(t, 0.0, {{"voucher_id", std::int64_t{2}}, {"pre_redeem_price", 25.0}});
    s.serviceLine(t, 40.0);
    auto txn = [&](std::int64_t voucher, std::int64_t line, const char* type) {
        s.rows.insert("voucher_transactions", {{"voucher_id", voucher},
                                               {"type", std::string(type)},
                                               {"ticket_service_id", line},
                                               {"created_at", std::int64_t{1}}});
    };
    txn(1, drawn, "redeem");
    txn(2, restored, "redeem");
    txn(2, restored, "redeem_reversal");

    const auto lines = network::voucherSpendLines(*s.db, t);
    EXPECT_EQ(lines.coveredTotal(), usd(60.0));
    EXPECT_EQ(lines.liveLines(), (std::map<std::int64_t, Money>{{drawn, Money::fromCents(3500)}}));
    EXPECT_EQ(lines.liveTotal(), usd(35.0));
    EXPECT_EQ(lines.liveOf({drawn, restored, 999}), usd(35.0));
    // Cash base is the given amount minus the covered total, not the live one: 100.00 - 60.00 =
    // 40.00.
    EXPECT_EQ(lines.cashBase(usd(100.0)), usd(40.0));
    EXPECT_EQ(lines.cashBase(usd(50.0)), Money()) << "never below 0";
    // Money times rate, rounded with a half going up, so 4.5 becomes 5; the first argument is the
    // upper limit.
    EXPECT_EQ(network::VoucherSpendLines::points(10, usd(4.5), 1.0), 5);
    EXPECT_EQ(network::VoucherSpendLines::points(3, usd(4.5), 1.0), 3) << "never more points than there are";
    EXPECT_EQ(network::VoucherSpendLines::points(10, usd(4.5), 0.0), 0);

    const auto none = network::voucherSpendLines(*s.db, s.ticket());
    EXPECT_EQ(none.coveredTotal(), Money());
    EXPECT_TRUE(none.liveLines().empty());
}

TEST(CustomerSpendReversal, ReversingSpendFloorsAtZeroAndReportsWhatWasRemoved) {
    ReversalStore s;
    const auto t = s.ticket();
    s.serviceLine(t, 40.0, {{"discount_share", 0.0}});
    const auto low = s.rows.customer("Low", {{"total_spend", 12.5}, {"version", std::int64_t{3}}});
    const auto high = s.rows.customer("High", {{"total_spend", 100.0}, {"synced_to_cloud", std::int64_t{1}}});
    const auto at = db::DateTime::fromSecsSinceEpoch(7'000);

    EXPECT_EQ(network::reverseCustomerSpend(*s.db, low, at, t, usd(30.0)), usd(12.5));
    const auto lowRow = *s.db->customers().selectOne(db::Where("id = ?", {low}));
    EXPECT_EQ(lowRow.totalSpend, Money());
    // A change raises the version by one and, as checked on the other customer, clears the sync
    // flag so that the row counts as not yet synced.
    EXPECT_EQ(lowRow.version, 4);
    EXPECT_EQ(lowRow.updatedAt, at);

    EXPECT_EQ(network::reverseCustomerSpend(*s.db, high, at, t, usd(75.0)), usd(40.0)) << "never more than the base";
    const auto highRow = *s.db->customers().selectOne(db::Where("id = ?", {high}));
    EXPECT_EQ(highRow.totalSpend, usd(60.0));
    EXPECT_FALSE(highRow.syncedToCloud);

    // Nothing to remove, no customer and an unknown customer all return zero without an error, and
    // the total read at the end shows that nothing was written.
    EXPECT_EQ(network::reverseCustomerSpend(*s.db, high, at, t, Money()), Money());
    EXPECT_EQ(network::reverseCustomerSpend(*s.db, std::nullopt, at, t, usd(10.0)), Money());
    EXPECT_EQ(network::reverseCustomerSpend(*s.db, 999, at, t, usd(10.0)), Money());
    EXPECT_EQ(s.db->customers().selectOne(db::Where("id = ?", {high}))->totalSpend, usd(60.0));
}

// A link row without a customer is passed over, so it does not hide the real customer linked after
// it.
TEST(CustomerSpendReversal, PrimaryCustomerIsTheFirstLinkedOne) {
    ReversalStore s;
    const auto t = s.ticket();
    s.rows.insert("ticket_customers", {{"ticket_id", t}, {"customer_id", nullptr}});
    EXPECT_EQ(network::primaryCustomerOfTicket(*s.db, t), std::nullopt);
    const auto c = s.rows.customer("Ann");
    s.rows.link(t, c);
    s.rows.link(t, s.rows.customer("Bo"));
    EXPECT_EQ(network::primaryCustomerOfTicket(*s.db, t), c);
}

} // namespace glimmerpad::test
