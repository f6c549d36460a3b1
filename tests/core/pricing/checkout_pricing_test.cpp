/*
 * Prices hand-built sales and compares the quotes with figures worked out to the cent, then checks
 * the helpers that act on a quote, a discount or a finished order. The pricing tests start from
 * storeInput, change a few fields and pass the input to priceCheckout. The expected figures follow
 * one path: line prices, discount shares, taxes, tip, total, points and finally the amount due. A
 * cent rounded early carries into the later figures, so the expectations also pin where rounding
 * happens. Several tests keep changing one input between calls, which makes the order of their
 * statements matter.
 */
#include "core/pricing/checkout_pricing.h"
#include "core/pricing/loyalty_redemption.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;
using glimmerpad::Money;
using glimmerpad::test::usd;

namespace {

using V = std::vector<double>;

// The two tax rates differ, so a line taxed at the wrong one changes the result. At 100 points per
// dollar one point is worth one cent. Discounts, tips and points keep the defaults of
// CheckoutPricingInput until a test sets them.
CheckoutPricingInput storeInput(V services, V products = {}) {
    CheckoutPricingInput in;
    in.serviceLinePrices = usd(services);
    in.productLinePrices = usd(products);
    in.serviceTaxRate = 0.0825;
    in.productTaxRate = 0.07;
    in.loyaltyRedeemPointsPerDollar = 100;
    return in;
}

} // namespace

TEST(CheckoutPricing, PricesAWholeSale) {
    // The two units at 12.99 go in as one line of 25.98, which is why the product lists below hold
    // a single entry.
    CheckoutPricingInput in = storeInput({40.00, 25.50}, {12.99 * 2});
    in.tierDiscountRate = 0.05;
    in.tipRate = 0.15;
    in.pointsBalance = 500;
    in.loyaltyMinRedeemPoints = 100;
    in.redeemPoints = 250;
    in.netCollected = usd(20.00);
    const CheckoutQuote q = priceCheckout(in);

    EXPECT_EQ(q.rawSubtotal, usd(91.48));
    EXPECT_EQ(q.tierDiscountAmount, usd(4.57)); // 5 % of 91.48 = 4.574
    EXPECT_EQ(q.effectiveDiscountAmount, usd(4.57));
    EXPECT_EQ(q.productDiscountShares, usd({1.30})); // 25.98 / 91.48 of 4.57, rounded away from zero
    // Services take what products leave of the discount: 4.57 − 1.30 = 3.27. The first line's part
    // is 40.00 / 65.50 of that, 1.997 or 2.00, and the second gets the remaining 1.27, so no cent
    // is lost.
    EXPECT_EQ(q.serviceDiscountShares, usd({2.00, 1.27}));
    EXPECT_EQ(q.discountedProductsSubtotal, usd(24.68));
    EXPECT_EQ(q.discountedServicesSubtotal, usd(62.23));
    EXPECT_EQ(q.serviceLineTaxes, usd({3.14, 2.00})); // 38.00 × 8.25 % = 3.135; 24.23 × 8.25 % = 1.998975
    EXPECT_EQ(q.productLineTaxes, usd({1.73}));
    // The sum of the rounded line taxes: 3.14 + 2.00 + 1.73. Taxing the service subtotal at once
    // would give 62.23 × 8.25 % = 5.13 and a tax of 6.86, one cent less.
    EXPECT_EQ(q.tax, usd(6.87));
    EXPECT_EQ(q.tipBase, usd(62.23));
    EXPECT_EQ(q.tipAmount, usd(9.33)); // 9.3345
    // 62.23 + 24.68 + 6.87. The tip stays outside this base and joins in the total: 93.78 + 9.33 =
    // 103.11.
    EXPECT_EQ(q.adjustableBase, usd(93.78));
    EXPECT_EQ(q.total, usd(103.11));
    EXPECT_EQ(q.maxRedeemablePoints, 500);
    EXPECT_EQ(q.appliedRedeemPoints, 250);
    EXPECT_EQ(q.pointsValue, usd(2.50));
    // 103.11 − 2.50 in points − 20.00 already collected.
    EXPECT_EQ(q.amountDue, usd(80.61));
}

