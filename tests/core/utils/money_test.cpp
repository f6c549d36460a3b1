/*
 * Pins down an amount of money held as whole 64-bit cents: how dollars in a double become cents,
 * how arithmetic behaves at the ends of the range, and how shares are rounded. The conversion from
 * doubles runs from a table; the other tests build their amounts from exact cents, so no
 * floating-point rounding reaches their expected values. Results that do not fit are refused
 * rather than wrapped.
 */
#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using glimmerpad::Money;
using glimmerpad::MoneyRangeError;

TEST(Money, DollarsBecomeCentsHalfAwayFromZeroOrNothing) {
    // An empty cents value means the conversion must refuse the amount.
    struct Case { double dollars; std::optional<std::int64_t> cents; };
    const Case cases[] = {
        {0.0, 0}, {-0.0, 0}, {12.34, 1234}, {-12.34, -1234},
        {0.125, 13}, {-0.125, -13},           // exact halves go away from zero
        {1.005, 100}, {-1.005, -100},         // 1.005 × 100 is just under 100.5 in doubles
        {0.1 + 0.2, 30},
        {92233720368547758.07, std::nullopt}, // × 100 rounds to 2^63: one past the range
        {-92233720368547758.08, std::numeric_limits<std::int64_t>::min()},
        {1e300, std::nullopt}, {-1e300, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dollars);
        const auto m = Money::fromDollars(c.dollars);
        // ASSERT rather than EXPECT: the steps below dereference m, and this ends the test before
        // an empty optional could be read.
        ASSERT_EQ(m.has_value(), c.cents.has_value());
        if (c.cents) {
            EXPECT_EQ(m->cents(), *c.cents);
            EXPECT_EQ(Money::fromDollarsChecked(c.dollars), *m);
        } else {
            EXPECT_THROW(Money::fromDollarsChecked(c.dollars), MoneyRangeError);
        }
    }
    EXPECT_EQ(Money::fromCents(-75).dollars(), -0.75);
}

TEST(Money, ArithmeticIsExactAndRefusesToWrap) {
    const auto a = Money::fromCents(1050), b = Money::fromCents(-75);
    EXPECT_EQ((a + b).cents(), 975);
    EXPECT_EQ((a - b).cents(), 1125);
    EXPECT_EQ((-a).cents(), -1050);
    EXPECT_EQ(b.abs().cents(), 75);
    EXPECT_EQ(a.times(3).cents(), 3150);
    EXPECT_LT(b, a);
    EXPECT_EQ(glimmerpad::min(a, b), b);
    EXPECT_EQ(glimmerpad::max(a, b), a);

    const auto top = Money::fromCents(std::numeric_limits<std::int64_t>::max());
    const auto bottom = Money::fromCents(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(top + Money::fromCents(1), std::overflow_error);
    EXPECT_THROW(bottom - Money::fromCents(1), std::overflow_error);
    // The smallest value is -2^63 and the largest 2^63 - 1, so this negation has no signed 64-bit
    // result.
    EXPECT_THROW(-bottom, std::overflow_error);
    EXPECT_THROW(top.times(2), std::overflow_error);
}

TEST(Money, SharesRoundHalfAwayFromZero) {
    // 10.00 in thirds: 3.33, and a half cent goes away from zero either way.
    EXPECT_EQ(Money::fromCents(1000).mulDiv(1, 3).cents(), 333);
    EXPECT_EQ(Money::fromCents(5).mulDiv(1, 2).cents(), 3);
    EXPECT_EQ(Money::fromCents(-5).mulDiv(1, 2).cents(), -3);
    // A rate in millionths: 8.875 % of 19.99 is 1.774..., 1.77.
    EXPECT_EQ(Money::fromCents(1999).mulDiv(88750, 1000000).cents(), 177);
    // The product passes 64 bits before the division brings it back.
    const auto big = Money::fromCents(std::numeric_limits<std::int64_t>::max() / 2);
    // big is 2^62 - 1, so the product is 2^64 - 4, above the signed limit, yet the quotient fits
    // and must come back exact.
    EXPECT_EQ(big.mulDiv(4, 4), big);
    // A zero divisor is a domain error, kept apart from the overflow error for results out of
    // range.
    EXPECT_THROW(Money::fromCents(1).mulDiv(1, 0), std::domain_error);
}

TEST(Money, WithinOneCentIsTheOnlySlack) {
    const auto ten = Money::fromCents(1000);
    EXPECT_TRUE(withinOneCent(ten, Money::fromCents(1001)));
    EXPECT_TRUE(withinOneCent(ten, Money::fromCents(999)));
    EXPECT_FALSE(withinOneCent(ten, Money::fromCents(1002)));
    EXPECT_FALSE(withinOneCent(ten, Money::fromCents(998)));
}
