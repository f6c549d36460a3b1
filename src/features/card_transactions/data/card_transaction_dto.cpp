/*
 * Sorts card transaction rows into sales, voids and refunds, and reads the figures of unsettled
 * cards, batch closes and tip previews from JSON. The listing and the counting both ask a row's
 * bucket(), so the total count equals the number of rows listed. The unsettled and batch readers
 * take count and total without a fallback, while a tip preview lets any figure be absent.
 */
#include "features/card_transactions/data/card_transaction_dto.h"

namespace glimmerpad::card_transactions {

namespace json = models::json;

// A partly refunded sale stays a sale beside its refund row, which makes two listed rows. A voided
// sale and its void row make one, and so do a fully refunded sale and a single refund row.
std::optional<CardTxBucket> cardTxBucket(bool fullyReversed, const std::optional<QString>& reversalKind,
                                         const QString& transType) {
    if (transType == u"sale") {
        if (!fullyReversed)
            return CardTxBucket::sale;
        if (reversalKind && *reversalKind == u"void")
            return CardTxBucket::voided;
        return std::nullopt; // fully refunded: its refund rows stand for it
    }
    if (transType == u"refund")
        return CardTxBucket::refund;
    return std::nullopt; // a void row: the voided sale stands for it
}

bool CardTransactionDto::isFullyReversed() const {
    // The row's own flag wins even when it is false: with false, a sale of 50.00 with 50.00
    // reversed still counts as not fully reversed.
    if (fullyReversed)
        return *fullyReversed;
    // Without the flag the amounts decide. Of a 50.00 sale, 20.00 reversed is full when the kind
    // is "void" but not when it is a refund; with nothing reversed even "void" gives false.
    if (!isSale() || !reversedAmount.isPositive())
        return false;
    // Whole cents: reaching the amount to within half a cent is reaching it.
    return (reversalKind && *reversalKind == u"void") || reversedAmount >= amount;
}

// A partly refunded sale still qualifies. An empty order number counts as a missing one.
bool CardTransactionDto::isReversableSale() const {
    return isSale() && ticketId && merchantOrderNo && !merchantOrderNo->isEmpty() && !isFullyReversed();
}

std::vector<CardTransactionDto> listedCardTxRows(const std::vector<CardTransactionDto>& rows) {
    std::vector<CardTransactionDto> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        if (row.bucket())
            out.push_back(row);
    return out;
}

// Entries without a bucket are skipped, so the count can be below the size of the input: sale,
// none, refund gives 2.
CardTxCounts countCardTxBuckets(const std::vector<std::optional<CardTxBucket>>& buckets) {
    CardTxCounts c;
    for (const auto& b : buckets) {
        if (!b)
            continue;
        switch (*b) {
        case CardTxBucket::sale: ++c.salesCount; break;
        case CardTxBucket::voided: ++c.voidsCount; break;
        case CardTxBucket::refund: ++c.refundsCount; break;
        }
    }
    c.count = c.salesCount + c.voidsCount + c.refundsCount;
    return c;
}

CardTxCounts countListedCardTx(const std::vector<CardTransactionDto>& rows) {
    std::vector<std::optional<CardTxBucket>> buckets;
    buckets.reserve(rows.size());
    for (const auto& row : rows)
        buckets.push_back(row.bucket());
    return countCardTxBuckets(buckets);
}

UnsettledCardSummary UnsettledCardSummary::fromJson(models::JsonView object) {
    json::requireObject(object, "unsettled card summary");
    UnsettledCardSummary s;
    s.count = json::whole(object, "count");
    s.total = json::money(object, "total");
    // An answer that gives no breakdown is read as sales alone: a count of 7 becomes 7 sales, 0
    // voids and 0 refunds.
    s.salesCount = json::optWhole(object, "salesCount").value_or(s.count);
    s.voidsCount = json::optWhole(object, "voidsCount").value_or(0);
    s.refundsCount = json::optWhole(object, "refundsCount").value_or(0);
    s.tipsTotal = json::optMoney(object, "tipsTotal").value_or(Money());
    return s;
}

TerminalUnsettledTotals TerminalUnsettledTotals::fromJson(models::JsonView object) {
    TerminalUnsettledTotals t;
    t.terminalIp = json::optText(object, "terminalIp");
    t.count = json::whole(object, "count");
    t.total = json::money(object, "total");
    return t;
}

AllUnsettledCards AllUnsettledCards::fromJson(models::JsonView object) {
    json::requireObject(object, "unsettled cards");
    AllUnsettledCards a;
    a.count = json::whole(object, "count");
    a.total = json::money(object, "total");
    a.byTerminal = json::list<TerminalUnsettledTotals>(object, "byTerminal");
    return a;
}

BatchCloseResult BatchCloseResult::fromJson(models::JsonView object) {
    json::requireObject(object, "batch close");
    BatchCloseResult b;
    b.count = json::whole(object, "count");
    b.total = json::money(object, "total");
    b.batchNo = json::optText(object, "batchNo");
    return b;
}

// The tip goes out in cents, while the preview's figures come back in dollars.
Json TipAdjustPreviewRequest::toJson() const {
    Json body = Json::object();
    body["newTipCents"] = newTipCents;
    body["merchantOrderNo"] = merchantOrderNo.toStdString();
    return body;
}

TipAdjustPreview TipAdjustPreview::fromJson(models::JsonView value) {
    TipAdjustPreview p;
    // Anything but an object gives a preview with no figures instead of a failure.
    if (!value.isObject())
        return p;
    // A missing figure or one that is not a number becomes none, and the others are still read:
    // "3.50" sent as text is none, 3.5 is $3.50.
    auto figure = [&](const char* key) -> std::optional<Money> {
        const auto v = json::member(value, key);
        if (!v || !v->isNumber())
            return std::nullopt;
        return Money::fromDollars(v->asDouble());
    };
    p.oldTip = figure("oldTip");
    p.newTip = figure("newTip");
    p.tipDelta = figure("tipDelta");
    p.newCardAmount = figure("newCardAmount");
    p.newTicketTotal = figure("newTicketTotal");
    return p;
}

// The match is exact, case included: "Open" gives none, as does any state not named here, so
// callers have to handle none.
std::optional<UnbookedChargeState> unbookedChargeStateOf(const std::string& name) {
    if (name == "open")
        return UnbookedChargeState::open;
    if (name == "applied")
        return UnbookedChargeState::applied;
    if (name == "refunded")
        return UnbookedChargeState::refunded;
    if (name == "resolved")
        return UnbookedChargeState::resolved;
    return std::nullopt;
}

} // namespace glimmerpad::card_transactions
