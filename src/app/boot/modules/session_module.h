#pragma once

#include "core/utils/timer.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QMetaObject>

#include <memory>

namespace glimmerpad::session {
class CurrentSessionStore;
class SessionPanelViewModel;
struct SessionScreenServices;
}
namespace glimmerpad::staff {
class CashSessionPort;
}

namespace glimmerpad::boot {

class DeviceModule;
class NetworkModule;
class ObservabilityModule;
class PrintingModule;
class ShellModule;
class SignInModule;
class StaffModule;

// The cash session screens: the device's current-session store (which answers the top bar's pill),
// the session popover's panel, and what the close-out screen and its dialogs are given.
class SessionModule final : public RootModule {
public:
    explicit SessionModule(RootObjects& objects) : objects_(objects) {}

    // Before the staff module: the top bar reads the store from its start.
    void buildStore(DeviceModule& device, NetworkModule& network, utils::TimerFactory timers);
    void buildScreens(ShellModule& shell, StaffModule& staff, SignInModule& signIn, PrintingModule& printing,
                      ObservabilityModule& obs, const QString& dataDirectory);
    void publish(AppContext& context) override;
    void stop() override;

    std::shared_ptr<staff::CashSessionPort> port() const { return port_; }
    QObject* panel() const;

private:
    RootObjects& objects_;
    session::CurrentSessionStore* store_ = nullptr;
    std::shared_ptr<staff::CashSessionPort> port_;
    std::shared_ptr<session::SessionScreenServices> services_;
    session::SessionPanelViewModel* panel_ = nullptr;
    QMetaObject::Connection signedInWatch_;
    QMetaObject::Connection changeWatch_;
};

} // namespace glimmerpad::boot
