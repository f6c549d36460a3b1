#pragma once

// How a ticket's tip is split among its staff. The ledger rows themselves are written by the checkout
// and the tip routes; these rules only say who gets how much, to the cent.

#include "core/pricing/pricing_refusal.h"
#include "core/utils/money.h"
#include "core/utils/tip_split_cents.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerpad::pricing {

// One line of revenue a staff member earned on a ticket, with their share of it (1 for a whole line).
struct TipWeightLine {
    std::int64_t staffId = 0;
    Money revenue{};
    double share = 0;   // fraction
};

// Staff id → dollars, in the order each staff id first appears. The amounts add up to the amount split.
using TipAllocations = std::vector<std::pair<std::int64_t, Money>>;

// The tip over the staff in proportion to share × revenue; by shares alone when no line has revenue.
// Empty without lines or for a tip of exactly 0. A negative tip (a reduction) is split the same way.
TipAllocations splitTipRevenueWeighted(const std::vector<TipWeightLine>& lines, Money tip);

// An amount over integer weights, through the shared cent split. Empty when the weights sum to 0.
TipAllocations distributeTip(const utils::OrderedCents<std::int64_t>& weights, Money amount);

// An amount (typically a change of the tip) over the staff in proportion to what they already hold.
TipAllocations rescaleAllocations(const TipAllocations& current, Money amount);

// Who takes a tip that nobody can be weighted for: the seller of the ticket's first package sale line
// that has one, else of its first product line that has one, else the fallback. Sellers in line id order.
std::optional<std::int64_t> tipFallbackStaffId(const std::vector<std::optional<std::int64_t>>& packageSellers,
                                               const std::vector<std::optional<std::int64_t>>& productSellers,
                                               std::optional<std::int64_t> fallback);

// One element of a checkout request's `tipAllocations`.
struct ManualTipShare {
    std::int64_t staffId = 0;
    std::int64_t amountCents = 0;
};

struct CheckoutTipSplit {
    TipAllocations allocations; // empty: nothing to write (no tip, or nobody to give it to)
    std::string_view source;    // "auto" or "manual"
    bool operator==(const CheckoutTipSplit&) const = default;
};

// The tip split of a checkout. No tip above 0: nothing. Without manual shares: the revenue-weighted split
// of the ticket's weight lines, else the whole tip to the fallback staff member, else nothing ("auto").
// With manual shares (source "manual"): each must be 0 or more and name a staff member on the ticket,
// that is one of the weight lines' staff or the ticket's stored checkout staff member, else 409
// "tip_allocation_invalid"; the shares, added up per staff member in list order, must make the tip to
// the cent, else 409 "tip_allocation_mismatch" (an empty list included).
PricingResult<CheckoutTipSplit> checkoutTipSplit(Money tip, const std::optional<std::vector<ManualTipShare>>& manual,
                                                 const std::vector<TipWeightLine>& weightLines,
                                                 std::optional<std::int64_t> fallbackStaffId,
                                                 std::optional<std::int64_t> storedCheckoutStaffId);

} // namespace glimmerpad::pricing
