#pragma once

#include "core/device/change_listeners.h"
#include "core/models/permission.h"
#include "core/utils/timer.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

namespace glimmerpad {
class AppLocalizations;
class AppToast;
class KitDialogs;
struct ScreenServices;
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
namespace glimmerpad::checkin {
class CloudUploadBannerViewModel;
}

namespace glimmerpad::boot {

class DeviceModule;
class NetworkModule;
class ObservabilityModule;
class SignInModule;
class StaffModule;

// The frame every screen lives in: the root overlay's dialogs, the services every screen's
// view-model is given, the screen router with its elevation scope and sign-out guard, and the main
// scaffold.
class ShellModule final : public RootModule {
public:
    explicit ShellModule(RootObjects& objects) : objects_(objects) {}

    // The kit objects of the engine the screens show in.
    struct EngineKit {
        QPointer<AppToast> toast;
        QPointer<AppLocalizations> localizations;
    };

    // The dialogs first: the staff module's sign-in hooks open them.
    void buildDialogs(DeviceModule& device, NetworkModule& network, ObservabilityModule& obs,
                      utils::TimerFactory timers, EngineKit kit);
    void buildNavigation(DeviceModule& device, NetworkModule& network, ObservabilityModule& obs, SignInModule& signIn,
                         StaffModule& staff, utils::TimerFactory timers);
    // Once the container is filled and every screen's needs are registered: the page host's maker
    // of screens reads them.
    void buildScreenFactory(const AppContext& context, const ScreenNeedsRegistry& needs);
    void publish(AppContext& context) override;
    void stop() override;

    router::ScreenFactory* screenFactory() const { return screenFactory_; }
    router::DialogHost* dialogs() const { return dialogs_; }
    KitDialogs* kitDialogs() const { return kitDialogs_; }
    router::AppRouter* router() const { return router_; }
    scaffold::MainScaffoldModel* scaffold() const { return scaffold_; }
    const std::shared_ptr<const ScreenServices>& screenServices() const { return screens_; }

private:
    QCoro::Task<std::optional<std::string>> recoveryPrompt(bool reauthenticate, std::optional<Permission> permission);

    RootObjects& objects_;
    router::DialogHost* dialogs_ = nullptr;
    KitDialogs* kitDialogs_ = nullptr;
    std::shared_ptr<const ScreenServices> screens_;
    EngineKit kit_;
    router::AppRouter* router_ = nullptr;
    router::RouteElevationBinding* elevationScope_ = nullptr;
    router::LogoutScreenGuard* logoutGuard_ = nullptr;
    scaffold::MainScaffoldModel* scaffold_ = nullptr;
    checkin::CloudUploadBannerViewModel* cloudNotice_ = nullptr;
    device::Subscription roleWatch_;
    router::ScreenFactory* screenFactory_ = nullptr;
    NetworkModule* network_ = nullptr;
    SignInModule* signIn_ = nullptr;
    router::StaffSessionGate* gate_ = nullptr;
    router::PrivilegePrompt* prompt_ = nullptr;
    device::Subscription signOutWatch_;
    bool wasSignedIn_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~ShellModule() override { *alive_ = false; }
};

} // namespace glimmerpad::boot
