/*
 * Checks the figures used when a sale is taken back, from the whole ticket down to one card
 * payment. On the ticket level a cap and the money already refunded give the remainder; on the
 * line level each returned line gets its amount, tax and share of the surcharge or cash discount.
 * The card checks build the sales that still have money left and then pick the one a reversal
 * belongs to. The last tests cover totals by day and the limits on package refunds. The tests
 * share no state, and expected values are whole cents.
 */
#include "core/pricing/card_range_totals.h"
#include "core/pricing/card_sale_figures.h"
#include "core/pricing/package_clawback.h"
#include "core/pricing/refund_cap.h"
#include "core/pricing/refund_line_pricing.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace glimmerpad::pricing;
using glimmerpad::Money;
using glimmerpad::test::usd;

TEST(RefundCap, CapRefundedAndRemainder) {
    TicketMoney ticket;
    ticket.subtotal = usd(100.00);
    ticket.total = usd(110.00);
    ticket.tip = usd(10.00);
    ticket.surcharge = usd(3.00);
    // The cap leaves the tip out and takes the surcharge in: 110.00 - 10.00 + 3.00 = 103.00.
    const Money cap = ticketRefundCap({}, ticket, Money());
    EXPECT_EQ(cap, usd(103.00));
    // Of the three rows the "amount" row alone counts as money refunded; the "gift_card" and
    // "reopen" rows add nothing, so the sum is 50.00 and not 75.00.
    const Money refunded =
        ticketRefundedTotal({}, {{usd(50.00), "amount"}, {usd(20.00), "gift_card"}, {usd(5.00), "reopen"}});
    EXPECT_EQ(refunded, usd(50.00));
    EXPECT_EQ(ticketRefundRemainder(cap, refunded), usd(53.00));
    // More refunded than the cap allows leaves zero, not a negative remainder.
    EXPECT_EQ(ticketRefundRemainder(cap, usd(200.00)), Money());

    // One list of exchange differences feeds both sides. The positive 15.00 raises the cap to
    // 103.00 + 15.00, while the negative one counts as 15.00 already given back.
    EXPECT_EQ(ticketRefundCap({usd(15.00), usd(-15.00)}, ticket, Money()), usd(118.00)) << "what an exchange collected";
    EXPECT_EQ(ticketRefundedTotal({usd(15.00), usd(-15.00)}, {}), usd(15.00)) << "what an exchange gave back";

    // Prepaid sales, their tax and their part of the surcharge are not refundable here.
    TicketMoney withPackage;
    // The parts add up to the total: 60.00 + 4.80 + 40.00 + 3.20 = 108.00, so the tax field here
    // excludes the package tax.
    withPackage.subtotal = usd(60.00);
    withPackage.tax = usd(4.80);
    withPackage.packageTax = usd(3.20);
    withPackage.packageSubtotal = usd(40.00);
    withPackage.surcharge = usd(3.00);
    withPackage.total = usd(108.00);
    withPackage.pointsValue = usd(1.00);
    // The package and its tax make up 43.20 of 108.00, so their part of the 3.00 surcharge is 3.00
    // × 43.20 / 108.00 = 1.20.
    EXPECT_EQ(packageAdjustmentShare(Money(), usd(3.20), Money(), usd(60.00), usd(3.00), usd(4.80), usd(40.00)),
              usd(1.20));
    // Points value comes off as well, which leaves 65.60 to refund.
    EXPECT_EQ(ticketRefundCap({}, withPackage, usd(40.00)), usd(108.00 - 40.00 - 3.20 - 1.00 + 3.00 - 1.20));
    EXPECT_EQ(packageAdjustmentShare(usd(0.01), usd(3.20), Money(), usd(60.00), usd(0.01), usd(4.80), usd(40.00)),
              Money())
        << "a surcharge the cash discount cancels";
    // 0.05 × 43.20 / 108.00 = 0.02: the share is rounded half away from zero, in cents.
    EXPECT_EQ(packageAdjustmentShare(Money(), usd(3.20), Money(), usd(60.00), usd(0.05), usd(4.80), usd(40.00)),
              usd(0.02));
    // With a cash discount in place of the surcharge the net adjustment is -0.05, so the same
    // proportion gives a negative share.
    EXPECT_EQ(packageAdjustmentShare(usd(0.05), usd(3.20), Money(), usd(60.00), Money(), usd(4.80), usd(40.00)),
              usd(-0.02));
}

