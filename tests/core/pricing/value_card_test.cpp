/*
 * Prices a small sale against value cards and checks which cards may pay for it and up to what
 * amount. Candidates go through buildValueCards, which leaves out cards that are unusable, empty
 * or outside their scope and puts a cap on the rest. valueCardScopeRefusal then applies the same
 * scope rules to an amount that is about to be charged. Every expected figure includes tax: the
 * service comes to 50.00 × 1.08 = 54.00 and the product to 20.00 × 1.07 = 21.40.
 */
#include "core/pricing/value_card.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad::pricing;
using glimmerpad::test::usd;

namespace {

// Both expiry instants below lie after this one, so a card carrying either is still usable.
constexpr std::int64_t kCardsNow = 1'750'000'000;
constexpr std::int64_t kFeb1 = 1'769'904'000; // any two instants in order will do
constexpr std::int64_t kMar1 = 1'772'323'200;

// Status and expiry are judged here, against kCardsNow. buildValueCards takes no clock and sees
// just the resulting flag.
ValueCardCandidate candidate(std::int64_t id, ValueCardScope scope, double remaining = 100.00,
                             std::optional<std::int64_t> expiresAt = std::nullopt, const char* status = "active") {
    return {std::move(scope),
            expiresAt,
            id,
            "Card " + std::to_string(id),
            usd(remaining),
            "value",
            isUsableValueCard(status, expiresAt, kCardsNow)};
}

// One 50.00 service (service 7 in category 3) and a 20.00 product; service tax 8 %, product tax 7 %.
const std::vector<SaleServiceLine> kLines{{3, false, usd(50.00), 7}};
const std::vector<glimmerpad::Money> kProducts{usd(20.00)};

std::vector<CheckoutValueCard> buildCards(const std::vector<ValueCardCandidate>& candidates,
                                          const std::vector<SaleServiceLine>& lines = kLines) {
    return buildValueCards(candidates, kProducts, lines, 0.07, 0.08);
}

} // namespace

TEST(ValueCards, EligibleAmountFollowsTheCardsScope) {
    const struct {
        const char* name;
        ValueCardScope scope;
        // The row that is not listed leaves this empty too, but there it is not compared.
        std::optional<double> eligible; // none: no cap; absent from the list when 0
        bool listed;
    } cases[] = {
        {"unrestricted with products: no cap", {std::nullopt, {}, true}, std::nullopt, true},
        {"unrestricted without products: the service with its tax", {std::nullopt, {}, false}, 54.00, true},
        {"bound to the service, with products", {7, {}, true}, 75.40, true},
        {"bound to a service not on the sale", {8, {3}, false}, std::nullopt, false},
        {"its category", {std::nullopt, {5, 3}, false}, 54.00, true},
        {"another category, products allowed", {std::nullopt, {5}, true}, 21.40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cards = buildCards({candidate(1, c.scope)});
        // Stops the test on a wrong count, because cards[0] is read next.
        ASSERT_EQ(cards.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            // With products allowed, a bound card covers 54.00 + 21.40 = 75.40. If no service
            // matches, the products alone leave 21.40.
            EXPECT_EQ(cards[0].eligibleAmount, c.eligible ? std::optional(usd(*c.eligible)) : std::nullopt);
            EXPECT_EQ(cards[0].remainingValue, usd(100.00));
        }
    }
    const std::vector<SaleServiceLine> redeemed{{3, true, usd(50.00), 7}};
    EXPECT_TRUE(buildCards({candidate(1, {7, {}, false})}, redeemed).empty()) << "a redeemed line never counts";
}

TEST(ValueCards, OnlyUsableCardsWithValueSoonestExpiryFirst) {
    const ValueCardScope any{std::nullopt, {}, true};
    const auto cards = buildCards({
        candidate(1, any), // no expiry: last
        candidate(2, any, 100.00, kMar1),
        candidate(3, any, 100.00, kFeb1),
        candidate(4, any, 100.00, kCardsNow), // expires now: not usable
        candidate(5, any, 100.00, std::nullopt, "depleted"),
        candidate(6, any, 0.00),
    });
    std::vector<std::int64_t> ids;
    for (const auto& c : cards) {
        ids.push_back(c.id);
    }
    // Cards 4, 5 and 6 drop out. Of the rest, February comes before March, and the card without an
    // expiry goes last although it was passed first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));

    ValueCardCandidate notValue = candidate(8, any);
    notValue.type = "sessions";
    EXPECT_TRUE(buildCards({notValue}).empty());
}

TEST(ValueCards, CheckoutScopeCheck) {
    // The third line is redeemed. Counting it would raise the category cap from 54.00 to 97.20 and
    // let the refusals below through.
    const std::vector<ScopedServiceLine> lines{
        {usd(50.00), 7, 3, false}, {usd(30.00), 9, std::nullopt, false}, {usd(40.00), 7, 3, true}};
    const ValueCardScope categoryCard{std::nullopt, {3}, false};
    const auto refusal = [&](const ValueCardScope& scope, double amount) {
        return valueCardScopeRefusal(scope, lines, kProducts, 0.07, 0.08, usd(amount));
    };
    EXPECT_EQ(refusal(categoryCard, 54.00), std::nullopt) << "exactly the cap";
    EXPECT_EQ(refusal(categoryCard, 54.01), (PricingRefusal{400, "package_scope"}));
    // Both open services count, including the one without a category: (50.00 + 30.00) × 1.08 =
    // 86.40. One cent more is refused.
    EXPECT_EQ(refusal({std::nullopt, {}, false}, 86.40), std::nullopt) << "every service that is not redeemed";
    EXPECT_EQ(refusal({std::nullopt, {}, false}, 86.41), (PricingRefusal{400, "package_scope"}));
    EXPECT_EQ(refusal({std::nullopt, {}, true}, 10'000.00), std::nullopt) << "unrestricted with products: no check";
}

TEST(ValueCards, CategoryIdsColumn) {
    EXPECT_EQ(categoryIdsFromJson(std::nullopt), std::vector<std::int64_t>{});
    EXPECT_EQ(categoryIdsFromJson("[]"), std::vector<std::int64_t>{});
    EXPECT_EQ(categoryIdsFromJson("[3, 5]"), (std::vector<std::int64_t>{3, 5}));
    // An empty list means no category restriction, so malformed content has to throw. Read as
    // empty, it would widen the card to every service.
    EXPECT_THROW(categoryIdsFromJson("{\"a\": 1}"), std::invalid_argument);
    EXPECT_THROW(categoryIdsFromJson("[\"3\"]"), std::invalid_argument);
    EXPECT_THROW(categoryIdsFromJson("not json"), std::invalid_argument);
}
