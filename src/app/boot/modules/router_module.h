#pragma once

#include "core/device/change_listeners.h"
#include "core/models/permission.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class PrimaryConnectionMonitor;
class MoneyFailureNotifier;
}
namespace glimmerpad::router {
class AppRouter;
class DialogHost;
class LogoutScreenGuard;
class PrivilegePrompt;
class RouteElevationBinding;
class ScreenFactory;
class StaffSessionGate;
}
namespace glimmerpad::scaffold {
class MainScaffoldModel;
}
namespace glimmerpad::staff {
class StaffSessionService;
}

namespace glimmerpad::capture {
class ObsDialogLogger;
class ObsRouteLogger;
}

namespace glimmerpad::boot {

class LateShellNavigation;
class ScreenNeedsRegistry;

// The screen router and what hangs on it, built once every feature published: the router with its
// elevation scope and sign-out guard, the main scaffold (with the features' notices), the prompt the
// API client's recovery asks through, and the page host's maker of screens over the container and
// the screens' needs. It lends the router to the navigation the features were given.
class RouterModule final : public RootModule {
public:
    explicit RouterModule(RootObjects& objects) : objects_(objects) {}
    ~RouterModule() override { *alive_ = false; }

    void build(const AppContext& context, const ScreenNeedsRegistry& screens);
    void publish(AppContext& context) override;
    void stop() override;

    router::AppRouter* router() const { return router_; }
    router::ScreenFactory* screenFactory() const { return screenFactory_; }
    scaffold::MainScaffoldModel* scaffold() const { return scaffold_; }

private:
    QCoro::Task<std::optional<std::string>> recoveryPrompt(bool reauthenticate, std::optional<Permission> permission);

    RootObjects& objects_;
    router::DialogHost* dialogs_ = nullptr;
    router::AppRouter* router_ = nullptr;
    router::RouteElevationBinding* elevationScope_ = nullptr;
    router::LogoutScreenGuard* logoutGuard_ = nullptr;
    scaffold::MainScaffoldModel* scaffold_ = nullptr;
    router::ScreenFactory* screenFactory_ = nullptr;
    capture::ObsRouteLogger* routeLog_ = nullptr;
    capture::ObsDialogLogger* dialogLog_ = nullptr;
    router::PrivilegePrompt* prompt_ = nullptr;
    LateShellNavigation* navigation_ = nullptr;
    staff::StaffSessionService* session_ = nullptr;
    network::PrimaryConnectionMonitor* linkWatch_ = nullptr;
    network::MoneyFailureNotifier* moneyFailures_ = nullptr;
    device::Subscription signOutWatch_;
    bool wasSignedIn_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::boot
