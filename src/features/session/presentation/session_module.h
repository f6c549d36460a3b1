#pragma once

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QMetaObject>

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}
namespace glimmerpad::staff {
class CashSessionPort;
}

namespace glimmerpad::session {

class CurrentSessionStore;
class SessionPanelViewModel;
struct SessionScreenServices;

// The cash session screens: the device's current-session store (which answers the top bar's pill,
// through the staff feature's slots it fills), the session popover's panel, what the close-out
// screen and its dialogs are given, and the close-out screen's needs.
class SessionModule final : public boot::FeatureModule {
public:
    explicit SessionModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "sessionCloseout": the close-out of the location's session, in view or close mode.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;
    void stop() override;

private:
    boot::RootObjects& objects_;
    CurrentSessionStore* store_ = nullptr;
    std::shared_ptr<staff::CashSessionPort> port_;
    std::shared_ptr<SessionScreenServices> services_;
    SessionPanelViewModel* panel_ = nullptr;
    QMetaObject::Connection signedInWatch_;
    QMetaObject::Connection changeWatch_;
};

} // namespace glimmerpad::session

// What the cash session feature publishes.
namespace glimmerpad::boot::providers {
// What the cash session screens are given besides the screen services.
inline constexpr Provider<std::shared_ptr<const session::SessionScreenServices>> sessionScreenServices{"sessionScreenServicesProvider"};
} // namespace glimmerpad::boot::providers
