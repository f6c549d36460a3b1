#include "features/card_transactions/data/card_transaction_dto.h"

namespace glimmerpad::card_transactions {

namespace json = models::json;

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

CardTransactionDto CardTransactionDto::fromJson(const Json& object) {
    json::requireObject(object, "card transaction");
    CardTransactionDto r;
    r.id = json::whole(object, "id");
    r.createdAt = json::dateTime(object, "createdAt");
    r.amount = json::money(object, "amount");
    r.transType = json::optText(object, "transType").value_or(QStringLiteral("sale"));
    r.cardBrand = json::optText(object, "cardBrand");
    r.cardLast4 = json::optText(object, "cardLast4");
    r.authCode = json::optText(object, "authCode");
    r.transNo = json::optText(object, "transNo");
    r.merchantOrderNo = json::optText(object, "merchantOrderNo");
    r.terminalIp = json::optText(object, "terminalIp");
    r.ticketId = json::optWhole(object, "ticketId");
    r.orderNumber = json::optWhole(object, "orderNumber");
    r.settled = json::boolean(object, "settled");
    r.reversedAmount = json::optMoney(object, "reversedAmount").value_or(Money());
    r.reversalKind = json::optText(object, "reversalKind");
    r.origSaleCreatedAt = json::optDateTime(object, "origSaleCreatedAt");
    r.tipAdjustable = json::boolean(object, "tipAdjustable");
    r.tipBlockedByDepositRefund = json::boolean(object, "tipBlockedByDepositRefund");
    if (const Json* v = json::member(object, "fullyReversed")) {
        if (!v->is_boolean())
            json::fail("fullyReversed", "must be a boolean");
        r.fullyReversed = v->get<bool>();
    }
    r.baseAmount = json::optMoney(object, "baseAmount");
    r.effectiveTip = json::optMoney(object, "effectiveTip");
    for (const char* key : {"refNo", "responseCode", "transStatus", "payScenario", "transport", "batchNo"})
        json::checkOptText(object, key);
    json::checkOptNumber(object, "paymentId");
    json::checkOptNumber(object, "tipAmount");
    return r;
}

bool CardTransactionDto::isFullyReversed() const {
    if (fullyReversed)
        return *fullyReversed;
    if (!isSale() || !reversedAmount.isPositive())
        return false;
    // Whole cents: reaching the amount to within half a cent is reaching it.
    return (reversalKind && *reversalKind == u"void") || reversedAmount >= amount;
}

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

CardTransactionsResult CardTransactionsResult::fromJson(const Json& object) {
    json::requireObject(object, "card transactions");
    CardTransactionsResult r;
    r.transactions = json::list<CardTransactionDto>(object, "transactions", true);
    json::checkNumber(object, "totalCount");
    json::checkNumber(object, "totalAmount");
    if (const Json* range = json::member(object, "rangeSummary"); range && range->is_object())
        if (const Json* total = json::member(*range, "total"); total && total->is_number())
            r.rangeTotal = Money::fromDollars(total->get<double>());
    return r;
}

UnsettledCardSummary UnsettledCardSummary::fromJson(const Json& object) {
    json::requireObject(object, "unsettled card summary");
    UnsettledCardSummary s;
    s.count = json::whole(object, "count");
    s.total = json::money(object, "total");
    s.salesCount = json::optWhole(object, "salesCount").value_or(s.count);
    s.voidsCount = json::optWhole(object, "voidsCount").value_or(0);
    s.refundsCount = json::optWhole(object, "refundsCount").value_or(0);
    s.tipsTotal = json::optMoney(object, "tipsTotal").value_or(Money());
    return s;
}

TerminalUnsettledTotals TerminalUnsettledTotals::fromJson(const Json& object) {
    TerminalUnsettledTotals t;
    t.terminalIp = json::optText(object, "terminalIp");
    t.count = json::whole(object, "count");
    t.total = json::money(object, "total");
    return t;
}

AllUnsettledCards AllUnsettledCards::fromJson(const Json& object) {
    json::requireObject(object, "unsettled cards");
    AllUnsettledCards a;
    a.count = json::whole(object, "count");
    a.total = json::money(object, "total");
    a.byTerminal = json::list<TerminalUnsettledTotals>(object, "byTerminal");
    return a;
}

BatchCloseResult BatchCloseResult::fromJson(const Json& object) {
    json::requireObject(object, "batch close");
    BatchCloseResult b;
    b.count = json::whole(object, "count");
    b.total = json::money(object, "total");
    b.batchNo = json::optText(object, "batchNo");
    return b;
}

Json TipAdjustPreviewRequest::toJson() const {
    Json body = Json::object();
    body["newTipCents"] = newTipCents;
    body["merchantOrderNo"] = merchantOrderNo.toStdString();
    return body;
}

TipAdjustPreview TipAdjustPreview::fromJson(const Json& value) {
    TipAdjustPreview p;
    if (!value.is_object())
        return p;
    auto figure = [&](const char* key) -> std::optional<Money> {
        const Json* v = json::member(value, key);
        if (!v || !v->is_number())
            return std::nullopt;
        return Money::fromDollars(v->get<double>());
    };
    p.oldTip = figure("oldTip");
    p.newTip = figure("newTip");
    p.tipDelta = figure("tipDelta");
    p.newCardAmount = figure("newCardAmount");
    p.newTicketTotal = figure("newTicketTotal");
    return p;
}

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
