#pragma once

#include "core/utils/timer.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/shell_navigation.h"

#include <QPointer>

#include <memory>

namespace glimmerpad {
class AppLocalizations;
class AppToast;
class KitDialogs;
struct ScreenServices;
}
namespace glimmerpad::router {
class DialogHost;
}

namespace glimmerpad::boot {

class ScreenNeedsRegistry;

// The layer every screen lives under, built before the features: the root overlay's dialogs, the
// services every screen's view-model is given, and the navigation the features reach the router
// through (the router module, built after the features, lends it the router).
class ShellModule final : public RootModule {
public:
    explicit ShellModule(RootObjects& objects) : objects_(objects) {}

    // The kit objects of the engine the screens show in.
    struct EngineKit {
        QPointer<AppToast> toast;
        QPointer<AppLocalizations> localizations;
    };

    void build(const AppContext& context, utils::TimerFactory timers, EngineKit kit);
    void publish(AppContext& context) override;
    // The shell's own screen: "router", a screen that only navigates (the secondary's setup page).
    void registerScreens(ScreenNeedsRegistry& screens);

    router::DialogHost* dialogs() const { return dialogs_; }
    KitDialogs* kitDialogs() const { return kitDialogs_; }
    const std::shared_ptr<const ScreenServices>& screenServices() const { return screens_; }

private:
    RootObjects& objects_;
    router::DialogHost* dialogs_ = nullptr;
    KitDialogs* kitDialogs_ = nullptr;
    std::shared_ptr<const ScreenServices> screens_;
    LateShellNavigation* navigation_ = nullptr;
};

} // namespace glimmerpad::boot
