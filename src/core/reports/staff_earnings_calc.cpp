/*
 * Works out what each staff member earned from service, product and package lines, less reversed
 * commission, plus tips. The line commission functions price a single line; computeStaffEarnings
 * sums them into one row per person, and computeStaffEarningsDetail lays out one person's figures
 * by ticket. In both, a stored tip allocation for a ticket takes the place of the split worked out
 * from its service lines. Ratios and rates become integer parts per million before they are
 * multiplied, and the products are held in 128 bits.
 */
#include "core/reports/staff_earnings_calc.h"

#include "core/pricing/commission_calc.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace glimmerpad::reports {

namespace {

using utils::Int128;

constexpr std::int64_t kPpm = pricing::kWholeShare;

std::int64_t earningsPpm(double fraction) {
    return pricing::fractionToPpm(fraction);
}

// numerator ÷ divisor millionths of a dollar, rounded half away from zero to whole cents.
FineMoney earningsCents(Int128 numerator, Int128 divisor) {
    // Dividing by kPerCent in the same step gives whole cents with a single rounding. A result
    // worth 12.8325 dollars becomes 1283.25 cents, then 1283, and is returned as 12.83.
    const Int128 cents = utils::divHalfAwayFromZero(numerator, divisor * FineMoney::kPerCent);
    return FineMoney::fromMicros(utils::narrowCents(cents * FineMoney::kPerCent));
}

FineMoney roundedToCents(FineMoney value) {
    return FineMoney::of(value.toMoney());
}

// price × ratio, the revenue a staff member is credited with on a line.
FineMoney creditedRevenue(const StaffServiceLine& line) {
    // A 60.00 line at ratio 0.5 credits 30.00. Two staff members sharing a line each have a line
    // of their own with their part of the ratio.
    return line.price.mulDiv(earningsPpm(line.ratio), kPpm);
}

std::string staffFallbackName(std::int64_t staffId) {
    return "#" + std::to_string(staffId);
}

// Per ticket over the lines of every staff member: Σ price × ratio and Σ ratio (in ppm).
struct TicketWeights {
    FineMoney revenue;
    // The weight to fall back on when the ticket's credited revenue is not positive, for example
    // when its services were free.
    std::int64_t ratioPpm = 0;
};
std::map<std::int64_t, TicketWeights> ticketWeightsOf(const std::vector<StaffServiceLine>& lines) {
    std::map<std::int64_t, TicketWeights> out;
    for (const auto& l : lines) {
        auto& w = out[l.ticketId];
        w.revenue += creditedRevenue(l);
        w.ratioPpm += earningsPpm(l.ratio);
    }
    return out;
}

// The tip of a ticket that goes to a staff member with `revenue` and `ratioPpm` on it.
FineMoney tipShareOf(FineMoney tip, FineMoney revenue, std::int64_t ratioPpm, const TicketWeights& ticket) {
    // With 60.00 and 20.00 credited on a ticket, a tip of 10.00 splits into 7.50 and 2.50.
    if (ticket.revenue.isPositive())
        return tip.share(revenue, ticket.revenue);
    // Without positive revenue the ratios alone decide: two staff members with ratio 1 each get
    // half the tip.
    if (ticket.ratioPpm > 0)
        return tip.mulDiv(ratioPpm, ticket.ratioPpm);
    // With neither weight there is nothing to divide by, so the share is zero.
    return {};
}

// The vector keeps the order of first meeting, which the set cannot, and the set makes the
// duplicate test cheap.
template <class T> void appendUnique(std::vector<T>& order, std::set<T>& seen, const T& value) {
    if (seen.insert(value).second)
        order.push_back(value);
}

// The entries (lines or reversals) of each staff member, in the order given: a year of lines is
// walked once, not once per staff member.
template <class Entry> class EntriesOfStaff {
public:
    // Stores pointers into the given vector, which must outlive this object and must not be
    // changed meanwhile.
    explicit EntriesOfStaff(const std::vector<Entry>& entries) {
        for (const auto& e : entries)
            byStaff_[e.staffId].push_back(&e);
    }
    const std::vector<const Entry*>& of(std::int64_t staffId) const {
        // One shared empty list lets a staff member without entries be returned by reference like
        // the others.
        static const std::vector<const Entry*> none;
        const auto it = byStaff_.find(staffId);
        return it == byStaff_.end() ? none : it->second;
    }

private:
    std::map<std::int64_t, std::vector<const Entry*>> byStaff_;
};

} // namespace

