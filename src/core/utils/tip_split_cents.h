#pragma once

#include "core/utils/cents_math.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace glimmerpad::utils {

// A map of weights or shares that keeps its keys in insertion order.
template <class Key>
using OrderedCents = std::vector<std::pair<Key, std::int64_t>>;

namespace detail {

// The share check of the proportional pass: no share against the sign of the total, and equal weights
// never more than one cent apart. Negative weights keep the proportional result as it is.
template <class Key>
bool sane(const OrderedCents<Key>& weights, const std::vector<Int128>& shares, Int128 sum, std::int64_t total) {
    if (sum < 0) {
        return true;
    }
    for (const auto& [key, weight] : weights) {
        if (weight < 0) {
            return true;
        }
    }
    for (Int128 share : shares) {
        if ((total >= 0 && share < 0) || (total < 0 && share > 0)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        for (std::size_t j = i + 1; j < weights.size(); ++j) {
            if (weights[i].second == weights[j].second) {
                const Int128 diff = shares[i] - shares[j];
                if (diff > 1 || diff < -1) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Largest-remainder split of |total|; reached only with weights of 0 or more and a positive sum.
template <class Key>
std::vector<Int128> largestRemainder(const OrderedCents<Key>& weights, Int128 sum, std::int64_t total) {
    const Int128 t = total < 0 ? -static_cast<Int128>(total) : static_cast<Int128>(total);
    const std::size_t n = weights.size();
    std::vector<Int128> floors(n);
    std::vector<Int128> remainders(n);
    Int128 left = t;
    for (std::size_t i = 0; i < n; ++i) {
        const Int128 product = t * weights[i].second;
        floors[i] = product / sum;
        remainders[i] = product % sum;
        left -= floors[i];
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t k = 0; k < n && left > 0; ++k, --left) {
        floors[order[k]] += 1;
    }
    if (total < 0) {
        for (auto& f : floors) {
            f = -f;
        }
    }
    return floors;
}

} // namespace detail

// Splits a cent total over weighted keys: proportional shares rounded half away from zero, the rounding
// difference on the largest weight (the first of equal largest ones), and a largest-remainder split when
// the proportional result hands a share against the total's sign or treats equal weights unequally.
// The shares add up to the total; a zero weight sum (or no keys) gives an empty result.
template <class Key>
OrderedCents<Key> splitCentsByWeight(const OrderedCents<Key>& weights, std::int64_t total) {
    Int128 sum = 0;
    for (const auto& entry : weights) {
        sum += entry.second;
    }
    if (sum == 0) {
        return {};
    }
    const std::size_t n = weights.size();
    std::vector<Int128> shares(n);
    Int128 assigned = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        shares[i] = divHalfAwayFromZero(static_cast<Int128>(total) * weights[i].second, sum);
        assigned += shares[i];
        if (weights[i].second > weights[largest].second) {
            largest = i;
        }
    }
    if (assigned != total) {
        shares[largest] += static_cast<Int128>(total) - assigned;
    }
    if (!detail::sane(weights, shares, sum, total)) {
        shares = detail::largestRemainder(weights, sum, total);
    }
    OrderedCents<Key> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.emplace_back(weights[i].first, narrowCents(shares[i]));
    }
    return result;
}

} // namespace glimmerpad::utils
