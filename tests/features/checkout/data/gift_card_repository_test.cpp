/*
 * Checks the gift card repository against real rows instead of canned replies. Each test builds
 * its own CardsOnPrimary, inserts rows straight into the primary's tables, then asks through an
 * ApiClient whose transport runs the primary's pipeline in process. A call thus passes through
 * request headers, route and reply parsing before its dollar amounts are compared as Money. The
 * first test also asks through the desk's lookup, which shares the same repository.
 */
#include "core/customers/customer_fixture.h"
#include "core/network/client/api_client.h"
#include "features/cart/data/check_in_repository.h"
#include "features/checkout/data/gift_card_repository.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// The device's gift card client over a primary that serves the store's cards.
struct CardsOnPrimary {
    CustomerServer primary;
    std::shared_ptr<checkout::GiftCardRepository> cards = std::make_shared<checkout::GiftCardRepository>(
        checkout::fixedClient(clientWith(primary.deskToken)));

    // The client carries two credentials, the bearer token of the primary and the action token of
    // the person asking. The transport also takes the fingerprint of the primary's own
    // certificate, so this client belongs to this one primary.
    std::shared_ptr<network::ApiClient> clientWith(const std::string& actionToken) const {
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", actionToken);
        return std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    }
    // The row holds dollars and a 0 or 1 integer, not cents and a bool: 42.5 here must come back
    // as 4250 cents.
    void card(const std::string& code, double balance, bool active) {
        primary.rows.insert("gift_cards", {{"code", code},
                                           {"balance", balance},
                                           {"active", std::int64_t{active ? 1 : 0}},
                                           {"created_at", primary.nowSecs()},
                                           {"updated_at", primary.nowSecs()}});
    }
};

TEST(GiftCardRepository, FindsACardByItsCodeAsTheDeskAndTheCheckoutAskIt) {
    CardsOnPrimary s;
    s.card("GC 7/1", 42.5, true);
    s.card("GC-OFF", 10.0, false);

    const auto found = test::waitFor(s.cards->lookup("GC 7/1", false));
    ASSERT_TRUE(found) << "a code with a space and a slash is one segment";
    EXPECT_EQ(found->code, "GC 7/1");
    EXPECT_EQ(found->balance, Money::fromCents(4250));
    EXPECT_TRUE(found->active);
    EXPECT_FALSE(test::waitFor(s.cards->lookup("GC-OFF", false))) << "the checkout takes active cards only";
    EXPECT_FALSE(test::waitFor(s.cards->lookup("nope", true)));

    // The desk sees switched-off cards too, so it does not sell a code that exists.
    checkin::PrimaryGiftCardLookup desk(s.cards);
    // The same row that was missed above is found here, so the miss came from its switched-off
    // state.
    const auto off = test::waitFor(desk.lookup("GC-OFF"));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->active);
    EXPECT_EQ(off->balance, Money::fromCents(1000));
    EXPECT_FALSE(test::waitFor(desk.lookup("GC-NEW")));
}

TEST(GiftCardRepository, OffersTheRulesActiveNow) {
    CardsOnPrimary s;
    // Both rules share threshold and bonus, so name and `enabled` alone tell them apart.
    const auto rule = [&](const std::string& name, bool enabled) {
        s.primary.rows.insert("gift_card_promo_rules", {{"name", name},
                                                        {"threshold", 100.0},
                                                        {"bonus", 15.0},
                                                        {"enabled", std::int64_t{enabled ? 1 : 0}},
                                                        {"created_at", s.primary.nowSecs()}});
    };
    rule("Spring", true);
    rule("Old", false);
    const auto rules = test::waitFor(s.cards->activePromoRules());
    // An assertion that stops the test, because the lines below index the first rule.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].name, "Spring");
    EXPECT_EQ(rules[0].threshold, Money::fromCents(10000));
    EXPECT_EQ(rules[0].bonus, Money::fromCents(1500));
}

} // namespace
} // namespace glimmerpad::test
