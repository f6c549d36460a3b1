#pragma once

// What happens to a booking deposit when an appointment leaves the book, and what the appointment
// book may offer for a deposit the store kept. Amounts are whole cents, as the appointment rows hold
// them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::booking {

struct DepositRefundDecision {
    enum class Kind { none, write, invalid };
    Kind kind = Kind::none;
    std::int64_t refundCents = 0; // for write
};

// Nothing unless a deposit amount is stored, its status is "held" or "captured", the old status is
// live ("scheduled", "checked_in") and the new one "cancelled" or "no_show". Then a requested amount
// (given: `requested` not null) must be an integer, or a finite whole-valued number, from 0 to the
// deposit, else invalid (null included); without one, "cancelled" refunds the whole deposit and
// "no_show" nothing.
DepositRefundDecision depositRefundDecision(std::optional<std::int64_t> depositAmountCents,
                                            const std::optional<std::string>& depositStatus,
                                            const std::string& newStatus, const std::string& oldStatus,
                                            const nlohmann::json* requested);

// The facts about a booking's deposit that can forbid refunding a kept deposit.
struct DepositFactSet {
    bool creditedAtCheckout = false;
    bool surplusBooked = false;
    bool refundPending = false;
};

// "deposit_credited_at_checkout", "deposit_surplus_booked" or "deposit_refund_in_progress" for a
// refund the facts forbid, in that order; none otherwise.
std::optional<std::string> depositRefundRefusal(const DepositFactSet& facts);

// A cancelled or no-show appointment whose online booking's deposit the store retained may still
// refund it, unless the facts forbid it.
bool keptDepositRefundOffered(const std::optional<std::string>& cloudBookingId,
                              std::optional<std::int64_t> depositAmountCents,
                              const std::optional<std::string>& depositStatus, const std::string& status,
                              const DepositFactSet& facts = {});

} // namespace glimmerpad::booking
