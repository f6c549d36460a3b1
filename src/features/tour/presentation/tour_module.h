#pragma once

// The tour feature: the guided tours that walk a new user through real screens over a copy of the
// demonstration data, their launcher, the welcome offer after a first sign-in, and the help centre
// behind the top bar's help button.

#include "core/device/change_listeners.h"
#include "features/tour/presentation/tour_actions.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::tour {

class HelpCenterViewModel;
class TourLauncher;
class TourPrefs;
class TourRunner;
class TourSandboxPort;

class TourModule final : public boot::FeatureModule {
public:
    explicit TourModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    void stop() override;

    TourLauncher* launcher() const { return launcher_; }

private:
    boot::RootObjects& objects_;
    TourPrefs* prefs_ = nullptr;
    TourLauncher* launcher_ = nullptr;
    HelpCenterViewModel* help_ = nullptr;
    device::Subscription roleWatch_;
};

} // namespace glimmerpad::tour

namespace glimmerpad::boot::providers {
// The tours' device-local flags over the device's preferences.
inline constexpr Provider<tour::TourPrefs*> tourPrefsStore{tourPrefs};
// The engine's tour runner, which the screens' overlay shows; none: every tour ends at once.
inline constexpr Provider<QPointer<tour::TourRunner>> tourRunner{"tourRunnerProvider"};
// The layer above every screen as the tours reach it: whether it is on screen, the router's go
// and the closing of its top dialog. The composition root gives it; the module adds the open cash
// session.
inline constexpr Provider<tour::TourContext> tourRootContext{"tourRootContextProvider"};
// What a successful sign-in runs to offer the welcome tour.
inline constexpr Provider<std::function<QCoro::Task<>()>> welcomeTourPrompt{"welcomeTourPromptProvider"};
// The help button of the main scaffold's top bar and its help centre.
inline constexpr Provider<QObject*> shellTours{"shellToursProvider"};
} // namespace glimmerpad::boot::providers
