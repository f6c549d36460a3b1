/*
 * Checks the arithmetic and texts of money against worked figures: dollars to cents and back to
 * text, splits of tips and discounts, commissions and suggested tip percents. Dollar amounts are
 * doubles that become whole cents by rounding halves away from zero, and the splits then share out
 * 64-bit cents. Where a split has weights to work with, its shares must add up to exactly the
 * amount handed out, so many tests compare the sum as well as the single shares. The tests share
 * no state and can run in any order.
 */
#include "core/utils/commission_discount_alloc.h"
#include "core/utils/commission_resolve.h"
#include "core/utils/discount_share.h"
#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "core/utils/suggested_tip_percents.h"
#include "core/utils/tip_split_cents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace glimmerpad::utils;

namespace {

// The key type is left open because the splits are tested with both text and integer keys.
template <class K>
std::int64_t sumOf(const OrderedCents<K>& shares) {
    std::int64_t s = 0;
    for (const auto& [k, v] : shares) {
        s += v;
    }
    return s;
}

// Drops the keys but keeps the order, so an expected list is compared by position and shows who
// got the odd cent.
std::vector<std::int64_t> values(const OrderedCents<QString>& shares) {
    std::vector<std::int64_t> out;
    for (const auto& [k, v] : shares) {
        out.push_back(v);
    }
    return out;
}

// With equal weights nothing but position can decide who gets a spare cent, which makes the order
// of ties visible.
OrderedCents<QString> equalWeights(int n, std::int64_t w) {
    OrderedCents<QString> weights;
    for (int i = 0; i < n; ++i) {
        weights.emplace_back(QString::number(i), w);
    }
    return weights;
}

} // namespace

// The one way dollars become cents.
TEST(Money, DollarsToCentsRoundsTheDoubleProductHalfAwayFromZero) {
    // What is rounded is the double product with 100, not the decimal digits. 2.675 is stored a
    // little below its value, yet its product comes out as 267.5 and gives 268, while the product
    // of 1.005 stays below 100.5 and gives 100.
    const struct {
        double dollars;
        std::int64_t cents;
    } cases[] = {
        {1.005, 100}, // the double product is just under 100.5
        {-0.125, -13}, {0.125, 13}, {0.005, 1}, {-0.005, -1}, {0.015, 2}, {2.675, 268}, {-2.675, -268},
        {12.3, 1230}, {0.0, 0}, {-0.0, 0}, {19.99, 1999}, {0.004, 0}, {-0.004, 0}, {1e12, 100000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dollars);
        EXPECT_EQ(glimmerpad::Money::fromDollarsChecked(c.dollars).cents(), c.cents);
    }
    EXPECT_THROW(glimmerpad::Money::fromDollarsChecked(std::numeric_limits<double>::infinity()),
                 glimmerpad::MoneyRangeError);
    EXPECT_THROW(glimmerpad::Money::fromDollarsChecked(std::nan("")), glimmerpad::MoneyRangeError);
    // 1e17 dollars would be 1e19 cents, more than the 9.22e18 a signed 64-bit number can hold, so
    // it throws and does not wrap.
    EXPECT_THROW(glimmerpad::Money::fromDollarsChecked(1e17), glimmerpad::MoneyRangeError);
}

TEST(Money, ParseDollarsToCentsReadsTypedTextOrGivesNone) {
    EXPECT_EQ(parseDollarsToCents(QStringLiteral("  12.3 ")), 1230);
    EXPECT_EQ(parseDollarsToCents(QStringLiteral("-0.125")), -13);
    EXPECT_EQ(parseDollarsToCents(QStringLiteral(".5")), 50);
    // The whole text has to be a plain number: "12.3x" is not read as 12.3, nor "1,000" as 1. Even
    // 1e300 gives none, where fromDollarsChecked throws for amounts out of range.
    for (const char* text : {"abc", "Infinity", "NaN", "", "   ", "1,000", "12.3x", "1e300", "１２"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseDollarsToCents(QString::fromUtf8(text)), std::nullopt);
    }
}

