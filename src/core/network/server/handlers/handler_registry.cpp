#include "core/network/server/handlers/handler_registry.h"

#include "core/network/lan/lan_auth.h"
#include "core/network/server/handlers/catalog_routes.h"

#include <stdexcept>

namespace glimmerpad::network {

HandlerSet registerHandlers(Router& router, const ServerDeps& deps) {
    if (!deps.lanAuth || !deps.roster)
        throw std::logic_error("a server needs its LAN service and roster");
    HealthSources health = deps.health;
    if (deps.database && !health.mutationEpoch)
        health = databaseHealthSources(*deps.database);

    HandlerSet set;
    set.health = &router.mount<HealthHandler>(std::move(health), deps.deviceId);
    if (deps.database && deps.actionTokens)
        mountCatalogueAndSettings(router, deps);
    set.lan = &router.mount<LanHandler>(*deps.lanAuth, *deps.roster);
    return set;
}

} // namespace glimmerpad::network
