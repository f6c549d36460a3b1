#pragma once

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::settings {

class SettingsRepository;
struct StaffAdminServices;

// The staff administration screens: the staff hub, the staff list and form, over the staff
// session's permissions and PIN elevation and the store settings they read.
class StaffAdminModule final : public boot::FeatureModule {
public:
    explicit StaffAdminModule(boot::RootObjects&) {}
    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext&) override {}
    // "staffHub", "staffList", "permissions", "timeOffTypes", "staffSchedule" and "attendanceSignin".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    std::shared_ptr<const StaffAdminServices> services_;
    std::function<QCoro::Task<int>()> onShift_;
    std::function<std::shared_ptr<SettingsRepository>()> settingsRepository_;
};

} // namespace glimmerpad::settings
