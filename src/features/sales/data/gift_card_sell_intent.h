#pragma once

// What staff chose to sell as gift cards: a promotion (amount and bonus fixed) or a plain sale
// whose amount is asked next.

#include "core/utils/money.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {

struct GiftCardPromoRule {
    std::int64_t id = 0;
    QString name;
    Money threshold;
    Money bonus;
};

struct GiftCardSellIntent {
    bool plain = true;
    std::optional<std::int64_t> promoRuleId;
    std::optional<Money> amount;
    std::optional<Money> bonus;
    QString ruleName;

    static GiftCardSellIntent plainSale() { return {}; }
    static GiftCardSellIntent of(const GiftCardPromoRule& rule) {
        return {false, rule.id, rule.threshold, rule.bonus, rule.name};
    }
    // "<name>  ·  <amount> + <bonus> → <card value>"; empty for a plain sale.
    QString promoSummary() const;
};

// By threshold, then by id; the given list is left as it is.
std::vector<GiftCardPromoRule> orderedPromoRules(std::vector<GiftCardPromoRule> rules);

} // namespace glimmerpad::checkin
