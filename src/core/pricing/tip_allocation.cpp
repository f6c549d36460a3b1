/*
 * Splits a tip among staff as integer cents. splitTipRevenueWeighted and rescaleAllocations each
 * build a list of integer weights and hand it to distributeTip, so both share one way of rounding.
 * checkoutTipSplit sits on top: it uses the weighted split with a fallback person, or checks
 * shares entered by hand and merges them per staff member. Staff keep the order in which they
 * first appear.
 */
#include "core/pricing/tip_allocation.h"

#include "core/pricing/commission_calc.h"
#include "core/utils/cents_math.h"

#include <algorithm>

namespace glimmerpad::pricing {

using utils::Int128;
using utils::OrderedCents;

namespace {

// The entry of `key`, appended in first-seen order.
template <class V> V& entryOf(std::vector<std::pair<std::int64_t, V>>& entries, std::int64_t key) {
    // A linear search over a vector keeps first-seen order, which a map would lose. The returned
    // reference holds only until the next append, so callers use it within the same statement.
    for (auto& entry : entries) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    return entries.emplace_back(key, V{}).second;
}

} // namespace

TipAllocations distributeTip(const OrderedCents<std::int64_t>& weights, Money amount) {
    TipAllocations out;
    for (const auto& [staffId, shareCents] : utils::splitCentsByWeight(weights, amount.cents())) {
        out.emplace_back(staffId, Money::fromCents(shareCents));
    }
    return out;
}

TipAllocations splitTipRevenueWeighted(const std::vector<TipWeightLine>& lines, Money tip) {
    if (lines.empty() || tip.isZero()) {
        return {};
    }
    std::vector<std::pair<std::int64_t, Int128>> weights;
    std::vector<std::pair<std::int64_t, Int128>> shares;
    // The sum decides which list is used. Revenues that cancel out, such as 500 and −500 at full
    // share, give 0 and fall back to the shares, as does a negative sum.
    Int128 weightSum = 0;
    for (const auto& line : lines) {
        // The share becomes whole millionths so that weights stay exact: half of 6000 cents weighs
        // 500000 × 6000, the same as a whole line of 3000 cents, and the two staff members weigh
        // equally.
        const std::int64_t shareUnits = fractionToPpm(line.share);
        const Int128 weight = static_cast<Int128>(shareUnits) * line.revenue.cents();
        entryOf(weights, line.staffId) += weight;
        entryOf(shares, line.staffId) += shareUnits;
        weightSum += weight;
    }
    // No line has revenue (a ticket paid by package sessions): the shares alone decide.
    const auto& chosen = weightSum < 1 ? shares : weights;
    OrderedCents<std::int64_t> integerWeights;
    for (const auto& [staffId, weight] : chosen) {
        integerWeights.emplace_back(staffId, utils::narrowCents(weight));
    }
    return distributeTip(integerWeights, tip);
}

// Returns only the split of the amount, not new balances: holdings of 600 and 400 with a change of
// −100 give −60 and −40.
TipAllocations rescaleAllocations(const TipAllocations& current, Money amount) {
    if (current.empty() || amount.isZero()) {
        return {};
    }
    OrderedCents<std::int64_t> weights;
    for (const auto& [staffId, held] : current) {
        weights.emplace_back(staffId, held.cents());
    }
    return distributeTip(weights, amount);
}

std::optional<std::int64_t> tipFallbackStaffId(const std::vector<std::optional<std::int64_t>>& packageSellers,
                                               const std::vector<std::optional<std::int64_t>>& productSellers,
                                               std::optional<std::int64_t> fallback) {
    for (const auto* sellers : {&packageSellers, &productSellers}) {
        for (const auto& seller : *sellers) {
            if (seller) {
                return seller;
            }
        }
    }
    return fallback;
}

PricingResult<CheckoutTipSplit> checkoutTipSplit(Money tip, const std::optional<std::vector<ManualTipShare>>& manual,
                                                 const std::vector<TipWeightLine>& weightLines,
                                                 std::optional<std::int64_t> fallbackStaffId,
                                                 std::optional<std::int64_t> storedCheckoutStaffId) {
    const std::int64_t tipCents = tip.cents();
    // This comes before the manual shares are looked at, so without a positive tip a manual list
    // is ignored rather than refused.
    if (tipCents <= 0) {
        return CheckoutTipSplit{{}, "auto"};
    }
    if (!manual) {
        TipAllocations split = splitTipRevenueWeighted(weightLines, tip);
        // The split can be empty despite a positive tip, when there are no lines or their weights
        // add up to 0.
        if (split.empty() && fallbackStaffId) {
            split.emplace_back(*fallbackStaffId, tip);
        }
        return CheckoutTipSplit{std::move(split), "auto"};
    }
    const auto onTicket = [&](std::int64_t staffId) {
        // An empty optional equals no id, so a ticket without a stored staff member lets nobody
        // through here.
        return staffId == storedCheckoutStaffId ||
               std::any_of(weightLines.begin(), weightLines.end(),
                           [&](const TipWeightLine& line) { return line.staffId == staffId; });
    };
    std::vector<std::pair<std::int64_t, Int128>> perStaff;
    Int128 total = 0;
    for (const auto& share : *manual) {
        if (share.amountCents < 0 || !onTicket(share.staffId)) {
            return PricingRefusal{409, "tip_allocation_invalid"};
        }
        // Repeated names merge: 300 and later 200 for one person become a single entry of 500. A
        // share of 0 still gets its entry.
        entryOf(perStaff, share.staffId) += share.amountCents;
        total += share.amountCents;
    }
    if (total != tipCents) {
        return PricingRefusal{409, "tip_allocation_mismatch"};
    }
    TipAllocations split;
    // Shares are not negative and add up to the tip by now, so no entry exceeds the tip and the
    // narrowing stays in range.
    for (const auto& [staffId, shareCents] : perStaff) {
        split.emplace_back(staffId, Money::fromCents(utils::narrowCents(shareCents)));
    }
    return CheckoutTipSplit{std::move(split), "manual"};
}

} // namespace glimmerpad::pricing
