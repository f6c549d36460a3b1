#pragma once

// One row of the primary's card journal as the device reads it, and the small records of the
// journal's other replies. Amounts are whole cents read from the primary's dollar figures.

#include "core/models/json_read.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::card_transactions {

using models::Json;

// How a listed row counts: a sale not fully reversed, a sale a void fully reversed, a refund row.
// A row without a bucket is not listed (a fully refunded sale, a void row).
enum class CardTxBucket { sale, voided, refund };

// The views of the card transactions screen: Current Batch, History, Online Transactions.
enum class CardTxTab { openBatch, byDate, online };

// The bucket of a row with these facts; none when it is not listed.
std::optional<CardTxBucket> cardTxBucket(bool fullyReversed, const std::optional<QString>& reversalKind,
                                         const QString& transType);

struct CardTransactionDto {
    std::int64_t id = 0;
    QDateTime createdAt;
    Money amount;
    QString transType = QStringLiteral("sale");
    std::optional<QString> cardBrand;
    std::optional<QString> cardLast4;
    std::optional<QString> authCode;
    std::optional<QString> transNo;
    std::optional<QString> merchantOrderNo;
    std::optional<QString> terminalIp;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> orderNumber;
    bool settled = false;
    Money reversedAmount;
    std::optional<QString> reversalKind;
    std::optional<QDateTime> origSaleCreatedAt;
    bool tipAdjustable = false;
    bool tipBlockedByDepositRefund = false;
    std::optional<bool> fullyReversed; // the primary's verdict, when it gave one
    std::optional<Money> baseAmount;
    std::optional<Money> effectiveTip;

    // Fails with models::JsonDecodeError on a missing required member or a member of the wrong kind,
    // also among the members that are checked but not kept (refNo, responseCode, ...). A member
    // given twice counts as its last value (card_journal_reader.cpp).
    static CardTransactionDto fromJson(models::JsonView object);

    bool isSale() const { return transType == u"sale"; }
    // The primary's verdict; without one, a sale with something reversed that a void reversed or
    // whose reversed amount reaches its amount.
    bool isFullyReversed() const;
    std::optional<CardTxBucket> bucket() const {
        return cardTxBucket(isFullyReversed(), reversalKind, transType);
    }
    // A sale that a tip entry, a reprint, a void or a refund may act on.
    bool isReversableSale() const;

    bool operator==(const CardTransactionDto&) const = default;
};

struct CardTxCounts {
    std::int64_t count = 0;
    std::int64_t refundsCount = 0;
    std::int64_t salesCount = 0;
    std::int64_t voidsCount = 0;
    bool operator==(const CardTxCounts&) const = default;
};

// The rows that have a bucket, in their order.
std::vector<CardTransactionDto> listedCardTxRows(const std::vector<CardTransactionDto>& rows);
CardTxCounts countCardTxBuckets(const std::vector<std::optional<CardTxBucket>>& buckets);
CardTxCounts countListedCardTx(const std::vector<CardTransactionDto>& rows);

// The reply of a journal read: its rows (newest first, as the primary sent them) and, on a read of
// a date range, the range's total.
struct CardTransactionsResult {
    std::vector<CardTransactionDto> transactions;
    std::optional<Money> rangeTotal;

    // "transactions" a list of rows, "totalCount" and "totalAmount" numbers (not kept); one bad row
    // fails the whole read. A "rangeSummary" without a numeric "total" gives no range total.
    static CardTransactionsResult fromJson(models::JsonView object);
    // The same over the reply's text; text that is no JSON fails naming "card transactions".
    static CardTransactionsResult parse(const std::string& body);
};

struct UnsettledCardSummary {
    std::int64_t count = 0;
    std::int64_t salesCount = 0;
    std::int64_t voidsCount = 0;
    std::int64_t refundsCount = 0;
    Money total;
    Money tipsTotal;
    static UnsettledCardSummary fromJson(models::JsonView object);
};

struct TerminalUnsettledTotals {
    std::optional<QString> terminalIp; // none: rows that name no terminal
    std::int64_t count = 0;
    Money total;
    static TerminalUnsettledTotals fromJson(models::JsonView object);
};

struct AllUnsettledCards {
    std::vector<TerminalUnsettledTotals> byTerminal;
    std::int64_t count = 0;
    Money total;
    static AllUnsettledCards fromJson(models::JsonView object);
};

struct BatchCloseResult {
    std::optional<QString> batchNo; // none when nothing was covered
    std::int64_t count = 0;
    Money total;
    static BatchCloseResult fromJson(models::JsonView object);
};

struct TipAdjustPreviewRequest {
    std::int64_t ticketId = 0; // the route's, not the body's
    std::int64_t newTipCents = 0;
    QString merchantOrderNo;
    Json toJson() const;
};

// The primary's figures of a tip change; complete when all five came.
struct TipAdjustPreview {
    std::optional<Money> oldTip;
    std::optional<Money> newTip;
    std::optional<Money> tipDelta;
    std::optional<Money> newCardAmount;
    std::optional<Money> newTicketTotal;
    bool complete() const { return oldTip && newTip && tipDelta && newCardAmount && newTicketTotal; }
    // Any JSON number is taken; a member of another kind is left out. A reply that is no object
    // gives an empty preview.
    static TipAdjustPreview fromJson(models::JsonView value);
};

// The state of an unbooked card charge of kind sale, as the primary names it.
enum class UnbookedChargeState { open, applied, refunded, resolved };
std::optional<UnbookedChargeState> unbookedChargeStateOf(const std::string& name);

} // namespace glimmerpad::card_transactions
