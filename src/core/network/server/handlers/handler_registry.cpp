/*
 * Turns one set of dependencies into a working router: it checks what is required, fills in the
 * health readers and the PIN limiter when the caller left them out, then mounts handlers in
 * matching order. How much gets mounted depends on what is present: health and LAN always, loyalty
 * and tickets with a database, the rest with a database and action tokens.
 */
#include "core/network/server/handlers/handler_registry.h"

#include "core/network/lan/lan_auth.h"
#include "core/network/server/handlers/checkout_approval_handler.h"
#include "core/network/server/handlers/checkout_quote_handler.h"
#include "core/network/server/handlers/checkout_transaction.h"
#include "core/network/server/handlers/loyalty_handler.h"
#include "core/network/server/handlers/role_handler.h"
#include "core/network/server/handlers/staff_handler.h"
#include "core/network/server/handlers/staff_schedule_handler.h"
#include "core/network/server/handlers/ticket_handler.h"
#include "core/network/server/handlers/time_clock_handler.h"
#include "core/network/server/handlers/time_off_type_handler.h"
#include "core/network/server/handlers/tip_routes.h"
#include "core/network/server/pin_attempt_limiter.h"
#include "core/network/server/handlers/catalog_routes.h"
#include "core/network/server/handlers/ticket_editing.h"
#include "core/network/server/handlers/ticket_exchange_routes.h"
#include "core/network/server/handlers/ticket_json.h"
#include "core/network/server/handlers/ticket_reversal_routes.h"
#include "core/network/server/handlers/ticket_void_routes.h"

#include <stdexcept>

namespace glimmerpad::network {

HandlerSet registerHandlers(Router& router, const ServerDeps& deps) {
    // Checked before the first mount, so a refused call leaves the router untouched; both pointers
    // are dereferenced for the LAN handler at the end.
    if (!deps.lanAuth || !deps.roster)
        throw std::logic_error("a server needs its LAN service and roster");
    HealthSources health = deps.health;
    // An empty mutationEpoch marks the readers as not supplied. The whole struct is then replaced,
    // not merged, so a caller with its own readers must set that one too.
    if (deps.database && !health.mutationEpoch)
        health = databaseHealthSources(*deps.database);

    HandlerSet set;
    set.health = &router.mount<HealthHandler>(std::move(health), deps.deviceId);
    if (deps.database)
        set.loyalty = &router.mount<LoyaltyHandler>(deps);
    if (deps.database)
        set.tickets = &router.mount<TicketHandler>(*deps.database);
    // Without both, the staff, role, schedule, time-off and time clock pointers in the set stay
    // null.
    if (deps.database && deps.actionTokens) {
        PinAttemptLimiter* pins = deps.pinAttempts;
        // Staff and time clock routes share one limiter, so wrong PINs count together. The
        // handlers get it by reference, hence the router must keep the one made here.
        if (!pins)
            pins = &router.keep(std::make_shared<PinAttemptLimiter>(deps.clock ? deps.clock : systemClock()));
        set.staff = &router.mount<StaffHandler>(deps, *pins);
        set.roles = &router.mount<RoleHandler>(deps);
        set.staffSchedules = &router.mount<StaffScheduleHandler>(deps);
        set.timeOffTypes = &router.mount<TimeOffTypeHandler>(deps);
        set.timeClock = &router.mount<TimeClockHandler>(deps, *pins);
        router.mount<CheckoutApprovalHandler>(deps);
        router.mount<TipRoutes>(deps);
        router.mount<CheckoutQuoteHandler>(deps);
        router.mount<CheckoutTransactionRoute>(deps);
    }
    if (deps.database && deps.actionTokens) {
        mountCatalogueAndSettings(router, deps);
        db::AppDatabase* store = deps.database;
        // The callback captures the store pointer by value, because it can run long after this
        // call's deps reference is gone.
        router.mount<TicketEditRoutes>(deps, TicketEditServices{},
                                       [store](std::int64_t ticketId) { return ticketJsonById(*store, ticketId); });
        TicketReversalServices reversals;
        reversals.ensureOpenSession = currentOpenSession;
        // Passed as a copy here and moved on the next line; in the other order the exchange routes
        // would receive emptied services.
        router.mount<TicketExchangeRoutes>(deps, reversals);
        router.mount<TicketReversalRoutes>(deps, std::move(reversals));
        TicketVoidServices voids;
        voids.ensureOpenSession = currentOpenSession;
        router.mount<TicketVoidRoutes>(deps, std::move(voids));
    }
    set.lan = &router.mount<LanHandler>(*deps.lanAuth, *deps.roster);
    return set;
}

} // namespace glimmerpad::network
