#include "core/tickets/product_line_merge.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

using test::usd;

TEST(ProductLineMerge, PicksTheLowestMergeableLineOfTheSameKey) {
    const std::vector<ProductLineCandidate> candidates = {
        {12, true, usd(10.0), 5, 3},           {7, true, usd(10.0), 5, 3},  {3, false, usd(10.0), 5, 3},
        {2, true, usd(10.0), 5, std::nullopt}, {1, true, usd(10.01), 5, 3},
    };
    EXPECT_EQ(pickMergeTarget(candidates, 5, 3, usd(10.00))->id, 7);
    EXPECT_EQ(pickMergeTarget(candidates, 5, std::nullopt, usd(10.0))->id, 2);
    EXPECT_FALSE(pickMergeTarget(candidates, 6, 3, usd(10.0)));
    EXPECT_FALSE(pickMergeTarget(candidates, 5, 4, usd(10.0)));
}

TEST(ProductLineMerge, FoldsQuoteRowsAsTheTicketWillStoreThem) {
    // Two new rows of one key fold into one line priced as the first.
    auto folded = foldQuoteProductRows({{usd(10.0), 5, 1, 3, std::nullopt}, {usd(10.0), 5, 2, 3, std::nullopt}}, {});
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].quantity, 3);
    EXPECT_EQ(folded[0].price, usd(10.0));
    EXPECT_EQ(folded[0].entries, (std::vector<std::size_t>{0, 1}));
    EXPECT_FALSE(folded[0].id);

    // A row referencing stored line 9 absorbs a new row of the same key.
    folded = foldQuoteProductRows({{usd(10.0), 5, 1, 3, 9}, {usd(10.0), 5, 2, 3, std::nullopt}}, {{9, true, usd(10.0), 5, 3}});
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].id, 9);
    EXPECT_EQ(folded[0].quantity, 3);
    EXPECT_EQ(folded[0].entries, (std::vector<std::size_t>{0, 1}));

    // A referenced line without stored candidate nor product stays its own line and takes nothing;
    // rows without product are never grouped.
    folded = foldQuoteProductRows({{usd(10.0), std::nullopt, 1, 3, 4},
                                   {usd(10.0), std::nullopt, 1, 3, std::nullopt},
                                   {usd(10.0), std::nullopt, 1, 3, std::nullopt},
                                   {usd(10.0), 5, 1, 3, std::nullopt}},
                                  {});
    ASSERT_EQ(folded.size(), 4u);
    EXPECT_EQ(folded[0].id, 4);
    EXPECT_EQ(folded[0].entries, (std::vector<std::size_t>{0}));
    EXPECT_EQ(folded[3].entries, (std::vector<std::size_t>{3}));
}

} // namespace
} // namespace glimmerpad::network
