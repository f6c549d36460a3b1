/*
 * Weighs a card refund reported by a terminal against the ticket and the card sale it names, and
 * returns nothing when it may be booked or a refusal with a code. The checks run in a fixed order,
 * from the fields of the result to the database lookups, and the first that fails settles the
 * answer. Later checks read optionals that earlier ones have shown to be set, so the order can't
 * be changed freely.
 */
#include "core/reversals/terminal_refund_check.h"

#include "core/database/app_database.h"
#include "core/observability/obs_logger.h"
#include "core/reversals/reversal_plan.h"

namespace glimmerpad::network {

namespace {

constexpr Money kTerminalHalfCent = Money::fromCents(0); // amounts are whole cents: "within 0.005" is equal

bool terminalCheckHasCardSale(db::AppDatabase& db, std::int64_t ticketId) {
    return db.selectValue("SELECT 1 FROM card_transactions WHERE ticket_id = ? AND trans_type = 'sale' LIMIT 1",
                          {ticketId})
        .has_value();
}

// A true result also tells the caller that the order number is set and not empty, which the lookup
// of the remaining amount below depends on.
bool terminalCheckIsSaleOf(db::AppDatabase& db, const std::optional<std::string>& merchantOrderNo,
                           std::int64_t ticketId) {
    if (!merchantOrderNo || merchantOrderNo->empty())
        return false;
    return db.selectValue("SELECT 1 FROM card_transactions WHERE merchant_order_no = ? AND trans_type = 'sale' AND "
                          "ticket_id = ? LIMIT 1",
                          {*merchantOrderNo, ticketId})
        .has_value();
}

} // namespace

std::optional<TerminalRefundRefusal> terminalRefundRefusal(db::AppDatabase& db, bool bookOnly,
                                                           const std::optional<TerminalReversal>& cardReversal,
                                                           const nlohmann::ordered_json& logContext,
                                                           const std::string& message, obs::ObsLogger* logger,
                                                           Money cardAmount, std::int64_t ticketId) {
    if (!cardReversal) {
        // The query comes last, so a refund booked by hand or one without card money costs no
        // database read.
        if (cardAmount.isPositive() && !bookOnly && terminalCheckHasCardSale(db, ticketId))
            return TerminalRefundRefusal{"card_reversal_required", std::nullopt, std::nullopt};
        return std::nullopt;
    }
    if (!cardReversal->merchantOrderNo || cardReversal->merchantOrderNo->empty())
        return TerminalRefundRefusal{"card_reversal_invalid", std::nullopt, std::nullopt};
    if (!cardAmount.isPositive() || !cardReversal->amount ||
        (*cardReversal->amount - cardAmount).abs() > kTerminalHalfCent)
        return TerminalRefundRefusal{"card_reversal_amount_mismatch", std::nullopt, std::nullopt};
    if (!terminalCheckIsSaleOf(db, cardReversal->origMerchantOrderNo, ticketId))
        return TerminalRefundRefusal{"card_reversal_orig_mismatch", std::nullopt, std::nullopt};
    const Money left = cardSaleRemainingFor(db, ticketId, *cardReversal->origMerchantOrderNo);
    // An exact match passes: with 25.00 left, a refund of 25.00 is accepted and 25.01 is refused.
    if (*cardReversal->amount <= left + kTerminalHalfCent)
        return std::nullopt;
    if (logger) {
        obs::ObsEventDraft event;
        event.type = "error";
        event.severity = obs::ObsSeverity::error;
        event.message = message;
        nlohmann::ordered_json context{{"reason", "card_reversal_exceeds_sale_after_terminal"}};
        // Copied before the ids below, so a caller's ticketId or moneyRisk entry is overwritten,
        // while a caller's reason replaces the one set above.
        for (const auto& [key, value] : logContext.items())
            context[key] = value;
        context["ticketId"] = ticketId;
        context["merchantOrderNo"] = *cardReversal->merchantOrderNo;
        context["origMerchantOrderNo"] = *cardReversal->origMerchantOrderNo;
        context["moneyRisk"] = true;
        event.context = std::move(context);
        logger->reportError(std::move(event));
    }
    return TerminalRefundRefusal{"card_reversal_exceeds_sale", *cardReversal->amount, left};
}

} // namespace glimmerpad::network
