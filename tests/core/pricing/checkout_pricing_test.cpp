#include "core/pricing/checkout_pricing.h"
#include "core/pricing/loyalty_redemption.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;

namespace {

using V = std::vector<double>;

CheckoutPricingInput storeInput(V services, V products = {}) {
    CheckoutPricingInput in;
    in.serviceLinePrices = std::move(services);
    in.productLinePrices = std::move(products);
    in.serviceTaxRate = 0.0825;
    in.productTaxRate = 0.07;
    in.loyaltyRedeemPointsPerDollar = 100;
    return in;
}

} // namespace

TEST(CheckoutPricing, PricesAWholeSale) {
    CheckoutPricingInput in = storeInput({40.00, 25.50}, {12.99 * 2});
    in.tierDiscountRate = 0.05;
    in.tipRate = 0.15;
    in.pointsBalance = 500;
    in.loyaltyMinRedeemPoints = 100;
    in.redeemPoints = 250;
    in.netCollected = 20.00;
    const CheckoutQuote q = priceCheckout(in);

    EXPECT_DOUBLE_EQ(q.rawSubtotal, 91.48);
    EXPECT_DOUBLE_EQ(q.tierDiscountAmount, 4.57); // 5 % of 91.48 = 4.574
    EXPECT_DOUBLE_EQ(q.effectiveDiscountAmount, 4.57);
    EXPECT_EQ(q.productDiscountShares, (V{1.30})); // 25.98 / 91.48 of 4.57, rounded away from zero
    EXPECT_EQ(q.serviceDiscountShares, (V{2.00, 1.27}));
    EXPECT_DOUBLE_EQ(q.discountedProductsSubtotal, 24.68);
    EXPECT_DOUBLE_EQ(q.discountedServicesSubtotal, 62.23);
    EXPECT_EQ(q.serviceLineTaxes, (V{3.14, 2.00})); // 38.00 × 8.25 % = 3.135; 24.23 × 8.25 % = 1.998975
    EXPECT_EQ(q.productLineTaxes, (V{1.73}));
    EXPECT_DOUBLE_EQ(q.tax, 6.87);
    EXPECT_DOUBLE_EQ(q.tipBase, 62.23);
    EXPECT_DOUBLE_EQ(q.tipAmount, 9.33); // 9.3345
    EXPECT_DOUBLE_EQ(q.adjustableBase, 93.78);
    EXPECT_DOUBLE_EQ(q.total, 103.11);
    EXPECT_EQ(q.maxRedeemablePoints, 500);
    EXPECT_EQ(q.appliedRedeemPoints, 250);
    EXPECT_DOUBLE_EQ(q.pointsValue, 2.50);
    EXPECT_DOUBLE_EQ(q.amountDue, 80.61);
}

TEST(CheckoutPricing, TierDiscountSplitsOverProductsAndServices) {
    CheckoutPricingInput in = storeInput({50.00}, {30.00});
    in.tierDiscountRate = 0.10;
    in.manualDiscountAmount = 5.00;
    const CheckoutQuote q = priceCheckout(in);
    EXPECT_DOUBLE_EQ(q.tierDiscountAmount, 8.00);
    EXPECT_DOUBLE_EQ(q.effectiveDiscountAmount, 8.00) << "the larger discount applies, they never add up";
    EXPECT_EQ(q.productDiscountShares, (V{3.00}));
    EXPECT_EQ(q.serviceDiscountShares, (V{5.00}));
    EXPECT_DOUBLE_EQ(q.discountedProductsSubtotal, 27.00);
    EXPECT_DOUBLE_EQ(q.discountedServicesSubtotal, 45.00);

    in.manualDiscountAmount = 100.00; // more than the sale: every line is free, nothing goes negative
    in.serviceLinePrices = {40.00};
    in.productLinePrices = {10.00};
    const CheckoutQuote all = priceCheckout(in);
    EXPECT_EQ(all.discountedServicesSubtotal, 0.0);
    EXPECT_EQ(all.discountedProductsSubtotal, 0.0);
    EXPECT_EQ(all.serviceDiscountShares, (V{40.00}));
    EXPECT_EQ(all.productDiscountShares, (V{10.00}));
    EXPECT_EQ(all.total, 0.0);
}

TEST(CheckoutPricing, TipRules) {
    CheckoutPricingInput in = storeInput({100.00});
    in.tipRate = 0.10;
    in.tipBaseIncludesTax = true;
    EXPECT_DOUBLE_EQ(priceCheckout(in).tipAmount, 10.83) << "10 % of 108.25 is 10.825, rounded away from zero";
    EXPECT_DOUBLE_EQ(priceCheckout(in).total, 119.08);
    in.tipBaseIncludesTax = false;
    EXPECT_DOUBLE_EQ(priceCheckout(in).tipAmount, 10.00);

    in.tipIsCustom = true;
    in.customTipAmount = 5.00;
    EXPECT_DOUBLE_EQ(priceCheckout(in).tipAmount, 5.00);
    in.tipRate.reset();
    EXPECT_EQ(priceCheckout(in).tipAmount, 0.0) << "a custom tip without a rate is no tip";

    // Products never enter the tip base.
    CheckoutPricingInput products = storeInput({}, {50.00});
    products.tipRate = 0.2;
    EXPECT_EQ(priceCheckout(products).tipBase, 0.0);
    EXPECT_EQ(priceCheckout(products).tipAmount, 0.0);
}

