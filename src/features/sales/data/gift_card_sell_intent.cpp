/*
 * Builds the one-line text of a chosen promotion and puts promotion rules into a repeatable order.
 */
#include "features/sales/data/gift_card_sell_intent.h"

#include "core/utils/money_format.h"

#include <algorithm>

namespace glimmerpad::checkin {

QString GiftCardSellIntent::promoSummary() const {
    if (plain || !amount || !bonus)
        return {};
    return ruleName + QStringLiteral("  ·  ") + utils::formatMoney(amount->dollars()) + QStringLiteral(" + ") +
           utils::formatMoney(bonus->dollars()) + QString::fromUtf8(" → ") +
           utils::formatMoney((*amount + *bonus).dollars());
}

std::vector<GiftCardPromoRule> orderedPromoRules(std::vector<GiftCardPromoRule> rules) {
    std::stable_sort(rules.begin(), rules.end(), [](const GiftCardPromoRule& a, const GiftCardPromoRule& b) {
        // The id breaks ties: rules 9 and 4 with the same threshold come out as 4, 9, whichever
        // order they arrived in.
        return a.threshold != b.threshold ? a.threshold < b.threshold : a.id < b.id;
    });
    return rules;
}

} // namespace glimmerpad::checkin
