#pragma once

// The store's gift cards as the primary serves them to a device: a card by its code (what the front
// desk checks before it sells a card and the checkout before it takes one as a tender), and the
// promotion rules active now (what a sale may offer).

#include "core/models/gift_card_promo_rule.h"
#include "core/models/json_read.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/data/stored_value_ports.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace glimmerpad::checkout {

using models::GiftCardPromoRuleDto;

class GiftCardRepository : public GiftCardLookup {
public:
    explicit GiftCardRepository(ClientSource client) : client_(std::move(client)) {}

    // GET /api/gift-cards/<code>, inactive cards too when asked; none when no card has that code.
    QCoro::Task<std::optional<GiftCardDto>> lookup(QString code, bool includeInactive) override;
    // GET /api/gift-card-promo-rules?activeOnly=true.
    QCoro::Task<std::vector<GiftCardPromoRuleDto>> activePromoRules();

private:
    ClientSource client_;
};

GiftCardDto giftCardFromJson(models::JsonView object);
std::vector<GiftCardPromoRuleDto> promoRulesFromJson(models::JsonView list);

} // namespace glimmerpad::checkout
