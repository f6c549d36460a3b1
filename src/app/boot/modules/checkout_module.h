#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace glimmerpad {
class AppToast;
}
namespace glimmerpad::checkout {
class CheckoutLauncher;
}
namespace glimmerpad::router {
class PrivilegePrompt;
}
namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::boot {

class NetworkModule;
class ObservabilityModule;
class PrintingModule;
class SignInModule;
class SyncModule;
class CartModule;
class TerminalModule;

// The checkout dialog: its clients over the API client, the receipts, the staff session and the card
// terminal's pending-sale records, and the launcher that shows it above every screen. The cart opens
// it through its hand-off.
class CheckoutModule final : public RootModule {
public:
    explicit CheckoutModule(RootObjects& objects) : objects_(objects) {}

    void build(NetworkModule& network, ObservabilityModule& obs, PrintingModule& printing, SignInModule& signIn,
               SyncModule& sync, TerminalModule& terminal, router::PrivilegePrompt& prompt, QPointer<AppToast> toast,
               CartModule& cart, data::DomainBus* bus, staff::StaffScheduleCache* schedule);

    checkout::CheckoutLauncher* launcher() const { return launcher_; }
    void publish(AppContext& context) override;

private:
    RootObjects& objects_;
    checkout::CheckoutLauncher* launcher_ = nullptr;
};

} // namespace glimmerpad::boot