TEST(CheckoutPricing, TierDiscountSplitsOverProductsAndServices) {
    CheckoutPricingInput in = storeInput({50.00}, {30.00});
    in.tierDiscountRate = 0.10;
    in.manualDiscountAmount = usd(5.00);
    const CheckoutQuote q = priceCheckout(in);
    EXPECT_EQ(q.tierDiscountAmount, usd(8.00));
    EXPECT_EQ(q.effectiveDiscountAmount, usd(8.00)) << "the larger discount applies, they never add up";
    // Products are 30.00 of the 80.00 sale, so they carry 3/8 of the 8.00.
    EXPECT_EQ(q.productDiscountShares, usd({3.00}));
    EXPECT_EQ(q.serviceDiscountShares, usd({5.00}));
    EXPECT_EQ(q.discountedProductsSubtotal, usd(27.00));
    EXPECT_EQ(q.discountedServicesSubtotal, usd(45.00));

    in.manualDiscountAmount = usd(100.00); // more than the sale: every line is free, nothing goes negative
    in.serviceLinePrices = usd({40.00});
    in.productLinePrices = usd({10.00});
    // The 10 % tier is still set and would give 5.00 on this 50.00 sale, so the manual amount
    // wins. The shares stop at the line prices and add up to 50.00, not 100.00.
    const CheckoutQuote all = priceCheckout(in);
    EXPECT_EQ(all.discountedServicesSubtotal, Money());
    EXPECT_EQ(all.discountedProductsSubtotal, Money());
    EXPECT_EQ(all.serviceDiscountShares, usd({40.00}));
    EXPECT_EQ(all.productDiscountShares, usd({10.00}));
    EXPECT_EQ(all.total, Money());
}

TEST(CheckoutPricing, TipRules) {
    // One input is changed step by step here, so later expectations depend on the settings left by
    // earlier ones.
    CheckoutPricingInput in = storeInput({100.00});
    in.tipRate = 0.10;
    in.tipBaseIncludesTax = true;
    EXPECT_EQ(priceCheckout(in).tipAmount, usd(10.83)) << "10 % of 108.25 is 10.825, rounded away from zero";
    EXPECT_EQ(priceCheckout(in).total, usd(119.08));
    in.tipBaseIncludesTax = false;
    EXPECT_EQ(priceCheckout(in).tipAmount, usd(10.00));

    // The 10 % rate is still set, yet the custom amount replaces it instead of adding to it.
    in.tipIsCustom = true;
    in.customTipAmount = usd(5.00);
    EXPECT_EQ(priceCheckout(in).tipAmount, usd(5.00));
    in.tipRate.reset();
    EXPECT_EQ(priceCheckout(in).tipAmount, Money()) << "a custom tip without a rate is no tip";

    // Products never enter the tip base.
    CheckoutPricingInput products = storeInput({}, {50.00});
    products.tipRate = 0.2;
    EXPECT_EQ(priceCheckout(products).tipBase, Money());
    EXPECT_EQ(priceCheckout(products).tipAmount, Money());
}