void TipAllocations::add(std::int64_t ticketId, std::int64_t staffId, FineMoney amount) {
    // The index holds positions in tickets_, so tickets must not be removed or reordered there
    // without rebuilding it. A new ticket is indexed at the size before the push, which is the
    // position it then takes.
    auto [it, fresh] = index_.try_emplace(ticketId, tickets_.size());
    if (fresh)
        tickets_.push_back(Ticket{ticketId, {}});
    auto& shares = tickets_[it->second].shares;
    // A second amount for the same person on a ticket is added to the first, so each person has
    // one share per ticket.
    for (auto& [staff, sum] : shares) {
        if (staff == staffId) {
            sum += amount;
            return;
        }
    }
    shares.emplace_back(staffId, amount);
}

// Removes shares under half a cent in either direction: 0.004 goes, exactly 0.005 stays. A ticket
// left without shares remains in the list, so find still returns it and its tip is not split anew
// from the service lines.
void TipAllocations::dropNegligible() {
    const FineMoney halfCent = FineMoney::fromMicros(FineMoney::kPerCent / 2);
    for (auto& t : tickets_)
        std::erase_if(t.shares, [&](const auto& share) { return share.second.abs() < halfCent; });
}

// The pointer leads into the vector and may dangle after a later add.
const TipAllocations::Ticket* TipAllocations::find(std::int64_t ticketId) const {
    const auto it = index_.find(ticketId);
    return it == index_.end() ? nullptr : &tickets_[it->second];
}

// Gives none both when the ticket has no stored allocation and when this person has no share in
// it. A stored share of zero is a value, not none.
std::optional<FineMoney> TipAllocations::shareOf(std::int64_t ticketId, std::int64_t staffId) const {
    const Ticket* t = find(ticketId);
    if (!t)
        return std::nullopt;
    for (const auto& [staff, amount] : t->shares)
        if (staff == staffId)
            return amount;
    return std::nullopt;
}

FineMoney serviceLineCommission(const StaffServiceLine& line) {
    // A stored amount is returned as it is, ahead of type, rate and ratio, and is not rounded
    // here.
    if (line.commissionAmount)
        return *line.commissionAmount;
    const std::int64_t ratio = earningsPpm(line.ratio);
    // The ratio applies to a flat commission too: 5.00 at ratio 0.5 gives 2.50.
    if (line.commissionType == "flat")
        return earningsCents(Int128(line.commissionFlat.micros()) * ratio, kPpm);
    // A given commission base replaces the whole difference, so the discount is not taken off it
    // again.
    const FineMoney base = line.commissionBase ? *line.commissionBase : line.price - line.commissionDiscount;
    if (line.commissionType == "tens") {
        // Worked out on the full base in cents, with the ratio applied afterwards. Applying the
        // ratio first would feed a different base into the calculation.
        const std::int64_t tens = pricing::tensCommissionCents(base.toMoney().cents());
        return earningsCents(Int128(tens) * FineMoney::kPerCent * ratio, kPpm);
    }
    // A base of 85.55 at a rate of 0.30 and ratio 0.5 gives 12.8325, so 12.83. Both fractions are
    // in parts per million, hence the divisor squared. The product here is about 1.28 × 10^19,
    // already more than a signed 64-bit integer holds.
    return earningsCents(Int128(base.micros()) * earningsPpm(line.commissionRate) * ratio, Int128(kPpm) * kPpm);
}

FineMoney productLineCommission(const StaffProductLine& line) {
    if (line.commissionAmount)
        return *line.commissionAmount;
    // A flat commission is paid per unit, so 2.00 on a quantity of 3 gives 6.00.
    if (line.commissionType == "flat")
        return roundedToCents(line.commissionFlat.times(line.quantity));
    // Any type other than "flat" is paid by rate on the amount less the discount: 40.00 less 4.00
    // at 0.10 gives 3.60.
    return earningsCents(Int128((line.amount - line.commissionDiscount).micros()) * earningsPpm(line.commissionRate),
                         kPpm);
}

// Same order of choice as for products, but a flat commission counts once per line and the rate
// applies to the full amount, as no discount is taken off.
FineMoney packageLineCommission(const StaffPackageLine& line) {
    if (line.commissionAmount)
        return *line.commissionAmount;
    if (line.commissionType == "flat")
        return roundedToCents(line.commissionFlat);
    return earningsCents(Int128(line.amount.micros()) * earningsPpm(line.commissionRate), kPpm);
}