TEST(Money, FormatsAmounts) {
    EXPECT_EQ(formatMoney(1234.5), "$1,234.50");
    EXPECT_EQ(formatMoney(-0.75), "-$0.75");
    EXPECT_EQ(formatMoney(-1234.5), "-$1,234.50");
    EXPECT_EQ(formatMoney(0), "$0.00");
    EXPECT_EQ(formatMoney(1234567.891), "$1,234,567.89");
    // 0.125 is exact in binary, so this is a true half cent. It goes away from zero, and the
    // negative amount mirrors it.
    EXPECT_EQ(formatMoney(0.125), "$0.13");
    EXPECT_EQ(formatMoney(-0.125), "-$0.13");
    EXPECT_EQ(formatMoney(-0.004), "$0.00") << "an amount that rounds to zero carries no minus";
    // The list form leaves out the cents when they are zero and shows both digits otherwise, so
    // 12.5 becomes $12.50 and not $12.5.
    EXPECT_EQ(formatMoneyListAmount(12.0), "$12");
    EXPECT_EQ(formatMoneyListAmount(12.5), "$12.50");
    EXPECT_EQ(formatMoneyListAmount(1200), "$1,200");
    EXPECT_EQ(formatMoneyListAmount(-3), "-$3");
    EXPECT_EQ(formatMoneyListAmount(-3.5), "-$3.50");
    // The lowest 64-bit value has no positive counterpart, so the formatter cannot simply negate
    // it to get its digits.
    EXPECT_EQ(formatCents(std::numeric_limits<std::int64_t>::min()), "-$92,233,720,368,547,758.08");
    EXPECT_EQ(currencySymbol(), "$");
    EXPECT_EQ(moneyFieldPrefix(), "$ ");
}

TEST(Money, AmountAtRateIsExactToTheCent) {
    // The rate is applied to cents and rounded once, half away from zero: 1999 at 0.0825 is
    // 164.9175 and gives 165, while 1000 gives 82.5 and so 83. A negative amount or a negative
    // rate gives the mirrored result.
    const struct {
        double amount, rate, result;
    } cases[] = {
        {19.99, 0.0825, 1.65}, {10.00, 0.0825, 0.83}, {-10.00, 0.0825, -0.83}, {10.00, -0.0825, -0.83},
        {100.0, 0.15, 15.0},   {0.0, 0.5, 0.0},        {33.33, 0.1, 3.33},     {0.05, 0.1, 0.01}, // 0.5 cent
        {-0.05, 0.1, -0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " at " + std::to_string(c.rate));
        EXPECT_EQ(amountAtRate(glimmerpad::Money::fromDollarsChecked(c.amount), c.rate),
                  glimmerpad::Money::fromDollarsChecked(c.result));
    }
    // A product beyond 64 bits still comes out exact: 90 trillion dollars at 100 %.
    EXPECT_EQ(amountAtRate(glimmerpad::Money::fromDollarsChecked(9e13), 1.0), glimmerpad::Money::fromDollarsChecked(9e13));
}

