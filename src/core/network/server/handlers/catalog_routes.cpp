/*
 * Builds each handler straight from the shared dependencies and leaves it with the router, so the
 * one function here returns nothing and keeps no state of its own. The registry calls it once it
 * has a store and action tokens, after the staff and checkout handlers and before the ticket edit
 * and reversal routes.
 */
#include "core/network/server/handlers/catalog_routes.h"

#include "core/network/server/handlers/admin_handler.h"
#include "core/network/server/handlers/cloud_bridge_handlers.h"
#include "core/network/server/handlers/handler_registry.h"
#include "core/network/server/handlers/notifications_handler.h"
#include "core/network/server/handlers/obs_handler.h"
#include "core/network/server/handlers/product_handler.h"
#include "core/network/server/handlers/reference_type_handlers.h"
#include "core/network/server/handlers/service_add_on_handler.h"
#include "core/network/server/handlers/service_handler.h"
#include "core/network/server/handlers/settings_handlers.h"

namespace glimmerpad::network {

void mountCatalogueAndSettings(Router& router, const ServerDeps& deps) {
    router.mount<ServiceHandler>(deps);
    router.mount<ProductHandler>(deps);
    router.mount<CategoryHandler>(deps);
    router.mount<ServiceAddOnHandler>(deps);
    router.mount<PaymentTypeHandler>(deps);
    // One class serves both kinds of reason, so it is mounted twice, and each instance answers for
    // its own kind only.
    router.mount<ReasonTypeHandler>(deps, ReasonTypeHandler::Kind::cancel);
    router.mount<ReasonTypeHandler>(deps, ReasonTypeHandler::Kind::voidTicket);
    router.mount<StoreSettingsHandler>(deps);
    router.mount<SettingsHandler>(deps);
    router.mount<HolidayHandler>(deps);
    router.mount<NotificationsHandler>(deps);
    router.mount<CloudConfigHandler>(deps);
    router.mount<AdminHandler>(deps);
    // The bridge settings are optional; testing them here means these three handlers are built
    // only when there is a value to read.
    if (deps.cloudBridges) {
        router.mount<StoreMediaHandler>(deps);
        router.mount<MenuScanHandler>(deps);
        router.mount<CloudReportsHandler>(deps);
    }
    // Independent of the cloud bridges: either block can be present without the other.
    if (deps.obsIntake)
        router.mount<ObsHandler>(deps);
}

} // namespace glimmerpad::network
