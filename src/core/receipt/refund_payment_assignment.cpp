/*
 * Works out which negative payments of a ticket belong to which refund, and sums them per payment
 * method for one refund. refundMethodBreakdown turns the payments into positive payouts, lets
 * assignRefundPayments match them to all the refunds, then adds up those of the refund asked for.
 * It needs the full refund list, since refunds of the same instant compete for the same payouts.
 */
#include "core/receipt/refund_payment_assignment.h"

#include "core/receipt/receipt_method_labels.h"

#include <algorithm>
#include <set>

namespace glimmerpad::receipt {

std::map<std::int64_t, std::vector<std::int64_t>> assignRefundPayments(const std::vector<AssignmentPayout>& payouts,
                                                                       const std::vector<AssignmentRefund>& refunds) {
    std::map<std::int64_t, std::vector<std::int64_t>> result;
    std::vector<std::int64_t> instants;
    for (const AssignmentRefund& r : refunds) {
        // Creates the empty list, so a refund without payouts is still a key.
        result[r.id];
        if (std::find(instants.begin(), instants.end(), r.createdAt) == instants.end())
            instants.push_back(r.createdAt);
    }
    for (std::int64_t instant : instants) {
        std::vector<AssignmentRefund> group;
        for (const AssignmentRefund& r : refunds)
            if (r.createdAt == instant)
                group.push_back(r);
        std::vector<AssignmentPayout> candidates;
        for (const AssignmentPayout& p : payouts)
            if (p.paidAt == instant)
                candidates.push_back(p);
        std::sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.id < b.id; });

        // A lone refund takes every payout of its instant without comparing amounts.
        if (group.size() == 1) {
            for (const AssignmentPayout& p : candidates)
                result[group.front().id].push_back(p.id);
            continue;
        }
        // Both lists are in id order, so the greedy split does not depend on the input order.
        std::sort(group.begin(), group.end(), [](auto& a, auto& b) { return a.id < b.id; });
        std::map<std::int64_t, std::vector<std::int64_t>> taken;
        size_t position = 0;
        bool matched = true;
        for (const AssignmentRefund& r : group) {
            Money sum;
            std::vector<std::int64_t>& mine = taken[r.id];
            // Refunds of 30.00 and 20.00 with payouts of 10.00, 20.00 and 20.00 get the first two
            // and the last one. A first payout of 40.00 would overshoot 30.00 and fail the match.
            while (position < candidates.size() && sum < r.amount) {
                sum += candidates[position].real;
                mine.push_back(candidates[position].id);
                ++position;
            }
            if (sum != r.amount)
                matched = false;
        }
        // A payout left over also voids the split for the whole group.
        if (!matched || position != candidates.size())
            continue;   // every refund of the group keeps an empty list
        for (const AssignmentRefund& r : group)
            result[r.id] = taken[r.id];
    }
    return result;
}

// Only a package of type "value" is renamed; other packages and methods keep their key.
QString receiptMethodKey(const QString& method, const std::optional<QString>& customerPackageType) {
    if (method == QLatin1String("package") && customerPackageType == QStringLiteral("value"))
        return QStringLiteral("stored_value");
    return method;
}

std::vector<ReceiptMethodAmount> refundMethodBreakdown(const std::vector<BreakdownPayment>& payments,
                                                       const std::vector<AssignmentRefund>& refunds,
                                                       std::int64_t refundId, ReceiptLanguage language) {
    std::vector<AssignmentPayout> payouts;
    for (const BreakdownPayment& p : payments)
        if (p.amount.isNegative())
            payouts.push_back(AssignmentPayout{p.id, p.paidAt, -(p.amount + p.adjustment)});
    const auto assigned = assignRefundPayments(payouts, refunds);
    const auto it = assigned.find(refundId);
    // An unknown refund id and a refund without matched payouts both give an empty breakdown.
    if (it == assigned.end() || it->second.empty())
        return {};
    const std::set<std::int64_t> ids(it->second.begin(), it->second.end());

    // A vector searched by key keeps the order of first appearance, which a map would replace with
    // key order.
    std::vector<std::pair<QString, Money>> sums;
    for (const BreakdownPayment& p : payments) {
        if (!p.amount.isNegative() || !ids.count(p.id))
            continue;
        const QString key = receiptMethodKey(p.method, p.customerPackageType);
        auto sum = std::find_if(sums.begin(), sums.end(), [&](auto& s) { return s.first == key; });
        if (sum == sums.end()) {
            sums.emplace_back(key, Money::zero());
            sum = std::prev(sums.end());
        }
        sum->second += -(p.amount + p.adjustment);
    }
    std::vector<ReceiptMethodAmount> out;
    for (const auto& [key, amount] : sums) {
        const TextPair label = receiptPaymentLabel(key, language);
        out.push_back(ReceiptMethodAmount{amount, label.first, label.second});
    }
    return out;
}

} // namespace glimmerpad::receipt
