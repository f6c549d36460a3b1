/*
 * Checks how service lines, product lines, tips and take-backs turn into earnings per staff
 * member. A StaffEarningsInputs is filled by hand and passed to computeStaffEarnings, which gives
 * a row per person, or to computeStaffEarningsDetail, which groups one person's earnings by
 * ticket. Both read the same inputs, so a change to what an input means touches the list and the
 * detail.
 */
#include "core/reports/staff_earnings_calc.h"

#include "core/reports/report_money_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::reports {
namespace {


StaffServiceLine serviceLine(std::int64_t ticket, std::int64_t staff, double price, double ratio = 1, double rate = 0) {
    StaffServiceLine l;
    l.ticketId = ticket;
    l.staffId = staff;
    l.staffName = "Staff " + std::to_string(staff);
    l.serviceName = "Cut";
    l.price = fineDollars(price);
    l.ratio = ratio;
    l.commissionRate = rate;
    return l;
}

// Returns a reference into rows, so it must not be kept once rows is assigned again. A missing
// person throws, which fails the test instead of reading a row that is not there.
const StaffEarningsRow& rowOf(const std::vector<StaffEarningsRow>& rows, std::int64_t staff) {
    for (const auto& r : rows)
        if (r.staffId == staff)
            return r;
    throw std::runtime_error("no row for the staff member");
}

TEST(StaffEarnings, ATicketTipIsSharedByRevenueUnlessAStoredSplitWins) {
    StaffEarningsInputs in;
    in.lines = {serviceLine(1, 10, 60), serviceLine(1, 20, 40)};
    in.ticketTips[1] = fineDollars(10);
    auto rows = computeStaffEarnings(in);
    EXPECT_EQ(rowOf(rows, 10).tips, centsOf(600));
    EXPECT_EQ(rowOf(rows, 20).tips, centsOf(400));

    // A stored split replaces the sharing by revenue for the whole ticket and does not top it up.
    // Staff 30 has no line on the ticket, so the split alone makes the row and the name comes from
    // the separate map.
    in.storedTipAllocations.add(1, 20, fineDollars(7));
    in.storedTipAllocations.add(1, 30, fineDollars(3));
    in.storedTipAllocationStaffName[30] = "Cleo";
    rows = computeStaffEarnings(in);
    EXPECT_EQ(rowOf(rows, 10).tips, centsOf(0)) << "on the ticket, but not in its stored split";
    EXPECT_EQ(rowOf(rows, 20).tips, centsOf(700));
    EXPECT_EQ(rowOf(rows, 30).tips, centsOf(300));
    EXPECT_EQ(rowOf(rows, 30).staffName, "Cleo");
    EXPECT_EQ(rowOf(rows, 30).services, 0);
    EXPECT_EQ(rowOf(rows, 30).total, centsOf(300));

    StaffEarningsInputs free;
    // With no revenue to share by, the ratios divide the 8.00 into 6.00 and 2.00.
    free.lines = {serviceLine(2, 10, 0, 0.75), serviceLine(2, 20, 0, 0.25)};
    free.ticketTips[2] = fineDollars(8);
    rows = computeStaffEarnings(free);
    EXPECT_EQ(rowOf(rows, 10).tips, centsOf(600)) << "lines without a price share by ratio";
    EXPECT_EQ(rowOf(rows, 20).tips, centsOf(200));
}

TEST(StaffEarnings, LineCommissionFollowsItsStoredFigureElseItsFormula) {
    struct Case {
        const char* name;
        StaffServiceLine line;
        std::int64_t commissionCents;
    };
    // 100.00 × 0.6 share × 0.5 rate = 30.00.
    StaffServiceLine shared60 = serviceLine(1, 10, 100, 0.6, 0.5);
    // Pays one dollar for each full ten: 45.00 has four, so 4.00 × 0.5 = 2.00. The rest below ten
    // earns nothing, which is why 9.99 gives 0.
    StaffServiceLine tens = serviceLine(1, 10, 45, 0.5);
    tens.commissionType = "tens";
    StaffServiceLine tensSmall = serviceLine(1, 10, 9.99, 1);
    tensSmall.commissionType = "tens";
    StaffServiceLine flat = serviceLine(1, 10, 80, 0.5);
    flat.commissionType = "flat";
    flat.commissionFlat = fineDollars(15);
    // The formula would give 100.00 × 0.5 × 0.5 = 25.00. The stored 7.77 is used as it stands,
    // without the ratio.
    StaffServiceLine stored = serviceLine(1, 10, 100, 0.5, 0.5);
    stored.commissionAmount = fineDollars(7.77);
    // 50.00 × 0.1 = 5.00: the discount is not taken off a stored base. Without a base, the line
    // after this one earns (100.00 - 30.00) × 0.1 = 7.00.
    StaffServiceLine based = serviceLine(1, 10, 100, 1, 0.1);
    based.commissionBase = fineDollars(50);
    based.commissionDiscount = fineDollars(30);
    StaffServiceLine discounted = serviceLine(1, 10, 100, 1, 0.1);
    discounted.commissionDiscount = fineDollars(30);
    const Case cases[] = {
        {"percent of a shared line", shared60, 3000},
        {"tens of 45.00 at half", tens, 200},
        {"tens below ten dollars", tensSmall, 0},
        {"flat times the share", flat, 750},
        {"stored commission wins", stored, 777},
        {"a stored base replaces price less discount", based, 500},
        {"price less discount", discounted, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaffEarningsInputs in;
        in.lines = {c.line};
        const auto rows = computeStaffEarnings(in);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].salesCommission, centsOf(c.commissionCents));
    }
}

