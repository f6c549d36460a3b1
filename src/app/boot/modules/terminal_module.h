#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace glimmerpad {
class AppToast;
}
namespace glimmerpad::terminal {
struct TerminalServices;
}

namespace glimmerpad::boot {

class DeviceModule;
class IdentityModule;
class NetworkModule;
class ObservabilityModule;
class ShellModule;
class SignInModule;
class StaffModule;

// The card terminal: the device's terminal from its settings, the markers and payout records in the
// device preferences, the entry points of card operations, reversals and refund payouts, and the
// host that shows their dialogs on the root overlay.
class TerminalModule final : public RootModule {
public:
    explicit TerminalModule(RootObjects& objects) : objects_(objects) {}

    void build(DeviceModule& device, IdentityModule& identity, NetworkModule& network, ObservabilityModule& obs,
               SignInModule& signIn, ShellModule& shell, StaffModule& staff, QPointer<AppToast> toast);
    void publish(AppContext& context) override;

    const std::shared_ptr<const terminal::TerminalServices>& services() const { return services_; }
    // The sign-in notice of an operation left unresolved.
    QCoro::Task<> promptRecovery();

private:
    RootObjects& objects_;
    std::shared_ptr<const terminal::TerminalServices> services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~TerminalModule() override { *alive_ = false; }
};

} // namespace glimmerpad::boot