std::vector<StaffEarningsRow> computeStaffEarnings(const StaffEarningsInputs& in) {
    // Ticket tips are not tested here: without service lines or stored allocations there is nobody
    // to split them between.
    if (in.lines.empty() && in.reversals.empty() && in.productLines.empty() && in.productReversals.empty() &&
        in.packageLines.empty() && in.packageReversals.empty() && in.tipAdjustmentsByStaff.empty() &&
        in.storedTipAllocations.empty())
        return {};
    // Built from the lines of all staff before going through them one by one, because a person's
    // tip share is measured against the whole ticket.
    const auto weights = ticketWeightsOf(in.lines);

    // Collects each person who appears in any of the sources, so someone with only a reversal or a
    // tip still gets a row. The order of first meeting later decides between equal totals.
    std::vector<std::int64_t> order;
    std::set<std::int64_t> seen;
    for (const auto& l : in.lines)
        appendUnique(order, seen, l.staffId);
    for (const auto& r : in.reversals)
        appendUnique(order, seen, r.staffId);
    for (const auto& l : in.productLines)
        appendUnique(order, seen, l.staffId);
    for (const auto& r : in.productReversals)
        appendUnique(order, seen, r.staffId);
    for (const auto& l : in.packageLines)
        appendUnique(order, seen, l.staffId);
    for (const auto& r : in.packageReversals)
        appendUnique(order, seen, r.staffId);
    for (const auto& [staff, amount] : in.tipAdjustmentsByStaff)
        appendUnique(order, seen, staff);
    for (const auto& t : in.storedTipAllocations.tickets())
        for (const auto& [staff, amount] : t.shares)
            appendUnique(order, seen, staff);

    const EntriesOfStaff<StaffServiceLine> linesOf(in.lines);
    const EntriesOfStaff<StaffCommissionReversal> reversalsOf(in.reversals);
    const EntriesOfStaff<StaffProductLine> productLinesOf(in.productLines);
    const EntriesOfStaff<StaffProductCommissionReversal> productReversalsOf(in.productReversals);
    const EntriesOfStaff<StaffPackageLine> packageLinesOf(in.packageLines);
    const EntriesOfStaff<StaffPackageCommissionReversal> packageReversalsOf(in.packageReversals);

    std::vector<StaffEarningsRow> rows;
    for (const std::int64_t staffId : order) {
        FineMoney sales, revenue, refunded, productRevenue, productSales, productRefunded, packageRevenue,
            packageSales, packageRefunded, tips;
        std::int64_t services = 0;
        std::optional<std::string> name;
        std::vector<std::int64_t> ticketsOfStaff;
        std::set<std::int64_t> ticketSeen;
        std::map<std::int64_t, TicketWeights> own;
        for (const auto* l : linesOf.of(staffId)) {
            ++services;
            sales += serviceLineCommission(*l);
            revenue += creditedRevenue(*l);
            // This person's part of each ticket's weights. It must be summed the same way as in
            // ticketWeightsOf, or the shares of a ticket would no longer add up to its tip.
            own[l->ticketId].revenue += creditedRevenue(*l);
            own[l->ticketId].ratioPpm += earningsPpm(l->ratio);
            appendUnique(ticketsOfStaff, ticketSeen, l->ticketId);
            if (!name)
                name = l->staffName;
        }
        // Names from the other sources are kept apart so that the order of preference can be
        // applied further down.
        std::optional<std::string> reversalName, productName, packageName;
        for (const auto* r : reversalsOf.of(staffId)) {
            refunded += r->reversedCommission;
            if (!reversalName)
                reversalName = r->staffName;
        }
        for (const auto* r : productReversalsOf.of(staffId)) {
            productRefunded += r->reversedCommission;
            if (!productName)
                productName = r->staffName;
        }
        for (const auto* l : productLinesOf.of(staffId)) {
            productRevenue += l->amount;
            productSales += productLineCommission(*l);
        }
        // A name from a product reversal comes before one from a product line; packages follow the
        // same rule.
        if (!productName && !productLinesOf.of(staffId).empty())
            productName = productLinesOf.of(staffId).front()->staffName;
        for (const auto* r : packageReversalsOf.of(staffId)) {
            packageRefunded += r->reversedCommission;
            if (!packageName)
                packageName = r->staffName;
        }
        for (const auto* l : packageLinesOf.of(staffId)) {
            packageRevenue += l->amount;
            packageSales += packageLineCommission(*l);
        }
        if (!packageName && !packageLinesOf.of(staffId).empty())
            packageName = packageLinesOf.of(staffId).front()->staffName;

        for (const std::int64_t ticketId : ticketsOfStaff) {
            // Once a ticket has a stored allocation, a person without a share in it gets nothing
            // from it, even with service lines on the ticket.
            if (in.storedTipAllocations.find(ticketId)) {
                tips += in.storedTipAllocations.shareOf(ticketId, staffId).value_or(FineMoney());
                continue;
            }
            // A ticket without a tip entry adds nothing.
            const auto tip = in.ticketTips.find(ticketId);
            if (tip == in.ticketTips.end())
                continue;
            const auto& mine = own.at(ticketId);
            tips += tipShareOf(tip->second, mine.revenue, mine.ratioPpm, weights.at(ticketId));
        }
        // Adds stored shares on tickets where this person has no service line. Skipping the
        // tickets handled above keeps a stored share from counting twice.
        for (const auto& t : in.storedTipAllocations.tickets())
            if (!ticketSeen.count(t.ticketId))
                tips += in.storedTipAllocations.shareOf(t.ticketId, staffId).value_or(FineMoney());
        for (const auto& [staff, amount] : in.tipAdjustmentsByStaff)
            if (staff == staffId)
                tips += amount;

        StaffEarningsRow row;
        row.staffId = staffId;
        // The first name found wins: service line, service reversal, product, package, tip
        // adjustment, stored allocation. The last resort is the id, such as "#12".
        if (!name)
            name = reversalName;
        if (!name)
            name = productName;
        if (!name)
            name = packageName;
        if (!name)
            if (const auto it = in.tipAdjustmentStaffName.find(staffId); it != in.tipAdjustmentStaffName.end())
                name = it->second;
        if (!name)
            if (const auto it = in.storedTipAllocationStaffName.find(staffId);
                it != in.storedTipAllocationStaffName.end())
                name = it->second;
        row.staffName = name.value_or(staffFallbackName(staffId));
        row.services = services;
        row.revenue = revenue.toMoney();
        row.salesCommission = sales.toMoney();
        row.refundedCommission = refunded.toMoney();
        // Differences and the total are taken from figures already rounded, so the row adds up to
        // the cent. A sales commission of 120.00 less 15.00 refunded gives 105.00; with 18.50 in
        // tips and 4.00 on products the total is 127.50.
        row.commission = row.salesCommission - row.refundedCommission;
        row.tips = tips.toMoney();
        row.productRevenue = productRevenue.toMoney();
        row.productSalesCommission = productSales.toMoney();
        row.productRefundedCommission = productRefunded.toMoney();
        row.productCommission = row.productSalesCommission - row.productRefundedCommission;
        row.packageRevenue = packageRevenue.toMoney();
        row.packageSalesCommission = packageSales.toMoney();
        row.packageRefundedCommission = packageRefunded.toMoney();
        row.packageCommission = row.packageSalesCommission - row.packageRefundedCommission;
        row.total = row.commission + row.tips + row.productCommission + row.packageCommission;
        rows.push_back(std::move(row));
    }
    // Largest total first; equal totals keep the order in which the staff members were met.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StaffEarningsRow& a, const StaffEarningsRow& b) { return a.total > b.total; });
    return rows;
}

