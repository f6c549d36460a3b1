#include "features/gift_cards/presentation/gift_cards_module.h"

#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::gift_cards {

void GiftCardsModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    repository_ = objects_.keep(std::make_shared<GiftCardAdminRepository>([services] { return services->requireClient(); }));
    queries_ = objects_.keep(std::make_unique<GiftCardAdminQueries>(repository_, c.read(boot::providers::domainBus)));
}

void GiftCardsModule::publish(boot::AppContext& c) {
    c.override(boot::providers::giftCardAdminRepository, repository_);
    c.override(boot::providers::giftCardAdminQueries, queries_);
}

} // namespace glimmerpad::gift_cards
