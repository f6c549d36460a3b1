#pragma once

// What a ticket's reversal would do, as the primary plans it before anything changes: the request
// the preview route takes and the plan it answers. The card journal and the ticket screens both
// read it, so it lives with the card journal's client.

#include "core/models/checkout_models.h"
#include "core/models/ticket_queries.h"
#include "core/utils/money.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::card_transactions {

struct RefundLineInput {
    QString sourceType;
    models::Id sourceId = 0;
    std::int64_t quantity = 0;
    nlohmann::ordered_json toJson() const;
};

nlohmann::ordered_json refundLinesJson(const std::vector<RefundLineInput>& lines);

struct RefundPreviewRequest {
    models::Id ticketId = 0;
    QString kind;                          // void, reopen, refund
    QString target = QStringLiteral("original");
    std::optional<std::vector<RefundLineInput>> lines;
    std::optional<Money> amount;
    std::optional<std::string> holdKey;
    std::optional<models::Id> cardTransactionId;
    nlohmann::ordered_json toJson() const;
};

struct VoidDepositDecisionPreview {
    QString mode = QStringLiteral("local");
    std::optional<QString> depositStatus;
    std::int64_t creditedCents = 0;
    std::int64_t remainingCents = 0;
    bool canRefund = false;
    // None unless "due" is true and something remains; a mistyped member raises JsonDecodeError.
    static std::optional<VoidDepositDecisionPreview> fromJson(models::JsonView value);
};

struct ReversalPreviewResult {
    Money creditCardAmount;
    std::optional<Money> refundAmount;
    std::optional<Money> refundableRemaining;
    std::optional<Money> maxCardRefund;
    std::optional<models::ReversalCardSale> cardReversalSale;
    std::optional<std::vector<models::ReversalCardSale>> cardSalesLeft;
    std::optional<models::RefundPayoutPreview> payout;
    std::vector<models::CustomTotal> customTotals;
    std::optional<VoidDepositDecisionPreview> depositDecision;
    std::vector<models::RefundAllocationPreviewEntry> allocations;
    // A member of the wrong type raises JsonDecodeError.
    static ReversalPreviewResult fromJson(models::JsonView value);
};

} // namespace glimmerpad::card_transactions
