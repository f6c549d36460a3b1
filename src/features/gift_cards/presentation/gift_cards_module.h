#pragma once

// The gift card administration feature: its client over the screen services' client (so it follows
// a client rebuilt for a new primary), the shared reads on the domain bus and the pending refund
// records. Built after the card transactions feature, whose change counter the records raise.

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::gift_cards {

class GiftCardAdminQueries;
class GiftCardAdminRepository;
class GiftCardPromoRuleRepository;

class GiftCardsModule final : public boot::FeatureModule {
public:
    explicit GiftCardsModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "giftCards", "giftCardDetail" and "loyalty".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<GiftCardAdminRepository> repository_;
    std::shared_ptr<GiftCardPromoRuleRepository> promoRules_;
    GiftCardAdminQueries* queries_ = nullptr;
};

} // namespace glimmerpad::gift_cards

// What the gift card administration feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<std::shared_ptr<gift_cards::GiftCardAdminRepository>> giftCardAdminRepository{
    "giftCardAdminRepositoryProvider"};
inline constexpr Provider<std::shared_ptr<gift_cards::GiftCardPromoRuleRepository>> giftCardPromoRuleRepository{
    "giftCardPromoRuleRepositoryProvider"};
// The cards by search text, one card by id, its ledger, and the promotion rules.
inline constexpr Provider<gift_cards::GiftCardAdminQueries*> giftCardAdminQueries{"giftCardAdminQueriesProvider"};
} // namespace glimmerpad::boot::providers
