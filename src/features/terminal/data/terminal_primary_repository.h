#pragma once

// The primary's routes the card terminal features call: the ticket's card sale and the unbooked
// charge queue (recovery), the card reversal hold, the commits of refund payouts, and the merchant
// number of the card journal; the card journal's and the holds' routes through the card transactions
// feature's clients. Failures are the client's errors (network::ApiError).

#include "core/terminal/pending_sale_recovery.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"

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

    // The card journal's routes and the hold routes go through their one clients, over the current
    // primary; the lookups below give up after 5 s.
    std::shared_ptr<card_transactions::CardTransactionRepository> journal() const;
    std::shared_ptr<card_transactions::CardReversalHoldRepository> holds() const;

    // The ticket's card sale (with that order number when given); none on 404.
    QCoro::Task<std::optional<card_transactions::CardTransactionDto>> saleForTicket(
        std::int64_t ticketId, std::optional<std::string> merchantOrderNo);
    // The state of an unbooked charge by its order number, when it is one recovery acts on (applied,
    // refunded or resolved); none on 404, while it is open and for a state not known here.
    QCoro::Task<std::optional<UnbookedChargeState>> unbookedSaleState(std::string merchantOrderNo);
    QCoro::Task<std::optional<std::string>> latestMerchantNo();
    // The number staff know the ticket by; none while it has none.
    QCoro::Task<std::optional<std::int64_t>> ticketOrderNumber(std::int64_t ticketId);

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
