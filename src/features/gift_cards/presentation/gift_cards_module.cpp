#include "features/gift_cards/presentation/gift_cards_module.h"

#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "features/gift_cards/data/pending_gift_card_refund_store.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::gift_cards {

void GiftCardsModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    repository_ = objects_.keep(std::make_shared<GiftCardAdminRepository>([services] { return services->requireClient(); }));
    promoRules_ = objects_.keep(std::make_shared<GiftCardPromoRuleRepository>([services] { return services->requireClient(); }));
    queries_ = objects_.keep(std::make_unique<GiftCardAdminQueries>(repository_, promoRules_, c.read(boot::providers::domainBus)));
    const std::shared_ptr<card_transactions::PendingCardReversalRevision> revision =
        c.read(boot::providers::pendingCardReversalStores)->revision;
    pendingRefunds_ = objects_.keep(std::make_shared<PendingGiftCardRefundStore>(
        *c.read(boot::providers::sharedPreferences), c.read(boot::providers::obsLogger), [revision] { revision->raise(); }));
}

void GiftCardsModule::publish(boot::AppContext& c) {
    c.override(boot::providers::giftCardAdminRepository, repository_);
    c.override(boot::providers::giftCardAdminQueries, queries_);
    c.override(boot::providers::giftCardPromoRuleRepository, promoRules_);
    c.override(boot::providers::pendingGiftCardRefundStore, pendingRefunds_);
}

} // namespace glimmerpad::gift_cards