std::vector<std::pair<std::int64_t, double>> allocateTicketTipFractions(const std::vector<StaffServiceLine>& lines) {
    std::vector<std::pair<std::int64_t, double>> out;
    // Splits exactly one dollar, so each share in dollars is the fraction itself: 0.75 and 0.25
    // for credited revenues of 60.00 and 20.00.
    const FineMoney whole = FineMoney::fromMicros(FineMoney::kPerDollar);
    for (const auto& [staff, share] : splitTicketTip(lines, whole))
        out.emplace_back(staff, share.dollars());
    return out;
}

// Expects the service lines of a single ticket, since the ticket id is not looked at and all lines
// count towards one total. Shares come back in the order the staff members first appear and are
// not rounded to cents.
std::vector<std::pair<std::int64_t, FineMoney>> splitTicketTip(const std::vector<StaffServiceLine>& lines,
                                                               FineMoney tip) {
    std::vector<std::pair<std::int64_t, TicketWeights>> byStaff;
    TicketWeights total;
    for (const auto& l : lines) {
        // A linear search keeps that order and is enough for the few people on one ticket.
        auto it = std::find_if(byStaff.begin(), byStaff.end(), [&](const auto& e) { return e.first == l.staffId; });
        if (it == byStaff.end())
            it = byStaff.insert(byStaff.end(), {l.staffId, TicketWeights{}});
        it->second.revenue += creditedRevenue(l);
        it->second.ratioPpm += earningsPpm(l.ratio);
        total.revenue += creditedRevenue(l);
        total.ratioPpm += earningsPpm(l.ratio);
    }
    std::vector<std::pair<std::int64_t, FineMoney>> out;
    // With neither revenue nor ratio to weigh by, the result is empty, which callers can tell
    // apart from shares of zero.
    if (!total.revenue.isPositive() && total.ratioPpm <= 0)
        return out;
    for (const auto& [staff, w] : byStaff)
        out.emplace_back(staff, tipShareOf(tip, w.revenue, w.ratioPpm, total));
    return out;
}

