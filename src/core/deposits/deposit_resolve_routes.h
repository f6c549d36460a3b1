#pragma once

// Settling a deposit refund whose cloud call ended without a clear answer: the cloud is asked what
// became of the deposit; a refund it shows completes the record and writes the cloud's state to the
// booking, a deposit it shows still kept clears the record once it is three minutes old (a refund
// may still be on its way), anything else leaves it and says why.

#include "core/network/http/router.h"

#include <QCoro/QCoroTask>

namespace glimmerpad::deposits {

class OnlineDepositsGateway;

class DepositResolveRoutes {
public:
    explicit DepositResolveRoutes(OnlineDepositsGateway& gateway) : gateway_(gateway) {}
    void mount(network::Router& router);

private:
    QCoro::Task<network::HttpResponse> resolveTicketRefund(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> resolveIntent(network::HttpRequest& request);

    OnlineDepositsGateway& gateway_;
};

} // namespace glimmerpad::deposits
