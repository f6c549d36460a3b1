#pragma once

// The device's client of the primary's store gift card routes: the cards, one card with its
// ledger, activation, balance adjustment, and the refund of a card's purchase (preview, refund and
// the booking of a refund payout). It keeps nothing: every call goes to the primary.

#include "core/models/checkout_models.h"
#include "core/models/json_read.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::gift_cards {

using models::Json;

struct GiftCardAdminDto {
    std::int64_t id = 0;
    QString code;
    Money balance;
    bool active = true; // absent reads as active
    std::optional<QDateTime> createdAt;

    static GiftCardAdminDto fromJson(models::JsonView object);
    bool operator==(const GiftCardAdminDto&) const = default;
};

struct GiftCardTxnDto {
    std::int64_t id = 0;
    QString type; // "issue", "refund", "adjust", "redeem", "bonus", ...
    Money amount;
    Money balanceAfter;
    std::optional<QString> reason;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> orderNumber;
    std::optional<QDateTime> createdAt;
    std::optional<std::int64_t> promoRuleId;

    static GiftCardTxnDto fromJson(models::JsonView object);
    bool operator==(const GiftCardTxnDto&) const = default;
};

struct GiftCardRefundLeg {
    Money amount;
    QString method; // a payment method's wire name ("cash", "credit_card", "custom:<name>")
    bool operator==(const GiftCardRefundLeg&) const = default;
};

// What refunding a card's purchase would do.
struct GiftCardRefundPreview {
    std::optional<std::int64_t> ticketId; // none when the card was not sold on a ticket
    Money purchaseAmount;
    std::vector<GiftCardRefundLeg> legs;
    Money creditCardAmount;
    std::optional<bool> terminalReversible;
    std::optional<models::RefundPayoutPreview> payout;
    std::optional<Money> cashAmount;

    static GiftCardRefundPreview fromJson(models::JsonView object);
};

class GiftCardAdminRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit GiftCardAdminRepository(ClientSource client) : client_(std::move(client)) {}

    // Inactive cards too; the search only when not empty.
    QCoro::Task<std::vector<GiftCardAdminDto>> listAll(QString search);
    // With a limit, each step of the request (connecting, sending, the answer) gets no longer.
    QCoro::Task<GiftCardAdminDto> getById(std::int64_t id, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    QCoro::Task<std::vector<GiftCardTxnDto>> fetchTransactions(std::int64_t id);
    // `amount` signed. Never buffered: a write kept for later while the caller hears of a failure
    // would be sent twice by a second attempt.
    QCoro::Task<> adjust(std::int64_t id, QString reason, std::optional<std::int64_t> staffId, Money amount,
                         std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> activate(std::int64_t id, std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> deactivate(std::int64_t id, std::optional<std::string> actionToken = std::nullopt);
    // Under the card reversal hold; never buffered; 5 s to send and 5 s to answer.
    QCoro::Task<GiftCardRefundPreview> refundPreview(std::int64_t id, std::string holdKey);

    struct RefundRequest {
        std::optional<std::string> actionToken;
        bool bookOnly = false; // sent only when set
        std::optional<Json> cardReversal;
        std::string holdKey;
        std::string idempotencyKey;
        std::optional<std::int64_t> staffId;
    };
    // The refunded amount when the primary names it.
    QCoro::Task<std::optional<Money>> refund(std::int64_t id, RefundRequest request);
    // {"staffId" (when given), "refundPayout"}.
    static Json refundBody(const Json& payout, std::optional<std::int64_t> staffId);
    // Books a refund payout: `key` is both the idempotency key and the hold key.
    QCoro::Task<> commitRefund(std::int64_t id, std::optional<std::string> actionToken, Json body, std::string key);

private:
    ClientSource client_;
};

} // namespace glimmerpad::gift_cards
