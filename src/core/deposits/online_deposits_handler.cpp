/*
 * Serves the online deposit routes and the refunds of voided tickets from one gateway. The
 * enricher and the refund routes are built on first need and then kept, so mount() and
 * refundForVoid() may come in either order and still use the same objects.
 */
#include "core/deposits/online_deposits_handler.h"

#include "core/deposits/deposit_discard_routes.h"
#include "core/deposits/deposit_enricher.h"
#include "core/deposits/deposit_list_routes.h"
#include "core/deposits/deposit_resolve_routes.h"

namespace glimmerpad::deposits {

OnlineDepositsHandler::OnlineDepositsHandler(OnlineDepositsGatewayDeps deps) : gateway_(std::move(deps)) {}

// Defined here because the unique_ptr needs the full DepositEnricher type, which the header only
// declares.
OnlineDepositsHandler::~OnlineDepositsHandler() = default;

DepositTabRefundRoutes& OnlineDepositsHandler::refunds() {
    if (!enricher_)
        enricher_ = std::make_unique<DepositEnricher>(gateway_);
    if (!refunds_)
        refunds_ = std::make_unique<DepositTabRefundRoutes>(gateway_, *enricher_);
    return *refunds_;
}

void OnlineDepositsHandler::mount(network::Router& router) {
    // Must run before the next line: refunds() also creates the enricher that the list routes
    // dereference.
    DepositTabRefundRoutes& refundRoutes = refunds();
    router.keep(std::make_shared<DepositListRoutes>(gateway_, *enricher_)).mount(router);
    refundRoutes.mount(router);
    router.keep(std::make_shared<DepositResolveRoutes>(gateway_)).mount(router);
    router.keep(std::make_shared<DepositDiscardRoutes>(gateway_)).mount(router);
}

QCoro::Task<DepositVoidRefund> OnlineDepositsHandler::refundForVoid(std::string bookingId, std::int64_t cents) {
    DepositTabRefundRoutes& routes = refunds();
    const DepositVoidRefund outcome = co_await routes.refundForVoid(std::move(bookingId), cents);
    co_return outcome;
}

} // namespace glimmerpad::deposits