TEST(CheckoutPricing, PrepaidLinesStayOutOfDiscountTipAndPoints) {
    CheckoutPricingInput giftOnly = storeInput({});
    giftOnly.giftCards = 50.00;
    giftOnly.pointsBalance = 10'000;
    giftOnly.redeemPoints = 100;
    giftOnly.tipRate = 0.2;
    const CheckoutQuote g = priceCheckout(giftOnly);
    EXPECT_EQ(g.tax, 0.0);
    EXPECT_EQ(g.tipBase, 0.0);
    EXPECT_EQ(g.adjustableBase, 0.0);
    EXPECT_DOUBLE_EQ(g.total, 50.00);
    EXPECT_EQ(g.maxRedeemablePoints, 0);
    EXPECT_EQ(g.appliedRedeemPoints, 0);

    // A sessions package and a certificate are taxed at the service rate, never discounted; a value
    // package is neither taxed nor adjustable.
    CheckoutPricingInput mixed = storeInput({60.00});
    mixed.packages = 100.00;
    mixed.taxablePackageLinePrices = {80.00, 30.00};
    mixed.manualDiscountAmount = 6.00;
    mixed.pointsBalance = 10'000;
    const CheckoutQuote m = priceCheckout(mixed);
    EXPECT_EQ(m.packageLineTaxes, (V{6.60, 2.48}));
    EXPECT_DOUBLE_EQ(m.packageTax, 9.08);
    EXPECT_DOUBLE_EQ(m.taxablePackageSubtotal, 110.00);
    EXPECT_DOUBLE_EQ(m.rawSubtotal, 270.00);
    EXPECT_DOUBLE_EQ(m.discountBase, 60.00);
    EXPECT_DOUBLE_EQ(m.tax, 4.46); // 54.00 × 8.25 % = 4.455
    EXPECT_DOUBLE_EQ(m.adjustableBase, 177.54);
    EXPECT_DOUBLE_EQ(m.total, 277.54);
    EXPECT_EQ(m.maxRedeemablePoints, 0);
}

TEST(CheckoutPricing, TaxExemptKeepsLineListsWithZeros) {
    CheckoutPricingInput in = storeInput({40.00, 20.00}, {10.00});
    in.taxablePackageLinePrices = {30.00};
    in.taxExempt = true;
    const CheckoutQuote q = priceCheckout(in);
    EXPECT_EQ(q.serviceLineTaxes, (V{0, 0}));
    EXPECT_EQ(q.productLineTaxes, (V{0}));
    EXPECT_EQ(q.packageLineTaxes, (V{0}));
    EXPECT_DOUBLE_EQ(q.total, 100.00);
}

TEST(CheckoutPricing, PointsAndAmountDue) {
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
        in.taxExempt = true;
        in.pointsBalance = c.balance;
        in.loyaltyMinRedeemPoints = c.minimum;
        in.redeemPoints = c.asked;
        const CheckoutQuote q = priceCheckout(in);
        EXPECT_EQ(q.maxRedeemablePoints, c.max);
        EXPECT_EQ(q.appliedRedeemPoints, c.applied);
        EXPECT_DOUBLE_EQ(q.pointsValue, c.value);
        EXPECT_DOUBLE_EQ(q.amountDue, 40.00 - c.value);
    }

    CheckoutPricingInput paid = storeInput({40.00});
    paid.taxExempt = true;
    paid.netCollected = 45.00;
    EXPECT_EQ(priceCheckout(paid).amountDue, 0.0) << "more collected than the total owes nothing, never less";
    paid.netCollected = 10.00;
    paid.pointsAlreadyApplied = 5.00;
    EXPECT_DOUBLE_EQ(priceCheckout(paid).amountDue, 25.00);
}

TEST(CheckoutPricing, CheckoutBooksExactlyTheQuotedPoints) {
    CheckoutPricingInput in = storeInput({40.00});
    in.taxExempt = true;
    in.pointsBalance = 500;
    in.loyaltyMinRedeemPoints = 100;
    const auto redeem = [&](std::int64_t points) {
        in.redeemPoints = points;
        return checkoutPointsRedemption(points, priceCheckout(in));
    };
    EXPECT_EQ(std::get<PointsRedemption>(redeem(200)), (PointsRedemption{200, 2.00}));
    EXPECT_EQ(std::get<PointsRedemption>(redeem(0)), (PointsRedemption{0, 0}));
    for (std::int64_t refused : {501, 99, 1}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(std::get<PricingRefusal>(redeem(refused)), (PricingRefusal{409, "insufficient_points"}));
    }
}

