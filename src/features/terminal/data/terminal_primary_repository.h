#pragma once

// The primary's routes the card terminal features call: the ticket's card sale and the unbooked
// charge queue (recovery), the card reversal hold, the commits of refund payouts, and the merchant
// number of the card journal. Failures are the client's errors (network::ApiError).

#include "core/terminal/pending_sale_recovery.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::terminal {

class TerminalPrimaryRepository {
public:
    using ClientGetter = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit TerminalPrimaryRepository(ClientGetter client) : client_(std::move(client)) {}

    // The ticket's card sale (with that order number when given); none on 404.
    QCoro::Task<std::optional<nlohmann::ordered_json>> saleForTicket(std::int64_t ticketId,
                                                                     std::optional<std::string> merchantOrderNo);
    // The state of an unbooked charge by its order number; none on 404 or for a state not known here.
    QCoro::Task<std::optional<UnbookedChargeState>> unbookedSaleState(std::string merchantOrderNo);
    QCoro::Task<std::optional<std::string>> latestMerchantNo();
    // The number staff know the ticket by; none while it has none.
    QCoro::Task<std::optional<std::int64_t>> ticketOrderNumber(std::int64_t ticketId);

    QCoro::Task<> acquireHold(std::string key, std::int64_t ticketId, nlohmann::ordered_json body);
    QCoro::Task<> releaseHold(std::string key, std::int64_t ticketId);
    QCoro::Task<> clearHold(std::int64_t ticketId, std::string reason);

    // One refund with its payout, by op; see RefundPayoutCommits.
    QCoro::Task<> commitPayout(std::string op, std::int64_t ticketId, std::optional<std::int64_t> targetId,
                               nlohmann::ordered_json body, std::string idempotencyKey,
                               std::optional<std::string> actionToken);

private:
    std::shared_ptr<network::ApiClient> client() const;
    ClientGetter client_;
};

// What recovery asks of the primary, over the repository: a failed booking lookup answers false
// (within 5 s), a failed queue lookup is passed on.
class ApiPrimarySaleLookup final : public PrimarySaleLookup {
public:
    explicit ApiPrimarySaleLookup(std::shared_ptr<TerminalPrimaryRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<bool> cardSaleRecorded(PendingSale sale) override;
    QCoro::Task<std::optional<UnbookedChargeState>> queueState(std::string merchantOrderNo) override;

private:
    std::shared_ptr<TerminalPrimaryRepository> repository_;
};

} // namespace glimmerpad::terminal
