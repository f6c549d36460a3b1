/*
 * Checks which membership tier a customer's total spend reaches and which discount rate may then
 * be granted. Tiers are looked up by spend in cents, and the rate a caller asks for is limited by
 * the tier found. The default rows serve as data throughout.
 */
#include "core/pricing/membership_tier.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;
using glimmerpad::Money;

TEST(MembershipTier, ResolvesByTotalSpend) {
    const auto tiers = defaultMembershipTierRows();
    // Amounts on both sides of each threshold show that reaching it exactly is enough. A null name
    // means no tier.
    const struct {
        std::int64_t spendCents;
        const char* tier;
    } cases[] = {{0, nullptr},       {19999, nullptr}, {20000, "Silver"}, {49999, "Silver"},
                 {50000, "Gold"},    {119999, "Gold"}, {120000, "VIP"},   {900000000000, "VIP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spendCents);
        const auto tier = resolveMembershipTier(tiers, Money::fromCents(c.spendCents));
        if (c.tier) {
            ASSERT_TRUE(tier);
            EXPECT_EQ(tier->name, c.tier);
        } else {
            EXPECT_FALSE(tier);
        }
    }
}

TEST(MembershipTier, VerifiedRateNeverExceedsTheTier) {
    const auto tiers = defaultMembershipTierRows();
    const Money gold = Money::fromCents(60000);
    // The lower of the asked rate and Gold's 0.1 wins. An empty result means nothing was asked,
    // which differs from a refused rate of 0.
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.2, gold), 0.1);
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.05, gold), 0.05);
    EXPECT_EQ(verifiedTierDiscountRate(tiers, -0.1, gold), 0.0);
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.2, std::nullopt), 0.0) << "a walk-in asking for a rate gets 0";
    EXPECT_EQ(verifiedTierDiscountRate(tiers, std::nullopt, gold), std::nullopt) << "nothing asked, no tier discount";
    EXPECT_EQ(verifiedTierDiscountRate({}, 0.2, gold), 0.0) << "no tiers stored";
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.2, Money::fromCents(10000)), 0.0) << "below every tier";
}

TEST(MembershipTier, JsonForm) {
    // Compared as text, so member order and the form 200.0 count too.
    EXPECT_EQ(
        defaultMembershipTiers().dump(),
        R"([{"id":1,"name":"Silver","minSpend":200.0,"discountRate":0.05,"colorHex":"#A8B2C0","iconName":"star_outline"},)"
        R"({"id":2,"name":"Gold","minSpend":500.0,"discountRate":0.1,"colorHex":"#C9A96E","iconName":"star_half"},)"
        R"({"id":3,"name":"VIP","minSpend":1200.0,"discountRate":0.15,"colorHex":"#B06060","iconName":"star"}])");
}
