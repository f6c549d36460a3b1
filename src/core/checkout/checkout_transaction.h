#pragma once
// POST /api/tickets/<id>/checkout: settles one ticket in one database transaction. The legs, the stored
// value they draw, the sale of gift cards, the line taxes, the tip split, the completion and the
// customer's visit, spend and points are written together or not at all; a repeat under the same
// idempotency key is answered from its receipt by the command wrapper.
#include "core/network/http/router.h"
#include "core/sales/checkout_pricing_sources.h"
#include "core/sales/sale_session.h"
#include "core/sales/ticket_vouchers.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class CheckoutTransactionRoute {
public:
    // `vouchers` issues the certificates a sale sells and draws those its lines redeem.
    // `depositRefundUnderWay`: a checkout that would credit a deposit whose refund is under way is refused.
    CheckoutTransactionRoute(const RouteDeps& deps, std::shared_ptr<TicketVoucherService> vouchers,
                             SessionSource sessions = currentOpenSession, DepositRefundUnderWay depositRefundUnderWay = {});
    void mount(Router& router);

    // The settlement itself. A dry run (preflight) takes the same path and keeps nothing.
    HttpResponse checkout(HttpRequest& request, bool preflight = false);

    // Whether a checkout of the ticket with this body would pass, without keeping any of its writes:
    // none when it would, else the refusal the route would answer. May run inside the caller's
    // transaction (its writes are then undone as a savepoint). Store thread only.
    std::optional<HttpResponse> checkoutPreflight(const HttpRequest& request, std::int64_t ticketId,
                                                  const nlohmann::json& body);

private:
    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<std::chrono::system_clock::time_point()> clock_;
    std::shared_ptr<obs::ObsLogger> logger_;
    // Asked after a checkout that went through, so the sale reaches the cloud soon.
    std::function<void()> syncNow_;
    std::shared_ptr<TicketVoucherService> vouchers_;
    SessionSource sessions_;
    DepositRefundUnderWay depositRefundUnderWay_;
};

} // namespace glimmerpad::network