TEST(Money, FormatRatePercent) {
    // The text has no percent sign and no trailing zeros, but keeps the decimals a rate needs, so
    // 0.08875 reads as 8.875.
    const struct {
        double rate;
        const char* text;
    } cases[] = {{0.15, "15"}, {0.125, "12.5"}, {0.08875, "8.875"}, {0.2, "20"}, {0.1, "10"}, {0.105, "10.5"}, {0, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(formatRatePercent(c.rate), c.text);
    }
}

TEST(Money, MoneyInputFilterKeepsTheValidPrefix) {
    const auto& filters = moneyInputFormatters();
    // The test must stop here if the list is empty, because filters[0] is used below.
    ASSERT_EQ(filters.size(), 1u);
    // The filter runs on unfinished typing, so "12." and ".5" stay as they are. It cuts and does
    // not round: 12.345 becomes 12.34. A minus sign leaves nothing, although parseDollarsToCents
    // reads negative text.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"12.345", "12.34"}, {"12", "12"}, {"12.", "12."}, {".5", ".5"}, {"1.2.3", "1.2"},
                 {"abc", ""},         {"12a3", "12"}, {"-5", ""},  {"", ""},      {"１２", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(filters[0].filter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(TipSplit, SplitsToTheExactTotal) {
    const OrderedCents<QString> abc{{"a", 1}, {"b", 1}, {"c", 1}};
    EXPECT_EQ(values(splitCentsByWeight(abc, 100)), (std::vector<std::int64_t>{34, 33, 33}));
    // Each share is 66.67, and three times 67 would be 201, so the first key gives up a cent. With
    // 100 it was the first key that gained one.
    EXPECT_EQ(values(splitCentsByWeight(abc, 200)), (std::vector<std::int64_t>{66, 67, 67}));
    // Each share is 1.67, and rounding all six up would hand out 12. Four keys get 2 and the last
    // two get 1, which makes 10.
    EXPECT_EQ(values(splitCentsByWeight(equalWeights(6, 5), 10)), (std::vector<std::int64_t>{2, 2, 2, 2, 1, 1}));
    EXPECT_EQ(values(splitCentsByWeight(equalWeights(10, 7), 5)),
              (std::vector<std::int64_t>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(values(splitCentsByWeight(OrderedCents<QString>{{"a", 3}, {"b", 1}}, 1)),
              (std::vector<std::int64_t>{1, 0}));
    // With no keys, or with weights that add up to zero, there is nothing to divide by and the
    // result is empty: the 500 cents are not handed out, and a caller has to deal with that. A
    // total of zero over real weights still lists every key.
    EXPECT_TRUE(splitCentsByWeight(OrderedCents<QString>{}, 500).empty());
    EXPECT_TRUE(splitCentsByWeight(OrderedCents<QString>{{"a", 0}, {"b", 0}}, 500).empty());
    EXPECT_EQ(values(splitCentsByWeight(abc, 0)), (std::vector<std::int64_t>{0, 0, 0}));
}

TEST(TipSplit, KeepsKeyOrderAndNegativeTotals) {
    // Neither keys nor weights are sorted, so sorting inside the split would show. The exact
    // shares are -312.81, -500.5 and -187.69. Rounded they make -1002, so one cent has to come
    // back to reach -1001.
    const OrderedCents<int> weights{{30, 2500}, {10, 4000}, {20, 1500}};
    const auto shares = splitCentsByWeight(weights, -1001);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0].first, 30);
    EXPECT_EQ(shares[1].first, 10);
    EXPECT_EQ(shares[2].first, 20);
    EXPECT_EQ(sumOf(shares), -1001);
    // Correcting the sum must not push a share across zero, which would make someone pay in on a
    // payout or gain on a refund.
    for (const auto& [k, v] : shares) {
        EXPECT_LE(v, 0);
    }
    EXPECT_EQ(values(splitCentsByWeight(equalWeights(3, 1), -100)), (std::vector<std::int64_t>{-34, -33, -33}));
}

TEST(TipSplit, SumsExactlyAcrossManyShapes) {
    // Sweeps totals and weight shapes where rounding rests and rejections occur.
    for (int n = 1; n <= 7; ++n) {
        for (std::int64_t total = -23; total <= 23; ++total) {
            OrderedCents<int> weights;
            for (int i = 0; i < n; ++i) {
                // Gives the weights 1, 3, 5, 2, 4, 1, 3: uneven, with some repeated for ties, and
                // none zero, so the split is not empty.
                weights.emplace_back(i, (i * 37) % 5 + 1);
            }
            const auto shares = splitCentsByWeight(weights, total);
            ASSERT_EQ(sumOf(shares), total) << n << " keys, total " << total;
            for (const auto& [k, v] : shares) {
                // For a total of zero this check and the sum together mean that every share is
                // zero.
                ASSERT_TRUE(total >= 0 ? v >= 0 : v <= 0);
            }
        }
    }
}

TEST(TipSplit, LargeWeightsDoNotOverflow) {
    // Half the maximum lets the two weights still add up within 64 bits, while a weight times the
    // total needs far more. The total is odd, so the two shares have to differ by one cent.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 2;
    const OrderedCents<int> weights{{1, big}, {2, big}};
    const auto shares = splitCentsByWeight(weights, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(shares[0].second + shares[1].second, std::numeric_limits<std::int64_t>::max());
    EXPECT_LE(std::abs(shares[0].second - shares[1].second), 1);
}

using Pair = std::pair<std::int64_t, std::int64_t>;

TEST(DiscountShare, BucketShares) {
    // The first bucket's part is 1000 * 3000 / 4000 = 750, and the second gets the other 250. A
    // discount above the 4000 in both buckets is cut to what they hold, and a negative one counts
    // as none.
    EXPECT_EQ(discountBucketShareCents(1000, 3000, 1000), (Pair{750, 250}));
    EXPECT_EQ(discountBucketShareCents(5000, 3000, 1000), (Pair{3000, 1000}));
    EXPECT_EQ(discountBucketShareCents(0, 3000, 1000), (Pair{0, 0}));
    EXPECT_EQ(discountBucketShareCents(-5, 3000, 1000), (Pair{0, 0}));
    EXPECT_EQ(discountBucketShareCents(500, 0, 1000), (Pair{0, 500}));
    EXPECT_EQ(discountBucketShareCents(500, 1000, 0), (Pair{500, 0}));
    EXPECT_EQ(discountBucketShareCents(1, 1, 1), (Pair{1, 0}))
        << "the half cent rounds away from zero into the first bucket";
}

TEST(DiscountShare, LineShares) {
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(splitBucketDiscountCents({1000, 1000, 1000}, 100), (V{34, 33, 33}));
    // A line cannot be discounted by more than its own amount, so 300 of the 1000 cents are not
    // handed out.
    EXPECT_EQ(splitBucketDiscountCents({700}, 1000), (V{700}));
    EXPECT_EQ(splitBucketDiscountCents({}, 100), V{});
    EXPECT_EQ(splitBucketDiscountCents({500, 500}, 0), (V{0, 0}));
    EXPECT_EQ(splitBucketDiscountCents({0, 0}, 100), (V{0, 0}));
    // The rest goes to the largest line first; equal lines by position.
    EXPECT_EQ(splitBucketDiscountCents({100, 300, 300}, 2), (V{0, 1, 1}));
    // Each share is 0.67, and rounding all three up would hand out 3, so the first line gives one
    // cent back.
    EXPECT_EQ(splitBucketDiscountCents({1, 1, 1}, 2), (V{0, 1, 1}));
    // A negative line takes nothing and does not throw.
    const V withRefund = splitBucketDiscountCents({1000, -200, 500}, 300);
    EXPECT_EQ(withRefund[1], 0);
    // How the two positive lines share the discount is left open here; what counts is that they
    // carry all of it.
    EXPECT_EQ(withRefund[0] + withRefund[2], 300);
}

TEST(DiscountShare, AllocationAcrossBucketsSumsToTheDiscount) {
    // The discount is split twice, first between the lists and then within each. The products hold
    // 1000 of 4000 cents, so they take 250 of the 1001 and the services take 751, of which two
    // thirds round to 501.
    const auto [products, services] = allocateDiscountShareCents(1001, {333, 333, 334}, {2000, 1000});
    const auto sum = std::accumulate(products.begin(), products.end(), std::int64_t{0}) +
                     std::accumulate(services.begin(), services.end(), std::int64_t{0});
    EXPECT_EQ(sum, 1001);
    EXPECT_EQ(products, (std::vector<std::int64_t>{83, 83, 84}));
    EXPECT_EQ(services, (std::vector<std::int64_t>{501, 250}));

    // The same split with dollars in and out: 6.00 on 60.00 is a tenth of each line.
    const auto [a, b] = allocateDiscountShares({10.00, 20.00}, {30.00}, 6.00);
    EXPECT_EQ(a, (std::vector<double>{1.00, 2.00}));
    EXPECT_EQ(b, (std::vector<double>{3.00}));
}

TEST(CommissionDiscount, LegacyAllocation) {
    // The last amount counts in the base but gets no share in the result: 20.00 on 50 + 30 + 20 is
    // a fifth, so the lines carry 10.00 and 6.00, and the other 4.00 is not returned.
    EXPECT_EQ(legacyAllocateCommissionDiscount({50.00, 30.00}, 20.00, 20.00), (std::vector<double>{10.00, 6.00}));
    EXPECT_EQ(legacyAllocateCommissionDiscount({}, 20.00, 0), std::vector<double>{});
    EXPECT_EQ(legacyAllocateCommissionDiscount({10, 10}, 0, 0), (std::vector<double>{0, 0}));
    EXPECT_EQ(legacyAllocateCommissionDiscount({0, 0}, 5, 0), (std::vector<double>{0, 0}));
    // Three equal lines: the rest cent goes to the first of the largest.
    EXPECT_EQ(legacyAllocateCommissionDiscount({10, 10, 10}, 1.00, 0), (std::vector<double>{0.34, 0.33, 0.33}));
    // A negative line throws here, while splitBucketDiscountCents gives such a line zero. The two
    // cannot be swapped without care.
    EXPECT_THROW(legacyAllocateCommissionDiscount({50, -10}, 5, 0), std::invalid_argument);
}

TEST(Commission, ResolveAndTens) {
    // The source text picks which set of values counts: the first flat amount and type with the
    // rate 0.3, or the second pair with 0.4. A missing flat amount becomes 0.
    EXPECT_EQ(resolveLineCommission("service_rate", 2.5, QString("flat"), 1.0, QString("tens"), 0.3, 0.4),
              (ResolvedCommission{"flat", 0.3, 2.5}));
    EXPECT_EQ(resolveLineCommission("staff_rate", 2.5, QString("flat"), std::nullopt, QString("tens"), 0.3, 0.4),
              (ResolvedCommission{"tens", 0.4, 0}));
    // Types are matched exactly, so "Flat" with a capital is not "flat". Like a missing or empty
    // type, it falls back to percent.
    for (const std::optional<QString>& type : {std::optional<QString>{}, std::optional<QString>{"Flat"},
                                               std::optional<QString>{"percent"}, std::optional<QString>{""}}) {
        EXPECT_EQ(resolveLineCommission("other", std::nullopt, type, std::nullopt, type, 0.1, 0.2).type, "percent");
    }
    // The form on the stored texts, as the ticket replies write it.
    const StoredCommission service = resolveStoredLineCommission("service_rate", 2.5, "flat", 1.0, "tens", 0.3, 0.4);
    EXPECT_EQ(std::string(service.type), "flat");
    EXPECT_EQ(std::make_pair(service.rate, service.flat), std::make_pair(0.3, 2.5));
    const StoredCommission staff =
        resolveStoredLineCommission("staff_rate", 2.5, "flat", std::nullopt, "tens", 0.3, 0.4);
    EXPECT_EQ(std::string(staff.type), "tens");
    EXPECT_EQ(std::make_pair(staff.rate, staff.flat), std::make_pair(0.4, 0.0));
    for (const char* type : {"Flat", "percent", ""})
        EXPECT_EQ(std::string(resolveStoredLineCommission("other", {}, type, {}, type, 0.1, 0.2).type), "percent");
    // A staff rate without a type becomes percent and does not borrow the service's "flat".
    const StoredCommission untyped = resolveStoredLineCommission("staff_rate", 1.0, "flat", std::nullopt, {}, 0.1, 0.2);
    EXPECT_EQ(std::string(untyped.type), "percent");
    // One dollar is earned for each full ten dollars: 45.00 gives 4.0 and 9.99 gives nothing. A
    // negative amount gives 0, not a negative commission.
    EXPECT_EQ(tensCommission(0.004), 0.0);
    EXPECT_EQ(tensCommission(100.00), 10.0);
    EXPECT_EQ(tensCommission(45.00), 4.0);
    EXPECT_EQ(tensCommission(9.99), 0.0);
    EXPECT_EQ(tensCommission(-50), 0.0);
    EXPECT_EQ(tensLineCommission(45.00, 0.5), 2.00);
    // The four dollars for 45.00 times a third are 1.333, rounded to whole cents.
    EXPECT_EQ(tensLineCommission(45.00, 1.0 / 3), 1.33);
}

TEST(SuggestedTips, ParseAndWrite) {
    using V = std::vector<double>;
    // The percents come back as sorted fractions. 15 and 15.0 count once, and text, 0 and 101 are
    // dropped without spoiling the rest.
    EXPECT_EQ(parseSuggestedTipPercents("20, 15,15.0,abc,0,101"), (V{0.15, 0.2}));
    EXPECT_EQ(parseSuggestedTipPercents(""), (V{0.15, 0.18, 0.2, 0.25}));
    // No more than four are kept, so 25 falls off the end of this rising list.
    EXPECT_EQ(parseSuggestedTipPercents("5,10,15,20,25"), (V{0.05, 0.1, 0.15, 0.2}));
    // A list with no usable entry gives the same defaults as an empty text, so there is something
    // to suggest in both cases.
    EXPECT_EQ(parseSuggestedTipPercents("NaN,Infinity,-5"), (V{0.15, 0.18, 0.2, 0.25}));
    EXPECT_EQ(parseSuggestedTipPercents("100"), (V{1.0}));
    EXPECT_EQ(suggestedTipPercentsToCsv({0.15, 0.18, 0.2, 0.25}), "15,18,20,25");
    // Writing turns fractions back into percents, with decimals where they are needed.
    EXPECT_EQ(suggestedTipPercentsToCsv({0.125}), "12.5");
}
