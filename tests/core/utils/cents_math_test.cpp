/*
 * Pins down the rounding and the limits of the cents arithmetic: halves go away from zero, a
 * result that does not fit throws overflow_error and a zero divisor throws domain_error. One test
 * multiplies and divides 64-bit amounts, the other divides 128-bit numbers, and both tables run
 * out to the ends of their types.
 */
#include "core/utils/cents_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

using namespace glimmerpad::utils;

namespace {

constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t kMax = INT64_MAX;
// Half the magnitude of kInt128Min, so the quotients by 2 below can be written exactly.
const Int128 k2p126 = static_cast<Int128>(1) << 126;

} // namespace

TEST(CentsMath, MulDivRoundsHalfAwayFromZeroUpToTheExtremes) {
    // 5 / 2 is 2.5 and gives 3, 7 / -2 is -3.5 and gives -4, and 1235 x 100000 / 1000000 is 123.5
    // and gives 124.
    const struct {
        std::int64_t a, b, c, result;
    } cases[] = {
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {7, 1, -2, -4},
        {-7, 1, -2, 4},
        {1, 1, 3, 0},
        {-1, 1, 3, 0},
        {2, 1, 3, 1},
        {1235, 100'000, 1'000'000, 124},
        {0, kMax, 7, 0},
        // Products near 2^126: the sign and the value must survive.
        {kMin, kMin, kMin, kMin},
        {kMax, kMax, kMax, kMax},
        {kMin, kMax, kMin, kMax},
        {kMin, kMax, kMax, kMin},
        {kMax, kMin, kMin, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b << " / " << c.c);
        EXPECT_EQ(mulDivCents(c.a, c.b, c.c), c.result);
    }
    // 2^126 / (2^63 - 1) = 2^63 + 1.000...: one past the largest 64-bit amount.
    EXPECT_THROW(mulDivCents(kMin, kMin, kMax), std::overflow_error);
    // The quotient is about -(2^63 + 1), just below INT64_MIN.
    EXPECT_THROW(mulDivCents(kMin, kMin, -kMax), std::overflow_error);
    // Negating INT64_MIN gives 2^63, one more than INT64_MAX.
    EXPECT_THROW(mulDivCents(kMin, -1, 1), std::overflow_error);
    EXPECT_THROW(mulDivCents(kMax, kMax, 2), std::overflow_error);
    EXPECT_THROW(mulDivCents(1, 1, 0), std::domain_error);
}

TEST(CentsMath, DivHalfAwayFromZeroCoversTheWholeRange) {
    const struct {
        Int128 n, d, result;
    } cases[] = {
        {3, 2, 2},
        {-3, 2, -2},
        {1, -2, -1},
        {-1, -2, 1},
        {kInt128Min, 1, kInt128Min},
        {kInt128Min, 2, -k2p126},
        {kInt128Min, -2, k2p126},
        {kInt128Max, 2, k2p126}, // 2^126 - 0.5 rounds away from zero
        {kInt128Min, kInt128Min, 1},
        {kInt128Max, kInt128Min, -1},
        {kInt128Min, kInt128Max, -1},
        {kInt128Max, kInt128Max, 1},
        {k2p126, kInt128Max, 1},     // just above one half
        {k2p126 - 1, kInt128Max, 0}, // just below one half
    };
    // The operands are printed as doubles, so a failure message shows the large ones only
    // approximately.
    for (const auto& c : cases) {
        EXPECT_TRUE(divHalfAwayFromZero(c.n, c.d) == c.result)
            << static_cast<double>(c.n) << " / " << static_cast<double>(c.d);
    }
    // -2^127 / -1 would be 2^127, one past the largest 128-bit value.
    EXPECT_THROW(divHalfAwayFromZero(kInt128Min, -1), std::overflow_error);
    EXPECT_THROW(divHalfAwayFromZero(kInt128Min, 0), std::domain_error);
}
