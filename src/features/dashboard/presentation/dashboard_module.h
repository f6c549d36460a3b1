#pragma once

// The dashboard feature's module: the screen at "/dashboard", where every sign-in lands, with its
// key figures read through the report store, the appointment reads and the staff statuses.

#include "features/dashboard/presentation/dashboard_overview_view_model.h"
#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::dashboard {

struct DashboardScreenNeeds {
    static constexpr bool checkedPorts = true;
    DashboardOverviewPorts overview;
};

class DashboardModule final : public boot::FeatureModule {
public:
    explicit DashboardModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "dashboard".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    // One run of failing loads files one warning, however often the screen is opened meanwhile.
    std::shared_ptr<KpiFailureStreak> streak_ = std::make_shared<KpiFailureStreak>();
};

// The dashboard's ports as the container holds them.
DashboardScreenNeeds dashboardScreenNeeds(const boot::AppContext& context, std::shared_ptr<KpiFailureStreak> streak);

} // namespace glimmerpad::dashboard
