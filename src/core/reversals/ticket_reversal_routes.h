#pragma once

// The reversal family of the ticket routes: the read-only preview of a void, reopen or refund, and the
// refund of lines or an amount of a completed ticket.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/reversal_services.h"
#include "core/sales/sale_session.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// Runs a reversal route, answering its refusals (a RefundConflictException's 409, another device's
// card reversal hold, the certificate service's refusals) and everything else as any route does.
HttpResponse guardedReversal(HttpRequest& request, const std::function<HttpResponse()>& body);

class TicketReversalRoutes {
public:
    TicketReversalRoutes(const RouteDeps& deps, TicketReversalServices services = {});
    void mount(Router& router);

    // The refund itself at the routes' clock, without the replay record of the route: the request
    // carries the staff member's action token and the body a device sends. The demonstration data
    // book their refund through it.
    HttpResponse refundCommand(HttpRequest& request, std::int64_t ticketId);

private:
    HttpResponse reversalPreview(HttpRequest& request);
    HttpResponse refund(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::shared_ptr<obs::ObsLogger> logger_;
    TicketReversalServices services_;
    ReversalPlanner planner_;
};

} // namespace glimmerpad::network
