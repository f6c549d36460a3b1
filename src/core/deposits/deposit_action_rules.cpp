/*
 * Decides which deposit actions are open by combining two independent tests:
 * cloudAcceptsDepositAction looks at the cloud's status and amounts, depositActionRefusal at what
 * the store itself knows. allowedDepositActions offers an action when both agree. The two database
 * checks at the end stand apart from these rules.
 */
#include "core/deposits/deposit_action_rules.h"

#include "core/database/app_database.h"

namespace glimmerpad::deposits {

bool cloudAcceptsDepositAction(const std::string& action, const std::string& status, std::int64_t chargedCents,
                               std::optional<std::int64_t> refundableCents) {
    if (action == "keep")
        return status == "decision_pending";
    if (action == "refund") {
        // A charge of 2500 cents in one of these statuses can be refunded, a charge of 0 cannot. A
        // deposit already "refunded" takes another refund while something is left, and a missing
        // remainder counts as 0.
        if (status == "captured" || status == "retained" || status == "decision_pending")
            return chargedCents > 0;
        return status == "refunded" && refundableCents.value_or(0) > 0;
    }
    if (action == "retry" || action == "markHandled")
        return status == "refund_failed";
    return false;
}

// The first matching fact decides the code, so the order of the checks is part of the result. An
// unknown action gets no refusal here; cloudAcceptsDepositAction is what turns it down.
std::optional<std::string> depositActionRefusal(const std::string& action, const DepositActionFacts& facts) {
    if (!facts.hasBookingId)
        return std::string("invalid_booking_id");
    if (action == "refund" || action == "keep") {
        if (facts.creditedAtCheckout)
            return std::string("deposit_credited_at_checkout");
        if (facts.surplusBooked)
            return std::string("deposit_surplus_booked");
        if (facts.refundPending)
            return std::string("deposit_refund_in_progress");
    } else if (action == "retry" || action == "markHandled") {
        if (facts.handled)
            return std::string("handled_externally");
        if (facts.refundPending)
            return std::string("deposit_refund_in_progress");
        // Unlike refund and keep, a retry stays open for a credited deposit once the bill has
        // returned it.
        if (facts.creditedAtCheckout && !facts.returnedByBill)
            return std::string("deposit_credited_at_checkout");
    }
    return std::nullopt;
}

std::vector<std::string> allowedDepositActions(const DepositActionFacts& facts, std::int64_t chargedCents,
                                               std::optional<std::int64_t> refundableCents, const std::string& status) {
    std::vector<std::string> out;
    if (facts.pendingRefundItem || facts.handled)
        return out;
    // With no blocking facts and 2000 cents charged, "decision_pending" yields keep and refund,
    // and "refund_failed" yields retry and markHandled.
    for (const char* action : {"keep", "refund", "retry", "markHandled"})
        if (!depositActionRefusal(action, facts) && cloudAcceptsDepositAction(action, status, chargedCents, refundableCents))
            out.emplace_back(action);
    return out;
}

bool appointmentHasCreditableDeposit(db::AppDatabase& db, std::optional<std::int64_t> appointmentId) {
    if (!appointmentId)
        return false;
    return db.selectValue("SELECT 1 FROM appointments WHERE id = ? AND deposit_amount_cents IS NOT NULL AND deposit_status "
                          "IN ('held', 'captured', 'retained')",
                          {*appointmentId})
        .has_value();
}

bool ticketBookingHasDepositSurplus(db::AppDatabase& db, std::int64_t ticketId) {
    // An appointment without a cloud_booking_id finds nothing, since null does not equal null in
    // an SQL join.
    return db.selectValue("SELECT 1 FROM deposit_forfeits f JOIN appointments a ON a.cloud_booking_id = f.cloud_booking_id "
                          "JOIN tickets t ON t.appointment_id = a.id WHERE t.id = ?1 AND f.kind = 'surplus' LIMIT 1",
                          {ticketId})
        .has_value();
}

} // namespace glimmerpad::deposits
