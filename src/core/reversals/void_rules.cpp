/*
 * Works out a void's or reopen's figures and refusals from values the caller has already read, so
 * an answer depends on the arguments alone. An empty optional is an answer too: no decision sent,
 * no refusal, or no refund to write.
 */
#include "core/reversals/void_rules.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace glimmerpad::network {

std::optional<std::int64_t> parseVoidDepositDecision(const nlohmann::json& raw) {
    if (raw.is_null())
        return std::nullopt;
    if (!raw.is_object())
        throw std::invalid_argument("depositDecision is not an object");
    const auto action = raw.find("action");
    const auto centsIt = raw.find("refundCents");
    std::optional<std::int64_t> cents;
    if (centsIt != raw.end() && !centsIt->is_null()) {
        if (!centsIt->is_number())
            throw std::invalid_argument("refundCents is not a number");
        const double v = centsIt->get<double>();
        // Wholeness is tested on the double because 500.0 is as good as 500, while 12.5 is
        // refused. Within 1e15 a double holds whole numbers exactly, so the cast below neither
        // rounds nor overflows.
        if (!std::isfinite(v) || std::floor(v) != v || std::abs(v) > 1e15)
            throw std::invalid_argument("refundCents is not whole");
        cents = static_cast<std::int64_t>(v);
    }
    if (action == raw.end() || !action->is_string())
        throw std::invalid_argument("depositDecision has no action");
    if (*action == "keep") {
        if (cents && *cents != 0)
            throw std::invalid_argument("keep with cents");
        return 0;
    }
    if (*action == "refund") {
        if (!cents || *cents < 1)
            throw std::invalid_argument("refund without cents");
        return *cents;
    }
    throw std::invalid_argument("unknown deposit decision");
}

std::optional<std::string> voidDepositDecisionRefusal(const VoidDepositFact& fact, std::int64_t decisionCents,
                                                      bool cloudRefunds) {
    // Comes first because the mode is dereferenced further down, and because even a decision to
    // keep is stale once there is nothing left to decide.
    if (!fact.mode)
        return "void_deposit_decision_changed";
    if (decisionCents <= 0)
        return std::nullopt;
    if (decisionCents > fact.remainingCents)
        return "deposit_refund_over_remaining";
    if (!fact.canRefund)
        return "deposit_credited_at_checkout";
    if (*fact.mode == "local" && !cloudRefunds)
        return "deposit_refund_unavailable";
    return std::nullopt;
}

VoidedTicketTotals voidedTicketTotals(const VoidedTicketSums& sums) {
    VoidedTicketTotals out;
    out.subtotal = sums.services;
    out.productsSubtotal = sums.products;
    out.giftCardSubtotal = sums.giftCards;
    // The tax enters the total but not the package subtotal: one certificate at 100.00 with 8.00
    // tax gives 100.00, a packageTax of 8.00 and a total of 108.00.
    const Money certificateTax = sums.sellsCertificates ? sums.certificateTax : Money();
    out.packageSubtotal = sums.packages + (sums.sellsCertificates ? sums.certificatePrice : Money());
    out.total = out.subtotal + out.productsSubtotal + out.giftCardSubtotal + out.packageSubtotal + certificateTax;
    if (sums.sellsCertificates)
        out.packageTax = certificateTax;
    return out;
}

std::optional<std::int64_t> voidedAppointmentRefundCents(std::int64_t depositCents, const std::string& depositStatus,
                                                         const std::string& appointmentStatus,
                                                         std::optional<std::int64_t> decided) {
    const bool writable = depositCents > 0 && (depositStatus == "held" || depositStatus == "captured") &&
                          (appointmentStatus == "scheduled" || appointmentStatus == "checked_in");
    if (!writable)
        return std::nullopt;
    if (!decided)
        return depositCents;
    // Zero is a real answer and differs from none. For a deposit of 5000, no decision gives 5000,
    // 0 gives 0, and 6000 gives none.
    if (*decided >= 0 && *decided <= depositCents)
        return *decided;
    return std::nullopt;
}

bool reopenCardResultMatches(const std::optional<TerminalReversal>& result, Money cardAmount) {
    // A missing result or a result without an amount counts as a mismatch.
    return result && result->amount && withinOneCent(*result->amount, cardAmount);
}

pricing::TipAllocations reopenTipReversal(const std::map<std::int64_t, Money>& heldByStaff) {
    pricing::TipAllocations out;
    // The sign is flipped per person: 5.00 held becomes -5.00, and a net of zero gets no row.
    for (const auto& [staffId, held] : heldByStaff)
        if (!held.isZero())
            out.emplace_back(staffId, -held);
    return out;
}

} // namespace glimmerpad::network
