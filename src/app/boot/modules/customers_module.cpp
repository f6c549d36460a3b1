/*
 * Builds the customer data source and the dialogs that use it, then publishes the dialogs for
 * other screens. build() must come before publish(), and the shell's dialogs must already exist
 * because they are dereferenced here.
 */
#include "app/boot/modules/customers_module.h"

#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/boot/providers.h"
#include "core/network/providers/api_client_provider.h"
#include "features/customers/data/customer_dialog_source.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customers_module.h"

namespace glimmerpad::boot {

void CustomersModule::build(NetworkModule& network, ObservabilityModule& obs, ShellModule& shell) {
    network::ApiClientProvider* api = &network.providers().apiClientProvider();
    // The client is fetched through the provider at each use. The source is made first because the
    // dialogs take a reference to it.
    source_ = objects_.keep(std::make_unique<customers::CustomerDialogSource>([api] { return api->client(); }));
    const ObservabilityModule* o = &obs;
    dialogs_ = objects_.keep(std::make_unique<customers::CustomerDialogPorts>(
        *shell.kitDialogs(), *source_, [o](const std::string& message, std::exception_ptr error) {
            o->reportWarning("error", message, {{"reason", "add_customer_failed"}}, error);
        }));
}

void CustomersModule::publish(AppContext& c) {
    c.override(providers::customerDialogs, dialogs_);
}

} // namespace glimmerpad::boot
