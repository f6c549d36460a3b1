#include "core/reversals/refund_allocation.h"

#include "core/pricing/money_rounding.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <map>

namespace glimmerpad::network {

namespace {

// Below this an open amount or a take is nothing (half a cent less a hair).
constexpr double kRefundNothing = 0.004;
// The slack under which a tendered figure counts as zero.
constexpr double kCapacitySlack = 0.001;

using pricing::cents;
using pricing::dollars;
using pricing::round2;

void drainCapacities(const std::vector<TenderCapacity>& list, double& open, std::vector<RefundAllocation>& out) {
    std::vector<TenderCapacity> sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TenderCapacity& a, const TenderCapacity& b) { return a.remaining() > b.remaining(); });
    for (const TenderCapacity& c : sorted) {
        if (open <= kRefundNothing)
            break;
        const double take = std::min(open, c.remaining());
        if (take <= kRefundNothing)
            continue;
        out.push_back(RefundAllocation{c.method, round2(take), c.cardId, false});
        open = round2(open - take);
    }
}

} // namespace

bool isStoredValueTenderMethod(const std::string& method) {
    return method == "package" || method == "gift_card" || method == "egift_card";
}

bool isNonCashLikeMethod(const std::string& method) {
    return isStoredValueTenderMethod(method) || method == "online_deposit";
}

double TenderCapacity::remaining() const {
    return std::max(0.0, round2(tendered - refunded));
}

std::string TenderCapacity::key() const {
    return method + "#" + (cardId ? std::to_string(*cardId) : std::string());
}

double TicketReversalPlan::creditCardAmount() const {
    double sum = 0;
    for (const auto& a : allocations)
        if (a.method == "credit_card")
            sum += a.amount;
    return sum;
}

double TicketReversalPlan::payoutMoneyTotal() const {
    return tookOnlineDeposit ? moneyPayoutTotal(allocations) : 0.0;
}

std::vector<RefundAllocation> allocateRefund(const std::vector<TenderCapacity>& cashLike,
                                             const std::string& residualMethod,
                                             const std::vector<TenderCapacity>& storedValue, double amount) {
    std::vector<RefundAllocation> out;
    double open = round2(amount);
    drainCapacities(storedValue, open, out);
    drainCapacities(cashLike, open, out);
    if (open > kRefundNothing)
        out.push_back(RefundAllocation{residualMethod, open, std::nullopt, true});
    return out;
}

double moneyPayoutTotal(const std::vector<RefundAllocation>& allocations) {
    double sum = 0;
    for (const auto& a : allocations)
        if (a.method == "cash")
            sum += a.amount;
    return round2(sum);
}

ReversalSplit splitReversal(const TenderCapacity& capacity, double amount) {
    const std::int64_t t = cents(capacity.tendered);
    const std::int64_t x = cents(amount);
    if (capacity.tendered <= kCapacitySlack || t <= 0 || x == 0)
        return {};
    const std::int64_t b = std::max<std::int64_t>(0, cents(capacity.billSpace));
    const std::int64_t billPart = utils::mulDivCents(x, b, t);
    return ReversalSplit{dollars(x - billPart), dollars(billPart)};
}

std::vector<GrossUpLeg> grossUpBillSpaceReversal(const std::vector<TenderCapacity>& cashLike,
                                                 bool residualHasNoAdjustment, const std::string& residualMethod,
                                                 const std::vector<TenderCapacity>& storedValue,
                                                 double billSpaceAmount) {
    std::map<std::string, TenderCapacity> byKey;
    for (const auto* list : {&storedValue, &cashLike})
        for (const TenderCapacity& c : *list)
            byKey.insert_or_assign(c.key(), c);

    const auto inBillSpace = [](const std::vector<TenderCapacity>& list) {
        std::vector<TenderCapacity> out;
        out.reserve(list.size());
        for (const TenderCapacity& c : list) {
            const double bill = splitReversal(c, c.remaining()).amount;
            out.push_back(TenderCapacity{c.method, c.cardId, bill, bill, 0});
        }
        return out;
    };
    const auto allocations =
        allocateRefund(inBillSpace(cashLike), residualMethod, inBillSpace(storedValue), billSpaceAmount);

    std::vector<GrossUpLeg> legs;
    legs.reserve(allocations.size());
    for (const RefundAllocation& a : allocations) {
        double adjustment = 0;
        const auto found = byKey.find(TenderCapacity{a.method, a.cardId}.key());
        const bool skip = (a.residual && residualHasNoAdjustment) || found == byKey.end();
        if (!skip) {
            const TenderCapacity& c = found->second;
            const std::int64_t d = cents(c.billSpace);
            if (c.billSpace > kCapacitySlack && d > 0)
                adjustment = dollars(utils::mulDivCents(cents(a.amount), cents(c.tendered) - d, d));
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
        const ReversalSplit split = (storedValue || a.residual || found == byKey.end())
                                        ? ReversalSplit{0, a.amount}
                                        : splitReversal(found->second, a.amount);
        if (moneyPayout && a.method == "cash") {
            keptForPayout.push_back(split);
            continue;
        }
        rows.push_back(ReversalPaymentRow{split.adjustment, split.amount, storedValue ? a.cardId : std::nullopt,
                                          a.method});
    }
    if (!keptForPayout.empty()) {
        const ReversalSplit merged = mergePayoutSplits(keptForPayout);
        rows.push_back(ReversalPaymentRow{merged.adjustment, merged.amount, std::nullopt, payoutMethod});
    }
    return rows;
}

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
    std::map<std::string, std::int64_t> totals;
    for (const TenderAmount& t : amounts) {
        if (t.method.rfind("custom:", 0) != 0)
            continue;
        if (!totals.count(t.method))
            order.push_back(t.method);
        totals[t.method] += cents(t.amount);
    }
    std::vector<CustomTenderTotal> out;
    out.reserve(order.size());
    for (const std::string& m : order)
        out.push_back(CustomTenderTotal{m, dollars(totals[m])});
    return out;
}

} // namespace glimmerpad::network