TEST(RefundLines, PartialReturnsAddUp) {
    std::vector<Money> steps;
    for (int before = 0; before < 3; ++before) {
        // Each call returns one unit after `before` earlier ones. The results match the steps
        // between rounded running totals 0.33, 0.67 and 1.00, so three single returns add up to
        // the full amount with no cent lost.
        steps.push_back(returnedUnitsShare(3, before, 1, usd(1.00)));
    }
    EXPECT_EQ(steps, usd({0.33, 0.34, 0.33}));
    EXPECT_EQ(returnedUnitsShare(3, 0, 3, usd(1.00)), usd(1.00));
    // A quantity of zero yields no tax, whatever the remaining count says.
    EXPECT_EQ(remainingLineTax(0, 5, usd(1.00)), Money());
    EXPECT_EQ(remainingLineTax(3, 9, usd(1.00)), usd(1.00)) << "remaining units are clamped to the quantity";
    // Half of -0.05 is -0.025, which rounds to -0.03.
    EXPECT_EQ(remainingLineTax(2, 1, usd(-0.05)), usd(-0.03)) << "half away from zero on either side";
}

TEST(RefundLines, RefundMoneyCarriesItsTaxAndAdjustment) {
    // Ticket: services 60.00 and products 40.00 (sales base 100.00), tax 8.00, surcharge 3.24 on an
    // adjustable base of 108.00.
    const RefundLineMoney service =
        refundLineMoney({}, {{usd(5.00), usd(60.00), usd(4.46)}}, usd(108.00), usd(100.00), Money(), usd(3.24), usd(8.00));
    // The line's discount is taken off first: 60.00 - 5.00. The stored tax is then used as it
    // stands, with no estimate.
    EXPECT_EQ(service.amount, usd(55.00));
    EXPECT_EQ(service.tax, usd(4.46));
    EXPECT_EQ(service.adjustment, usd(1.78)); // 3.24 × 59.46 / 108.00 = 1.7838
    EXPECT_EQ(service.total, usd(61.24));

    // One of two units of a product line without stored tax: half the line's discount, estimated tax.
    const RefundLineMoney product = refundLineMoney({{usd(4.00), 2, 0, 1, std::nullopt, usd(20.00)}}, {}, usd(108.00),
                                                    usd(100.00), Money(), usd(3.24), usd(8.00));
    // The returned unit's 20.00 less half of the 4.00 discount.
    EXPECT_EQ(product.amount, usd(18.00));
    EXPECT_EQ(product.tax, usd(1.44));        // 18 / 100 of 8.00
    EXPECT_EQ(product.adjustment, usd(0.58)); // 3.24 × (18.00 + 1.44) / 108.00 = 0.5832
    EXPECT_EQ(product.total, usd(20.02));

    // Estimated taxes keep their fractions until their sum is rounded: three lines of 1.00 on a sales
    // base of 3.00 with a tax of 0.10 carry 0.0333… each, 0.10 in all (not 3 × 0.03); the total is
    // always amount + tax + adjustment.
    const RefundLineMoney thirds = refundLineMoney(
        {}, {{Money(), usd(1.00), std::nullopt}, {Money(), usd(1.00), std::nullopt}, {Money(), usd(1.00), std::nullopt}},
        Money(), usd(3.00), Money(), Money(), usd(0.10));
    EXPECT_EQ(thirds.tax, usd(0.10));
    EXPECT_EQ(thirds.total, thirds.amount + thirds.tax + thirds.adjustment);

    // A cash discount comes back negative.
    EXPECT_EQ(refundLineMoney({}, {{Money(), usd(54.00), Money()}}, usd(108.00), usd(100.00), usd(2.16), Money(),
                              usd(8.00))
                  .adjustment,
              usd(-1.08));
    // A zero adjustable base leaves nothing to take a proportion of, so the line gets no
    // adjustment although the ticket has a surcharge of 3.24.
    EXPECT_EQ(refundLineMoney({}, {{Money(), usd(54.00), Money()}}, Money(), usd(100.00), Money(), usd(3.24), usd(8.00))
                  .adjustment,
              Money())
        << "no base";

    const auto absorbed = [](std::int64_t computed, std::int64_t remainder) {
        return absorbRefundRemainder(Money::fromCents(computed), Money::fromCents(remainder)).cents();
    };
    // A computed refund up to five cents away from the remainder is replaced by it, so that
    // rounding leaves no stray cents. 4995 is exactly five away and still moves; 4994 is six away
    // and stays.
    EXPECT_EQ(absorbed(4997, 5000), 5000);
    EXPECT_EQ(absorbed(4995, 5000), 5000);
    EXPECT_EQ(absorbed(4994, 5000), 4994);
    EXPECT_EQ(absorbed(4997, 5010), 4997);
    EXPECT_EQ(absorbed(5003, 4998), 4998) << "a remainder under the figure is absorbed too";
    // The two are four cents apart, but a negative remainder is not absorbed.
    EXPECT_EQ(absorbed(3, -1), 3);
}

