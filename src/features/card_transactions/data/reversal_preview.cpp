/*
 * Builds the JSON of a reversal preview request and reads the plan that comes back. A request
 * carries picked lines or a single amount, never both. On reading, absent members become empty
 * optionals or defaults, and nested objects go to the fromJson of their own types.
 */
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

// ticketId and holdKey are not written here; a caller that needs them in the request has to place
// them itself.
OJson RefundPreviewRequest::toJson() const {
    OJson o = OJson::object();
    o["kind"] = kind.toStdString();
    // Written just for a refund with a target other than the default: kind "void" sends no target,
    // whatever the field holds.
    if (kind == QLatin1String("refund") && target != QLatin1String("original"))
        o["target"] = target.toStdString();
    // Lines win over the amount. An empty list counts as no lines, so with an amount of 20 set the
    // amount is sent.
    if (lines && !lines->empty())
        o["lines"] = refundLinesJson(*lines);
    else if (amount)
        o["amount"] = amount->dollars();
    if (cardTransactionId)
        o["cardTransactionId"] = *cardTransactionId;
    return o;
}

std::optional<VoidDepositDecisionPreview> VoidDepositDecisionPreview::fromJson(models::JsonView value) {
    if (!value.isObject())
        return std::nullopt;
    const auto due = json::member(value, "due");
    if (!due || !due->isBoolean() || !due->asBool())
        return std::nullopt;
    // An absent member counts as 0 and so gives none, even when "due" is true; 1 cent is enough
    // for a preview.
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

ReversalPreviewResult ReversalPreviewResult::fromJson(models::JsonView value) {
    ReversalPreviewResult r;
    if (!value.isObject())
        return r;
    r.creditCardAmount = json::optMoney(value, "creditCardAmount").value_or(Money());
    r.refundAmount = json::optMoney(value, "refundAmount");
    r.refundableRemaining = json::optMoney(value, "refundableRemaining");
    r.maxCardRefund = json::optMoney(value, "maxCardRefund");
    if (const auto sale = json::member(value, "cardReversalSale"))
        r.cardReversalSale = models::ReversalCardSale::fromJson(*sale);
    // An absent or non-list member leaves the optional empty, while a list with no usable entry
    // gives a present but empty vector. Entries that yield no sale are skipped: three with one
    // unusable give two.
    if (const auto left = json::member(value, "cardSalesLeft"); left && left->isList()) {
        std::vector<models::ReversalCardSale> sales;
        for (const models::JsonView e : left->elements())
            if (auto s = models::ReversalCardSale::fromJson(e))
                sales.push_back(*s);
        r.cardSalesLeft = std::move(sales);
    }
    if (const auto payout = json::member(value, "payout"))
        r.payout = models::RefundPayoutPreview::fromJson(*payout);
    if (const auto totals = json::member(value, "customTotals"))
        r.customTotals = models::parseCustomTotals(*totals);
    if (const auto deposit = json::member(value, "depositDecision"))
        r.depositDecision = VoidDepositDecisionPreview::fromJson(*deposit);
    r.allocations = json::list<models::RefundAllocationPreviewEntry>(value, "allocations");
    return r;
}

} // namespace glimmerpad::card_transactions
