#pragma once

// GET /api/online-deposits: the cloud's deposits, with the refunds this store started that the cloud
// does not show yet first, each with the store's facts and the actions still on offer. A view of
// what needs the store's attention merges the cloud's deposits awaiting a decision with its failed
// refunds. Only reads.

#include "core/network/http/router.h"
#include "core/online_booking/booking_deposits_client.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::deposits {

class DepositEnricher;
class OnlineDepositsGateway;

class DepositListRoutes {
public:
    DepositListRoutes(OnlineDepositsGateway& gateway, DepositEnricher& enricher) : gateway_(gateway), enricher_(enricher) {}
    void mount(network::Router& router);

    // The refunds under way (intents and proofs), newest first, as deposits of kind "pending_refund".
    std::vector<online_booking::OnlineDeposit> pendingRefundItems();

private:
    QCoro::Task<network::HttpResponse> list(network::HttpRequest& request);
    // The reply: the pending items the cloud's page does not show, then the cloud's deposits, enriched.
    network::HttpResponse listReply(const std::vector<online_booking::OnlineDeposit>& pending,
                                     const std::vector<online_booking::OnlineDeposit>& deposits,
                                     const std::optional<std::string>& nextBefore, int skipped, bool attention,
                                     bool truncated);
    // The pending items alone, with the cloud's failure beside them.
    network::HttpResponse cloudUnavailableReply(const std::vector<online_booking::OnlineDeposit>& pending,
                                                 bool attention, const network::HttpResponse& failure);

    OnlineDepositsGateway& gateway_;
    DepositEnricher& enricher_;
};

} // namespace glimmerpad::deposits
