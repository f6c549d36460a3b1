/*
 * Splits a discount in whole cents over two groups of lines. allocateDiscountShareCents first
 * divides it between the groups by their totals, then splits each part over that group's lines;
 * the dollar and Money forms convert to cents, call it and convert back. Results keep the
 * positions of the input lines.
 */
#include "core/utils/discount_share.h"
#include "core/utils/money.h"

#include "core/utils/cents_math.h"
#include "core/utils/money_format.h"

#include <algorithm>
#include <numeric>

namespace glimmerpad::utils {

namespace {

// Clamps to 0..upper; a negative line can absorb nothing (a reversed range would be meaningless).
Int128 clampShareToLine(Int128 v, std::int64_t upper) {
    const Int128 hi = upper > 0 ? upper : 0;
    return std::clamp<Int128>(v, 0, hi);
}

} // namespace

std::pair<std::int64_t, std::int64_t> discountBucketShareCents(std::int64_t discount, std::int64_t firstTotal,
                                                               std::int64_t secondTotal) {
    // Widened before adding, because the sum of two 64-bit totals, and the product with the
    // discount further down, can exceed 64 bits.
    const Int128 both = static_cast<Int128>(firstTotal) + secondTotal;
    if (discount <= 0 || both <= 0) {
        return {0, 0};
    }
    // Caps the discount at what both groups are worth together.
    const Int128 d = std::min<Int128>(discount, both);
    Int128 first = 0;
    if (firstTotal > 0) {
        first = std::clamp<Int128>(divHalfAwayFromZero(d * firstTotal, both), 0, firstTotal);
    }
    // The second group takes what the first left instead of being rounded on its own, so with no
    // negative total the two parts add up to the capped discount. For 1000 over 3000 and 6000 the
    // first gets 333 and the second 667.
    const Int128 second = std::clamp<Int128>(d - first, 0, std::max<std::int64_t>(secondTotal, 0));
    return {narrowCents(first), narrowCents(second)};
}

std::vector<std::int64_t> splitBucketDiscountCents(const std::vector<std::int64_t>& lines, std::int64_t discount) {
    const std::size_t n = lines.size();
    std::vector<std::int64_t> result(n, 0);
    Int128 total = 0;
    for (auto line : lines) {
        total += line;
    }
    if (n == 0 || discount <= 0 || total <= 0) {
        return result;
    }
    Int128 assigned = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Int128 share = clampShareToLine(divHalfAwayFromZero(static_cast<Int128>(discount) * lines[i], total), lines[i]);
        result[i] = narrowCents(share);
        assigned += share;
    }
    // Rounding can miss in either direction. Over three lines of 100, a discount of 100 gives 33
    // each and leaves 1; a discount of 200 gives 67 each and leaves -1.
    Int128 rest = static_cast<Int128>(discount) - assigned;
    if (rest == 0) {
        return result;
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts positions, not amounts, so the shares stay in line order. The stable sort lets the
    // earlier of two equal lines take the remainder first, which keeps the result repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a] > lines[b]; });
    for (std::size_t k = 0; k < n && rest != 0; ++k) {
        const std::size_t i = order[k];
        const Int128 old = result[i];
        const Int128 updated = clampShareToLine(old + rest, lines[i]);
        result[i] = narrowCents(updated);
        // Subtracts only what the line really took, so the part it could not hold moves on to the
        // next largest. A discount above the total fills the positive lines, and what is still
        // left is not assigned.
        rest -= updated - old;
    }
    return result;
}

std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>
allocateDiscountShareCents(std::int64_t discount, const std::vector<std::int64_t>& first,
                           const std::vector<std::int64_t>& second) {
    Int128 firstSum = 0;
    Int128 secondSum = 0;
    for (auto v : first) {
        firstSum += v;
    }
    for (auto v : second) {
        secondSum += v;
    }
    // For 1000 over {1000, 2000} and {6000} the groups get 333 and 667, and the lines {111, 222}
    // and {667}.
    const auto [a, b] = discountBucketShareCents(discount, narrowCents(firstSum), narrowCents(secondSum));
    return {splitBucketDiscountCents(first, a), splitBucketDiscountCents(second, b)};
}

std::pair<std::vector<double>, std::vector<double>>
allocateDiscountShares(const std::vector<double>& first, const std::vector<double>& second, double discount) {
    // Each amount becomes whole cents before any splitting, so the shares are added up and
    // compared as integers and not as inexact doubles.
    auto toCents = [](const std::vector<double>& dollars) {
        std::vector<std::int64_t> cents;
        cents.reserve(dollars.size());
        for (double d : dollars) {
            cents.push_back(Money::fromDollarsChecked(d).cents());
        }
        return cents;
    };
    auto toDollars = [](const std::vector<std::int64_t>& cents) {
        std::vector<double> dollars;
        dollars.reserve(cents.size());
        for (auto c : cents) {
            dollars.push_back(static_cast<double>(c) / 100.0);
        }
        return dollars;
    };
    const auto [a, b] = allocateDiscountShareCents(Money::fromDollarsChecked(discount).cents(), toCents(first), toCents(second));
    return {toDollars(a), toDollars(b)};
}

std::pair<std::vector<Money>, std::vector<Money>>
allocateDiscountShares(const std::vector<Money>& first, const std::vector<Money>& second, Money discount) {
    auto toCents = [](const std::vector<Money>& amounts) {
        std::vector<std::int64_t> cents;
        cents.reserve(amounts.size());
        for (Money m : amounts) {
            cents.push_back(m.cents());
        }
        return cents;
    };
    auto toMoney = [](const std::vector<std::int64_t>& cents) {
        std::vector<Money> amounts;
        amounts.reserve(cents.size());
        for (auto c : cents) {
            amounts.push_back(Money::fromCents(c));
        }
        return amounts;
    };
    // Money already holds cents, so this form reaches the same split without passing through
    // doubles.
    const auto [a, b] = allocateDiscountShareCents(discount.cents(), toCents(first), toCents(second));
    return {toMoney(a), toMoney(b)};
}

} // namespace glimmerpad::utils
