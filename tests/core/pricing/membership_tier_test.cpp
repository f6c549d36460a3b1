#include "core/pricing/membership_tier.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;

TEST(MembershipTier, ResolvesByTotalSpend) {
    const auto tiers = defaultMembershipTierRows();
    const struct {
        double spend;
        const char* tier;
    } cases[] = {{0, nullptr},     {199.99, nullptr}, {200.00, "Silver"}, {499.99, "Silver"},
                 {500.00, "Gold"}, {1199.99, "Gold"}, {1200.00, "VIP"},   {9e9, "VIP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spend);
        const auto tier = resolveMembershipTier(tiers, c.spend);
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
    const double gold = 600.00;
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.2, gold), 0.1);
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.05, gold), 0.05);
    EXPECT_EQ(verifiedTierDiscountRate(tiers, -0.1, gold), 0.0);
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.2, std::nullopt), 0.0) << "a walk-in asking for a rate gets 0";
    EXPECT_EQ(verifiedTierDiscountRate(tiers, std::nullopt, gold), std::nullopt) << "nothing asked, no tier discount";
    EXPECT_EQ(verifiedTierDiscountRate({}, 0.2, gold), 0.0) << "no tiers stored";
    EXPECT_EQ(verifiedTierDiscountRate(tiers, 0.2, 100.00), 0.0) << "below every tier";
}

TEST(MembershipTier, JsonForm) {
    EXPECT_EQ(
        defaultMembershipTiers().dump(),
        R"([{"id":1,"name":"Silver","minSpend":200.0,"discountRate":0.05,"colorHex":"#A8B2C0","iconName":"star_outline"},)"
        R"({"id":2,"name":"Gold","minSpend":500.0,"discountRate":0.1,"colorHex":"#C9A96E","iconName":"star_half"},)"
        R"({"id":3,"name":"VIP","minSpend":1200.0,"discountRate":0.15,"colorHex":"#B06060","iconName":"star"}])");
}
