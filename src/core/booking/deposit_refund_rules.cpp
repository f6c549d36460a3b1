/*
 * Covers two stages of a deposit's life. While it is held or captured, the decision function picks
 * the refund that goes with a cancellation or no-show; once it is retained, the offer function
 * says whether a refund may still be made, using the refusal function to test the facts. Nothing
 * here reads or writes storage.
 */
#include "core/booking/deposit_refund_rules.h"

#include <cmath>

namespace glimmerpad::booking {

DepositRefundDecision depositRefundDecision(std::optional<std::int64_t> depositAmountCents,
                                            const std::optional<std::string>& depositStatus,
                                            const std::string& newStatus, const std::string& oldStatus,
                                            const nlohmann::json* requested) {
    using Kind = DepositRefundDecision::Kind;
    const bool held = depositStatus && (*depositStatus == "held" || *depositStatus == "captured");
    const bool wasLive = oldStatus == "scheduled" || oldStatus == "checked_in";
    const bool leaves = newStatus == "cancelled" || newStatus == "no_show";
    // A single failed condition gives the default result, kind none, before the requested amount
    // is looked at.
    if (!depositAmountCents || !held || !wasLive || !leaves)
        return {};
    if (requested) {
        // Stays empty for a null, a text, a fraction or an out-of-range float, and the check below
        // turns empty into invalid.
        std::optional<std::int64_t> cents;
        if (requested->is_number_integer()) {
            cents = requested->get<std::int64_t>();
        } else if (requested->is_number_float()) {
            const double value = requested->get<double>();
            // Whole-valued and inside the deposit's range before converting, so nothing overflows.
            if (std::isfinite(value) && std::floor(value) == value && value >= 0 &&
                value <= static_cast<double>(*depositAmountCents))
                cents = static_cast<std::int64_t>(value);
        }
        // Integers get their range check here: against a deposit of 2500, both 0 and 2500 are
        // accepted and 2501 is invalid.
        if (!cents || *cents < 0 || *cents > *depositAmountCents)
            return {Kind::invalid, 0};
        return {Kind::write, *cents};
    }
    return {Kind::write, newStatus == "cancelled" ? *depositAmountCents : 0};
}

// The first fact that holds decides the code, so a deposit both credited and pending refund
// reports the credit.
std::optional<std::string> depositRefundRefusal(const DepositFactSet& facts) {
    if (facts.creditedAtCheckout)
        return "deposit_credited_at_checkout";
    if (facts.surplusBooked)
        return "deposit_surplus_booked";
    if (facts.refundPending)
        return "deposit_refund_in_progress";
    return std::nullopt;
}

bool keptDepositRefundOffered(const std::optional<std::string>& cloudBookingId,
                              std::optional<std::int64_t> depositAmountCents,
                              const std::optional<std::string>& depositStatus, const std::string& status,
                              const DepositFactSet& facts) {
    // An absent or empty cloud booking id rules the offer out, as does a missing amount; a stored
    // amount of 0 does not, since only its presence is tested.
    return (status == "cancelled" || status == "no_show") && depositStatus && *depositStatus == "retained" &&
           depositAmountCents && cloudBookingId && !cloudBookingId->empty() && !depositRefundRefusal(facts);
}

} // namespace glimmerpad::booking