TEST(CardSales, WhatIsLeftToReverse) {
    // A refund reduces what is left by its amount. A void leaves nothing even when its own amount
    // is just 1.00, and a refund above the sale stops at zero.
    EXPECT_EQ(cardSaleLeftAmount(CardReversal{usd(15.00), "refund"}, usd(40.00)), usd(25.00));
    EXPECT_EQ(cardSaleLeftAmount(CardReversal{usd(1.00), "void"}, usd(40.00)), Money());
    EXPECT_EQ(cardSaleLeftAmount(CardReversal{usd(45.00), "refund"}, usd(40.00)), Money());

    // Reversals are matched to sales by order number. A1 has a reversal of zero and keeps its
    // 30.00, B2 has none and keeps 25.00, and C3 is used up and drops out.
    const auto left =
        cardSalesLeft({{"A1", 1, usd(30.00), "1111"}, {"B2", 2, usd(25.00), "2222"}, {"C3", 3, usd(10.00), "3333"}},
                      {{"A1", {Money(), "refund"}}, {"C3", {usd(10.00), "refund"}}});
    ASSERT_EQ(left.size(), 2u) << "a sale with nothing left is done";
    EXPECT_EQ(left[0], (CardSaleLeft{"A1", 1, usd(30.00), "1111"}));

    // Without an order number a sale is chosen when it is the single one with enough left: 25.00
    // fits A1 and B2, while 26.00 fits A1 alone.
    EXPECT_EQ(cardReversalSaleFor(left, std::nullopt, usd(25.00)), std::nullopt) << "both could take it";
    EXPECT_EQ(cardReversalSaleFor(left, std::nullopt, usd(26.00))->merchantOrderNo, "A1");
    EXPECT_EQ(cardReversalSaleFor(left, std::string("B2"), usd(25.01))->merchantOrderNo, "B2")
        << "a sale one cent short still takes it";
    EXPECT_EQ(cardReversalSaleFor(left, std::string("B2"), usd(25.02)), std::nullopt);
    EXPECT_EQ(cardReversalSaleFor(left, std::nullopt, Money()), std::nullopt);

    // A refund has to reach the sale amount, but a void reverses a sale whatever its amount.
    // Neither applies when the original row is itself a refund or when there is no reversal.
    EXPECT_TRUE(cardSaleFullyReversed("refund", "sale", usd(40.00), usd(40.00)));
    EXPECT_FALSE(cardSaleFullyReversed("refund", "sale", usd(40.00), usd(39.99)));
    EXPECT_TRUE(cardSaleFullyReversed("void", "sale", usd(40.00), usd(0.01)));
    EXPECT_FALSE(cardSaleFullyReversed("void", "refund", usd(40.00), usd(40.00)));
    EXPECT_FALSE(cardSaleFullyReversed(std::nullopt, "sale", usd(40.00), Money()));

    // The leg with the given id is skipped and another leg must have a positive amount. With no id
    // to skip, the 40.00 leg itself counts as another.
    EXPECT_TRUE(cardSaleHasOtherPaidLeg({{usd(40.00), 1}, {usd(10.00), 2}}, 1));
    EXPECT_FALSE(cardSaleHasOtherPaidLeg({{usd(40.00), 1}, {Money(), 2}}, 1));
    EXPECT_TRUE(cardSaleHasOtherPaidLeg({{usd(40.00), 1}}, std::nullopt));
    EXPECT_EQ(cardRowBaseAmount(usd(5.00), usd(45.00)), usd(40.00));
    EXPECT_EQ(cardRowBaseAmount(std::nullopt, usd(45.00)), usd(45.00));
}