TEST(StaffEarnings, TakeBacksLowerEachKindOfCommissionAndRowsSortByTotal) {
    StaffEarningsInputs in;
    in.lines = {serviceLine(1, 10, 100, 1, 0.4)};
    // Taking back 15.00 lowers the commission from 40.00 to 25.00 but leaves revenue at 100.00.
    in.reversals = {{1, 10, "Staff 10", "Cut", fineDollars(100), 1, 0.4, fineDollars(15), 0}};
    StaffProductLine product;
    product.ticketId = 1;
    product.staffId = 20;
    product.staffName = "Staff 20";
    product.amount = fineDollars(40);
    product.commissionRate = 0.1;
    product.commissionDiscount = fineDollars(4);
    // The amount already covers both pieces: (40.00 - 4.00) × 0.1 = 3.60, not multiplied by
    // quantity. Product revenue stays at 40.00, before the discount.
    product.quantity = 2;
    in.productLines = {product};
    in.packageReversals = {{3, 30, "Staff 30", "Five cuts", fineDollars(80), fineDollars(12.5), 0}};
    const auto rows = computeStaffEarnings(in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].staffId, 10);
    EXPECT_EQ(rows[0].commission, centsOf(2500));
    EXPECT_EQ(rows[0].refundedCommission, centsOf(1500));
    EXPECT_EQ(rows[0].revenue, centsOf(10000));
    EXPECT_EQ(rows[1].staffId, 20);
    EXPECT_EQ(rows[1].productSalesCommission, centsOf(360));
    EXPECT_EQ(rows[1].productRevenue, centsOf(4000));
    EXPECT_EQ(rows[2].staffId, 30) << "only a take-back: a negative total, last";
    EXPECT_EQ(rows[2].packageCommission, centsOf(-1250));
    EXPECT_EQ(rows[2].total, centsOf(-1250));
    EXPECT_EQ(rows[2].staffName, "Staff 30");

    StaffEarningsInputs tipsOnly;
    tipsOnly.ticketTips = {{1, fineDollars(5)}};
    EXPECT_TRUE(computeStaffEarnings(tipsOnly).empty()) << "ticket tips alone make no row";
}

TEST(StaffEarningsDetail, GroupsEachTicketOfTheStaffMemberOldestSaleFirst) {
    StaffEarningsInputs in;
    StaffServiceLine late = serviceLine(2, 10, 50, 1, 0.2);
    late.saleDate = 5000;
    late.orderNumber = 12;
    // Needed for its half of the ticket's revenue: without it staff 10 would get the full 10.00
    // tip. It adds no line of its own to the totals of staff 10.
    StaffServiceLine other = serviceLine(2, 20, 50, 1, 0.2);
    other.saleDate = 5000;
    in.lines = {late, other};
    in.ticketTips[2] = fineDollars(10);
    in.reversals = {{1, 10, "Staff 10", "Colour", fineDollars(30), 1, 0.2, fineDollars(6), 3000},
                    {1, 10, "Staff 10", "Colour", fineDollars(10), 1, 0.2, fineDollars(2), 2000}};
    in.storedTipAllocations.add(3, 10, fineDollars(4.004));
    // Ticket 3 has no line to take a date or an order number from, so these maps supply both.
    const std::map<std::int64_t, InstantMs> dates{{3, 1000}};
    const std::map<std::int64_t, std::int64_t> orders{{3, 31}};
    const StaffEarningsDetail d = computeStaffEarningsDetail(10, "Ada", in, dates, orders, 9999);

    ASSERT_EQ(d.groups.size(), 3u);
    EXPECT_EQ(d.groups[0].ticketId, 3) << "a split alone, dated by its split";
    EXPECT_EQ(d.groups[0].saleDate, 1000);
    EXPECT_EQ(d.groups[0].orderNumber, std::optional<std::int64_t>(31));
    EXPECT_EQ(d.groups[0].tipShare, centsOf(400));
    EXPECT_TRUE(d.groups[0].lines.empty());
    EXPECT_EQ(d.groups[1].ticketId, 1) << "refunds alone, dated by the earliest";
    EXPECT_EQ(d.groups[1].saleDate, 2000);
    // 6.00 + 2.00 taken back. The group's date is the earlier of the two, though that reversal is
    // listed second.
    EXPECT_EQ(d.groups[1].subtotal, centsOf(-800));
    EXPECT_FALSE(d.groups[1].orderNumber);
    EXPECT_EQ(d.groups[2].ticketId, 2);
    EXPECT_EQ(d.groups[2].tipShare, centsOf(500)) << "half the ticket's revenue";
    EXPECT_EQ(d.groups[2].subtotal, centsOf(1500));
    // 10.00 earned on ticket 2 less the 8.00 taken back on ticket 1.
    EXPECT_EQ(d.totalCommission, centsOf(200));
    EXPECT_EQ(d.totalTips, centsOf(900));
    EXPECT_EQ(d.total, centsOf(1100));

    const StaffEarningsDetail nobody = computeStaffEarningsDetail(99, "#99", in, {}, {}, 9999);
    EXPECT_TRUE(nobody.groups.empty());
    EXPECT_EQ(nobody.total, centsOf(0));
}

} // namespace
} // namespace glimmerpad::reports
