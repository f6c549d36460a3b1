#pragma once

// Product exchanges on a completed ticket: the read-only preview of what an exchange would collect or
// give back, and the exchange itself, booked in one transaction.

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

private:
    HttpResponse exchangePreview(HttpRequest& request);
    HttpResponse exchange(HttpRequest& request);
    HttpResponse exchangeCommand(HttpRequest& request, std::int64_t ticketId);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    TicketReversalServices services_;
    ReversalPlanner planner_;
};

} // namespace glimmerpad::network