TEST(CheckoutPricing, PrepaidLinesStayOutOfDiscountTipAndPoints) {
    CheckoutPricingInput giftOnly = storeInput({});
    giftOnly.giftCards = usd(50.00);
    // These points would be worth 100.00, twice the sale, so the zero maximum below comes from
    // what is being sold and not from a short balance.
    giftOnly.pointsBalance = 10'000;
    giftOnly.redeemPoints = 100;
    giftOnly.tipRate = 0.2;
    const CheckoutQuote g = priceCheckout(giftOnly);
    EXPECT_EQ(g.tax, Money());
    EXPECT_EQ(g.tipBase, Money());
    EXPECT_EQ(g.adjustableBase, Money());
    EXPECT_EQ(g.total, usd(50.00));
    EXPECT_EQ(g.maxRedeemablePoints, 0);
    EXPECT_EQ(g.appliedRedeemPoints, 0);

    // A sessions package and a certificate are taxed at the service rate, never discounted; a value
    // package is neither taxed nor adjustable.
    CheckoutPricingInput mixed = storeInput({60.00});
    mixed.packages = usd(100.00);
    mixed.taxablePackageLinePrices = usd({80.00, 30.00});
    mixed.manualDiscountAmount = usd(6.00);
    mixed.pointsBalance = 10'000;
    const CheckoutQuote m = priceCheckout(mixed);
    // Rounded line by line: 30.00 × 8.25 % = 2.475 becomes 2.48, and the package tax is 6.60 +
    // 2.48 = 9.08.
    EXPECT_EQ(m.packageLineTaxes, usd({6.60, 2.48}));
    EXPECT_EQ(m.packageTax, usd(9.08));
    EXPECT_EQ(m.taxablePackageSubtotal, usd(110.00));
    EXPECT_EQ(m.rawSubtotal, usd(270.00));
    EXPECT_EQ(m.discountBase, usd(60.00));
    // Package tax is kept apart from this figure, so a reader of the quote needs both to know the
    // whole tax.
    EXPECT_EQ(m.tax, usd(4.46)); // 54.00 × 8.25 % = 4.455
    // 54.00 + 110.00 + 4.46 + 9.08. The value package of 100.00 is added afterwards, in the total.
    EXPECT_EQ(m.adjustableBase, usd(177.54));
    EXPECT_EQ(m.total, usd(277.54));
    // The 54.00 of services does not make points usable once packages are in the sale.
    EXPECT_EQ(m.maxRedeemablePoints, 0);
}

TEST(CheckoutPricing, TaxExemptKeepsLineListsWithZeros) {
    CheckoutPricingInput in = storeInput({40.00, 20.00}, {10.00});
    in.taxablePackageLinePrices = usd({30.00});
    in.taxExempt = true;
    const CheckoutQuote q = priceCheckout(in);
    // An exempt sale still has one zero per line and not an empty list, so a tax can be matched to
    // its line by index.
    EXPECT_EQ(q.serviceLineTaxes, usd({0, 0}));
    EXPECT_EQ(q.productLineTaxes, usd({0}));
    EXPECT_EQ(q.packageLineTaxes, usd({0}));
    EXPECT_EQ(q.total, usd(100.00));
}

