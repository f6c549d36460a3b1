#pragma once

// An amount of money in whole cents: what every module hands another. Dollars exist only where a
// column or a JSON member holds them, and they become cents in one checked step (fromDollars) when
// read and dollars again (dollars()) when written.

#include "core/utils/cents_math.h"

#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace glimmerpad {

// A dollar figure that is not finite or does not fit in 64-bit cents. Servers answer it with 400,
// devices with a clear error.
class MoneyRangeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Money {
public:
    constexpr Money() noexcept = default;

    static constexpr Money fromCents(std::int64_t cents) noexcept {
        Money m;
        m.cents_ = cents;
        return m;
    }

    // Dollars × 100 in double precision, rounded half away from zero (1.005 gives 1.00: the product
    // is just under 100.5); none when the figure is not finite or out of range.
    static std::optional<Money> fromDollars(double dollars) noexcept {
        if (!std::isfinite(dollars))
            return std::nullopt;
        const double scaled = std::round(dollars * 100.0);
        // 2^63 is exactly representable; anything at or beyond it does not fit in 64-bit cents.
        if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
            return std::nullopt;
        return fromCents(static_cast<std::int64_t>(scaled));
    }
    // The same, throwing MoneyRangeError where fromDollars gives none.
    static Money fromDollarsChecked(double dollars) {
        if (auto m = fromDollars(dollars))
            return *m;
        throw MoneyRangeError(std::isfinite(dollars) ? "amount out of range" : "amount is not a finite number");
    }

    constexpr std::int64_t cents() const noexcept { return cents_; }
    // For the columns and JSON members that hold dollars.
    double dollars() const noexcept { return static_cast<double>(cents_) / 100.0; }

    constexpr bool isZero() const noexcept { return cents_ == 0; }
    constexpr bool isPositive() const noexcept { return cents_ > 0; }
    constexpr bool isNegative() const noexcept { return cents_ < 0; }

    friend constexpr bool operator==(Money, Money) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) noexcept = default;

    // Sums overflow only on amounts no store holds; they throw rather than wrap.
    Money operator-() const { return fromCents(checked(0, cents_, false)); }
    friend Money operator+(Money a, Money b) { return fromCents(checked(a.cents_, b.cents_, true)); }
    friend Money operator-(Money a, Money b) { return fromCents(checked(a.cents_, b.cents_, false)); }
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }

    // The amount of `count` units.
    Money times(std::int64_t count) const {
        return fromCents(utils::narrowCents(static_cast<utils::Int128>(cents_) * count));
    }
    // this × numerator ÷ denominator, exact, rounded half away from zero: shares, rates in fixed
    // point, a part of a whole. The denominator must not be 0.
    Money mulDiv(std::int64_t numerator, std::int64_t denominator) const {
        return fromCents(utils::mulDivCents(cents_, numerator, denominator));
    }
    Money abs() const { return cents_ < 0 ? -*this : *this; }

    static constexpr Money zero() noexcept { return {}; }

private:
    static std::int64_t checked(std::int64_t a, std::int64_t b, bool add) {
        std::int64_t out = 0;
        if (add ? __builtin_add_overflow(a, b, &out) : __builtin_sub_overflow(a, b, &out))
            throw std::overflow_error("amount out of range");
        return out;
    }

    std::int64_t cents_ = 0;
};

// The largest single amount, of either sign: the keypads' own maximum (9,999,999.99), and the bound of
// every money member of a request body (JsonBody::money). Sums of amounts (a ticket's total, the figures
// of a report) may pass it; a single price, tender, refund, float or movement never does, so the
// figures of a report stay far inside what they are added up in.
inline constexpr Money kMaxSingleAmount = Money::fromCents(999'999'999);

// An amount in a JSON document (nlohmann's to_json, found by argument-dependent lookup): its dollars,
// as the columns and the replies hold them.
template <class BasicJson>
void to_json(BasicJson& json, Money money) {
    json = money.dollars();
}

// The dollars of an amount, for a column that still holds dollars as a real; none stays none.
inline std::optional<double> optionalDollarsOf(const std::optional<Money>& money) {
    return money ? std::optional<double>(money->dollars()) : std::nullopt;
}

inline Money min(Money a, Money b) noexcept { return b < a ? b : a; }
inline Money max(Money a, Money b) noexcept { return a < b ? b : a; }

// Where a rule allows two figures to differ by a cent (a terminal's rounding, a client's own sum).
inline bool withinOneCent(Money a, Money b) {
    return (a - b).abs() <= Money::fromCents(1);
}

} // namespace glimmerpad
