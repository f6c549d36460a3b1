#pragma once

// The void's and the reopen's rules that need no rows: the deposit decision a device sends and whether
// the booking allows it, what an unpaid voided ticket totals, what the appointment's deposit refund
// becomes, and the card result a reopen must carry. Pure.

#include "core/pricing/tip_allocation.h"
#include "core/reversals/reversal_steps.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// The deposit facts of a ticket's appointment that a void may have to decide on.
struct VoidDepositFact {
    std::optional<std::string> mode; // "cancel" or "local"
    std::string bookingId;
    std::optional<std::int64_t> appointmentId;
    std::string depositStatus;
    std::int64_t depositCents = 0;
    std::int64_t creditedCents = 0;
    std::int64_t remainingCents = 0;
    bool canRefund = false;
};

// "keep" gives 0 cents; "refund" n ≥ 1 cents. None when absent or null; std::invalid_argument otherwise.
std::optional<std::int64_t> parseVoidDepositDecision(const nlohmann::json& raw);

// Whether the booking still allows the decision taken on the preview, as a 409 code: the facts changed
// ("void_deposit_decision_changed"), more than is left ("deposit_refund_over_remaining"), a deposit
// already credited to a sale ("deposit_credited_at_checkout"), a refund through the cloud the store
// cannot make ("deposit_refund_unavailable").
std::optional<std::string> voidDepositDecisionRefusal(const VoidDepositFact& fact, std::int64_t decisionCents,
                                                      bool cloudRefunds);

// The totals of a ticket voided before it was paid: its lines as they stand.
struct VoidedTicketSums {
    Money services;
    Money products;
    Money giftCards;
    Money packages;
    bool sellsCertificates = false;
    Money certificatePrice;
    Money certificateTax;
};
struct VoidedTicketTotals {
    Money subtotal;
    Money productsSubtotal;
    Money giftCardSubtotal;
    Money packageSubtotal;
    Money total;
    std::optional<Money> packageTax; // certificate sales only
};
VoidedTicketTotals voidedTicketTotals(const VoidedTicketSums& sums);

// The deposit refund a cancelled appointment books: the whole deposit, or the amount decided when the
// decision was taken on a cancellable booking; none when the deposit cannot be refunded.
std::optional<std::int64_t> voidedAppointmentRefundCents(std::int64_t depositCents, const std::string& depositStatus,
                                                         const std::string& appointmentStatus,
                                                         std::optional<std::int64_t> decided);

// A reopen must carry the terminal's void of the card money, to the cent either way.
bool reopenCardResultMatches(const std::optional<TerminalReversal>& result, Money cardAmount);

// The tip allocations that undo a ticket's tip, one per staff member holding a whole cent.
pricing::TipAllocations reopenTipReversal(const std::map<std::int64_t, Money>& heldByStaff);

} // namespace glimmerpad::network
