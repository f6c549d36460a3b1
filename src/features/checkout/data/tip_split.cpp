/*
 * Splits a tip into whole cents among staff and judges how a split stands against the amount it
 * must meet. Default and rescaled splits both turn their input into weights, pass them through
 * shares(), and write the cents back by index, so entries and weights must stay parallel. The
 * status and confirmation checks add up the finished amounts. The last two functions turn staff
 * lists into options for adding someone to a split. Nothing is kept between calls.
 */
#include "features/checkout/data/tip_split.h"

#include "core/utils/tip_split_cents.h"

#include <algorithm>

namespace glimmerpad::checkout {

namespace {

// Equal shares, the leftover cents one each to the first.
std::vector<std::int64_t> equalShares(std::size_t n, std::int64_t total) {
    std::vector<std::int64_t> out(n, 0);
    // No one to share with: returning here also avoids dividing by zero below.
    if (n == 0)
        return out;
    const auto count = static_cast<std::int64_t>(n);
    const std::int64_t q = total / count;
    // For 100 cents and three people q is 33 and r is 1, giving 34, 33 and 33.
    std::int64_t r = total - q * count;
    for (auto& share : out) {
        share = q;
        if (r > 0) {
            ++share;
            --r;
        }
    }
    return out;
}

std::vector<std::int64_t> shares(const std::vector<std::int64_t>& weights, std::int64_t total) {
    std::int64_t sum = 0;
    for (auto w : weights)
        sum += w;
    // Weights that add up to nothing, such as lines priced at zero, give no proportion to follow,
    // so the total is shared equally.
    if (sum <= 0)
        return equalShares(weights.size(), total);
    // Each weight is keyed by its position so that the result can be put back in input order,
    // whatever order the split returns.
    utils::OrderedCents<std::size_t> keyed;
    for (std::size_t i = 0; i < weights.size(); ++i)
        keyed.emplace_back(i, weights[i]);
    const auto split = utils::splitCentsByWeight(keyed, total);
    std::vector<std::int64_t> out(weights.size(), 0);
    for (const auto& [i, cents] : split)
        out[i] = cents;
    return out;
}

} // namespace

std::vector<TipSplitEntry> defaultTipSplit(const std::vector<TipLine>& lines, Money tip) {
    std::vector<TipSplitEntry> entries;
    std::vector<std::int64_t> weights;
    for (const auto& line : lines) {
        if (!line.staffId)
            continue;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const TipSplitEntry& e) { return e.staffId == *line.staffId; });
        if (it == entries.end()) {
            entries.push_back({*line.staffId, line.staffName, Money()});
            weights.push_back(0);
            // push_back may move the vector's storage, so the iterator is taken afresh before its
            // offset picks the weight.
            it = entries.end() - 1;
        }
        weights[static_cast<std::size_t>(it - entries.begin())] += line.price.cents();
    }
    const auto cents = shares(weights, tip.cents());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].amount = Money::fromCents(cents[i]);
    return entries;
}

std::vector<TipSplitEntry> rescaleTipSplit(const std::vector<TipSplitEntry>& split, Money total) {
    if (split.empty() || !total.isPositive())
        return {};
    // The present amounts serve as weights. If they are all zero, two entries sharing 5 cents get
    // 3 and 2.
    std::vector<std::int64_t> weights;
    for (const auto& e : split)
        weights.push_back(e.amount.cents());
    const auto cents = shares(weights, total.cents());
    std::vector<TipSplitEntry> out = split;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].amount = Money::fromCents(cents[i]);
    return out;
}

Money tipSplitTotal(const std::vector<TipSplitEntry>& split) {
    Money sum;
    for (const auto& e : split)
        sum += e.amount;
    return sum;
}

bool tipSplitIsConfirmable(const std::vector<TipSplitEntry>& split, std::optional<Money> lockedTotal) {
    if (split.empty())
        return false;
    return !lockedTotal || tipSplitTotal(split) == *lockedTotal;
}

TipSplitStatus tipSplitStatus(const std::vector<TipSplitEntry>& split, std::optional<Money> fixedTotal, Money pendingTotal) {
    TipSplitStatus out;
    out.total = tipSplitTotal(split);
    out.fixedTotal = fixedTotal;
    using Kind = TipSplitStatus::Kind;
    if (!fixedTotal) {
        // With 1000 cents pending and 700 shared, the gap is 300; with 1200 shared, kind stays
        // total and the gap stays at its default.
        const std::int64_t d = pendingTotal.cents() - out.total.cents();
        // Shares above the pending tip become the tip on confirmation, so an excess is not a fault here.
        if (d > 0) {
            out.kind = Kind::notAllocated;
            out.gap = Money::fromCents(d);
        }
        return out;
    }
    const std::int64_t d = fixedTotal->cents() - out.total.cents();
    // With 1000 fixed and 1200 shared, d is -200: the kind is over and the gap is reported as 200.
    out.kind = d > 0 ? Kind::remaining : d < 0 ? Kind::over : Kind::matched;
    out.gap = Money::fromCents(d < 0 ? -d : d);
    return out;
}

std::vector<TipSplitStaffOption> tipSplitStaffOptions(const TipSplitStaffNow& now,
                                                      const std::vector<TipSplitStaffMember>& staff,
                                                      const std::set<std::int64_t>& staffOnSale) {
    std::vector<TipSplitStaffOption> out;
    out.reserve(staff.size());
    for (const auto& s : staff)
        out.push_back(TipSplitStaffOption{s.staffId, s.name, now.working.count(s.staffId) > 0,
                                          now.onTimeOff.count(s.staffId) > 0 && staffOnSale.count(s.staffId) == 0});
    return out;
}

std::vector<TipSplitStaffOption> tipSplitPickerList(const std::vector<TipSplitStaffOption>& available,
                                                    const QString& query) {
    // A query of spaces alone trims to empty and so filters nobody by name.
    const QString q = query.trimmed().toLower();
    std::vector<TipSplitStaffOption> working;
    std::vector<TipSplitStaffOption> others;
    for (const auto& o : available) {
        if (o.onTimeOff || (!q.isEmpty() && !o.name.toLower().contains(q)))
            continue;
        (o.working ? working : others).push_back(o);
    }
    working.insert(working.end(), others.begin(), others.end());
    return working;
}

} // namespace glimmerpad::checkout
