/*
 * Decides which value cards can pay on a sale and how much of it they may cover. buildValueCards
 * filters the candidates and attaches a cap to those with a limited scope; valueCardScopeRefusal
 * later tests one draw against a cap worked out the same way. Both pick service lines through
 * ValueCardScope::coversService and total them in valueCardScopeCap, so a change to either helper
 * moves the offer and the check together.
 */
#include "core/pricing/value_card.h"

#include "core/utils/money_cents.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::pricing {

bool ValueCardScope::coversService(std::int64_t lineServiceId, std::int64_t lineCategoryId) const {
    // A bound service settles the question alone; the category list is not consulted then.
    if (serviceId) {
        return lineServiceId == *serviceId;
    }
    if (categoryIds.empty()) {
        return true;
    }
    // The sign test keeps an unknown category out even if the stored list itself holds −1.
    return lineCategoryId >= 0 &&
           std::find(categoryIds.begin(), categoryIds.end(), lineCategoryId) != categoryIds.end();
}

std::vector<std::int64_t> categoryIdsFromJson(const std::optional<std::string>& text) {
    std::vector<std::int64_t> ids;
    if (!text) {
        return ids;
    }
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // array, so it ends in the same invalid_argument as JSON of the wrong shape.
    const nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
    if (!list.is_array()) {
        throw std::invalid_argument("category_ids is not a JSON list");
    }
    for (const auto& id : list) {
        // A number written as 3.0 is a float to the parser and is refused too.
        if (!id.is_number_integer()) {
            throw std::invalid_argument("category_ids holds something other than an integer");
        }
        ids.push_back(id.get<std::int64_t>());
    }
    return ids;
}

bool isUsableValueCard(const std::string& status, std::optional<std::int64_t> expiresAt, std::int64_t now) {
    return status == "active" && (!expiresAt || *expiresAt > now);
}

Money valueCardScopeCap(const std::vector<Money>& productAmounts, const std::vector<Money>& servicePrices,
                        double productTaxRate, double serviceTaxRate) {
    // Tax is figured on each amount before adding, not once on the total: a service of 1000 cents
    // at 0.1 and a product of 500 at 0.08 give 1100 + 540 = 1640.
    Money sum;
    for (Money price : servicePrices) {
        sum += price + utils::amountAtRate(price, serviceTaxRate);
    }
    for (Money amount : productAmounts) {
        sum += amount + utils::amountAtRate(amount, productTaxRate);
    }
    return sum;
}

std::vector<CheckoutValueCard> buildValueCards(const std::vector<ValueCardCandidate>& candidates,
                                               const std::vector<Money>& productAmounts,
                                               const std::vector<SaleServiceLine>& serviceLines, double productTaxRate,
                                               double serviceTaxRate) {
    std::vector<CheckoutValueCard> cards;
    for (const auto& candidate : candidates) {
        if (candidate.type != "value" || !candidate.usable) {
            continue;
        }
        // A card with no stored value counts as holding 0 and is skipped.
        const Money remaining = candidate.remainingValue.value_or(Money());
        if (!remaining.isPositive()) {
            continue;
        }
        std::optional<Money> eligible;
        // A card open to every service but not to products still needs a cap, so both conditions
        // must hold to leave it empty.
        if (!(candidate.scope.unrestricted() && candidate.scope.allowProducts)) {
            std::vector<Money> servicePrices;
            for (const auto& line : serviceLines) {
                if (!line.isRedeemed && candidate.scope.coversService(line.serviceId, line.categoryId)) {
                    servicePrices.push_back(line.price);
                }
            }
            const std::vector<Money> noProducts;
            eligible = valueCardScopeCap(candidate.scope.allowProducts ? productAmounts : noProducts, servicePrices,
                                         productTaxRate, serviceTaxRate);
            if (!eligible->isPositive()) {
                continue;
            }
        }
        // The cap is not cut down to the remaining value: a card with 5000 left and 8000 eligible
        // carries both figures, and the lower one limits what it can really pay.
        cards.push_back({candidate.id, candidate.name, remaining, eligible, candidate.expiresAt});
    }
    // Being stable, the sort leaves cards with the same expiry, or with none, in candidate order.
    std::stable_sort(cards.begin(), cards.end(), [](const CheckoutValueCard& a, const CheckoutValueCard& b) {
        if (a.expiresAt && b.expiresAt) {
            return *a.expiresAt < *b.expiresAt;
        }
        return a.expiresAt.has_value() && !b.expiresAt.has_value();
    });
    return cards;
}

std::optional<PricingRefusal> valueCardScopeRefusal(const ValueCardScope& card,
                                                    const std::vector<ScopedServiceLine>& serviceLines,
                                                    const std::vector<Money>& productAmounts, double productTaxRate,
                                                    double serviceTaxRate, Money amount) {
    if (card.unrestricted() && card.allowProducts) {
        return std::nullopt;
    }
    std::vector<Money> servicePrices;
    for (const auto& line : serviceLines) {
        if (line.paidByPackageOrCertificate) {
            continue;
        }
        // A missing category becomes −1, which no category list matches, yet a bound service or a
        // scope without categories can still cover the line.
        if (card.coversService(line.serviceId, line.categoryId.value_or(-1))) {
            servicePrices.push_back(line.price);
        }
    }
    const std::vector<Money> noProducts;
    const Money cap = valueCardScopeCap(card.allowProducts ? productAmounts : noProducts, servicePrices,
                                        productTaxRate, serviceTaxRate);
    if (amount > cap) {
        return PricingRefusal{400, "package_scope"};
    }
    return std::nullopt;
}

} // namespace glimmerpad::pricing
