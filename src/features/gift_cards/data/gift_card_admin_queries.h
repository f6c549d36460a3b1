#pragma once

// The gift card reads that screens share: the cards by search text, one card by id, one card's
// ledger, and the promotion rules (all of them, and those active now). Each is one read while watched, and read again once when a write's reply names the gift
// cards domain.

#include "core/data/keyed_read_cache.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace glimmerpad::data {
class DomainBus;
}

namespace glimmerpad::gift_cards {

using GiftCardList = std::vector<GiftCardAdminDto>;
using GiftCardLedger = std::vector<GiftCardTxnDto>;

// A card's key in byId() and transactions(): its id in decimal.
QString giftCardKey(std::int64_t id);

class GiftCardAdminQueries {
public:
    // `repository` outlives the queries; without a bus nothing reads again on its own.
    GiftCardAdminQueries(std::shared_ptr<GiftCardAdminRepository> repository,
                         std::shared_ptr<GiftCardPromoRuleRepository> promoRules, data::DomainBus* bus);

    // By search text (the empty text lists every card).
    data::KeyedReadCache<GiftCardList>& cards() { return cards_; }
    data::KeyedReadCache<GiftCardLedger>& transactions() { return transactions_; }
    data::KeyedReadCache<GiftCardAdminDto>& byId() { return byId_; }
    // Under wholeStore().
    data::KeyedReadCache<PromoRuleList>& allPromoRules() { return allPromoRules_; }
    data::KeyedReadCache<PromoRuleList>& activePromoRules() { return activePromoRules_; }

    // The one key of the reads that have no key of their own.
    static QString wholeStore() { return QStringLiteral("store"); }

private:
    std::shared_ptr<GiftCardAdminRepository> repository_;
    data::KeyedReadCache<GiftCardList> cards_;
    data::KeyedReadCache<GiftCardLedger> transactions_;
    data::KeyedReadCache<GiftCardAdminDto> byId_;
    data::KeyedReadCache<PromoRuleList> allPromoRules_;
    data::KeyedReadCache<PromoRuleList> activePromoRules_;
};

} // namespace glimmerpad::gift_cards
