/*
 * Turns fractional rates and shares into integer ppm, works out commissions from cents, and
 * figures how much of a commission to take back after returns or refunds. Earning picks a formula
 * by commission type and applies the staff share last. Taking back works from cumulative targets:
 * one function says how much should be reversed by now, and reversalStepCents subtracts what
 * already was. Nothing is stored here, so the caller must supply the amounts reversed so far.
 */
#include "core/pricing/commission_calc.h"

#include "core/utils/cents_math.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace glimmerpad::pricing {

using utils::divHalfAwayFromZero;
using utils::Int128;
using utils::mulDivCents;
using utils::narrowCents;

namespace {

constexpr Int128 kPpmSquared = static_cast<Int128>(kWholeShare) * kWholeShare;

// A ppm value that does not fit in 64 bits is no rate at all.
bool fitsPpm(double scaled) {
    // The upper bound is 2^63 and is excluded, because the largest 64-bit integer has no exact
    // double and casting 2^63 would be undefined.
    return scaled < 9223372036854775808.0 && scaled >= -9223372036854775808.0;
}

} // namespace

std::int64_t fractionToPpm(double fraction) {
    if (!std::isfinite(fraction)) {
        throw std::invalid_argument("fractionToPpm: fraction is not a finite number");
    }
    const double scaled = std::round(fraction * 1'000'000.0);
    if (!fitsPpm(scaled)) {
        throw std::invalid_argument("fractionToPpm: fraction out of range");
    }
    return static_cast<std::int64_t>(scaled);
}

bool isPpmExactRatio(double ratio) {
    // The range test comes first because fractionToPpm throws on such values, while this function
    // must answer false.
    if (!std::isfinite(ratio) || !fitsPpm(std::round(ratio * 1'000'000.0))) {
        return false;
    }
    // The small tolerance absorbs binary noise in the product. A third scales to 333333.33, is
    // 0.33 away from its rounded value and fails.
    return std::abs(ratio * 1'000'000.0 - static_cast<double>(fractionToPpm(ratio))) < 0.000001;
}

std::int64_t percentCommissionCents(std::int64_t baseCents, std::int64_t ratePpm, std::int64_t ratioPpm) {
    Int128 product = 0;
    // Two 64-bit factors always fit in 128 bits, so only the multiplication by the rate needs the
    // overflow check. Dividing once at the end rounds once: 5000 cents at 400000 ppm with a 500000
    // ppm share gives 1000.
    if (__builtin_mul_overflow(static_cast<Int128>(baseCents) * ratioPpm, static_cast<Int128>(ratePpm), &product)) {
        throw std::overflow_error("percentCommissionCents: amount out of range");
    }
    return narrowCents(divHalfAwayFromZero(product, kPpmSquared));
}

Money percentCommission(Money base, double rate) {
    return Money::fromCents(percentCommissionCents(base.cents(), fractionToPpm(rate)));
}

std::int64_t flatCommissionCents(std::int64_t flatCents, std::int64_t quantity, std::int64_t ratioPpm) {
    std::int64_t perLine = 0;
    if (__builtin_mul_overflow(flatCents, quantity, &perLine)) {
        throw std::overflow_error("flatCommissionCents: amount out of range");
    }
    return mulDivCents(perLine, ratioPpm, kWholeShare);
}

std::int64_t tensCommissionCents(std::int64_t baseCents) {
    // Integer division drops the unfinished ten dollars, so 4799 cents earn 400.
    return baseCents < 1 ? 0 : (baseCents / 1000) * 100;
}

std::optional<Money> earnedServiceCommission(std::optional<Money> commissionBase, std::string_view type, Money discount,
                                             Money flatAmount, Money price, double rate, double ratio) {
    if (!isPpmExactRatio(ratio)) {
        return std::nullopt;
    }
    const std::int64_t baseCents = commissionBase ? commissionBase->cents() : (price - discount).cents();
    const std::int64_t ratioPpm = fractionToPpm(ratio);
    if (type == "flat") {
        return Money::fromCents(flatCommissionCents(flatAmount.cents(), 1, ratioPpm));
    }
    if (type == "tens") {
        // The tens are counted on the whole base and then shared. With a base of 1999 and a half
        // share this pays 50, while halving the base first would pay nothing.
        return Money::fromCents(flatCommissionCents(tensCommissionCents(baseCents), 1, ratioPpm));
    }
    return Money::fromCents(percentCommissionCents(baseCents, fractionToPpm(rate), ratioPpm));
}

Money earnedPackageSaleCommission(std::string_view type, Money flatAmount, Money base, double rate) {
    if (type == "flat") {
        return flatAmount;
    }
    return percentCommission(base, rate);
}

std::int64_t reversalStepCents(std::int64_t alreadyCents, std::int64_t totalCents, std::int64_t targetCents) {
    // std::clamp needs its lower bound first, so the bounds swap for a negative total.
    const std::int64_t clamped = totalCents >= 0 ? std::clamp<std::int64_t>(targetCents, 0, totalCents)
                                                 : std::clamp<std::int64_t>(targetCents, totalCents, 0);
    const std::int64_t step = narrowCents(static_cast<Int128>(clamped) - alreadyCents);
    // A step against the sign of the total means more than the target is already reversed. With a
    // total of 1000, 600 reversed and a target of 400, the step is 0, not -200.
    if ((totalCents >= 0 && step < 0) || (totalCents < 0 && step > 0)) {
        return 0;
    }
    return step;
}

Money reversedProductCommissionStep(std::int64_t quantity, std::int64_t returned, Money alreadyReversed,
                                    Money lineCommission) {
    const std::int64_t c = lineCommission.cents();
    // Without a positive quantity there is nothing to divide by, so the whole commission becomes
    // the target.
    const std::int64_t target =
        quantity > 0 ? mulDivCents(c, std::clamp<std::int64_t>(returned, 0, quantity), quantity) : c;
    return Money::fromCents(reversalStepCents(alreadyReversed.cents(), c, target));
}

std::int64_t telescopedReversalCents(std::int64_t amountCents, std::int64_t after, std::int64_t before,
                                     std::int64_t denominator) {
    if (denominator < 1) {
        return 0;
    }
    const auto share = [&](std::int64_t cumulative) {
        return mulDivCents(amountCents, std::clamp<std::int64_t>(cumulative, 0, denominator), denominator);
    };
    // Subtracting rounded cumulative shares keeps rounding from piling up: 100 cents over three
    // single units reverse as 33, 34 and 33.
    return share(after) - share(before);
}

std::int64_t amountRefundTargetCents(std::int64_t commissionCents, std::int64_t baseTotalCents,
                                     std::int64_t refundedCents, std::int64_t lineBaseCents, std::int64_t ratioPpm,
                                     std::optional<std::string_view> type) {
    if (baseTotalCents < 1) {
        return 0;
    }
    const std::int64_t refunded = std::clamp<std::int64_t>(refundedCents, 0, baseTotalCents);
    // An absent type also differs from "tens" and takes the proportional path.
    if (type != "tens") {
        return mulDivCents(commissionCents, refunded, baseTotalCents);
    }
    const std::int64_t baseLeft = mulDivCents(lineBaseCents, baseTotalCents - refunded, baseTotalCents);
    const std::int64_t kept = flatCommissionCents(tensCommissionCents(baseLeft), 1, ratioPpm);
    // Tens fall in jumps, so the target is what the remaining base no longer earns. With a base of
    // 4500, a commission of 400 and 1000 refunded, 3500 still earns 300 and the target is 100.
    return commissionCents - kept;
}

} // namespace glimmerpad::pricing