TEST(CheckoutPricing, PointsAndAmountDue) {
    // The first three numbers go into the input; max, applied and value are what the quote should
    // answer.
    struct Case {
        const char* name;
        std::int64_t balance, minimum, asked;
        std::int64_t max, applied;
        double value;
    } cases[] = {
        {"balance below the minimum", 50, 100, 50, 0, 0, 0},
        {"more than allowed applies what is allowed", 300, 0, 900, 300, 300, 3.00},
        {"points cover at most the total", 100'000, 0, 100'000, 4000, 4000, 40.00},
        {"below the store's minimum redeems nothing", 500, 100, 99, 500, 0, 0},
        {"exactly the minimum", 500, 100, 100, 500, 100, 1.00},
        {"nothing asked", 500, 0, 0, 500, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutPricingInput in = storeInput({40.00});
        // Without tax the total is exactly 40.00, which sets the ceiling of 4000 points in the
        // third case.
        in.taxExempt = true;
        in.pointsBalance = c.balance;
        in.loyaltyMinRedeemPoints = c.minimum;
        in.redeemPoints = c.asked;
        const CheckoutQuote q = priceCheckout(in);
        EXPECT_EQ(q.maxRedeemablePoints, c.max);
        // The maximum does not depend on what was asked: with 99 asked and a minimum of 100 it
        // stays 500 while nothing is applied.
        EXPECT_EQ(q.appliedRedeemPoints, c.applied);
        EXPECT_EQ(q.pointsValue, usd(c.value));
        EXPECT_EQ(q.amountDue, usd(40.00 - c.value));
    }

    CheckoutPricingInput paid = storeInput({40.00});
    paid.taxExempt = true;
    paid.netCollected = usd(45.00);
    EXPECT_EQ(priceCheckout(paid).amountDue, Money()) << "more collected than the total owes nothing, never less";
    paid.netCollected = usd(10.00);
    paid.pointsAlreadyApplied = usd(5.00);
    // Money and points taken earlier both count: 40.00 − 10.00 − 5.00.
    EXPECT_EQ(priceCheckout(paid).amountDue, usd(25.00));
}

TEST(CheckoutPricing, CheckoutBooksExactlyTheQuotedPoints) {
    CheckoutPricingInput in = storeInput({40.00});
    in.taxExempt = true;
    in.pointsBalance = 500;
    in.loyaltyMinRedeemPoints = 100;
    // The same number goes into the quote and into the redemption, as the redemption is judged
    // against that quote.
    const auto redeem = [&](std::int64_t points) {
        in.redeemPoints = points;
        return checkoutPointsRedemption(points, priceCheckout(in));
    };
    // std::get throws if the result holds the other alternative, so a refusal here fails the test
    // and so does a redemption in the loop below.
    EXPECT_EQ(std::get<PointsRedemption>(redeem(200)), (PointsRedemption{200, usd(2.00)}));
    EXPECT_EQ(std::get<PointsRedemption>(redeem(0)), (PointsRedemption{0, Money()}));
    // 501 is above the balance, 99 and 1 are below the minimum. A quote merely lowers or drops
    // such a request, but booking it is refused.
    for (std::int64_t refused : {501, 99, 1}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(std::get<PricingRefusal>(redeem(refused)), (PricingRefusal{409, "insufficient_points"}));
    }
}

TEST(CheckoutPricing, DiscountRules) {
    EXPECT_EQ(percentDiscountAmount(usd(80.00), 0.125), usd(10.00));
    EXPECT_EQ(percentDiscountAmount(usd(80.00), 1.5), usd(80.00)) << "a rate above 1 is 1";
    EXPECT_EQ(percentDiscountAmount(usd(80.00), -0.1), Money());
    EXPECT_EQ(fixedDiscountAmount(usd(80.00), usd(95.00)), usd(80.00));
    // A fixed amount is rounded to whole cents, half a cent or more going up.
    EXPECT_EQ(fixedDiscountAmount(usd(80.00), usd(12.346)), usd(12.35));
    EXPECT_EQ(fixedDiscountAmount(Money(), usd(5)), Money());
    EXPECT_EQ(discountTypeFromWire("percent"), DiscountType::percent);
    EXPECT_EQ(discountTypeFromWire("amount"), std::nullopt);

    // Threshold 10 % of a 100.00 base.
    EXPECT_FALSE(discountExceedsThreshold(usd(10.00), usd(100.00), 0.10));
    // The comparison is strict: exactly 10.00 on 100.00 passes, one cent more does not. A zero
    // base never counts as exceeded, whatever the discount.
    EXPECT_TRUE(discountExceedsThreshold(usd(10.01), usd(100.00), 0.10));
    EXPECT_FALSE(discountExceedsThreshold(usd(50.00), Money(), 0.10));
    // Approval takes a discount above both the threshold and the last argument, the tier's own
    // discount. A true first argument waives it.
    EXPECT_TRUE(discountNeedsApproval(false, usd(20.00), usd(100.00), 0.10, Money()));
    EXPECT_FALSE(discountNeedsApproval(true, usd(20.00), usd(100.00), 0.10, Money()));
    EXPECT_FALSE(discountNeedsApproval(false, usd(20.004), usd(100.00), 0.10, usd(20.00)))
        << "0.004 above the tier is free";
    EXPECT_TRUE(discountNeedsApproval(false, usd(20.01), usd(100.00), 0.10, usd(20.00)));
    EXPECT_FALSE(discountNeedsApproval(false, usd(9.00), usd(100.00), 0.10, Money())) << "below the threshold";
}

TEST(CheckoutPricing, FinishedOrderFigures) {
    // Each line is whole cents from the moment it is read: 10.004 is 10.00.
    EXPECT_EQ(rawOrderSubtotal(usd({10.004, 10.01}), usd({5.00}), usd({30.00}), usd(50.00), usd(100.00)), usd(205.01));
    // A finished ticket: services 45.00 and products 27.00 after a discount of 8.00 (3.00 on products).
    EXPECT_EQ(preDiscountSubtotal(usd(27.00), usd(8.00), Money(), Money(), usd(30.00), usd(45.00)), usd(80.00));
    // Without a products figure the rest is summed: 8.00 + 50.00 + 42.00.
    EXPECT_EQ(preDiscountSubtotal(std::nullopt, usd(8.00), usd(50.00), Money(), Money(), usd(42.00)), usd(100.00));
    // 2 × 12.99 + 3.34; a line with quantity 0 adds nothing.
    EXPECT_EQ(remainingProductsGross({{usd(12.99), 2}, {usd(5.00), 0}, {usd(3.34), 1}}), usd(29.32));
    // Just the first entry counts: the second has no amount, and the third has a false flag, so
    // neither its 80.00 nor its 40.00 is added.
    EXPECT_EQ(packageCreditShown({{true, usd(60.00), Money()}, {true, std::nullopt, Money()}, {false, usd(80.00), usd(40.00)}}),
              usd(60.00));
}

TEST(CheckoutPricing, QuoteJsonHasTheRepliedMembersInOrder) {
    CheckoutPricingInput in = storeInput({40.00});
    in.pointsBalance = 300;
    in.redeemPoints = 100;
    const auto json = checkoutQuoteJson(priceCheckout(in));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    // The order is not alphabetical, so the JSON type has to keep insertion order. Adding,
    // renaming or moving a member must be matched here.
    EXPECT_EQ(keys, (std::vector<std::string>{"rawSubtotal",
                                              "discountBase",
                                              "rawServicesSubtotal",
                                              "rawProductsSubtotal",
                                              "giftCardSubtotal",
                                              "packageSubtotal",
                                              "taxablePackageSubtotal",
                                              "packageTax",
                                              "tierDiscountAmount",
                                              "manualDiscountAmount",
                                              "effectiveDiscountAmount",
                                              "discountedServicesSubtotal",
                                              "discountedProductsSubtotal",
                                              "tipBase",
                                              "tipAmount",
                                              "serviceTax",
                                              "productTax",
                                              "tax",
                                              "surcharge",
                                              "adjustableBase",
                                              "total",
                                              "maxRedeemablePoints",
                                              "appliedRedeemPoints",
                                              "pointsValue",
                                              "amountDue"}));
    EXPECT_EQ(json.at("appliedRedeemPoints").dump(), "100");
    EXPECT_EQ(json.at("maxRedeemablePoints").dump(), "300");
    // 40.00 plus 3.30 tax, written as a number without a trailing zero. The redeemed points lower
    // the amount due, not the total.
    EXPECT_EQ(json.at("total").dump(), "43.3");
}

TEST(CheckoutPricing, ClosingChecksInWholeCents) {
    EXPECT_TRUE(quotedTotalAgrees(usd(43.30), usd(43.30)));
    EXPECT_TRUE(quotedTotalAgrees(usd(43.304), usd(43.30))) << "below half a cent is the same total";
    EXPECT_FALSE(quotedTotalAgrees(usd(43.31), usd(43.30)));
    EXPECT_FALSE(quotedTotalAgrees(std::nullopt, usd(43.30)));

    // A total of 100.00 with 5.00 of points and 20.00 already collected leaves 75.00 to pay.
    EXPECT_FALSE(paymentTotalMismatch(Money(), usd(75.00), usd(100.00), usd(5.00), usd(20.00)));
    // One cent either way is tolerated, two cents are a mismatch.
    EXPECT_FALSE(paymentTotalMismatch(Money(), usd(75.01), usd(100.00), usd(5.00), usd(20.00)));
    EXPECT_FALSE(paymentTotalMismatch(Money(), usd(74.99), usd(100.00), usd(5.00), usd(20.00)));
    EXPECT_TRUE(paymentTotalMismatch(Money(), usd(75.02), usd(100.00), usd(5.00), usd(20.00)));
    EXPECT_TRUE(paymentTotalMismatch(Money(), usd(74.98), usd(100.00), usd(5.00), usd(20.00)));
    // In doubles 0.1 + 0.2 is slightly more than 0.3; that difference must not count.
    EXPECT_FALSE(paymentTotalMismatch(Money(), usd(0.1 + 0.2), usd(0.3), Money(), Money()));
    EXPECT_TRUE(paymentTotalMismatch(usd(100.02), usd(100.00), usd(100.00), Money(), Money()))
        << "prepaid sales above the total";
    EXPECT_FALSE(paymentTotalMismatch(usd(100.01), usd(100.00), usd(100.00), Money(), Money()));
}