StaffEarningsDetail computeStaffEarningsDetail(std::int64_t staffId, const std::string& staffName,
                                               const StaffEarningsInputs& in,
                                               const std::map<std::int64_t, InstantMs>& dates,
                                               const std::map<std::int64_t, std::int64_t>& orderNumbers,
                                               InstantMs now) {
    // The input must hold the service lines of everybody on these tickets, not only this person's.
    // Otherwise the person's weight would equal the ticket's and the whole tip would go to them.
    const auto weights = ticketWeightsOf(in.lines);

    // Holds pointers into the input lines, while refund lines are built here and owned by the
    // group.
    struct Group {
        std::vector<const StaffServiceLine*> services;
        std::vector<const StaffPackageLine*> packages;
        std::vector<const StaffProductLine*> products;
        std::vector<StaffEarningsRefundLine> refunds;
        FineMoney refundSum;
    };
    std::map<std::int64_t, Group> groups;
    std::vector<std::int64_t> order;
    std::set<std::int64_t> seen;
    for (const auto& l : in.lines)
        if (l.staffId == staffId) {
            groups[l.ticketId].services.push_back(&l);
            appendUnique(order, seen, l.ticketId);
        }
    for (const auto& l : in.packageLines)
        if (l.staffId == staffId) {
            groups[l.ticketId].packages.push_back(&l);
            appendUnique(order, seen, l.ticketId);
        }
    for (const auto& l : in.productLines)
        if (l.staffId == staffId) {
            groups[l.ticketId].products.push_back(&l);
            appendUnique(order, seen, l.ticketId);
        }
    // Refund lines show rounded amounts, but the sum uses the exact reversed commission. A ticket
    // known only through a refund gets its group here.
    auto addRefund = [&](std::int64_t ticketId, StaffEarningsRefundLine line, FineMoney reversed) {
        auto& g = groups[ticketId];
        g.refunds.push_back(std::move(line));
        g.refundSum += reversed;
        appendUnique(order, seen, ticketId);
    };
    for (const auto& r : in.reversals)
        if (r.staffId == staffId)
            addRefund(r.ticketId,
                      {r.serviceName, r.refundedAmount.toMoney(), r.commissionRate, r.ratio,
                       r.reversedCommission.toMoney(), r.refundedAt},
                      r.reversedCommission);
    // Product reversals have no ratio, so 1.0 is shown for the whole line.
    for (const auto& r : in.productReversals)
        if (r.staffId == staffId)
            addRefund(r.ticketId,
                      {r.productName, r.amount.toMoney(), r.commissionRate, 1.0, r.reversedCommission.toMoney(),
                       r.refundedAt},
                      r.reversedCommission);
    // Package reversals are shown with a rate of 0; the reversed commission is taken as given and
    // not derived from that rate.
    for (const auto& r : in.packageReversals)
        if (r.staffId == staffId)
            addRefund(r.ticketId, {r.name, r.amount.toMoney(), 0.0, 1.0, r.reversedCommission.toMoney(), r.reversedAt},
                      r.reversedCommission);
    // Adds tickets where this person has only a stored tip share. They have no lines, and their
    // empty group is created when the loop below looks them up.
    for (const auto& t : in.storedTipAllocations.tickets())
        if (in.storedTipAllocations.shareOf(t.ticketId, staffId))
            appendUnique(order, seen, t.ticketId);

    StaffEarningsDetail out;
    out.staffId = staffId;
    out.staffName = staffName;
    FineMoney commissionTotal, refundTotal, tipTotal;
    for (const std::int64_t ticketId : order) {
        const Group& g = groups[ticketId];
        StaffEarningsTicketGroup group;
        group.ticketId = ticketId;
        FineMoney lineCommission, revenue;
        std::int64_t ratioPpm = 0;
        // Revenue and ratio are gathered from service lines alone, because packages and products
        // carry no weight in the tip split.
        for (const auto* l : g.services) {
            const FineMoney c = serviceLineCommission(*l);
            lineCommission += c;
            revenue += creditedRevenue(*l);
            ratioPpm += earningsPpm(l->ratio);
            group.lines.push_back({l->serviceName, l->price.toMoney(), l->ratio, l->commissionRate, c.toMoney(),
                                   l->commissionDiscount.toMoney()});
        }
        for (const auto* l : g.packages) {
            const FineMoney c = packageLineCommission(*l);
            lineCommission += c;
            group.lines.push_back({l->packageName, l->amount.toMoney(), 1.0, l->commissionRate, c.toMoney(), Money()});
        }
        for (const auto* l : g.products) {
            const FineMoney c = productLineCommission(*l);
            lineCommission += c;
            group.lines.push_back({l->productName, l->amount.toMoney(), 1.0, l->commissionRate, c.toMoney(),
                                   l->commissionDiscount.toMoney()});
        }
        FineMoney tipShare;
        // As in computeStaffEarnings, a stored allocation settles the ticket even if this person
        // has no share in it. The share is rounded per ticket, so the tips shown on the groups add
        // up to the total.
        if (in.storedTipAllocations.find(ticketId)) {
            tipShare = roundedToCents(in.storedTipAllocations.shareOf(ticketId, staffId).value_or(FineMoney()));
        } else if (const auto tip = in.ticketTips.find(ticketId); tip != in.ticketTips.end()) {
            const auto w = weights.find(ticketId);
            // Weights exist only for tickets with service lines; on others the computed share
            // stays zero.
            if (w != weights.end())
                tipShare = roundedToCents(tipShareOf(tip->second, revenue, ratioPpm, w->second));
        }
        group.refundLines = g.refunds;

        // Takes the sale date from the first service, package or product line, in that order. A
        // group with refunds only uses its earliest refund, and one with a tip only uses the given
        // dates, then the current time.
        if (!g.services.empty())
            group.saleDate = g.services.front()->saleDate;
        else if (!g.packages.empty())
            group.saleDate = g.packages.front()->saleDate;
        else if (!g.products.empty())
            group.saleDate = g.products.front()->saleDate;
        else if (!g.refunds.empty())
            group.saleDate = std::min_element(g.refunds.begin(), g.refunds.end(), [](const auto& a, const auto& b) {
                                 return a.refundedAt < b.refundedAt;
                             })->refundedAt;
        else if (const auto d = dates.find(ticketId); d != dates.end())
            group.saleDate = d->second;
        else
            group.saleDate = now;

        // Takes the first order number that is present, from services, then packages, then
        // products. The lookup by ticket serves groups whose lines hold none.
        for (const auto* l : g.services)
            if (!group.orderNumber)
                group.orderNumber = l->orderNumber;
        for (const auto* l : g.packages)
            if (!group.orderNumber)
                group.orderNumber = l->orderNumber;
        for (const auto* l : g.products)
            if (!group.orderNumber)
                group.orderNumber = l->orderNumber;
        if (!group.orderNumber)
            if (const auto n = orderNumbers.find(ticketId); n != orderNumbers.end())
                group.orderNumber = n->second;

        group.tipShare = tipShare.toMoney();
        // Commission of 25.50 less 5.00 reversed plus a tip share of 7.50 gives 28.00. A group
        // with only refunds comes out negative.
        group.subtotal = (lineCommission - g.refundSum + tipShare).toMoney();
        commissionTotal += lineCommission;
        refundTotal += g.refundSum;
        tipTotal += tipShare;
        out.groups.push_back(std::move(group));
    }
    // Oldest sale first. Groups with the same date stay in the order their tickets were met, those
    // with service lines ahead of the rest.
    std::stable_sort(out.groups.begin(), out.groups.end(),
                     [](const auto& a, const auto& b) { return a.saleDate < b.saleDate; });
    // Sums are carried unrounded across the groups and rounded here. The grand total adds the two
    // rounded figures, so it matches them to the cent.
    out.totalCommission = (commissionTotal - refundTotal).toMoney();
    out.totalTips = tipTotal.toMoney();
    out.total = out.totalCommission + out.totalTips;
    return out;
}

} // namespace glimmerpad::reports
