#pragma once

// The online deposit routes of the primary under /api/online-deposits, over one gateway: the
// deposit list, the refund, retry and mark-handled actions, the resolve and discard routes of
// refund records whose outcome is unknown; and the deposit refund a ticket void asks for, through
// the same refund routes, so both share the deposits being acted on and the deposits seen.

#include "core/deposits/deposit_tab_refund_routes.h"
#include "core/deposits/online_deposits_gateway.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace glimmerpad::deposits {

class DepositEnricher;

class OnlineDepositsHandler {
public:
    explicit OnlineDepositsHandler(OnlineDepositsGatewayDeps deps);
    ~OnlineDepositsHandler();

    void mount(network::Router& router);
    QCoro::Task<DepositVoidRefund> refundForVoid(std::string bookingId, std::int64_t cents);

    OnlineDepositsGateway& gateway() { return gateway_; }

private:
    DepositTabRefundRoutes& refunds();

    OnlineDepositsGateway gateway_;
    std::unique_ptr<DepositEnricher> enricher_;
    std::unique_ptr<DepositTabRefundRoutes> refunds_;
};

} // namespace glimmerpad::deposits
