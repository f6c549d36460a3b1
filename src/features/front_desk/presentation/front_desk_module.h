#pragma once

#include "core/device/change_listeners.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::checkin {

class CartPanelViewModel;
class CloudUploadBannerViewModel;

// What the front desk ("/check-in") is made with: its queue and strips, the catalogue and the cart
// panel.
struct FrontDeskScreenNeeds {
    FrontDeskScreenDeps desk;
    CataloguePanelPorts catalogue;
    CartPanelViewModel* cartPanel = nullptr;
};

// The dashboard: the cloud upload notice the main scaffold shows above the screens, and the front
// desk screen's needs.
class FrontDeskModule final : public boot::FeatureModule {
public:
    explicit FrontDeskModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "frontDesk".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;
    void stop() override;

private:
    boot::RootObjects& objects_;
    CloudUploadBannerViewModel* cloudNotice_ = nullptr;
    device::Subscription roleWatch_;
};

// The dashboard's ports as the container holds them.
FrontDeskScreenDeps frontDeskScreenDeps(const boot::AppContext& context);

} // namespace glimmerpad::checkin
