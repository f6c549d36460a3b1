#include "features/card_transactions/data/reversal_preview.h"

#include "core/models/json_read.h"

namespace glimmerpad::card_transactions {

namespace json = models::json;
using OJson = nlohmann::ordered_json;

OJson RefundLineInput::toJson() const {
    return OJson{{"sourceType", sourceType.toStdString()}, {"sourceId", sourceId}, {"quantity", quantity}};
}

OJson refundLinesJson(const std::vector<RefundLineInput>& lines) {
    OJson out = OJson::array();
    for (const auto& l : lines)
        out.push_back(l.toJson());
    return out;
}

OJson RefundPreviewRequest::toJson() const {
    OJson o = OJson::object();
    o["kind"] = kind.toStdString();
    if (kind == QLatin1String("refund") && target != QLatin1String("original"))
        o["target"] = target.toStdString();
    if (lines && !lines->empty())
        o["lines"] = refundLinesJson(*lines);
    else if (amount)
        o["amount"] = amount->dollars();
    if (cardTransactionId)
        o["cardTransactionId"] = *cardTransactionId;
    return o;
}

std::optional<VoidDepositDecisionPreview> VoidDepositDecisionPreview::fromJson(const OJson& value) {
    if (!value.is_object())
        return std::nullopt;
    const OJson* due = json::member(value, "due");
    if (!due || !due->is_boolean() || !due->get<bool>())
        return std::nullopt;
    const std::int64_t remaining = json::optWhole(value, "remainingCents").value_or(0);
    if (remaining <= 0)
        return std::nullopt;
    VoidDepositDecisionPreview p;
    p.mode = json::optText(value, "mode").value_or(QStringLiteral("local"));
    p.depositStatus = json::optText(value, "depositStatus");
    p.creditedCents = json::optWhole(value, "creditedCents").value_or(0);
    p.remainingCents = remaining;
    p.canRefund = json::flag(value, "canRefund");
    return p;
}

ReversalPreviewResult ReversalPreviewResult::fromJson(const OJson& value) {
    ReversalPreviewResult r;
    if (!value.is_object())
        return r;
    r.creditCardAmount = json::optMoney(value, "creditCardAmount").value_or(Money());
    r.refundAmount = json::optMoney(value, "refundAmount");
    r.refundableRemaining = json::optMoney(value, "refundableRemaining");
    r.maxCardRefund = json::optMoney(value, "maxCardRefund");
    if (r.maxCardRefund)
        r.maxCardRefundDollars = json::optDecimal(value, "maxCardRefund");
    if (const OJson* sale = json::member(value, "cardReversalSale"))
        r.cardReversalSale = models::ReversalCardSale::fromJson(*sale);
    if (const OJson* left = json::member(value, "cardSalesLeft"); left && left->is_array()) {
        std::vector<models::ReversalCardSale> sales;
        for (const auto& e : *left)
            if (auto s = models::ReversalCardSale::fromJson(e))
                sales.push_back(*s);
        r.cardSalesLeft = std::move(sales);
    }
    if (const OJson* payout = json::member(value, "payout"))
        r.payout = models::RefundPayoutPreview::fromJson(*payout);
    if (const OJson* totals = json::member(value, "customTotals"))
        r.customTotals = models::parseCustomTotals(*totals);
    if (const OJson* deposit = json::member(value, "depositDecision"))
        r.depositDecision = VoidDepositDecisionPreview::fromJson(*deposit);
    r.allocations = json::list<models::RefundAllocationPreviewEntry>(value, "allocations");
    return r;
}

} // namespace glimmerpad::card_transactions
