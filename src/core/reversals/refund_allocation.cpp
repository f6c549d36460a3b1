/*
 * Spreads a give-back over a ticket's tenders and works out how much of each share is bill and how
 * much is adjustment. allocateRefund does the spreading and leaves one residual share for what the
 * capacities cannot hold. grossUpBillSpaceReversal starts from an amount without adjustments,
 * allocates it in those terms and adds each tender's adjustment afterwards; reversalPaymentRows
 * starts from finished allocations and splits the adjustment out of them. Both find a share's
 * tender again by its key. Nothing here keeps state between calls.
 */
#include "core/reversals/refund_allocation.h"


#include <algorithm>
#include <map>

namespace glimmerpad::network {

namespace {

void drainCapacities(const std::vector<TenderCapacity>& list, Money& open, std::vector<RefundAllocation>& out) {
    std::vector<TenderCapacity> sorted = list;
    // The sort works on a copy, and tenders with equal capacity keep the caller's order, so the
    // same input gives the same shares.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TenderCapacity& a, const TenderCapacity& b) { return a.remaining() > b.remaining(); });
    for (const TenderCapacity& c : sorted) {
        if (!open.isPositive())
            break;
        const Money take = min(open, c.remaining());
        if (!take.isPositive())
            continue;
        out.push_back(RefundAllocation{c.method, take, c.cardId, false});
        open -= take;
    }
}

} // namespace

bool isStoredValueTenderMethod(const std::string& method) {
    return method == "package" || method == "gift_card" || method == "egift_card";
}

bool isNonCashLikeMethod(const std::string& method) {
    return isStoredValueTenderMethod(method) || method == "online_deposit";
}

Money TenderCapacity::remaining() const {
    // A tender refunded beyond what it took counts as empty; a negative capacity would disturb the
    // draining.
    return max(Money(), tendered - refunded);
}

std::string TenderCapacity::key() const {
    return method + "#" + (cardId ? std::to_string(*cardId) : std::string());
}

Money TicketReversalPlan::creditCardAmount() const {
    Money sum;
    for (const auto& a : allocations)
        if (a.method == "credit_card")
            sum += a.amount;
    return sum;
}

Money TicketReversalPlan::payoutMoneyTotal() const {
    return tookOnlineDeposit ? moneyPayoutTotal(allocations) : Money();
}

std::vector<RefundAllocation> allocateRefund(const std::vector<TenderCapacity>& cashLike,
                                             const std::string& residualMethod,
                                             const std::vector<TenderCapacity>& storedValue, Money amount) {
    std::vector<RefundAllocation> out;
    Money open = amount;
    drainCapacities(storedValue, open, out);
    drainCapacities(cashLike, open, out);
    // The residual share carries no card id, even when its method is one of the drained ones.
    if (open.isPositive())
        out.push_back(RefundAllocation{residualMethod, open, std::nullopt, true});
    return out;
}

Money moneyPayoutTotal(const std::vector<RefundAllocation>& allocations) {
    Money sum;
    for (const auto& a : allocations)
        if (a.method == "cash")
            sum += a.amount;
    return sum;
}

ReversalSplit splitReversal(const TenderCapacity& capacity, Money amount) {
    if (!capacity.tendered.isPositive() || amount.isZero())
        return {};
    // For a tender of 103.00 with 100.00 in bill space, 51.50 splits into 50.00 bill and 1.50
    // adjustment. The adjustment is found by subtraction, so a rounded cent cannot get lost
    // between the two parts.
    const Money billPart = amount.mulDiv(max(Money(), capacity.billSpace).cents(), capacity.tendered.cents());
    return ReversalSplit{amount - billPart, billPart};
}

std::vector<GrossUpLeg> grossUpBillSpaceReversal(const std::vector<TenderCapacity>& cashLike,
                                                 bool residualHasNoAdjustment, const std::string& residualMethod,
                                                 const std::vector<TenderCapacity>& storedValue,
                                                 Money billSpaceAmount) {
    std::map<std::string, TenderCapacity> byKey;
    // The cash-like list goes in second, so its entry wins if both lists hold the same key.
    for (const auto* list : {&storedValue, &cashLike})
        for (const TenderCapacity& c : *list)
            byKey.insert_or_assign(c.key(), c);

    const auto inBillSpace = [](const std::vector<TenderCapacity>& list) {
        std::vector<TenderCapacity> out;
        out.reserve(list.size());
        for (const TenderCapacity& c : list) {
            // Turns the capacity still open into bill space: 103.00 tendered for a 100.00 bill
            // with 51.50 refunded leaves 50.00. Tendered and bill space are then equal and
            // refunded is zero, so remaining() returns just that figure.
            const Money bill = splitReversal(c, c.remaining()).amount;
            out.push_back(TenderCapacity{c.method, c.cardId, bill, bill, Money()});
        }
        return out;
    };
    const auto allocations =
        allocateRefund(inBillSpace(cashLike), residualMethod, inBillSpace(storedValue), billSpaceAmount);

    std::vector<GrossUpLeg> legs;
    legs.reserve(allocations.size());
    for (const RefundAllocation& a : allocations) {
        Money adjustment;
        // Looks up the original tender, because the bill-space copies no longer hold an
        // adjustment. A residual share has no card id, so it can match a tender such as "cash#"
        // and take on its adjustment unless the caller rules that out.
        const auto found = byKey.find(TenderCapacity{a.method, a.cardId}.key());
        const bool skip = (a.residual && residualHasNoAdjustment) || found == byKey.end();
        if (!skip) {
            const TenderCapacity& c = found->second;
            // The adjustment follows the tender's own ratio and may be negative: 40.00 on a tender
            // of 95.00 for a 100.00 bill gives −2.00. The check also prevents a division by zero.
            if (c.billSpace.isPositive())
                adjustment = a.amount.mulDiv((c.tendered - c.billSpace).cents(), c.billSpace.cents());
        }
        legs.push_back(GrossUpLeg{adjustment, a.amount, a.cardId, a.method, a.residual});
    }
    return legs;
}

std::vector<ReversalPaymentRow> reversalPaymentRows(const std::vector<RefundAllocation>& allocations,
                                                    const std::vector<TenderCapacity>& tenders, bool moneyPayout,
                                                    const std::string& payoutMethod) {
    std::map<std::string, TenderCapacity> byKey;
    for (const TenderCapacity& c : tenders)
        byKey.insert_or_assign(c.key(), c);

    std::vector<ReversalPaymentRow> rows;
    std::vector<ReversalSplit> keptForPayout;
    for (const RefundAllocation& a : allocations) {
        const bool storedValue = isStoredValueTenderMethod(a.method);
        const auto found = byKey.find(TenderCapacity{a.method, a.cardId}.key());
        // Stored value, residual shares and shares without a known tender are booked wholly as
        // bill amount, with no adjustment.
        const ReversalSplit split = (storedValue || a.residual || found == byKey.end())
                                        ? ReversalSplit{Money(), a.amount}
                                        : splitReversal(found->second, a.amount);
        if (moneyPayout && a.method == "cash") {
            keptForPayout.push_back(split);
            continue;
        }
        // The id is kept for stored value alone; a cash slot number served to find the tender and
        // is not passed on.
        rows.push_back(ReversalPaymentRow{split.adjustment, split.amount, storedValue ? a.cardId : std::nullopt,
                                          a.method});
    }
    if (!keptForPayout.empty()) {
        const ReversalSplit merged = mergePayoutSplits(keptForPayout);
        rows.push_back(ReversalPaymentRow{merged.adjustment, merged.amount, std::nullopt, payoutMethod});
    }
    return rows;
}

// Adds up splits that are already rounded, so the merged row equals the sum of its shares to the
// cent.
ReversalSplit mergePayoutSplits(const std::vector<ReversalSplit>& splits) {
    ReversalSplit sum;
    for (const ReversalSplit& s : splits) {
        sum.adjustment += s.adjustment;
        sum.amount += s.amount;
    }
    return sum;
}

std::vector<CustomTenderTotal> customTenderTotals(const std::vector<TenderAmount>& amounts) {
    std::vector<std::string> order;
    std::map<std::string, Money> totals;
    for (const TenderAmount& t : amounts) {
        if (t.method.rfind("custom:", 0) != 0)
            continue;
        // Must run before the addition below, which creates the map entry. The map sorts by name,
        // so `order` keeps first appearance: B 5.00, A 2.00, B 3.00 comes out as B 8.00, A 2.00.
        if (!totals.count(t.method))
            order.push_back(t.method);
        totals[t.method] += t.amount;
    }
    std::vector<CustomTenderTotal> out;
    out.reserve(order.size());
    for (const std::string& m : order)
        out.push_back(CustomTenderTotal{m, totals[m]});
    return out;
}

} // namespace glimmerpad::network
