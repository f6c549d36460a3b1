#pragma once

// The device's one client of the primary's card journal routes, of a ticket's card sale and of the
// ticket routes that change a card sale (tip adjustment, card refund, card void). One request per
// operation, nothing cached, nothing retried: failures are the client's errors (network::ApiError)
// or, for a reply of the wrong shape, models::JsonDecodeError.

#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/card_transactions/data/reversal_preview.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class ApiClient;
struct ApiReply;
struct ApiRequest;
}

namespace glimmerpad::card_transactions {

class CardTransactionRepository {
public:
    // The current primary's client, read at each request (the client is built again when the role
    // or the primary's address changes).
    using ClientGetter = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit CardTransactionRepository(ClientGetter client) : client_(std::move(client)) {}
    explicit CardTransactionRepository(std::shared_ptr<network::ApiClient> client);

    // The journal of a date range ("yyyy-MM-dd" texts); `q` is sent only when not empty.
    QCoro::Task<CardTransactionsResult> fetch(QString from, QString to, QString q);
    // The unsettled rows.
    QCoro::Task<CardTransactionsResult> fetchOpenBatch(QString q);
    // The open batch of a terminal scope: none reads every open row, an empty address only the rows
    // that name no terminal.
    QCoro::Task<UnsettledCardSummary> unsettledSummary(std::optional<QString> terminalIp);
    // Every open row, with its totals per terminal address.
    QCoro::Task<AllUnsettledCards> allUnsettled();
    // `actionScope`: the elevation token of the privileged action the close belongs to, if any.
    QCoro::Task<BatchCloseResult> closeBatch(std::optional<std::int64_t> actorStaffId, std::optional<QString> batchNo,
                                             std::optional<QString> terminalIp, std::optional<QDateTime> cutoffAt,
                                             bool onlyTerminal = false,
                                             std::optional<std::string> actionScope = std::nullopt);
    static nlohmann::ordered_json closeBatchBody(const std::optional<std::int64_t>& actorStaffId,
                                                 const std::optional<QString>& batchNo,
                                                 const std::optional<QString>& terminalIp,
                                                 const std::optional<QDateTime>& cutoffAt, bool onlyTerminal);
    // The lookups below take the client's limits, or `within` each way when given (the card
    // terminal's recovery waits no longer than that).
    // The merchant number of the newest journal row that has one.
    QCoro::Task<std::optional<std::string>> latestMerchantNo(std::optional<std::chrono::milliseconds> within = std::nullopt);
    // The ticket's newest card sale (of that order number when given); none on 404.
    QCoro::Task<std::optional<CardTransactionDto>> saleForTicket(std::int64_t ticketId,
                                                                 std::optional<QString> merchantOrderNo,
                                                                 std::optional<std::chrono::milliseconds> within = std::nullopt);
    // The state of the unbooked card sale of that order number; none on 404, for null or a state
    // not known here.
    QCoro::Task<std::optional<UnbookedChargeState>> unbookedSaleState(
        QString merchantOrderNo, std::optional<std::chrono::milliseconds> within = std::nullopt);

    static std::string adjustTipPath(std::int64_t ticketId);
    static nlohmann::ordered_json adjustTipBody(std::int64_t actorStaffId, std::optional<nlohmann::ordered_json> cardAdjust,
                                                std::int64_t newTipCents);
    // The reply as it came; the caller reads status and body.
    QCoro::Task<network::ApiReply> adjustTip(std::int64_t actorStaffId, std::optional<nlohmann::ordered_json> cardAdjust,
                                             std::string idempotencyKey, std::int64_t newTipCents, std::int64_t ticketId);
    // Within 5 s each way, never buffered, leaving a one-time elevation in force.
    QCoro::Task<TipAdjustPreview> adjustTipPreview(TipAdjustPreviewRequest request, std::optional<std::string> replayKey);
    // True when the reply says nothing.
    QCoro::Task<bool> tipAdjustAllowed(std::int64_t ticketId);
    // The card refund and the card void of a sale, under the hold key as both the hold header and the
    // idempotency key.
    QCoro::Task<network::ApiReply> refundCardSale(std::int64_t actorStaffId, std::optional<nlohmann::ordered_json> cardReversal,
                                                  std::string holdKey, std::int64_t ticketId, Money amount);
    QCoro::Task<network::ApiReply> voidCardSale(std::int64_t actorStaffId, std::optional<nlohmann::ordered_json> cardReversal,
                                                std::string holdKey, std::int64_t ticketId);
    // What the reversal would do, planned by the primary and changing nothing; within 5 s each way,
    // never buffered, leaving a one-time elevation in force. An empty reply reads as an empty plan.
    QCoro::Task<ReversalPreviewResult> previewReversal(RefundPreviewRequest request);
    // The hold header of a request that belongs to a card reversal attempt.
    static void holdOptions(network::ApiRequest& request, const std::string& holdKey);

private:
    std::shared_ptr<network::ApiClient> client() const;
    ClientGetter client_;
};

} // namespace glimmerpad::card_transactions
