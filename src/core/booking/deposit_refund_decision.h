#pragma once

// How much of a booking's online deposit goes back to the customer when its appointment is
// cancelled or marked a no-show. Pure: the callers write the answer.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace glimmerpad::booking {

// Nothing to decide: the refund column is left as it is.
struct DepositRefundNone {
    bool operator==(const DepositRefundNone&) const = default;
};
// The amount asked for cannot be refunded.
struct DepositRefundInvalid {
    bool operator==(const DepositRefundInvalid&) const = default;
};
// Write this refund.
struct DepositRefundWrite {
    std::int64_t refundCents = 0;
    bool operator==(const DepositRefundWrite&) const = default;
};
using DepositRefundDecision = std::variant<DepositRefundNone, DepositRefundInvalid, DepositRefundWrite>;

// Only a deposit that is held or captured, on an appointment still scheduled or checked in, that is
// being cancelled or marked a no-show, is decided at all. `requested` is the amount the request
// named, as its JSON value (none: it named none): a whole number of cents from 0 to the deposit.
// Without one a cancellation refunds the whole deposit and a no-show keeps it.
DepositRefundDecision depositRefundDecision(std::optional<std::int64_t> depositAmountCents,
                                            const std::optional<std::string>& depositStatus,
                                            const std::string& targetStatus, const std::string& currentStatus,
                                            const std::optional<nlohmann::json>& requested = std::nullopt);

} // namespace glimmerpad::booking