TEST(CardSales, RangeTotalsByLocalDay) {
    const auto on = [](int month, int day) { return QDate(2025, month, day); };
    const std::vector<CardJournalRow> rows{
        {usd(40.00), on(5, 1), "sale"},   {usd(40.00), on(5, 2), "void"}, {usd(10.00), on(5, 3), "refund"},
        {usd(99.00), on(5, 4), "sale"},   {usd(77.00), on(4, 30), "sale"},
    };
    // Both end days are included, so the rows of 30 April and 4 May fall outside. The sale adds,
    // and the void and the refund subtract: 40.00 - 40.00 - 10.00 = -10.00.
    EXPECT_EQ(cardRangeTotals(rows, QDate(2025, 5, 1), QDate(2025, 5, 3)), (CardRangeTotals{3, 1, 1, usd(-10.00), 1}));
    EXPECT_EQ(cardRangeTotals(rows, QDate(2025, 5, 4), QDate(2025, 5, 4)).total, usd(99.00));
}

TEST(PackageRefunds, ClawbackAndLimits) {
    // The clawback is proportional to the refund: 20.00 × 25.00 / 100.00 = 5.00.
    EXPECT_EQ(packageClawbackFor(true, usd(20.00), usd(100.00), usd(25.00)), usd(5.00));
    EXPECT_EQ(packageClawbackFor(false, usd(20.00), usd(100.00), usd(25.00)), Money());
    EXPECT_EQ(packageClawbackFor(true, usd(20.00), usd(100.00), usd(250.00)), usd(20.00)) << "at most what was paid";
    // A package price of zero gives no clawback, as there is no proportion to take.
    EXPECT_EQ(packageClawbackFor(true, usd(20.00), Money(), usd(25.00)), Money());
    EXPECT_EQ(packageClawbackFor(true, usd(20.00), usd(100.00), usd(-5.00)), Money()) << "a negative refund takes none";
    // 10.00 × 33.33 / 100.00 = 3.333: rounded to the cent.
    EXPECT_EQ(packageClawbackFor(true, usd(10.00), usd(100.00), usd(33.33)), usd(3.33));

    // One cent over the paid amount is tolerated; two cents are not.
    EXPECT_FALSE(packageRefundExceedsPaid(usd(100.01), usd(100.00)));
    EXPECT_TRUE(packageRefundExceedsPaid(usd(100.02), usd(100.00)));
    // Zero and 1e9 are both inside the valid range, and infinity is refused.
    EXPECT_TRUE(isValidPackageRefundAmount(0));
    EXPECT_TRUE(isValidPackageRefundAmount(1e9));
    EXPECT_FALSE(isValidPackageRefundAmount(1e9 + 0.01));
    EXPECT_FALSE(isValidPackageRefundAmount(-0.01));
    EXPECT_FALSE(isValidPackageRefundAmount(INFINITY));
}
