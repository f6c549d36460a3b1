/*
 * Turns a deposit's state, a status change and an optional requested amount into one of three
 * answers. The guards run first and answer none, so a malformed amount is reported as invalid only
 * when a refund would be decided at all.
 */
#include "core/booking/deposit_refund_decision.h"

#include <cmath>

namespace glimmerpad::booking {

namespace {

// A whole number of cents: a JSON integer, or a finite number without a fraction.
std::optional<std::int64_t> wholeCents(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Tested before the signed read, because an unsigned value above the signed maximum would
        // not survive the conversion.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // 2500.0 passes and 2500.5 does not; the magnitude bound keeps the cast below within the
        // 64-bit range.
        if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

} // namespace

DepositRefundDecision depositRefundDecision(std::optional<std::int64_t> depositAmountCents,
                                            const std::optional<std::string>& depositStatus,
                                            const std::string& targetStatus, const std::string& currentStatus,
                                            const std::optional<nlohmann::json>& requested) {
    if (!depositAmountCents)
        return DepositRefundNone{};
    if (!depositStatus || (*depositStatus != "held" && *depositStatus != "captured"))
        return DepositRefundNone{};
    if (currentStatus != "scheduled" && currentStatus != "checked_in")
        return DepositRefundNone{};
    if (targetStatus != "cancelled" && targetStatus != "no_show")
        return DepositRefundNone{};
    if (requested) {
        // A JSON null holds no whole cents, so it ends as invalid, unlike an absent request, which
        // takes the default below.
        const auto cents = wholeCents(*requested);
        if (!cents || *cents < 0 || *cents > *depositAmountCents)
            return DepositRefundInvalid{};
        return DepositRefundWrite{*cents};
    }
    // For a deposit of 2500, a cancellation writes 2500 and a no-show writes an explicit 0, which
    // differs from leaving the column alone.
    return DepositRefundWrite{targetStatus == "cancelled" ? *depositAmountCents : 0};
}

} // namespace glimmerpad::booking
