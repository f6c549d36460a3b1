#pragma once

// An amount exact to a millionth of a dollar, for the parts of stored amounts a report figures with
// (a commission's share of a line, a package's share of its price): the parts are added up unrounded
// and rounded once, to whole cents, when a figure is published. Stored amounts themselves are whole
// cents (a money column reads so). Every published figure is a Money; this type lives only between
// the reader of the columns and the figure made from them.

#include "core/utils/cents_math.h"
#include "core/utils/money.h"

#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>

namespace glimmerpad::reports {

class FineMoney {
public:
    static constexpr std::int64_t kPerDollar = 1'000'000;
    static constexpr std::int64_t kPerCent = 10'000;

    constexpr FineMoney() noexcept = default;

    static constexpr FineMoney fromMicros(std::int64_t micros) noexcept {
        FineMoney m;
        m.micros_ = micros;
        return m;
    }
    static FineMoney of(Money money) { return fromMicros(utils::narrowCents(utils::Int128(money.cents()) * kPerCent)); }

    // Dollars × 10^6, rounded half away from zero; none when not finite or beyond 64 bits.
    static std::optional<FineMoney> fromDollars(double dollars) noexcept {
        if (!std::isfinite(dollars))
            return std::nullopt;
        const double scaled = std::round(dollars * double(kPerDollar));
        if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
            return std::nullopt;
        return fromMicros(static_cast<std::int64_t>(scaled));
    }
    // The same, throwing MoneyRangeError where fromDollars gives none.
    static FineMoney fromDollarsChecked(double dollars) {
        if (auto m = fromDollars(dollars))
            return *m;
        throw MoneyRangeError(std::isfinite(dollars) ? "amount out of range" : "amount is not a finite number");
    }

    constexpr std::int64_t micros() const noexcept { return micros_; }
    // Rounded half away from zero to whole cents: the one rounding of a published figure.
    Money toMoney() const { return Money::fromCents(utils::narrowCents(utils::divHalfAwayFromZero(micros_, kPerCent))); }
    double dollars() const noexcept { return double(micros_) / double(kPerDollar); }

    constexpr bool isZero() const noexcept { return micros_ == 0; }
    constexpr bool isPositive() const noexcept { return micros_ > 0; }
    constexpr bool isNegative() const noexcept { return micros_ < 0; }

    friend constexpr bool operator==(FineMoney, FineMoney) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(FineMoney, FineMoney) noexcept = default;

    FineMoney operator-() const { return fromMicros(utils::narrowCents(-utils::Int128(micros_))); }
    friend FineMoney operator+(FineMoney a, FineMoney b) {
        return fromMicros(utils::narrowCents(utils::Int128(a.micros_) + b.micros_));
    }
    friend FineMoney operator-(FineMoney a, FineMoney b) {
        return fromMicros(utils::narrowCents(utils::Int128(a.micros_) - b.micros_));
    }
    FineMoney& operator+=(FineMoney o) { return *this = *this + o; }
    FineMoney& operator-=(FineMoney o) { return *this = *this - o; }

    FineMoney times(std::int64_t count) const { return fromMicros(utils::narrowCents(utils::Int128(micros_) * count)); }
    // this × numerator ÷ denominator, exact, rounded half away from zero to a millionth of a dollar.
    FineMoney mulDiv(std::int64_t numerator, std::int64_t denominator) const {
        return fromMicros(utils::narrowCents(utils::divHalfAwayFromZero(utils::Int128(micros_) * numerator, denominator)));
    }
    // this × a ÷ b for two amounts (a share of this as a is of b); b must not be zero.
    FineMoney share(FineMoney a, FineMoney b) const {
        return fromMicros(utils::narrowCents(utils::divHalfAwayFromZero(utils::Int128(micros_) * a.micros_, b.micros_)));
    }
    FineMoney abs() const { return micros_ < 0 ? -*this : *this; }

private:
    std::int64_t micros_ = 0;
};

} // namespace glimmerpad::reports
