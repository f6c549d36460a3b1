#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::customers {
class CustomerDialogPorts;
class CustomerDialogSource;
}

namespace glimmerpad::boot {

class NetworkModule;
class ObservabilityModule;
class ShellModule;

// The shared customer dialogs (add customer, same phone, the alert chain) over the primary, for
// every screen that picks or creates a customer.
class CustomersModule final : public RootModule {
public:
    explicit CustomersModule(RootObjects& objects) : objects_(objects) {}

    void build(NetworkModule& network, ObservabilityModule& obs, ShellModule& shell);
    void publish(AppContext& context) override;

    customers::CustomerDialogPorts* dialogs() const { return dialogs_; }

private:
    RootObjects& objects_;
    customers::CustomerDialogSource* source_ = nullptr;
    customers::CustomerDialogPorts* dialogs_ = nullptr;
};

} // namespace glimmerpad::boot
