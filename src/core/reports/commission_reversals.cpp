/*
 * Lists the commission taken back from staff for events in one period or cash session: refunds,
 * exchanges and voids of services, products, packages and vouchers. Each loader picks its events
 * by the scope, fetches the sold lines and staff names in bulk, and makes one record per staff
 * member and line. The amount is the recorded one where there is one; otherwise most kinds fall
 * back on the formula stored with the sale. Every loader passes its result through reportable(),
 * which drops the tickets voided or merged within their own sale session. The three functions at
 * the end join the loaders' lists, source after source.
 */
#include "core/reports/commission_reversals.h"

#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/pricing/commission_calc.h"
#include "core/reports/adjustment_loaders.h"
#include "core/sales/commission_reversal.h"
#include "core/sales/sale_session.h"

#include <algorithm>

namespace glimmerpad::reports {

namespace {

using utils::Int128;

// Names and default commission rates of the staff rows of the ids.
struct ReversalStaff {
    std::map<std::int64_t, std::string> names;
    std::map<std::int64_t, double> defaultRates;

    // An id without a staff row simply gets no entry; nameOf and rateOf both cope with that, so a
    // record is not lost for want of a staff row.
    static ReversalStaff load(db::AppDatabase& db, const std::vector<std::int64_t>& ids) {
        ReversalStaff out;
        for (const auto& s : selectByIds(db.staff(), "id", ids)) {
            out.names[s.id] = s.name;
            out.defaultRates[s.id] = s.defaultCommissionRate;
        }
        return out;
    }
    std::string nameOf(std::int64_t id) const {
        const auto it = names.find(id);
        return it == names.end() ? missingName(id) : it->second;
    }
    // The assignment's own rate, else the staff member's default, else 0.
    double rateOf(const db::StaffAssignment& a) const {
        // Tests for presence, not for value: a stored rate of 0 stands and does not fall through
        // to the staff member's default.
        if (a.commissionRate)
            return *a.commissionRate;
        const auto it = defaultRates.find(a.staffId);
        return it == defaultRates.end() ? 0.0 : it->second;
    }
};

// What the assignment earned on the whole line by its stored formula, in cents.
FineMoney reversalEarned(const db::StaffAssignment& a, const db::TicketService& line, double rate) {
    // Puts the stored row into the shape serviceLineCommission takes, so that reversals and
    // earnings go through one formula. The rate comes from the caller, who writes the same rate
    // into the record.
    StaffServiceLine l;
    l.price = fine(line.price);
    l.ratio = a.ratio;
    l.commissionRate = rate;
    l.commissionDiscount = fine(line.commissionDiscount);
    // An assignment without a type counts as percent, as product lines and vouchers do below.
    l.commissionType = a.commissionType.value_or("percent");
    l.commissionFlat = fine(a.commissionFlat);
    // A missing base stays missing instead of turning into zero, since the two can mean different
    // things to the formula.
    l.commissionBase = fineOrNone(a.commissionBase);
    return serviceLineCommission(l);
}

FineMoney centsToFine(std::int64_t cents) {
    return FineMoney::of(Money::fromCents(cents));
}

// numerator ÷ divisor millionths of a dollar, rounded half away from zero to whole cents.
FineMoney reversalCents(Int128 numerator, Int128 divisor) {
    // The step from millionths to cents is part of the one division, so the value is rounded once.
    // For example 12,345,000 millionths over a divisor of 1 is 1,234.5 cents and becomes 1,235.
    return centsToFine(utils::narrowCents(utils::divHalfAwayFromZero(numerator, divisor * FineMoney::kPerCent)));
}

// Works on finished records of any type with a ticketId, because which tickets to hide depends on
// payments and reversal stamps in several tables and not on the event that made the record.
template <class Record>
std::vector<Record> reportable(db::AppDatabase& db, std::vector<Record> reversals) {
    if (reversals.empty())
        return reversals;
    std::vector<std::int64_t> ids;
    for (const auto& r : reversals)
        ids.push_back(r.ticketId);
    const auto hidden = ticketsVoidedInSaleSession(db, ids);
    if (hidden.empty())
        return reversals;
    // Erasing in place keeps the remaining records in the order the loader made them.
    std::erase_if(reversals, [&](const Record& r) { return hidden.count(r.ticketId) > 0; });
    return reversals;
}

// The lists are taken by value so that their elements can be moved; c and d may be left out. The
// result keeps the order of the arguments and is not sorted by time.
template <class T> std::vector<T> concatenated(std::vector<T> a, std::vector<T> b, std::vector<T> c = {},
                                               std::vector<T> d = {}) {
    for (auto* more : {&b, &c, &d})
        a.insert(a.end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
    return a;
}

// --- products

struct Sellers {
    std::map<std::int64_t, std::string> names;
    // Lines without a seller are passed over here; the loaders skip them as well before they build
    // a record.
    static Sellers of(db::AppDatabase& db, const std::vector<db::TicketProduct>& lines) {
        std::vector<std::int64_t> ids;
        for (const auto& l : lines)
            if (l.sellerStaffId)
                ids.push_back(*l.sellerStaffId);
        return {staffNamesOf(db, ids)};
    }
    std::string nameOf(std::int64_t id) const {
        const auto it = names.find(id);
        return it == names.end() ? missingName(id) : it->second;
    }
};

// The commission of `quantity` returned units worth `money` of a product line; none when the line
// has no rate for a percent commission.
std::optional<FineMoney> returnedUnitsCommission(const std::optional<Money>& recorded, std::int64_t quantity,
                                                 FineMoney money, const db::TicketProduct& line) {
    // A recorded amount wins over the formula even when it is zero or the line has no rate;
    // quantity and money are then not looked at.
    if (recorded)
        return fine(*recorded);
    // Flat commission goes by the piece, so only the units that came back count: 1.50 flat with 2
    // units returned gives 3.00, whatever the money.
    if (line.commissionType.value_or("percent") == "flat")
        return FineMoney::of(fine(line.commissionFlat).times(quantity).toMoney());
    // No value is not the same as zero: the caller leaves the line out altogether.
    if (!line.commissionRate)
        return std::nullopt;
    // The rate becomes a whole number of parts of kWholeShare, which keeps the products below in
    // exact integers until the single rounding.
    const std::int64_t rate = pricing::fractionToPpm(*line.commissionRate);
    // The gross of the whole sold line, not of the returned units; it is the measure by which the
    // line's discount is shared out.
    const FineMoney gross = fine(line.price).times(line.quantity);
    // Without a positive gross there is nothing to share the discount by, and the division below
    // would have a zero or negative divisor, so the rate applies to the money alone.
    if (!gross.isPositive())
        return reversalCents(Int128(money.micros()) * rate, pricing::kWholeShare);
    // Example: 2 units at 50.00 with a discount of 10.00, one returned for 50.00 at 10%, gives 50
    // × (100 − 10) ÷ 100 × 0.10 = 4.50. In millionths the numerator is about 4.5 × 10^20, beyond
    // 64 bits, hence Int128.
    const FineMoney discount = fine(line.commissionDiscount);
    // (money − discount × money ÷ gross) × rate
    return reversalCents(Int128(money.micros()) * (gross - discount).micros() * rate,
                         Int128(gross.micros()) * pricing::kWholeShare);
}

// The line must have a seller, since sellerStaffId is dereferenced unchecked; each caller tests it
// first. A line without a rate, such as a flat one, shows 0 as its rate.
StaffProductCommissionReversal productRecord(const db::TicketProduct& line, const Sellers& sellers,
                                             std::string name, FineMoney amount, FineMoney reversed, InstantMs at) {
    StaffProductCommissionReversal r;
    r.ticketId = line.ticketId;
    r.staffId = *line.sellerStaffId;
    r.staffName = sellers.nameOf(r.staffId);
    r.productName = std::move(name);
    r.amount = amount;
    r.commissionRate = line.commissionRate.value_or(0.0);
    r.reversedCommission = reversed;
    r.refundedAt = at;
    return r;
}

} // namespace

// Finds the sale session of each voided or merged ticket and strikes out those with a reversal
// stamp from any other session. What is left is the answer, so a retired ticket without any stamp
// is in it too.
std::set<std::int64_t> ticketsVoidedInSaleSession(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIdsIn) {
    const auto ids = distinctIds(ticketIdsIn);
    if (ids.empty())
        return {};
    // Only voided and merged tickets can be hidden; a ticket in another status is never in the
    // result, whatever its stamps say.
    const auto retired = selectByIds(db.tickets(), "id", ids, db::Where("status IN ('voided', 'merged')"));
    if (retired.empty())
        return {};
    std::vector<std::int64_t> retiredIds;
    for (const auto& t : retired)
        retiredIds.push_back(t.id);
    std::map<std::int64_t, std::vector<db::Payment>> paymentsOf;
    for (auto& p : selectByIds(db.payments(), "ticket_id", retiredIds))
        paymentsOf[p.ticketId].push_back(std::move(p));

    // No value means that no sale session was found for the ticket; any stamp then counts as a
    // mismatch.
    std::map<std::int64_t, std::optional<std::int64_t>> saleSession;
    // The index operator gives a ticket without payments an empty list, so the session is still
    // asked for with the ticket's own session id.
    for (const auto& t : retired)
        saleSession[t.id] = network::saleSessionIdOf(paymentsOf[t.id], t.sessionId);

    // One stamp from a different session is enough to keep a ticket in the reports. Stamps come
    // from service assignments, product lines and voided vouchers, and all three must be read
    // before the result is built.
    std::set<std::int64_t> mismatched;
    auto stamp = [&](std::int64_t ticketId, std::int64_t sessionId) {
        const auto& sale = saleSession[ticketId];
        if (!sale || *sale != sessionId)
            mismatched.insert(ticketId);
    };
    // Assignments are tied to a ticket only through their service line, so this needs a join. The
    // ids go in batches to bound the length of the id list, with min() cutting the last batch
    // short.
    for (std::size_t at = 0; at < retiredIds.size(); at += kReportIdBatch) {
        const auto batch = reportIdsIn("ts.ticket_id", retiredIds, at, std::min(retiredIds.size(), at + kReportIdBatch));
        // Rows without a stamp are filtered out in the query; std::get for an integer would throw
        // on a NULL.
        for (const auto& row : db.select("SELECT ts.ticket_id, sa.commission_reversed_session_id FROM staff_assignments sa "
                                         "JOIN ticket_services ts ON ts.id = sa.ticket_service_id" +
                                             (batch && db::Where("sa.commission_reversed_session_id IS NOT NULL")).clause(),
                                         batch.binds()))
            stamp(std::get<std::int64_t>(row[0]), std::get<std::int64_t>(row[1]));
    }
    // The condition in the query is what allows the stamp to be dereferenced in the loop.
    for (const auto& p :
         selectByIds(db.ticketProducts(), "ticket_id", retiredIds, db::Where("commission_reversed_session_id IS NOT NULL")))
        stamp(p.ticketId, *p.commissionReversedSessionId);
    // Both dereferences rest on the query: rows are matched by ticket_id, and session_id is
    // required to be set. Only 'void' rows are compared here, not 'refund' ones.
    for (const auto& v : selectByIds(db.voucherTransactions(), "ticket_id", retiredIds,
                                     db::Where("type = 'void' AND session_id IS NOT NULL")))
        stamp(*v.ticketId, *v.sessionId);

    std::set<std::int64_t> out;
    for (const std::int64_t id : retiredIds)
        if (!mismatched.count(id))
            out.insert(id);
    return out;
}

// Makes one record for each refunded service line and each staff assignment on it. The amount is
// that of the whole refund line for every assignment; the ratio stands beside it and is not
// applied to it.
std::vector<StaffCommissionReversal> loadStaffCommissionReversals(db::AppDatabase& db, const EventScope& scope) {
    const auto refunds =
        db.refunds().select(db::Where("kind = 'line'") && scope.where("created_at", "session_id"), "ORDER BY id");
    if (refunds.empty())
        return {};
    std::vector<std::int64_t> refundIds;
    // The instant belongs to the refund, so it is kept by refund id to date the records made from
    // its lines.
    std::map<std::int64_t, InstantMs> refundedAt;
    for (const auto& r : refunds) {
        refundIds.push_back(r.id);
        refundedAt[r.id] = r.createdAt.msSinceEpoch();
    }
    const auto refundLines = selectByIds(db.refundLines(), "refund_id", refundIds, db::Where("source_type = 'service'"));
    if (refundLines.empty())
        return {};
    // Notes whether any line carries a recorded reversal; if none does, the formula serves for all
    // of them and the ledger need not be loaded.
    std::vector<std::int64_t> lineIds;
    bool anyRecorded = false;
    for (const auto& rl : refundLines) {
        lineIds.push_back(rl.sourceId);
        anyRecorded = anyRecorded || rl.commissionReversedAmount.has_value();
    }
    const auto lines = mapByIds(db.ticketServices(), lineIds);
    const auto assignments = selectByIds(db.staffAssignments(), "ticket_service_id", lineIds);
    if (assignments.empty())
        return {};
    // These pointers lead into `assignments`, which must stay unchanged and alive as long as the
    // map is used.
    std::map<std::int64_t, std::vector<const db::StaffAssignment*>> assignmentsOf;
    std::vector<std::int64_t> staffIds;
    for (const auto& a : assignments) {
        assignmentsOf[a.ticketServiceId].push_back(&a);
        staffIds.push_back(a.staffId);
    }
    const auto staff = ReversalStaff::load(db, staffIds);
    std::vector<std::int64_t> ticketIds;
    for (const auto& [id, line] : lines)
        ticketIds.push_back(line.ticketId);
    // The ledger is asked for by ticket, not by refund. It holds cents by refund id and then by
    // assignment id.
    const network::ServiceReversalLedger ledger = anyRecorded ? network::loadServiceReversalLedger(db, ticketIds)
                                                              : network::ServiceReversalLedger::empty();

    std::vector<StaffCommissionReversal> out;
    for (const auto& rl : refundLines) {
        const auto line = lines.find(rl.sourceId);
        if (line == lines.end())
            continue;
        // A line without staff gets an empty list from the index operator and so brings no record.
        for (const auto* a : assignmentsOf[rl.sourceId]) {
            const double rate = staff.rateOf(*a);
            FineMoney reversed;
            // The ledger is used only when both the refund line and the assignment have a stored
            // amount. If either lacks one, the refund takes back the commission of the whole line
            // by formula.
            if (!rl.commissionReversedAmount || !a->commissionAmount) {
                reversed = reversalEarned(*a, line->second, rate);
            } else {
                // Stays 0 when the ledger has no share for this refund and assignment, and a zero
                // share makes no record.
                std::int64_t cents = 0;
                if (const auto shares = ledger.shares.find(rl.refundId); shares != ledger.shares.end())
                    if (const auto c = shares->second.find(a->id); c != shares->second.end())
                        cents = c->second;
                if (cents == 0)
                    continue;
                reversed = centsToFine(cents);
            }
            out.push_back({line->second.ticketId, a->staffId, staff.nameOf(a->staffId), rl.name, fine(rl.amount),
                           a->ratio, rate, reversed, refundedAt[rl.refundId]});
        }
    }
    return reportable(db, std::move(out));
}

// An amount refund names no lines, so it is spread over every service of the ticket in the
// proportion of the refund to the refundable amount R. Refunds with frozen shares take theirs from
// the ledger, others are worked out here.
std::vector<StaffCommissionReversal> loadStaffCommissionReversalsFromAmounts(db::AppDatabase& db,
                                                                             const EventScope& scope) {
    const auto refunds =
        db.refunds().select(db::Where("kind = 'amount'") && scope.where("created_at", "session_id"), "ORDER BY id");
    if (refunds.empty())
        return {};
    std::vector<std::int64_t> ticketIds;
    for (const auto& r : refunds)
        ticketIds.push_back(r.orderId);
    // Several refunds can hit one ticket; each ticket is then looked up once.
    ticketIds = distinctIds(ticketIds);
    const auto tickets = mapByIds(db.tickets(), ticketIds);
    const auto services = selectByIds(db.ticketServices(), "ticket_id", ticketIds);
    if (services.empty())
        return {};
    // Points into `services`, as the assignment map further down points into `assignments`;
    // neither vector may change while the loops run.
    std::map<std::int64_t, std::vector<const db::TicketService*>> servicesOf;
    std::vector<std::int64_t> lineIds;
    for (const auto& s : services) {
        servicesOf[s.ticketId].push_back(&s);
        lineIds.push_back(s.id);
    }
    // Service lines already given back by a line refund. The second set is the part of the first
    // whose refund recorded no reversal and so took the whole line's commission by formula.
    std::set<std::int64_t> lineRefunded, unrecordedLineRefunded;
    {
        // Deliberately not limited to the scope: a line refund from any date affects what an
        // amount refund may still take back.
        const auto lineRefunds = selectByIds(db.refunds(), "order_id", ticketIds, db::Where("kind = 'line'"));
        std::vector<std::int64_t> ids;
        for (const auto& r : lineRefunds)
            ids.push_back(r.id);
        for (const auto& rl : selectByIds(db.refundLines(), "refund_id", ids, db::Where("source_type = 'service'"))) {
            lineRefunded.insert(rl.sourceId);
            if (!rl.commissionReversedAmount)
                unrecordedLineRefunded.insert(rl.sourceId);
        }
    }
    const auto assignments = selectByIds(db.staffAssignments(), "ticket_service_id", lineIds);
    if (assignments.empty())
        return {};
    std::map<std::int64_t, std::vector<const db::StaffAssignment*>> assignmentsOf;
    std::vector<std::int64_t> staffIds;
    for (const auto& a : assignments) {
        assignmentsOf[a.ticketServiceId].push_back(&a);
        staffIds.push_back(a.staffId);
    }
    const auto staff = ReversalStaff::load(db, staffIds);
    // Extra money the customer paid on exchanges. Only positive nets are added; an exchange that
    // paid money out does not lower the sum. It must be filled before refundable() is called.
    std::map<std::int64_t, FineMoney> collected;
    for (const auto& e : selectByIds(db.exchanges(), "order_id", ticketIds))
        if (fine(e.netAmount).isPositive())
            collected[e.orderId] += fine(e.netAmount);

    // What an amount refund is measured against: what the customer paid for the ticket's own sales.
    auto refundable = [&](const db::Ticket& t) {
        // Example: a total of 115.00 with a tip of 15.00 and nothing else gives R = 100.00; an
        // exchange on which the customer paid 20.00 more raises it to 120.00.
        return fine(t.total) - fine(t.tip) - fine(t.packageSubtotal) - fine(t.packageTax) - fine(t.giftCardSubtotal) -
               fine(t.pointsValue) + fine(t.surcharge) - fine(t.cashDiscount) + collected[t.id];
    };
    // Every share below is a part of the ticket's refundable amount R, kept as its numerator.
    auto clampedShare = [](FineMoney amount, FineMoney whole) { return std::clamp(amount, FineMoney(), whole); };

    // The ticket's amount refunds in the order made, whenever made: the part already refunded
    // before and after each.
    std::map<std::int64_t, std::pair<FineMoney, FineMoney>> span;
    {
        // Reads the tickets' amount refunds beyond the scope too, because the tiered commission
        // below depends on how much had been refunded earlier.
        auto all = selectByIds(db.refunds(), "order_id", ticketIds, db::Where("kind = 'amount'"));
        // Refunds made at the same instant are ordered by id, so that the spans come out the same
        // on each run.
        std::stable_sort(all.begin(), all.end(), [](const db::Refund& a, const db::Refund& b) {
            return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
        });
        std::map<std::int64_t, FineMoney> cumulative;
        for (const auto& r : all) {
            const auto t = tickets.find(r.orderId);
            if (t == tickets.end())
                continue;
            const FineMoney whole = refundable(t->second);
            // The test must come before the clamp: std::clamp is undefined when its upper bound is
            // below the lower one, as a negative R would make it.
            const FineMoney part = whole.toMoney().isPositive() ? clampedShare(fine(r.amount), whole) : FineMoney();
            const FineMoney before = cumulative[r.orderId];
            // Capped at R, so that the spans of a ticket join end to end and stop there. With R =
            // 100.00, refunds of 70.00 and 50.00 get the spans 0 to 70.00 and 70.00 to 100.00.
            const FineMoney after = std::min(whole, before + part);
            span[r.id] = {before, after};
            cumulative[r.orderId] = after;
        }
    }
    const auto ledger = network::loadServiceReversalLedger(db, ticketIds);

    std::vector<StaffCommissionReversal> out;
    for (const auto& r : refunds) {
        const auto t = tickets.find(r.orderId);
        if (t == tickets.end())
            continue;
        const FineMoney whole = refundable(t->second);
        // R is the divisor of every share below, so a ticket whose R is not positive in whole
        // cents has to be left before that.
        if (!whole.toMoney().isPositive())
            continue;
        const FineMoney part = clampedShare(fine(r.amount), whole);
        if (!part.isPositive())
            continue;
        // A refund that has no span is treated as the first one of its ticket, from zero to its
        // own part.
        const auto spanIt = span.find(r.id);
        const auto [before, after] = spanIt == span.end() ? std::pair{FineMoney(), part} : spanIt->second;
        // Frozen refunds have their shares fixed in the ledger; the formulas are then used only
        // for assignments without a stored amount.
        const bool frozen = ledger.frozen.count(r.id) > 0;
        for (const auto* line : servicesOf[r.orderId]) {
            const FineMoney price = fine(line->price);
            // The part of the line's price that this refund covers: a price of 60.00 with 25.00
            // refunded out of R = 100.00 gives 15.00. Each assignment on the line shows the same
            // figure.
            const FineMoney lineMoney = reversalCents(Int128(price.micros()) * part.micros(), whole.micros());
            for (const auto* a : assignmentsOf[line->id]) {
                const double rate = staff.rateOf(*a);
                FineMoney reversed;
                if (frozen && a->commissionAmount) {
                    // The line refund already took this line's whole commission by formula, so a
                    // further share would take it back twice.
                    if (unrecordedLineRefunded.count(line->id))
                        continue;
                    // An assignment missing from the ledger stays at zero and falls out at the
                    // zero test below.
                    std::int64_t cents = 0;
                    if (const auto shares = ledger.shares.find(r.id); shares != ledger.shares.end())
                        if (const auto c = shares->second.find(a->id); c != shares->second.end())
                            cents = c->second;
                    reversed = centsToFine(cents);
                } else {
                    // Without frozen shares, a line given back by any line refund, recorded or
                    // not, is left out of the spread.
                    if (lineRefunded.count(line->id))
                        continue;
                    // Tiered commission does not grow evenly with the price, so it cannot be
                    // scaled by part ÷ R as the other types are.
                    if (a->commissionType == std::optional<std::string>("tens")) {
                        // The tiered commission of the part not yet refunded before this refund, less
                        // that after it.
                        const FineMoney base =
                            a->commissionBase ? fine(*a->commissionBase) : price - fine(line->commissionDiscount);
                        // The staff member's ratio is applied after the tiers, to the commission
                        // and not to the base.
                        const std::int64_t ratio = pricing::fractionToPpm(a->ratio);
                        // Scales the base to what is left after `refunded`, rounds that to cents
                        // and takes the tiered commission of it. A base of 60.00 with 25.00 of R =
                        // 100.00 refunded leaves 45.00, so 4,500 cents go into the tiers.
                        auto tensOfRest = [&](FineMoney refunded) {
                            const std::int64_t restCents = utils::narrowCents(utils::divHalfAwayFromZero(
                                Int128(base.micros()) * (whole - refunded).micros(),
                                Int128(whole.micros()) * FineMoney::kPerCent));
                            return utils::mulDivCents(pricing::tensCommissionCents(restCents), ratio, pricing::kWholeShare);
                        };
                        // Since each refund starts where the one before ended, the differences add
                        // up without rounding drift: spans 0 to 25 and 25 to 40 together give the
                        // commission at 0 less that at 40.
                        reversed = centsToFine(tensOfRest(before) - tensOfRest(after));
                    } else {
                        // The same part ÷ R of the commission earned on the whole line: 12.00
                        // earned with 25.00 refunded out of 100.00 takes back 3.00.
                        reversed = reversalCents(Int128(reversalEarned(*a, *line, rate).micros()) * part.micros(),
                                                 whole.micros());
                    }
                }
                // Applies to ledger shares and formulas alike: small refunds that round to no
                // cents bring no record.
                if (reversed.isZero())
                    continue;
                out.push_back({line->ticketId, a->staffId, staff.nameOf(a->staffId), line->serviceName, lineMoney,
                               a->ratio, rate, reversed, r.createdAt.msSinceEpoch()});
            }
        }
    }
    return reportable(db, std::move(out));
}

// Starts from the assignments themselves, since a void leaves its instant and session on the
// assignment row. The scope is therefore matched against those columns, not against the ticket's
// dates.
std::vector<StaffCommissionReversal> loadStaffCommissionReversalsFromVoids(db::AppDatabase& db,
                                                                           const EventScope& scope) {
    const auto assignments = db.staffAssignments().select(
        scope.where("commission_reversed_at", "commission_reversed_session_id"), "ORDER BY id");
    if (assignments.empty())
        return {};
    std::vector<std::int64_t> lineIds, staffIds;
    for (const auto& a : assignments) {
        lineIds.push_back(a.ticketServiceId);
        staffIds.push_back(a.staffId);
    }
    const auto lines = mapByIds(db.ticketServices(), lineIds);
    const auto staff = ReversalStaff::load(db, staffIds);
    std::vector<StaffCommissionReversal> out;
    for (const auto& a : assignments) {
        const auto line = lines.find(a.ticketServiceId);
        if (line == lines.end())
            continue;
        const double rate = staff.rateOf(a);
        // A recorded zero means nothing was taken back, so the record is dropped; only a missing
        // amount leads to the formula.
        if (a.commissionReversedAmount && fine(*a.commissionReversedAmount).isZero())
            continue;
        const FineMoney reversed =
            a.commissionReversedAmount ? fine(*a.commissionReversedAmount) : reversalEarned(a, line->second, rate);
        // The amount is the full price of the line. A row picked by its session may lack an
        // instant; its record then carries 0.
        out.push_back({line->second.ticketId, a.staffId, staff.nameOf(a.staffId), line->second.serviceName,
                       fine(line->second.price), a.ratio, rate, reversed,
                       a.commissionReversedAt ? a.commissionReversedAt->msSinceEpoch() : 0});
    }
    return reportable(db, std::move(out));
}

namespace {

// The commission taken back on product lines given back by refund or exchange lines: `when` gives
// the instant each giving-back line counts at.
template <class ReturnLine, class When>
std::vector<StaffProductCommissionReversal> productReversalsOfReturnLines(db::AppDatabase& db,
                                                                          const std::vector<ReturnLine>& returned,
                                                                          When when) {
    // Shared by refund and exchange lines, which need the same fields: sourceId, name, quantity,
    // amount and the recorded reversal. They differ only in whose instant `when` looks up.
    if (returned.empty())
        return {};
    std::vector<std::int64_t> productLineIds;
    for (const auto& l : returned)
        productLineIds.push_back(l.sourceId);
    const auto productLines = selectByIds(db.ticketProducts(), "id", productLineIds);
    // Several returned lines may name the same product line, so lines are found by id. The
    // pointers lead into `productLines`, which has to outlive the loop.
    std::map<std::int64_t, const db::TicketProduct*> byId;
    for (const auto& p : productLines)
        byId[p.id] = &p;
    const auto sellers = Sellers::of(db, productLines);
    std::vector<StaffProductCommissionReversal> out;
    for (const auto& l : returned) {
        const auto it = byId.find(l.sourceId);
        if (it == byId.end() || !it->second->sellerStaffId)
            continue;
        const auto reversed = returnedUnitsCommission(l.commissionReversedAmount, l.quantity, fine(l.amount), *it->second);
        // Skips lines for which no commission can be worked out; a commission of zero still makes
        // a record here.
        if (!reversed)
            continue;
        // Name and money come from the returning line; seller and rate come from the line as it
        // was sold.
        out.push_back(productRecord(*it->second, sellers, l.name, fine(l.amount), *reversed, when(l)));
    }
    return reportable(db, std::move(out));
}

} // namespace

// Covers the product lines of line refunds; the service lines of the same refunds are handled by
// loadStaffCommissionReversals.
std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversals(db::AppDatabase& db,
                                                                                const EventScope& scope) {
    const auto refunds =
        db.refunds().select(db::Where("kind = 'line'") && scope.where("created_at", "session_id"), "ORDER BY id");
    if (refunds.empty())
        return {};
    std::vector<std::int64_t> refundIds;
    std::map<std::int64_t, InstantMs> refundedAt;
    for (const auto& r : refunds) {
        refundIds.push_back(r.id);
        refundedAt[r.id] = r.createdAt.msSinceEpoch();
    }
    const auto refundLines = selectByIds(db.refundLines(), "refund_id", refundIds, db::Where("source_type = 'product'"));
    // The lambda refers to the local map, which is fine because it is only called before this
    // function returns.
    return productReversalsOfReturnLines(db, refundLines, [&](const auto& l) { return refundedAt[l.refundId]; });
}

std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversalsFromExchanges(db::AppDatabase& db,
                                                                                             const EventScope& scope) {
    const auto exchanges = db.exchanges().select(scope.where("created_at", "session_id"), "ORDER BY id");
    if (exchanges.empty())
        return {};
    std::vector<std::int64_t> exchangeIds;
    std::map<std::int64_t, InstantMs> exchangedAt;
    for (const auto& e : exchanges) {
        exchangeIds.push_back(e.id);
        exchangedAt[e.id] = e.createdAt.msSinceEpoch();
    }
    // Only goods that came back count: the lines of an exchange that go out to the customer take
    // nothing from the seller.
    const auto returned = selectByIds(db.exchangeLines(), "exchange_id", exchangeIds,
                                      db::Where("direction = 'return' AND source_type = 'product'"));
    return productReversalsOfReturnLines(db, returned, [&](const auto& l) { return exchangedAt[l.exchangeId]; });
}

// Works like the void loader for services, with the stamp on the product line itself. The whole
// line is reversed, so quantity and discount count in full and nothing is shared out.
std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversalsFromVoids(db::AppDatabase& db,
                                                                                         const EventScope& scope) {
    const auto lines = db.ticketProducts().select(
        scope.where("commission_reversed_at", "commission_reversed_session_id"), "ORDER BY id");
    if (lines.empty())
        return {};
    const auto sellers = Sellers::of(db, lines);
    std::vector<StaffProductCommissionReversal> out;
    for (const auto& l : lines) {
        if (!l.sellerStaffId)
            continue;
        const FineMoney gross = fine(l.price).times(l.quantity);
        FineMoney reversed;
        // Order of choice: the recorded amount, then flat per unit, then the percent rate. A
        // recorded zero or a percent line without a rate makes no record.
        if (l.commissionReversedAmount) {
            reversed = fine(*l.commissionReversedAmount);
            if (reversed.isZero())
                continue;
        } else if (l.commissionType.value_or("percent") == "flat") {
            reversed = FineMoney::of(fine(l.commissionFlat).times(l.quantity).toMoney());
        } else if (!l.commissionRate) {
            continue;
        } else {
            // Example: 2 units at 50.00 less a discount of 10.00 at 10% gives 90.00 × 0.10 = 9.00.
            reversed = reversalCents(Int128((gross - fine(l.commissionDiscount)).micros()) *
                                         pricing::fractionToPpm(*l.commissionRate),
                                     pricing::kWholeShare);
        }
        out.push_back(productRecord(l, sellers, l.productName, gross, reversed,
                                    l.commissionReversedAt ? l.commissionReversedAt->msSinceEpoch() : 0));
    }
    return reportable(db, std::move(out));
}

std::vector<StaffProductCommissionReversal> loadStaffProductCommissionReversalsFromAmounts(db::AppDatabase& db,
                                                                                           const EventScope& scope) {
    // Both kinds of refund are read, since the ledger decides which of them have amount shares on
    // products; a refund without shares adds nothing.
    const auto refunds = db.refunds().select(
        db::Where("kind IN ('amount', 'line')") && scope.where("created_at", "session_id"), "ORDER BY id");
    if (refunds.empty())
        return {};
    std::vector<std::int64_t> ticketIds;
    for (const auto& r : refunds)
        ticketIds.push_back(r.orderId);
    const auto ledger = network::loadProductReversalLedger(db, ticketIds);
    // Gathers the product lines first, so that they are loaded in one go; the shares are walked
    // again below to make the records.
    std::vector<std::int64_t> productLineIds;
    for (const auto& r : refunds)
        for (const auto& [lineId, cents] : ledger.amountShares(r.id))
            productLineIds.push_back(lineId);
    if (productLineIds.empty())
        return {};
    const auto productLines = selectByIds(db.ticketProducts(), "id", productLineIds);
    std::map<std::int64_t, const db::TicketProduct*> byId;
    for (const auto& p : productLines)
        byId[p.id] = &p;
    const auto sellers = Sellers::of(db, productLines);
    std::vector<StaffProductCommissionReversal> out;
    for (const auto& r : refunds)
        for (const auto& [lineId, cents] : ledger.amountShares(r.id)) {
            const auto it = byId.find(lineId);
            if (it == byId.end() || !it->second->sellerStaffId)
                continue;
            // The cents come from the ledger as they are; there is no formula to fall back on
            // here. The money shown is the ledger's figure for this refund and line, not the full
            // price.
            out.push_back(productRecord(*it->second, sellers, it->second->productName,
                                        fine(ledger.amountShareLineMoney(r.id, *it->second).dollars()),
                                        centsToFine(cents), r.createdAt.msSinceEpoch()));
        }
    return reportable(db, std::move(out));
}

// The amount taken back is the clawback stored on the package transaction; it is never
// recalculated.
std::vector<StaffPackageCommissionReversal> loadStaffPackageCommissionReversals(db::AppDatabase& db,
                                                                                const EventScope& scope) {
    auto transactions = db.customerPackageTransactions().select(
        db::Where("type IN ('refund', 'void')") && scope.where("created_at", "session_id"), "ORDER BY id");
    // Transactions that took nothing back are dropped before any lookup, so every record below has
    // a positive reversal.
    std::erase_if(transactions, [](const db::CustomerPackageTransaction& t) { return !fine(t.clawbackAmount).isPositive(); });
    if (transactions.empty())
        return {};
    std::vector<std::int64_t> packageIds;
    for (const auto& t : transactions)
        packageIds.push_back(t.customerPackageId);
    const auto packages = mapByIds(db.customerPackages(), packageIds);
    std::vector<std::int64_t> sellerIds;
    for (const auto& [id, p] : packages)
        if (p.sellerStaffId)
            sellerIds.push_back(*p.sellerStaffId);
    const auto names = staffNamesOf(db, sellerIds);
    std::vector<StaffPackageCommissionReversal> out;
    for (const auto& t : transactions) {
        const auto p = packages.find(t.customerPackageId);
        if (p == packages.end() || !p->second.sellerStaffId)
            continue;
        const std::int64_t seller = *p->second.sellerStaffId;
        const auto name = names.find(seller);
        // The ticket is the one the package belongs to, else the one of the transaction, else 0.
        // This id decides whether reportable() hides the record.
        out.push_back({p->second.ticketId.value_or(t.ticketId.value_or(0)), seller,
                       name == names.end() ? missingName(seller) : name->second, p->second.name,
                       fine(t.refundAmount), fine(t.clawbackAmount), t.createdAt.msSinceEpoch()});
    }
    return reportable(db, std::move(out));
}

// Uses the package record type so that both lists can be joined. A void or refund takes back the
// whole sale commission of the voucher, whatever the transaction's own amount.
std::vector<StaffPackageCommissionReversal> loadStaffVoucherCommissionReversalsFromVoids(db::AppDatabase& db,
                                                                                         const EventScope& scope) {
    const auto transactions = db.voucherTransactions().select(
        db::Where("type IN ('void', 'refund')") && scope.where("created_at", "session_id"), "ORDER BY id");
    if (transactions.empty())
        return {};
    std::vector<std::int64_t> voucherIds;
    for (const auto& t : transactions)
        voucherIds.push_back(t.voucherId);
    const auto vouchers = mapByIds(db.vouchers(), voucherIds);
    std::vector<std::int64_t> sellerIds;
    for (const auto& [id, v] : vouchers)
        if (v.sellerStaffId)
            sellerIds.push_back(*v.sellerStaffId);
    const auto names = staffNamesOf(db, sellerIds);
    std::vector<StaffPackageCommissionReversal> out;
    for (const auto& t : transactions) {
        const auto v = vouchers.find(t.voucherId);
        if (v == vouchers.end() || !v->second.sellerStaffId)
            continue;
        const auto& voucher = v->second;
        FineMoney commission;
        // The commission recorded at the sale comes first, then flat, then percent of the price. A
        // missing percent rate counts as 0.
        if (voucher.saleCommissionAmount) {
            commission = fine(*voucher.saleCommissionAmount);
        } else if (voucher.saleCommissionType.value_or("percent") == "flat") {
            commission = FineMoney::of(fine(voucher.saleCommissionFlat).toMoney());
        } else {
            commission = centsToFine(pricing::percentCommissionCents(
                fine(voucher.price).toMoney().cents(), pricing::fractionToPpm(voucher.saleCommissionRate.value_or(0.0))));
        }
        // Unlike a missing seller, this can be known only after the commission has been worked
        // out, whichever of the three ways gave it.
        if (commission.isZero())
            continue;
        const std::int64_t seller = *voucher.sellerStaffId;
        const auto name = names.find(seller);
        out.push_back({voucher.ticketId, seller, name == names.end() ? missingName(seller) : name->second, voucher.name,
                       fine(voucher.price), commission, t.createdAt.msSinceEpoch()});
    }
    return reportable(db, std::move(out));
}

// Line refunds come first, then voids, then amount refunds, each in its loader's order; a caller
// that needs order by time has to sort.
std::vector<StaffCommissionReversal> serviceCommissionReversals(db::AppDatabase& db, const EventScope& scope) {
    return concatenated(loadStaffCommissionReversals(db, scope), loadStaffCommissionReversalsFromVoids(db, scope),
                        loadStaffCommissionReversalsFromAmounts(db, scope));
}

// Four sources here, as products can also come back through exchanges. The loaders run separately
// and each one filters its own tickets.
std::vector<StaffProductCommissionReversal> productCommissionReversals(db::AppDatabase& db, const EventScope& scope) {
    return concatenated(loadStaffProductCommissionReversals(db, scope),
                        loadStaffProductCommissionReversalsFromExchanges(db, scope),
                        loadStaffProductCommissionReversalsFromVoids(db, scope),
                        loadStaffProductCommissionReversalsFromAmounts(db, scope));
}

// Packages and vouchers end up in one list, with nothing in the record type to tell them apart
// except the name.
std::vector<StaffPackageCommissionReversal> packageCommissionReversals(db::AppDatabase& db, const EventScope& scope) {
    return concatenated(loadStaffPackageCommissionReversals(db, scope),
                        loadStaffVoucherCommissionReversalsFromVoids(db, scope));
}

} // namespace glimmerpad::reports
