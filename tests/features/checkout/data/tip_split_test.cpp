/*
 * Checks how a tip in cents is shared among staff, how a split follows a new tip, when it may be
 * confirmed and whom the staff picker lists. defaultTipSplit makes entries from the sale's lines,
 * and rescaleTipSplit fits such entries to another total. tipSplitIsConfirmable then judges the
 * result. The picker list is made in two steps, options first and then the filter by query, so one
 * set of options serves every query.
 */
#include "features/checkout/data/tip_split.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// Keeps the order of the entries, so the comparisons also check who gets which share.
std::vector<std::int64_t> cents(const std::vector<TipSplitEntry>& split) {
    std::vector<std::int64_t> out;
    for (const auto& e : split)
        out.push_back(e.amount.cents());
    return out;
}

TipLine line(std::int64_t priceCents, std::optional<std::int64_t> staff, const char* name = "") {
    return {Money::fromCents(priceCents), staff, name};
}

TEST(TipSplit, DefaultSplitsByWhatEachStaffMemberEarns) {
    struct Case {
        const char* name;
        std::vector<TipLine> lines;
        std::int64_t tip;
        std::vector<std::int64_t> shares;
    };
    // In the first case staff 1 earns 5000 + 2000 = 7000 and staff 2 earns 3000, so a tip of 1000
    // splits 700 and 300. Sharing 100 among three leaves one cent over, which goes to the first.
    // Lines without staff give no entry at all.
    const Case cases[] = {
        {"7.00/3.00", {line(5000, 1), line(3000, 2), line(2000, 1)}, 1000, {700, 300}},
        {"equal lines", {line(1000, 1), line(1000, 2), line(1000, 3)}, 100, {34, 33, 33}},
        {"free lines split equally", {line(0, 1), line(0, 2), line(0, 3)}, 100, {34, 33, 33}},
        {"no tip", {line(1000, 1), line(500, 2)}, 0, {0, 0}},
        {"no staff", {line(1000, std::nullopt)}, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cents(defaultTipSplit(c.lines, Money::fromCents(c.tip))), c.shares);
    }
    // Both lines belong to staff 1, so they merge into one entry.
    const auto named = defaultTipSplit({line(100, 1, "Ann"), line(100, 1, "Annie")}, Money::fromCents(100));
    EXPECT_EQ(named.at(0).staffName, "Ann") << "the name of the first line";
}

TEST(TipSplit, RescalesKeepingStaffAndOrder) {
    const std::vector<TipSplitEntry> split{{1, "A", Money::fromCents(600)}, {2, "B", Money::fromCents(400)}};
    EXPECT_EQ(cents(rescaleTipSplit(split, Money::fromCents(500))), (std::vector<std::int64_t>{300, 200}));
    // With no shares to scale by, the tip is split equally: 5 cents become 3 and 2, the odd cent
    // going to the first.
    const std::vector<TipSplitEntry> empty{{1, "A", Money()}, {2, "B", Money()}};
    EXPECT_EQ(cents(rescaleTipSplit(empty, Money::fromCents(5))), (std::vector<std::int64_t>{3, 2}));
    EXPECT_TRUE(rescaleTipSplit(split, Money()).empty());

    // An empty split is refused even without a tip to match, while one entry of zero passes.
    EXPECT_FALSE(tipSplitIsConfirmable({}, std::nullopt));
    EXPECT_TRUE(tipSplitIsConfirmable({{1, "A", Money()}}, std::nullopt));
    // The shares add up to 999, one cent short of the tip.
    EXPECT_FALSE(tipSplitIsConfirmable({{1, "A", Money::fromCents(600)}, {2, "B", Money::fromCents(399)}},
                                       Money::fromCents(1000)));
    EXPECT_TRUE(tipSplitIsConfirmable(split, Money::fromCents(1000)));
}

TEST(TipSplit, StaffOptionsAndThePickerList) {
    const std::vector<TipSplitStaffMember> staff{{1, "Ann Lee"}, {2, "Bo Chen"}, {3, "Cara Diaz"}, {4, "Dana Moss"}};
    TipSplitStaffNow now;
    now.working = {3, 4};
    // Staff 1 is in this list on purpose: the {1} passed below names her as having a line on the
    // sale, which must win.
    now.onTimeOff = {1, 2};
    const auto options = tipSplitStaffOptions(now, staff, {1});
    ASSERT_EQ(options.size(), 4u);
    EXPECT_FALSE(options[0].onTimeOff) << "Ann has a line on this sale: never on time off";
    EXPECT_TRUE(options[1].onTimeOff);
    EXPECT_TRUE(options[2].working);

    const auto names = [](const std::vector<TipSplitStaffOption>& list) {
        QStringList out;
        for (const auto& o : list)
            out << o.name;
        return out;
    };
    struct Case {
        const char* query;
        QStringList listed;
    };
    // Blank queries list people in the order working, then the rest. Bo Chen also contains an "e"
    // and matches "bo", yet stays hidden in both cases because time off is applied to searches
    // too.
    const Case cases[] = {
        {"", {"Cara Diaz", "Dana Moss", "Ann Lee"}},   // working first, Bo on time off never
        {"  ", {"Cara Diaz", "Dana Moss", "Ann Lee"}},
        {"ARA", {"Cara Diaz"}},                       // three letters from the middle, any case
        {"e", {"Ann Lee"}},
        {"bo", {}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(tipSplitPickerList(options, c.query)), c.listed);
    }
}

} // namespace
} // namespace glimmerpad::test
