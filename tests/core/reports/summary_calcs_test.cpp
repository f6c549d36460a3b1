/*
 * Checks the report calculators on small hand-made inputs, without a database or a server. Each
 * test passes rows in as plain values and compares the returned rows or totals: fineDollars builds
 * the input amounts and centsOf the expected ones, so rounding to the cent is part of what is
 * tested. The tests share nothing but the time constants and may run in any order. Where a
 * calculator returns rows, their index is part of the expectation, so a changed sort order fails
 * here just like a changed sum.
 */
#include "core/reports/sales_detail_calc.h"
#include "core/reports/summary_calcs.h"

#include "core/reports/report_money_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::reports {
namespace {


constexpr InstantMs kMinute = 60'000;
constexpr InstantMs kHour = 60 * kMinute;
constexpr InstantMs kDay = 24 * kHour;

TEST(Attendance, EntriesCountTheirWholeMinutesInsideTheRange) {
    // The range is one day and now lies at its noon, so an open shift has to stop at from + 12 h,
    // not at the end of the range.
    const InstantMs from = 10 * kDay, to = 11 * kDay, now = 10 * kDay + 12 * kHour;
    struct Case {
        const char* name;
        InstantMs in;
        std::optional<InstantMs> out;
        std::int64_t minutes;
    };
    // Minutes come from the overlap of shift and range, cut down to whole ones: 3 h before the
    // range to 2 h into it leaves 120. An open shift ends at now, so one begun at from + 10 h has
    // 120 too. A clock-in after now must give 0, not a negative number.
    const Case cases[] = {
        {"overnight shift into the range", from - 3 * kHour, from + 2 * kHour, 120},
        {"59 seconds", from + kHour, from + kHour + 59'000, 0},
        {"61 seconds", from + kHour, from + kHour + 61'000, 1},
        {"open shift counts up to now", from + 10 * kHour, std::nullopt, 120},
        {"open shift begun days before", from - 3 * kDay, std::nullopt, 12 * 60},
        {"clocked in after now", now + kHour, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clippedMinutes(c.in, c.out, from, to, now), c.minutes);
    }
    // Al's second entry lasts 30 seconds and so adds neither minutes nor a shift. The input order
    // differs from the expected one: Cy leads with 90 minutes although passed last.
    const auto rows = aggregateAttendance({{2, "Bo", from, from + 30 * kMinute},
                                           {1, "Al", from, from + 30 * kMinute},
                                           {1, "Al", from + kHour, from + kHour + 30'000},
                                           {3, "Cy", from, from + 90 * kMinute}},
                                          from, to, now);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (AttendanceRow{3, "Cy", 90, 1}));
    EXPECT_EQ(rows[1], (AttendanceRow{1, "Al", 30, 1})) << "equal totals by name; a part minute is no shift";
    EXPECT_EQ(rows[2], (AttendanceRow{2, "Bo", 30, 1}));
}

TEST(LaborCost, TimeAndCommissionAgainstRevenue) {
    // The arguments are keyed by staff id: minutes worked, then commission and revenue, then
    // hourly rates. Being in one of the first two is enough for a row. Al is in all three: 90
    // minutes at 15.00 make 22.50, and 10.00 commission brings the total to 32.50.
    const auto rows = computeLaborCost({{1, {90, "Al"}}, {2, {1, "Bo"}}, {4, {600, "Di"}}},
                                       {{3, {centsOf(5000), "Cy", centsOf(40000)}}, {1, {centsOf(1000), "Al B.", centsOf(20000)}}},
                                       {{1, fineDollars(15)}, {2, fineDollars(10)}, {3, fineDollars(20)}});
    // Total cost falls from row to row: 50.00, 32.50, 0.17, 0.00. Margin is not the order, since
    // Bo's -0.17 stands before Di's 0.00.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].staffId, 3) << "sales but no clocked time";
    EXPECT_EQ(rows[0].timeCost, centsOf(0));
    EXPECT_EQ(rows[0].margin, centsOf(35000));
    EXPECT_EQ(rows[1].staffId, 1);
    EXPECT_EQ(rows[1].timeCost, centsOf(2250));
    EXPECT_EQ(rows[1].totalCost, centsOf(3250));
    EXPECT_EQ(rows[1].staffName, "Al B.") << "the earnings name first";
    EXPECT_EQ(rows[2].staffId, 2);
    EXPECT_EQ(rows[2].timeCost, centsOf(17)) << "1 minute at 10.00 an hour";
    EXPECT_EQ(rows[2].margin, centsOf(-17));
    EXPECT_EQ(rows[3].staffId, 4) << "no hourly rate: no time cost";
    EXPECT_EQ(rows[3].totalCost, centsOf(0));
}

TEST(PackageLiability, OutstandingByPackageType) {
    const InstantMs now = 100 * kDay;
    struct Case {
        const char* name;
        PackageTerms terms;
        std::int64_t cents;
    };
    // Sessions owe their share of the price, 100.00 * 3 / 10 = 30.00, and a count of 0 must not be
    // divided by. Value packages owe the price less what was used: 90.00 - (100.00 - 40.00) =
    // 30.00, never below zero. A period owes the time left, 10 of 30 days of 120.00 = 40.00, or
    // the full price if it has no expiry.
    const Case cases[] = {
        {"sessions left", {"sessions", fineDollars(100), 10, 3, {}, {}, 0, {}}, 3000},
        {"sessions without a count", {"sessions", fineDollars(100), 0, 3, {}, {}, 0, {}}, 0},
        {"value used up partly", {"value", fineDollars(90), {}, {}, fineDollars(100), fineDollars(40), 0, {}}, 3000},
        {"value used beyond its price", {"value", fineDollars(90), {}, {}, fineDollars(100), fineDollars(5), 0, {}}, 0},
        {"period with a third left", {"period", fineDollars(120), {}, {}, {}, {}, now - 20 * kDay, now + 10 * kDay}, 4000},
        {"period past its expiry", {"period", fineDollars(120), {}, {}, {}, {}, now - 40 * kDay, now - 10 * kDay}, 0},
        {"period without expiry", {"period", fineDollars(120), {}, {}, {}, {}, 0, {}}, 12000},
        {"unknown type", {"points", fineDollars(120), {}, {}, {}, {}, 0, {}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packageOutstanding(c.terms, now), centsOf(c.cents));
    }
}

TEST(GiftCardSummary, ClawBacksAndTheTopCards) {
    std::vector<GiftCardTxnInput> txns{{1, "issue", fineDollars(50), std::nullopt},
                                       {1, "refund", fineDollars(-20), "issue"},
                                       {2, "promo", fineDollars(10), std::nullopt},
                                       {2, "void", fineDollars(-10), "promo"},
                                       {2, "redeem", fineDollars(-20), std::nullopt},
                                       {2, "redeem", fineDollars(-5), std::nullopt},
                                       {9, "adjust", fineDollars(3), std::nullopt}};
    // The cards and their transactions overlap only in part: C300 has a balance but no
    // transaction, and card 9 has a transaction but no card entry.
    const auto s = computeGiftCardSummary({{1, "B200", fineDollars(30), true}, {2, "A100", fineDollars(0), true},
                                           {3, "C300", fineDollars(70), false}},
                                          txns);
    EXPECT_EQ(s.issuedAmount, centsOf(5000));
    EXPECT_EQ(s.redeemedAmount, centsOf(2500));
    // The refund of -20.00, the promo of 10.00, its void of -10.00 and the adjustment of 3.00 add
    // up to -17.00. The refund of an issue is also reported as a positive amount of its own.
    EXPECT_EQ(s.adjustAmount, centsOf(-1700));
    EXPECT_EQ(s.purchaseRefundedAmount, centsOf(2000));
    EXPECT_EQ(s.promoBonusClawbackAmount, centsOf(1000));
    EXPECT_EQ(s.outstandingBalance, centsOf(3000)) << "inactive cards hold nothing";
    EXPECT_EQ(s.activeCardCount, 2);
    // C300 is missing for want of transactions, while card 9 is listed under its id and as
    // inactive. A100 leads as the one card that was redeemed.
    ASSERT_EQ(s.topCards.size(), 3u);
    EXPECT_EQ(s.topCards[0].code, "A100");
    EXPECT_EQ(s.topCards[1].code, "B200");
    EXPECT_EQ(s.topCards[2].code, "#9");
    EXPECT_FALSE(s.topCards[2].isActive);
}

TEST(SmallSummaries, LoyaltyAppointmentsUtilisationAndDiscounts) {
    // Reversals carry positive points and are subtracted: 100 - 100 earned, 50 - 10 redeemed. The
    // redeem reversal has no dollar value, so the 5.00 stays whole.
    const auto loyalty = computeLoyaltySummary({{1, "earn", 100, std::nullopt},
                                                {1, "earn_reversal", 100, std::nullopt},
                                                {2, "redeem", 50, fineDollars(5)},
                                                {2, "redeem_reversal", 10, std::nullopt}});
    EXPECT_EQ(loyalty, (LoyaltySummary{0, 40, centsOf(500), 2}));

    const auto stats = computeAppointmentStats(
        {"completed", "completed", "completed", "completed", "completed", "completed", "cancelled", "cancelled",
         "no_show", "waiting"});
    EXPECT_EQ(stats.total, 10);
    EXPECT_DOUBLE_EQ(stats.cancelRate, 0.2);
    EXPECT_DOUBLE_EQ(stats.noShowRate, 0.1);
    EXPECT_DOUBLE_EQ(stats.completionRate, 0.6);

    const QDateTime day(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
    const InstantMs ten = day.addSecs(10 * 3600).toMSecsSinceEpoch();
    // The capacity is 2 * 540 = 1080 minutes, as the range ends one second before the next
    // midnight and covers a single day.
    const auto used = computeUtilization({{ten, ten + 3 * kHour}, {ten, ten + 30'000}}, 2, day,
                                         day.addSecs(24 * 3600 - 1), [](QDate) { return std::int64_t{540}; });
    EXPECT_EQ(used.bookedMinutes, 180);
    EXPECT_EQ(used.bookingCount, 1) << "half a minute is no booking";
    EXPECT_DOUBLE_EQ(used.utilizationPct, 180.0 / 1080.0 * 100.0);

    // The untagged 2.00 counts in the total of 15.00 but in neither the manual nor the coupon
    // part. The zero discount is not counted, which leaves 3, and the last argument is passed
    // through as 1.50.
    const auto discounts = computeDiscountSummary({{fineDollars(0), "manual:x"},
                                                   {fineDollars(5), "manual:Manual"},
                                                   {fineDollars(8), "coupon:DEMO20"},
                                                   {fineDollars(2), std::nullopt}},
                                                  fineDollars(1.5));
    EXPECT_EQ(discounts, (DiscountSummary{centsOf(1500), centsOf(500), centsOf(800), centsOf(150), 3}));
}

TEST(SalesDetail, RefundsAndExchangesFoldIntoTheRows) {
    const std::vector<ServiceSaleLine> services{{1, "Cut", fineDollars(40), 5, "Hair"}, {2, "Gone", fineDollars(10), 0, "#0"}};
    const std::vector<ProductSaleLine> products{{7, "Gel", fineDollars(10), 2, fineDollars(4), 6, "Retail"},
                                                {8, "Wax", fineDollars(5), 1, std::nullopt, 6, "Retail"}};
    std::vector<LineAdjustment> adjustments;
    adjustments.push_back({"refund_line", "service", 3, std::nullopt, 9, "Perm", 1, fineDollars(-60)});
    adjustments.push_back({"exchange_add", "product", std::nullopt, 7, 6, "Gel", 1, fineDollars(10)});
    adjustments.push_back({"exchange_return", "product", std::nullopt, 7, 6, "Gel", 1, fineDollars(-10)});

    const auto serviceRows = computeServiceSales(services, adjustments);
    ASSERT_EQ(serviceRows.size(), 3u);
    // Service 3 was never sold here, yet its refund gets a row, last because of its negative
    // revenue.
    EXPECT_EQ(serviceRows[2].serviceId, 3);
    EXPECT_EQ(serviceRows[2].count, 0);
    EXPECT_EQ(serviceRows[2].revenue, centsOf(-6000));
    EXPECT_TRUE(serviceRows[2].inclAdjustments);

    const auto productRows = computeProductSales(products, adjustments, {{7, fineDollars(4)}, {8, std::nullopt}});
    ASSERT_EQ(productRows.size(), 2u);
    EXPECT_EQ(productRows[0].productId, 7);
    // Revenue nets both exchanges, 20.00 + 10.00 - 10.00. Cost stays at 2 * 4.00 = 8.00 and does
    // not follow the 3 sold.
    EXPECT_EQ(productRows[0].qtySold, 3) << "an exchange add sells one more; a return takes none back";
    EXPECT_EQ(productRows[0].revenue, centsOf(2000));
    EXPECT_EQ(productRows[0].cost, std::optional<Money>(centsOf(800)));
    EXPECT_EQ(productRows[0].margin, std::optional<Money>(centsOf(1200)));
    EXPECT_FALSE(productRows[1].cost) << "a line without a cost price";

    const auto categories = computeCategorySales(services, products, adjustments);
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories.back().name, "#9") << "a category known only from a refund";
    EXPECT_EQ(categories.back().type, "service");
    EXPECT_EQ(categories[1].name, "Retail");
    // Two Gel, one Wax and the exchange add make 4; the return is not taken off here either.
    EXPECT_EQ(categories[1].itemCount, 4);
}

} // namespace
} // namespace glimmerpad::reports
