/*
 * Checks how commission is earned on a line, how it is taken back on returns and refunds, and what
 * is stored at checkout. Earning depends on the type: a percentage, a dollar per full ten dollars,
 * or a flat amount. Reversals work from cumulative targets, subtracting what was already reversed,
 * so rounding cannot make the steps drift from the original commission. The snapshot keeps the
 * inputs that apply to its type beside the resulting amount.
 */
#include "core/pricing/commission_calc.h"
#include "core/pricing/commission_discount.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

#include <limits>

using namespace glimmerpad::pricing;
using glimmerpad::Money;
using glimmerpad::test::usd;

// With 10.00 off 80.00 and a half share, percent gives 70.00 × 0.4 × 0.5 = 14.00, while tens
// counts 7 full tens, 7.00 × 0.5 = 3.50. The type is case-sensitive, so "Flat" falls back to
// percent.
TEST(Commission, ServiceLineCommission) {
    const struct {
        const char* name;
        std::optional<double> base;
        const char* type;
        double discount, flat, price, rate, ratio;
        std::optional<double> earned;
    } cases[] = {
        {"percent of the discounted price, half share", std::nullopt, "percent", 10.00, 0, 80.00, 0.4, 0.5, 14.00},
        {"tens of the discounted price, half share", std::nullopt, "tens", 10.00, 0, 80.00, 0.4, 0.5, 3.50},
        {"tens under ten dollars", std::nullopt, "tens", 0, 0, 9.99, 0, 1, 0.00},
        {"flat, scaled by the share", std::nullopt, "flat", 10.00, 5.00, 80.00, 0, 0.5, 2.50},
        {"any other type is a percent", std::nullopt, "Flat", 0, 5.00, 12.35, 0.1, 1, 1.24},
        {"a redeemed line's base replaces price and discount", 10.00, "percent", 5.00, 0, 0, 0.5, 1, 5.00},
        {"a third is not exact in ppm", std::nullopt, "percent", 0, 0, 90.00, 0.4, 1.0 / 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty base means price less discount is used; an empty result means no commission can
        // be stated for that share.
        const auto base = c.base ? std::optional(usd(*c.base)) : std::nullopt;
        const auto earned = c.earned ? std::optional(usd(*c.earned)) : std::nullopt;
        EXPECT_EQ(earnedServiceCommission(base, c.type, usd(c.discount), usd(c.flat), usd(c.price), c.rate, c.ratio),
                  earned);
    }
    EXPECT_EQ(percentCommission(usd(12.35), 0.1), usd(1.24));
    EXPECT_EQ(earnedPackageSaleCommission("flat", usd(12.50), usd(200.00), 0.1), usd(12.50));
    EXPECT_EQ(earnedPackageSaleCommission("tens", usd(5.00), usd(200.00), 0.1), usd(20.00))
        << "no tens for package sales";
    EXPECT_TRUE(isPpmExactRatio(0.25));
    EXPECT_FALSE(isPpmExactRatio(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(fractionToPpm(0.0825), 82'500);
}

TEST(Commission, ReversalsAddUpToTheWhole) {
    // Three returns of one unit each of a 3-unit line with commission 10.00.
    Money reversed;
    std::vector<Money> steps;
    for (int returned = 1; returned <= 4; ++returned) {
        // The target is the rounded share of all units returned so far, here 3.33, 6.67 and 10.00,
        // and a step is its distance from what is already reversed. The fourth pass is capped at 3
        // units and adds nothing.
        const Money step = reversedProductCommissionStep(3, std::min(returned, 3), reversed, usd(10.00));
        steps.push_back(step);
        reversed += step;
    }
    EXPECT_EQ(steps, usd({3.33, 3.34, 3.33, 0}));

    EXPECT_EQ(reversalStepCents(500, 1000, 400), 0) << "a later step never gives back an earlier one";
    EXPECT_EQ(reversalStepCents(500, 1000, 1500), 500) << "never past the total";
    // Negative totals mirror the positive ones: the step runs toward −1000 and stops there.
    EXPECT_EQ(reversalStepCents(-500, -1000, -1500), -500);
    EXPECT_EQ(reversalStepCents(-500, -1000, 0), 0);

    std::int64_t sum = 0;
    for (std::int64_t k = 1; k <= 7; ++k) {
        // Rounding each seventh alone would give 7 × 143 = 1001; differences of cumulative shares
        // end at exactly 1000.
        sum += telescopedReversalCents(1000, k, k - 1, 7);
    }
    EXPECT_EQ(sum, 1000);
    EXPECT_EQ(telescopedReversalCents(1000, 3, 1, 0), 0);

    // A "tens" line of base 95.00 (commission 9.00) after 30.00 of 95.00 is refunded keeps 6.00.
    EXPECT_EQ(amountRefundTargetCents(900, 9500, 3000, 9500, kWholeShare, "tens"), 300);
    EXPECT_EQ(amountRefundTargetCents(900, 9500, 3000), 284);
    EXPECT_EQ(amountRefundTargetCents(900, 9500, 99'999), 900) << "refunds past the total are clamped";
    EXPECT_EQ(amountRefundTargetCents(900, 0, 100), 0);
}

TEST(CommissionSnapshot, WhatTheCheckoutFreezes) {
    const auto c = [](std::int64_t cents) { return Money::fromCents(cents); };
    EXPECT_EQ(serviceCommissionDiscount(true, c(400)), c(400));
    EXPECT_EQ(serviceCommissionDiscount(true, c(0)), std::nullopt);
    EXPECT_EQ(serviceCommissionDiscount(false, c(400)), std::nullopt);
    EXPECT_EQ(serviceCommissionDiscount(true, std::nullopt), std::nullopt);

    EXPECT_EQ(productCommissionSnapshot(true, "flat", c(500), 0.1, c(1999), 3, c(200)),
              (ProductCommissionSnapshot{"flat", std::nullopt, c(500), std::nullopt, c(1500)}))
        << "flat: per unit, and the discount never counts";
    EXPECT_EQ(productCommissionSnapshot(true, "percent", c(500), 0.1, c(1999), 3, c(200)),
              (ProductCommissionSnapshot{"percent", 0.1, std::nullopt, c(200), c(580)}))
        << "10 % of 59.97 − 2.00 = 5.797";
    // An unknown type is stored as percent, and the false flag leaves the discount out: 10 % of
    // 59.97 is 6.00.
    EXPECT_EQ(productCommissionSnapshot(false, "other", c(500), 0.1, c(1999), 3, c(200)),
              (ProductCommissionSnapshot{"percent", 0.1, std::nullopt, std::nullopt, c(600)}));
    EXPECT_EQ(productLineCommissionCents("percent", Money(), 0.1, c(1999), 3, c(200)), 580);
}
