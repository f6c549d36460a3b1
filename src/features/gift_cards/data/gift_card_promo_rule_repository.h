#pragma once

// The administration side of the store's gift card promotions on the primary: every rule, the
// rules active now, and writing a rule. It keeps nothing.

#include "core/models/gift_card_promo_rule.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::gift_cards {

using models::GiftCardPromoRuleDto;
using models::PromoStatus;
using PromoRuleList = std::vector<GiftCardPromoRuleDto>;

class GiftCardPromoRuleRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit GiftCardPromoRuleRepository(ClientSource client) : client_(std::move(client)) {}

    // As the primary counts them active now: on, started (or no start) and not ended.
    QCoro::Task<PromoRuleList> listActive();
    QCoro::Task<PromoRuleList> listAll();
    // The new rule's id.
    QCoro::Task<std::int64_t> create(models::Json body, std::optional<std::string> actionToken = std::nullopt);
    // Only the members to change.
    QCoro::Task<> update(std::int64_t id, models::Json body, std::optional<std::string> actionToken = std::nullopt);

private:
    QCoro::Task<PromoRuleList> list(bool activeOnly);
    ClientSource client_;
};

} // namespace glimmerpad::gift_cards
