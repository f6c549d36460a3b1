#pragma once

// The catalogue as the device reads it: the one set of cached catalogue reads that every screen
// showing or selling the catalogue watches (the cart's add-ons too), made over the device's API
// client and the data bus.

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::settings {

class CatalogueQueries;

class CatalogueModule final : public boot::FeatureModule {
public:
    explicit CatalogueModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "menu": the menu screen over the catalogue's reads and the store's menu languages;
    // "categoryItems": the items of one category.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    CatalogueQueries* queries_ = nullptr;
};

} // namespace glimmerpad::settings

namespace glimmerpad::boot::providers {
// The catalogue's cached reads (categories, services, products, add-on links, booking windows).
inline constexpr Provider<settings::CatalogueQueries*> catalogueQueries{"catalogueQueriesProvider"};
} // namespace glimmerpad::boot::providers
