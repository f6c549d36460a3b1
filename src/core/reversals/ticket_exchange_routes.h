#pragma once

// Product exchanges on a completed ticket: the read-only preview of what an exchange would collect or
// give back, and the exchange itself, booked in one transaction.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/ticket_reversal_routes.h"

#include <memory>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class TicketExchangeRoutes {
public:
    TicketExchangeRoutes(const RouteDeps& deps, TicketReversalServices services = {});
    void mount(Router& router);

    // The exchange itself at the routes' clock, without the replay record of the route: the request
    // carries the staff member's action token and the body a device sends. The demonstration data
    // book their exchanges through it.
    HttpResponse exchangeCommand(HttpRequest& request, std::int64_t ticketId);

private:
    HttpResponse exchangePreview(HttpRequest& request);
    HttpResponse exchange(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::shared_ptr<obs::ObsLogger> logger_;
    TicketReversalServices services_;
    ReversalPlanner planner_;
};

} // namespace glimmerpad::network
