/*
 * Checks how a tip is shared among staff, whether by the revenue of their lines, by rescaling an
 * earlier split, or by shares entered by hand. The checkout function returns either a split with
 * its source, "auto" or "manual", or a refusal. The tests read it with std::get, which throws if
 * the other kind came back, so an unexpected outcome fails the test.
 */
#include "core/pricing/tip_allocation.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;
using glimmerpad::test::usd;

namespace {

// Ben's id is higher than Anna's, so a result that lists Ben first shows order of appearance and
// not sorting by id.
constexpr std::int64_t kAnna = 11;
constexpr std::int64_t kBen = 12;
constexpr std::int64_t kCara = 13;

// Lines and splits written in dollars, as the worked examples give them.
struct Line {
    std::int64_t staffId;
    double revenue;
    double share;
};
using DollarSplit = std::vector<std::pair<std::int64_t, double>>;

// Revenue becomes money in whole cents, while the share stays a plain fraction.
std::vector<TipWeightLine> weighed(const std::vector<Line>& lines) {
    std::vector<TipWeightLine> out;
    for (const Line& l : lines)
        out.push_back({l.staffId, usd(l.revenue), l.share});
    return out;
}

TipAllocations allocs(const DollarSplit& split) {
    TipAllocations out;
    for (const auto& [staffId, amount] : split)
        out.emplace_back(staffId, usd(amount));
    return out;
}

} // namespace

TEST(TipAllocation, RevenueWeightedSplit) {
    // In the first case each half is 5.005, which rounds to 5.01 twice and makes 10.02; the
    // surplus cent is taken from the first person. No tip or no lines gives an empty split.
    const struct {
        const char* name;
        std::vector<Line> lines;
        double tip;
        DollarSplit expected;
    } cases[] = {
        {"equal halves of one line: the extra cent comes off the first",
         {{kAnna, 100.00, 0.5}, {kBen, 100.00, 0.5}},
         10.01,
         {{kAnna, 5.00}, {kBen, 5.01}}},
        {"by revenue", {{kAnna, 60.00, 1}, {kBen, 40.00, 1}}, 10.00, {{kAnna, 6.00}, {kBen, 4.00}}},
        {"no revenue: shares decide", {{kAnna, 0, 1}}, 5.00, {{kAnna, 5.00}}},
        {"a staff member on many lines, in order of first appearance",
         {{kBen, 20.00, 1}, {kAnna, 50.00, 1}, {kBen, 30.00, 1}},
         9.00,
         {{kBen, 4.50}, {kAnna, 4.50}}},
        {"a reduction is split the same way",
         {{kAnna, 60.00, 1}, {kBen, 40.00, 1}},
         -2.50,
         {{kAnna, -1.50}, {kBen, -1.00}}},
        {"no tip", {{kAnna, 60.00, 1}}, 0, {}},
        {"no lines", {}, 5.00, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitTipRevenueWeighted(weighed(c.lines), usd(c.tip)), allocs(c.expected));
    }
    EXPECT_EQ(rescaleAllocations(allocs({{kAnna, 6.00}, {kBen, 4.00}}), usd(-2.50)),
              allocs({{kAnna, -1.50}, {kBen, -1.00}}));
    // Rescaling to zero drops the entries and does not keep them with zero amounts.
    EXPECT_EQ(rescaleAllocations(allocs({{kAnna, 6.00}}), usd(0)), TipAllocations{});
    // The first staff member found in the first list wins, then the second list is searched, and
    // the single id comes last.
    EXPECT_EQ(tipFallbackStaffId({std::nullopt, kCara}, {kBen}, kAnna), kCara);
    EXPECT_EQ(tipFallbackStaffId({std::nullopt}, {std::nullopt, kBen}, kAnna), kBen);
    EXPECT_EQ(tipFallbackStaffId({}, {}, std::nullopt), std::nullopt);
}

TEST(TipAllocation, CheckoutSplitWithoutManualShares) {
    const std::vector<TipWeightLine> lines = weighed({{kAnna, 60.00, 1}, {kBen, 40.00, 1}});
    EXPECT_EQ(std::get<CheckoutTipSplit>(checkoutTipSplit(usd(10.00), std::nullopt, lines, std::nullopt, std::nullopt)),
              (CheckoutTipSplit{allocs({{kAnna, 6.00}, {kBen, 4.00}}), "auto"}));
    EXPECT_EQ(std::get<CheckoutTipSplit>(checkoutTipSplit(usd(10.00), std::nullopt, {}, kCara, kCara)),
              (CheckoutTipSplit{allocs({{kCara, 10.00}}), "auto"}))
        << "nobody to weigh: the fallback takes it all";
    EXPECT_TRUE(std::get<CheckoutTipSplit>(checkoutTipSplit(usd(10.00), std::nullopt, {}, std::nullopt, std::nullopt))
                    .allocations.empty())
        << "nobody at all: the tip stays unallocated";
    // The empty manual list passes here because the tip is zero; with a tip of 7.50 the same list
    // is refused as a mismatch.
    EXPECT_TRUE(std::get<CheckoutTipSplit>(checkoutTipSplit(usd(0), std::vector<ManualTipShare>{}, lines, kAnna, kAnna))
                    .allocations.empty())
        << "no tip: nothing to write, whatever was sent";
}

TEST(TipAllocation, CheckoutSplitWithManualShares) {
    const std::vector<TipWeightLine> lines = weighed({{kAnna, 60.00, 1}, {kBen, 40.00, 0.5}});
    // Cara has no line of her own and comes in through the last two arguments.
    const auto split = [&](double tip, std::vector<ManualTipShare> shares) {
        return checkoutTipSplit(usd(tip), shares, lines, kCara, kCara);
    };
    // Manual shares are in cents while the tip is in dollars: 500 + 0 + 250 = 750 matches 7.50.
    EXPECT_EQ(std::get<CheckoutTipSplit>(split(7.50, {{kAnna, 500}, {kBen, 0}, {kAnna, 250}})),
              (CheckoutTipSplit{allocs({{kAnna, 7.50}, {kBen, 0}}), "manual"}))
        << "one staff member's shares add up; a 0 share is kept for the writer to skip";
    EXPECT_EQ(std::get<CheckoutTipSplit>(split(7.50, {{kCara, 750}})).allocations, allocs({{kCara, 7.50}}))
        << "the ticket's checkout staff member is on the ticket";

    // The manual total must match to the cent, with no tolerance. The last two cases do add up to
    // 750, so their refusal comes from the negative share and from the unknown id 99.
    const struct {
        const char* name;
        double tip;
        std::vector<ManualTipShare> shares;
        const char* error;
    } refused[] = {
        {"one cent short", 7.51, {{kAnna, 500}, {kAnna, 250}}, "tip_allocation_mismatch"},
        {"an empty list", 7.50, {}, "tip_allocation_mismatch"},
        {"a negative share, even when the total matches", 7.50, {{kAnna, 850}, {kBen, -100}}, "tip_allocation_invalid"},
        {"a staff member not on the ticket", 7.50, {{kAnna, 700}, {99, 50}}, "tip_allocation_invalid"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::get<PricingRefusal>(split(c.tip, c.shares)), (PricingRefusal{409, c.error}));
    }
}
