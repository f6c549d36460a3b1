#pragma once

// The notifications feature: the device's bell notices. One centre reads the primary's unread
// notices every 20 s and at once when this primary's bell table or an online deposit status changed,
// has the screens re-read what new notices concern, rings the chime and shows them as toasts; one
// history pages through all notices for the drawer. The scaffold shows the bell, the drawer and the
// toasts through the published view-model.

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::notifications {

class NotificationCenter;
class NotificationHistory;
class NotificationRefreshSignal;
class NotificationRepository;
class NotificationsViewModel;

// Plays the notification chime once; fails when the platform cannot play it.
using NotificationChime = std::function<QCoro::Task<>()>;

class NotificationsModule final : public boot::FeatureModule {
public:
    explicit NotificationsModule(boot::RootObjects& objects) : objects_(objects) {}
    ~NotificationsModule() override;

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    void stop() override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<NotificationRepository> repository_;
    NotificationRefreshSignal* bells_ = nullptr;
    NotificationRefreshSignal* deposits_ = nullptr;
    NotificationCenter* centre_ = nullptr;
    NotificationHistory* history_ = nullptr;
    NotificationsViewModel* viewModel_ = nullptr;
    std::uint64_t depositListener_ = 0;
};

} // namespace glimmerpad::notifications

namespace glimmerpad::boot::providers {
// The chime of a new notice, as the platform plays it; none: silent.
inline constexpr Provider<notifications::NotificationChime> notificationChime{"notificationChimeProvider"};
// Calls `nudge` on the UI thread after every committed change of this primary's bells, for as long
// as `receiver` lives (the local API server's change stream).
inline constexpr Provider<std::function<void(QObject* receiver, std::function<void()> nudge)>> onBellsChanged{
    "onBellsChangedProvider"};
// Nudged when this primary's bell table changed: the centre reads at once.
inline constexpr Provider<notifications::NotificationRefreshSignal*> notificationRefreshSignal{
    "notificationRefreshSignalProvider"};
inline constexpr Provider<notifications::NotificationCenter*> notificationCenter{"notificationCenterProvider"};
inline constexpr Provider<notifications::NotificationHistory*> notificationHistory{"notificationHistoryProvider"};
// The bell, drawer and toasts of the main scaffold.
inline constexpr Provider<QObject*> shellNotifications{"shellNotificationsProvider"};
} // namespace glimmerpad::boot::providers
