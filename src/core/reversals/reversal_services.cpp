/*
 * Routes one tender's share of a give-back by its method string. Package and gift cards are
 * credited at once in the caller's database, while an e-gift return is handed to the installed
 * callback, and that branch alone returns true.
 */
#include "core/reversals/reversal_services.h"

#include "core/reversals/refund_conflict.h"
#include "core/reversals/reversal_steps.h"

namespace glimmerpad::network {

bool creditTenderBack(db::AppDatabase& db, const TicketReversalServices& services, const std::string& method,
                      std::optional<std::int64_t> cardId, Money amount, const db::DateTime& time,
                      std::optional<std::int64_t> sessionId, std::int64_t ticketId, const std::string& reason,
                      std::optional<std::int64_t> refundId, const std::string& source) {
    if (!cardId)
        return false;
    // The same cardId is a customer package id, a gift card id or an e-gift deduction id,
    // depending on the method.
    if (method == "package") {
        creditPackageCardBack(db, *cardId, time, sessionId, ticketId, amount);
    } else if (method == "gift_card") {
        creditGiftCardBack(db, *cardId, time, ticketId, amount);
    } else if (method == "egift_card") {
        if (!services.egiftReturn)
            throw RefundConflictException("egift_return_unavailable");
        services.egiftReturn(db, amount.cents(), *cardId, time, reason, refundId, source);
        return true;
    }
    return false;
}

} // namespace glimmerpad::network