TEST(CheckoutPricing, DiscountRules) {
    EXPECT_DOUBLE_EQ(discountAmountFor(DiscountType::percent, 80.00, 0.125), 10.00);
    EXPECT_DOUBLE_EQ(discountAmountFor(DiscountType::percent, 80.00, 1.5), 80.00) << "a rate above 1 is 1";
    EXPECT_EQ(discountAmountFor(DiscountType::percent, 80.00, -0.1), 0.0);
    EXPECT_DOUBLE_EQ(discountAmountFor(DiscountType::fixed, 80.00, 95.00), 80.00);
    EXPECT_DOUBLE_EQ(discountAmountFor(DiscountType::fixed, 80.00, 12.346), 12.35);
    EXPECT_EQ(discountAmountFor(DiscountType::fixed, 0, 5), 0.0);
    EXPECT_EQ(discountTypeFromWire("percent"), DiscountType::percent);
    EXPECT_EQ(discountTypeFromWire("amount"), std::nullopt);

    // Threshold 10 % of a 100.00 base.
    EXPECT_FALSE(discountExceedsThreshold(10.00, 100.00, 0.10));
    EXPECT_TRUE(discountExceedsThreshold(10.01, 100.00, 0.10));
    EXPECT_FALSE(discountExceedsThreshold(50.00, 0, 0.10));
    EXPECT_TRUE(discountNeedsApproval(false, 20.00, 100.00, 0.10, 0));
    EXPECT_FALSE(discountNeedsApproval(true, 20.00, 100.00, 0.10, 0));
    EXPECT_FALSE(discountNeedsApproval(false, 20.004, 100.00, 0.10, 20.00)) << "0.004 above the tier is free";
    EXPECT_TRUE(discountNeedsApproval(false, 20.01, 100.00, 0.10, 20.00));
    EXPECT_FALSE(discountNeedsApproval(false, 9.00, 100.00, 0.10, 0)) << "below the threshold";
}

TEST(CheckoutPricing, FinishedOrderFigures) {
    EXPECT_DOUBLE_EQ(rawOrderSubtotal({10.004, 10.004}, {5.00}, {30.00}, 50.00, 100.00), 205.01);
    // A finished ticket: services 45.00 and products 27.00 after a discount of 8.00 (3.00 on products).
    EXPECT_DOUBLE_EQ(preDiscountSubtotal(27.00, 8.00, 0, 0, 30.00, 45.00), 80.00);
    EXPECT_DOUBLE_EQ(preDiscountSubtotal(std::nullopt, 8.00, 50.00, 0, 0, 42.00), 100.00);
    EXPECT_DOUBLE_EQ(remainingProductsGross({{12.99, 2}, {5.00, 0}, {3.336, 1}}), 29.32);
    EXPECT_DOUBLE_EQ(packageCreditShown({{true, 60.00, 0}, {true, std::nullopt, 0}, {false, 80.00, 40.00}}), 60.00);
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
    EXPECT_EQ(json.at("total").dump(), "43.3");
}

TEST(CheckoutPricing, ClosingChecksInWholeCents) {
    EXPECT_TRUE(quotedTotalAgrees(43.30, 43.30));
    EXPECT_TRUE(quotedTotalAgrees(43.304, 43.30)) << "below half a cent is the same total";
    EXPECT_FALSE(quotedTotalAgrees(43.31, 43.30));
    EXPECT_FALSE(quotedTotalAgrees(std::nullopt, 43.30));

    // A total of 100.00 with 5.00 of points and 20.00 already collected leaves 75.00 to pay.
    EXPECT_FALSE(paymentTotalMismatch(0, 75.00, 100.00, 5.00, 20.00));
    EXPECT_FALSE(paymentTotalMismatch(0, 75.01, 100.00, 5.00, 20.00));
    EXPECT_FALSE(paymentTotalMismatch(0, 74.99, 100.00, 5.00, 20.00));
    EXPECT_TRUE(paymentTotalMismatch(0, 75.02, 100.00, 5.00, 20.00));
    EXPECT_TRUE(paymentTotalMismatch(0, 74.98, 100.00, 5.00, 20.00));
    EXPECT_FALSE(paymentTotalMismatch(0, 0.1 + 0.2, 0.3, 0, 0));
    EXPECT_TRUE(paymentTotalMismatch(100.02, 100.00, 100.00, 0, 0)) << "prepaid sales above the total";
    EXPECT_FALSE(paymentTotalMismatch(100.01, 100.00, 100.00, 0, 0));
}
