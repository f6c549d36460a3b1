#pragma once

#include "features/sales/presentation/catalogue_panel_screen.h"
#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::checkin {

// What the quick-sale page ("/sales") is made with: the catalogue as a menu card and the cart panel.
struct SalesScreenNeeds {
    CataloguePanelPorts catalogue;
    CartPanelViewModel* cartPanel = nullptr;
};

// The sales page: it keeps no object of its own (the cart is the cart's); it registers the page's
// needs.
class SalesModule final : public boot::FeatureModule {
public:
    explicit SalesModule(boot::RootObjects&) {}

    void build(const boot::AppContext&) override {}
    // "sales".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;
};

} // namespace glimmerpad::checkin
