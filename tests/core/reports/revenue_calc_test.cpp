/*
 * Checks the revenue functions on values built by hand: computeRevenueSummary for the figures of a
 * period, computePaymentBreakdown for amounts per payment method, and findTicketTotalMismatches
 * for tickets whose total does not match its parts. Inputs are mostly unrounded FineMoney and
 * published results are Money in whole cents, so some expectations turn on where the rounding
 * happens.
 */
#include "core/reports/revenue_calc.h"

#include "core/reports/report_money_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::reports {
namespace {


TicketFinancials ticketOf(double subtotal, double total) {
    TicketFinancials t;
    t.subtotal = fineDollars(subtotal);
    t.total = fineDollars(total);
    return t;
}

TEST(RevenueSummary, EachFigureIsRoundedOnceFromUnroundedParts) {
    // Net revenue comes from the unrounded collected total and refunds, so it is not the difference
    // of the two published figures.
    RefundExchangeAdjustments adjustments;
    // Net is 0.004 - 0.006 = -0.002, which rounds to 0 cents. Subtracting the published figures
    // would give 0 - 1 = -1 cent.
    adjustments.refundTotal = fineDollars(0.006);
    const RevenueSummary r = computeRevenueSummary({ticketOf(0, 0.004)}, adjustments);
    EXPECT_EQ(r.totalCollected, centsOf(0));
    EXPECT_EQ(r.refundsInPeriod, centsOf(1));
    EXPECT_EQ(r.netRevenue, centsOf(0));

    const RevenueSummary avg = computeRevenueSummary({ticketOf(3, 3), ticketOf(3, 3), ticketOf(4, 4)}, {});
    EXPECT_EQ(avg.ticketCount, 3);
    // 10.00 / 3 is 3.333 and so on, published as 3.33.
    EXPECT_EQ(avg.avgTicket, centsOf(333));
    EXPECT_EQ(avg.netSales, centsOf(1000));
}

TEST(RevenueSummary, PointsAreNotCollectedAndExtrasLandWhereTheyBelong) {
    TicketFinancials t = ticketOf(90, 100);
    t.pointsValue = fineDollars(20);
    t.discountAmount = fineDollars(10);
    t.tip = fineDollars(5);
    t.tax = fineDollars(3);
    t.packageTax = fineDollars(1);
    t.surcharge = fineDollars(2);
    t.cashDiscount = fineDollars(1);
    RevenueExtras extras;
    extras.packageRedeemedRevenue = centsOf(1235);
    extras.tipAdjustmentsInPeriod = fineDollars(2.5);
    RefundExchangeAdjustments adjustments;
    adjustments.exchangeNet = fineDollars(-4);
    const RevenueSummary r = computeRevenueSummary({t}, adjustments, extras);
    EXPECT_EQ(r.pointsRedeemedValue, centsOf(2000));
    EXPECT_EQ(r.totalCollected, centsOf(8350)) << "100 + 2 − 1 + 2.50 − 20";
    // 90.00 plus 12.35 of redeemed packages is 102.35, and adding back the 10.00 discount gives
    // gross sales of 112.35. The package value is not in the collected total, and points lower
    // that total but not net sales.
    EXPECT_EQ(r.netSales, centsOf(10235)) << "redeemed package value is a sale";
    EXPECT_EQ(r.grossSales, centsOf(11235));
    EXPECT_EQ(r.tax, centsOf(400));
    EXPECT_EQ(r.tips, centsOf(750));
    EXPECT_EQ(r.exchangeNetInPeriod, centsOf(-400));
    // 83.50 collected less 4.00 from the exchanges.
    EXPECT_EQ(r.netRevenue, centsOf(7950));

    // With no tickets the average is 0 and nothing is divided by zero, while the extras still
    // count.
    const RevenueSummary none = computeRevenueSummary({}, {}, extras);
    EXPECT_EQ(none.ticketCount, 0);
    EXPECT_EQ(none.avgTicket, centsOf(0));
    EXPECT_EQ(none.netSales, centsOf(1235));
    EXPECT_EQ(none.totalCollected, centsOf(250));
}

TEST(PaymentBreakdown, SplitsSalesFromRefundsPerMethodLargestNetFirst) {
    const auto rows = computePaymentBreakdown({{"cash", fineDollars(30)},
                                               {"credit_card", fineDollars(70)},
                                               {"cash", fineDollars(0)},
                                               {"gift_card", fineDollars(-5)},
                                               {"credit_card", fineDollars(-20)},
                                               {"cash", fineDollars(10)}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].method, "credit_card");
    EXPECT_EQ(rows[0].count, 1);
    EXPECT_EQ(rows[0].refundsCount, 1);
    EXPECT_EQ(rows[0].refundsAmount, centsOf(2000));
    EXPECT_EQ(rows[0].netAmount, centsOf(5000));
    // The divisor is the sales of all methods, 30 + 70 + 10 = 110, with refunds left out. A method
    // that has refunds alone therefore gets a fraction of 0.
    EXPECT_DOUBLE_EQ(rows[0].fraction, 70.0 / 110.0);
    EXPECT_EQ(rows[1].method, "cash");
    EXPECT_EQ(rows[1].count, 2) << "a zero leg counts nowhere";
    EXPECT_EQ(rows[1].amount, centsOf(4000));
    EXPECT_EQ(rows[2].method, "gift_card") << "a method with refunds only sorts after every positive net";
    EXPECT_EQ(rows[2].count, 0);
    EXPECT_EQ(rows[2].fraction, 0.0);
    EXPECT_EQ(rows[2].netAmount, centsOf(-500));
}

TEST(TicketTotalCheck, ListsTicketsMoreThanACentAwayFromTheirParts) {
    struct Case {
        const char* name;
        double total;
        double surcharge;
        bool listed;
    };
    // A difference of exactly one cent is allowed. In plain doubles 1.01 - 1.00 comes out just
    // above 0.01, so comparing that way would list the small ticket.
    const Case cases[] = {
        {"two cents over", 20.02, 0, true},
        {"one cent over", 10.01, 0, false},
        {"one cent over a small ticket", 1.01, 0, false},
        {"surcharge is not part of the total", 20.00, 3, false},
        {"two cents under", 19.98, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TicketTotalCheckInput in;
        in.ticketId = 7;
        // Picks the whole-dollar sum the case's total is near: 1, 10 or 20. The parts below add up
        // to it, since 1.5 + 0.5 makes up for the 2 taken off the subtotal.
        const double parts = c.total > 5 && c.total < 15 ? 10.0 : c.total < 5 ? 1.0 : 20.0;
        in.subtotal = fineDollars(parts - 2);
        in.tax = fineDollars(1.5);
        in.tip = fineDollars(0.5);
        in.surcharge = fineDollars(c.surcharge);
        in.total = fineDollars(c.total);
        const auto found = findTicketTotalMismatches({in});
        EXPECT_EQ(found.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(found[0].expectedTotal.cents(), 2000);
            EXPECT_EQ(found[0].total, fineDollars(c.total));
        }
    }
}

} // namespace
} // namespace glimmerpad::reports
