/*
 * Tracks how much earned commission refunds and returns have taken back, and figures what the next
 * one takes. The two ledger loaders replay a ticket's refunds in order, using the shares frozen as
 * JSON in the audit log, and keep a running total per staff assignment or product row. The share
 * and reversal functions compare that total with a new target through pricing::reversalStepCents,
 * so they depend on earlier refunds being stored first. The JSON writers produce the layout the
 * frozen-share loaders accept. Of the functions here, only stampCommissionReversal changes rows.
 */
#include "core/sales/commission_reversal.h"

#include "core/database/app_database.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/network/server/request_values.h"
#include "core/pricing/commission_calc.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <functional>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Large ticket sets (the reports ask for a month) are read in slices, far below SQLite's limit on
// bound values.
constexpr std::size_t kCommissionIdSlice = 500;

// Removes duplicates before slicing, since an id repeated in two different slices would have its
// rows read twice. {5, 3, 5} becomes {3, 5}.
std::vector<std::int64_t> commissionDistinct(const std::vector<std::int64_t>& ids) {
    std::vector<std::int64_t> out(ids);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Runs `each` once per slice of the ids with "(?, ?, ...)" and the slice's values.
void commissionForSlices(const std::vector<std::int64_t>& ids,
                         const std::function<void(const std::string&, const std::vector<db::SqlValue>&)>& each) {
    // With 501 ids the callback runs twice, for 500 ids and for 1. With no ids it never runs, so
    // an empty id list is not sent to the database. An ORDER BY in the callback's query holds
    // within one slice only, not across slices.
    for (std::size_t start = 0; start < ids.size(); start += kCommissionIdSlice) {
        const std::size_t end = std::min(ids.size(), start + kCommissionIdSlice);
        std::string list = "(";
        std::vector<db::SqlValue> binds;
        for (std::size_t i = start; i < end; ++i) {
            list += i == start ? "?" : ", ?";
            binds.emplace_back(ids[i]);
        }
        list += ")";
        each(list, binds);
    }
}

std::int64_t commissionEarnedCents(Money commissionAmount) { return commissionAmount.cents(); }

// The tickets' refunds of the given kinds, by created_at then id.
std::vector<db::Refund> commissionRefundsInOrder(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds,
                                                 const std::vector<std::string>& kinds) {
    std::vector<db::Refund> out;
    std::string kindList;
    std::vector<db::SqlValue> kindBinds;
    for (const auto& k : kinds) {
        kindList += kindList.empty() ? "?" : ", ?";
        kindBinds.emplace_back(k);
    }
    commissionForSlices(ticketIds, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        std::vector<db::SqlValue> all(binds);
        // The values must follow the placeholders in the statement: first the slice's ticket ids,
        // then the kinds, which are repeated for every slice.
        all.insert(all.end(), kindBinds.begin(), kindBinds.end());
        auto rows = db.refunds().select(db::Where("order_id IN " + list + " AND kind IN (" + kindList + ")", all));
        out.insert(out.end(), rows.begin(), rows.end());
    });
    // Sorted after all slices are merged, because the replay needs one order over the whole set.
    // The id settles refunds that share a timestamp.
    std::stable_sort(out.begin(), out.end(), [](const db::Refund& a, const db::Refund& b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });
    return out;
}

// Refund id → the decoded after image of its "refund" audit row.
std::map<std::int64_t, ordered_json> commissionRefundAuditAfter(db::AppDatabase& db,
                                                                const std::vector<std::int64_t>& ticketIds) {
    // Rows whose text is missing, is not a JSON object or lacks an integer refundId are passed
    // over, so such a refund simply has no entry. If two rows name the same refund, the one read
    // last stays.
    std::map<std::int64_t, ordered_json> out;
    commissionForSlices(commissionDistinct(ticketIds), [&](const std::string& list,
                                                           const std::vector<db::SqlValue>& binds) {
        for (const auto& row : db.select("SELECT after_json FROM audit_log WHERE entity_type = 'ticket' "
                                         "AND action = 'refund' AND entity_id IN " + list,
                                         binds)) {
            const auto* text = std::get_if<std::string>(&row[0]);
            if (!text)
                continue;
            ordered_json after;
            try {
                after = ordered_json::parse(*text);
            } catch (const ordered_json::parse_error&) {
                continue; // not JSON: that refund has nothing frozen
            }
            if (!after.is_object())
                continue;
            const auto id = after.find("refundId");
            if (id == after.end() || !id->is_number_integer())
                continue;
            // The id is copied out before the move, as the iterator points into the object that is
            // moved away.
            const auto refundId = id->get<std::int64_t>();
            out[refundId] = std::move(after);
        }
    });
    return out;
}

// The share objects of one member, kept whole or not at all per refund.
template <class Record>
std::map<std::int64_t, std::map<std::int64_t, Record>>
commissionLoadFrozen(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds, std::size_t elements,
                     const char* member, const std::function<Record(const ordered_json&)>& build) {
    // The member is expected to be an object that maps a decimal row id to an array of exactly
    // `elements` integers. `build` may therefore read its elements by index without further
    // checks.
    std::map<std::int64_t, std::map<std::int64_t, Record>> out;
    for (const auto& [refundId, after] : commissionRefundAuditAfter(db, ticketIds)) {
        const auto it = after.find(member);
        if (it == after.end() || !it->is_object())
            continue;
        std::map<std::int64_t, Record> shares;
        bool whole = true;
        for (const auto& [name, value] : it->items()) {
            const auto rowId = parseDecimal(name);
            const bool shaped = value.is_array() && value.size() == elements &&
                                std::all_of(value.begin(), value.end(), [](const auto& e) { return e.is_number_integer(); });
            // One bad key or value drops the refund's whole set. Keeping the rest would book only
            // part of what that refund took back.
            if (!rowId || !shaped) {
                whole = false;
                break;
            }
            shares[*rowId] = build(value);
        }
        // An empty object counts as whole, so the refund gets an entry with no shares. That
        // differs from having no entry: amountRefundShares counts the refund among those that
        // froze shares.
        if (whole)
            out[refundId] = std::move(shares);
    }
    return out;
}

// Both columns are required to be set, which is why the callers can dereference commissionAmount
// without a test.
std::vector<db::TicketProduct> commissionSellerRows(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::vector<db::TicketProduct> out;
    commissionForSlices(ticketIds, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        auto rows = db.ticketProducts().select(
            db::Where("ticket_id IN " + list + " AND seller_staff_id IS NOT NULL AND commission_amount IS NOT NULL",
                      binds),
            "ORDER BY id");
        out.insert(out.end(), rows.begin(), rows.end());
    });
    return out;
}

// Running sums for one product row: the units returned, and the cents already taken back for them,
// including those estimated for returns without a figure.
struct CommissionReturnsSoFar {
    std::int64_t qty = 0;
    std::int64_t reversedCents = 0;
};

// Units of each seller row that went back by refund lines and exchange returns, and the commission
// they took back. Returns recorded without a figure count at the line's rate per unit. Read for all
// rows at once: a month of tickets has thousands of seller rows.
std::map<std::int64_t, CommissionReturnsSoFar> commissionReturnsOf(db::AppDatabase& db,
                                                                   const std::vector<db::TicketProduct>& rows) {
    std::map<std::int64_t, CommissionReturnsSoFar> out;
    std::map<std::int64_t, std::int64_t> legacyQty;
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) {
        // Creates a zero entry even for a row without returns, so callers can use at() for each
        // row they passed in.
        out[row.id];
        ids.push_back(row.id);
    }
    // Units are counted in either case, but a return without a recorded amount only adds to
    // legacyQty, because its cents need the row's own quantity and commission and are worked out
    // at the end.
    auto add = [&](std::int64_t rowId, std::int64_t qty, std::optional<Money> reversed) {
        auto& r = out[rowId];
        r.qty += qty;
        if (reversed)
            r.reversedCents += reversed->cents();
        else
            legacyQty[rowId] += qty;
    };
    commissionForSlices(ids, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        for (const auto& line : db.refundLines().select(db::Where("source_type = 'product' AND source_id IN " + list, binds)))
            add(line.sourceId, line.quantity, line.commissionReversedAmount);
    });
    commissionForSlices(ids, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        for (const auto& line : db.exchangeLines().select(
                 db::Where("direction = 'return' AND source_type = 'product' AND source_id IN " + list, binds)))
            add(line.sourceId, line.quantity, line.commissionReversedAmount);
    });
    // The units without a figure are added up first and converted once per row, so rounding
    // happens once. A row of 4 units that earned 1000 cents, with 1 such unit back, adds 1000 * 1
    // / 4 = 250 cents. The quantity test keeps zero out of the divisor.
    for (const auto& row : rows) {
        const auto legacy = legacyQty.find(row.id);
        if (legacy != legacyQty.end() && legacy->second > 0 && row.quantity > 0 && row.commissionAmount)
            out[row.id].reversedCents +=
                utils::mulDivCents(commissionEarnedCents(*row.commissionAmount), legacy->second, row.quantity);
    }
    return out;
}

// Whether the i-th amount refund was made when the product row already existed.
bool commissionRefundSawRow(const ProductReversalLedger& ledger, const std::vector<db::Refund>& amountRefunds,
                            std::size_t index, std::int64_t rowId) {
    // A refund with its own mark is decided by it: product row ids up to the mark existed at that
    // time.
    if (const auto it = ledger.rowsUpTo.find(amountRefunds[index].id); it != ledger.rowsUpTo.end())
        return rowId <= it->second;
    // Without a mark, later refunds give the hint. If a later one has a mark below this row id,
    // the row was still absent then and so also at the earlier refund. With a later mark of 40,
    // row 52 is judged unseen and row 38 seen. With no such evidence the row counts as seen.
    for (std::size_t j = index + 1; j < amountRefunds.size(); ++j) {
        const auto it = ledger.rowsUpTo.find(amountRefunds[j].id);
        if (it != ledger.rowsUpTo.end() && it->second < rowId)
            return false;
    }
    return true;
}

// D: the refunds already booked plus the larger of this refund and what was still refundable.
std::int64_t commissionDenominator(std::int64_t booked, std::int64_t capCents, std::int64_t refundCents,
                                   std::int64_t refundedBeforeCents) {
    // With 2000 booked and refunded before and a cap of 10000, a refund of 3000 leaves room and
    // gives 2000 + 10000 - 2000 = 10000. A refund of 9000 goes 1000 past the cap and gives 2000 +
    // 9000 = 11000. The result is thus never below the booked refunds plus this one.
    return capCents - refundedBeforeCents - refundCents < 0 ? booked + refundCents
                                                            : booked + capCents - refundedBeforeCents;
}

// Assignments without a commission amount are included; callers must filter them out or handle
// them before reading the amount.
std::vector<db::StaffAssignment> commissionAssignmentsOf(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds) {
    std::vector<db::StaffAssignment> out;
    commissionForSlices(lineIds, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        auto rows = db.staffAssignments().select(db::Where("ticket_service_id IN " + list, binds), "ORDER BY id");
        out.insert(out.end(), rows.begin(), rows.end());
    });
    return out;
}

} // namespace

// One shared constant built on first use. The loader returns a copy of it, so changing a loaded
// ledger does not affect others.
const ServiceReversalLedger& ServiceReversalLedger::empty() {
    static const ServiceReversalLedger value;
    return value;
}

const ProductReversalLedger& ProductReversalLedger::empty() {
    static const ProductReversalLedger value;
    return value;
}

// Gives the steps actually booked in the replay, which can differ from the frozen cents. A refund
// that moved nothing has no entry and yields an empty map.
CentsMap ProductReversalLedger::amountShares(std::int64_t refundId) const {
    const auto it = shares.find(refundId);
    return it == shares.end() ? CentsMap{} : it->second;
}

// Turns a commission share back into the part of the line's price it stands for. It scales price
// times quantity by the booked share over the commission frozen with that refund, not the row's
// present one. For a line of 10000 cents that earned 1000, a share of 250 stands for 2500 cents.
// No frozen entry, or earned cents below 1, gives zero and avoids the division.
Money ProductReversalLedger::amountShareLineMoney(std::int64_t refundId, const db::TicketProduct& row) const {
    std::int64_t earned = 0;
    if (const auto f = frozen.find(refundId); f != frozen.end())
        if (const auto e = f->second.find(row.id); e != f->second.end())
            earned = e->second.earnedCents;
    if (earned < 1)
        return Money::zero();
    std::int64_t share = 0;
    if (const auto s = shares.find(refundId); s != shares.end())
        if (const auto e = s->second.find(row.id); e != s->second.end())
            share = e->second;
    return row.price.times(row.quantity).mulDiv(share, earned);
}

// A row the ledger does not know, such as one without a seller, reads as nothing taken back.
std::int64_t ProductReversalLedger::totalCents(std::int64_t ticketProductId) const {
    const auto it = totals.find(ticketProductId);
    return it == totals.end() ? 0 : it->second;
}

FrozenServiceShares loadFrozenAmountShares(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    // The stored array is [line id, cents, earned cents], while the struct takes cents, earned
    // cents and then the line id, hence the shuffled indices. serviceSharesJson writes the same
    // layout, so the two must change together.
    return commissionLoadFrozen<FrozenServiceShare>(db, ticketIds, 3, "commissionReversedCents", [](const ordered_json& a) {
        return FrozenServiceShare{a[1].get<std::int64_t>(), a[2].get<std::int64_t>(), a[0].get<std::int64_t>()};
    });
}

FrozenProductShares loadFrozenAmountProductShares(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    // Product arrays hold [cents, earned cents], in the struct's own order and matching
    // productSharesJson.
    return commissionLoadFrozen<FrozenProductShare>(db, ticketIds, 2, "commissionReversedProductCents",
                                                    [](const ordered_json& a) {
                                                        return FrozenProductShare{a[0].get<std::int64_t>(),
                                                                                  a[1].get<std::int64_t>()};
                                                    });
}

// Rebuilds the totals from stored refunds instead of reading a saved sum. Tickets without service
// lines, without assignments that have a commission amount, or without refunds of the two kinds
// give the empty ledger, in which the frozen shares are empty too.
ServiceReversalLedger loadServiceReversalLedger(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIdsIn) {
    const auto ticketIds = commissionDistinct(ticketIdsIn);
    if (ticketIds.empty())
        return ServiceReversalLedger::empty();
    std::vector<std::int64_t> lineIds;
    commissionForSlices(ticketIds, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        for (const auto& row : db.select("SELECT id FROM ticket_services WHERE ticket_id IN " + list, binds))
            if (const auto* id = std::get_if<std::int64_t>(&row[0]))
                lineIds.push_back(*id);
    });
    if (lineIds.empty())
        return ServiceReversalLedger::empty();

    std::map<std::int64_t, std::int64_t> earned;                       // kept assignment → earned cents
    std::map<std::int64_t, std::vector<std::int64_t>> assignmentsOfLine; // line → kept assignments, read order
    for (const auto& a : commissionAssignmentsOf(db, lineIds)) {
        // Assignments without an amount never enter `earned`, so they get no share or total and
        // the replay treats them as if they were gone.
        if (!a.commissionAmount)
            continue;
        earned[a.id] = commissionEarnedCents(*a.commissionAmount);
        assignmentsOfLine[a.ticketServiceId].push_back(a.id);
    }
    if (earned.empty())
        return ServiceReversalLedger::empty();

    const auto refunds = commissionRefundsInOrder(db, ticketIds, {"amount", "line"});
    if (refunds.empty())
        return ServiceReversalLedger::empty();

    std::map<std::int64_t, std::vector<std::int64_t>> linesOfRefund;
    std::vector<std::int64_t> lineRefundIds;
    for (const auto& r : refunds)
        if (r.kind == "line")
            lineRefundIds.push_back(r.id);
    // Only the service lines of line refunds are collected. Product lines are handled by the
    // product ledger.
    commissionForSlices(lineRefundIds, [&](const std::string& list, const std::vector<db::SqlValue>& binds) {
        for (const auto& rl :
             db.refundLines().select(db::Where("source_type = 'service' AND refund_id IN " + list, binds), "ORDER BY id"))
            linesOfRefund[rl.refundId].push_back(rl.sourceId);
    });

    ServiceReversalLedger ledger;
    // Must be loaded before the replay, which finds the shares of amount refunds here.
    ledger.frozen = loadFrozenAmountShares(db, ticketIds);

    // Moves an assignment's running total toward `target`, which is a cumulative figure and not
    // the amount of this refund. The step is recorded under the refund and added to the total, so
    // the next refund starts from there. A zero step leaves no entry.
    auto give = [&](std::int64_t refundId, std::int64_t assignmentId, std::int64_t target) {
        const std::int64_t before = ledger.totals.count(assignmentId) ? ledger.totals[assignmentId] : 0;
        const std::int64_t step = pricing::reversalStepCents(before, earned.at(assignmentId), target);
        if (step == 0)
            return;
        ledger.shares[refundId][assignmentId] = step;
        ledger.totals[assignmentId] = before + step;
    };
    auto totalOf = [&](std::int64_t assignmentId) {
        const auto it = ledger.totals.find(assignmentId);
        return it == ledger.totals.end() ? std::int64_t{0} : it->second;
    };

    // The order matters: each step is figured from the total the earlier refunds left behind.
    for (const auto& refund : refunds) {
        // A refunded line aims at the full commission of each assignment on it, so what earlier
        // amount refunds took is already counted in the running total.
        if (refund.kind == "line") {
            for (const auto line : linesOfRefund[refund.id])
                for (const auto a : assignmentsOfLine[line])
                    give(refund.id, a, earned.at(a));
            continue;
        }
        const auto frozen = ledger.frozen.find(refund.id);
        // An amount refund without frozen shares adds nothing to the ledger. amountRefundShares
        // makes up for that gap when it sets its target.
        if (frozen == ledger.frozen.end())
            continue;
        struct Pool {
            std::int64_t cents = 0;
            std::int64_t earnedCents = 0;
        };
        std::map<std::int64_t, Pool> pools; // line → cents frozen for assignments it no longer has
        for (const auto& [assignmentId, share] : frozen->second) {
            // A share whose assignment still exists goes to it directly. The others are gathered
            // per line, so that they can pass to the assignments the line has now.
            if (earned.count(assignmentId)) {
                give(refund.id, assignmentId, totalOf(assignmentId) + share.cents);
            } else {
                pools[share.ticketServiceId].cents += share.cents;
                pools[share.ticketServiceId].earnedCents += share.earnedCents;
            }
        }
        for (const auto& [line, pool] : pools) {
            // Nothing to divide by, so the pool cannot be shared out.
            if (pool.earnedCents < 1)
                continue;
            // Assignments that have their own frozen share in this refund are left out, as they
            // were served above and would otherwise be charged twice.
            for (const auto a : assignmentsOfLine[line]) {
                if (frozen->second.count(a))
                    continue;
                // Each newcomer gives back the same fraction of its own commission as the removed
                // ones did. If 300 of 1000 cents were frozen for them, a new assignment that
                // earned 600 gives 600 * 300 / 1000 = 180. The wide product avoids overflow before
                // the division.
                const std::int64_t part = utils::narrowCents(
                    utils::divHalfAwayFromZero(static_cast<utils::Int128>(earned.at(a)) * pool.cents, pool.earnedCents));
                give(refund.id, a, totalOf(a) + part);
            }
        }
    }
    return ledger;
}

ProductReversalLedger loadProductReversalLedger(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIdsIn) {
    const auto ticketIds = commissionDistinct(ticketIdsIn);
    if (ticketIds.empty())
        return ProductReversalLedger::empty();
    const auto sellerRows = commissionSellerRows(db, ticketIds);
    if (sellerRows.empty())
        return ProductReversalLedger::empty();
    // Points into sellerRows, which must stay alive and unchanged until the replay is done.
    std::map<std::int64_t, const db::TicketProduct*> byId;
    ProductReversalLedger ledger;
    // Totals begin with everything taken back by returned units, whatever their date, and the
    // frozen shares of refunds are then added on top.
    const auto returns = commissionReturnsOf(db, sellerRows);
    for (const auto& row : sellerRows) {
        byId[row.id] = &row;
        ledger.totals[row.id] = returns.at(row.id).reversedCents;
    }
    ledger.frozen = loadFrozenAmountProductShares(db, ticketIds);
    // Filled in before the early return below, because commissionRefundSawRow uses these marks
    // even when no refund has frozen shares.
    for (const auto& [refundId, after] : commissionRefundAuditAfter(db, ticketIds)) {
        const auto it = after.find("commissionProductRowsUpTo");
        if (it != after.end() && it->is_number_integer())
            ledger.rowsUpTo[refundId] = it->get<std::int64_t>();
    }
    if (ledger.frozen.empty())
        return ledger;
    // Line refunds are replayed as well, since frozen product shares are looked up by refund id,
    // whatever the kind.
    for (const auto& refund : commissionRefundsInOrder(db, ticketIds, {"amount", "line"})) {
        const auto frozen = ledger.frozen.find(refund.id);
        if (frozen == ledger.frozen.end())
            continue;
        for (const auto& [rowId, share] : frozen->second) {
            const auto row = byId.find(rowId);
            if (row == byId.end())
                continue; // no longer a seller row
            // The frozen cents are added to the total so far to form the target. With 400 cents
            // already back and 300 frozen, the target is 700, and the row's present commission is
            // passed along with it.
            const std::int64_t before = ledger.totalCents(rowId);
            const std::int64_t step =
                pricing::reversalStepCents(before, commissionEarnedCents(*row->second->commissionAmount), before + share.cents);
            if (step == 0)
                continue;
            ledger.shares[refund.id][rowId] = step;
            ledger.totals[rowId] = before + step;
        }
    }
    return ledger;
}

// Figures the cents each assignment gives back for a new amount refund, for freezing with it. Call
// it before that refund is stored: stored amount refunds are summed into `booked`, so the new one
// would otherwise count twice. A ticket without service lines or commission amounts gives an empty
// map.
ServiceShareMap amountRefundShares(db::AppDatabase& db, std::int64_t capCents, std::int64_t refundCents,
                                   std::int64_t refundedBeforeCents, std::int64_t ticketId) {
    const auto lines = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    if (lines.empty())
        return {};
    // Points into `lines`, which is not changed afterwards. The at() below relies on the
    // assignments having been read by these same line ids.
    std::map<std::int64_t, const db::TicketService*> lineById;
    std::vector<std::int64_t> lineIds;
    for (const auto& l : lines) {
        lineById[l.id] = &l;
        lineIds.push_back(l.id);
    }
    std::vector<db::StaffAssignment> kept;
    for (auto& a : commissionAssignmentsOf(db, lineIds))
        if (a.commissionAmount)
            kept.push_back(std::move(a));
    if (kept.empty())
        return {};
    const auto ledger = loadServiceReversalLedger(db, {ticketId});
    std::int64_t booked = 0;       // S: every earlier amount refund
    std::int64_t withShares = 0;   // F: those that froze shares
    for (const auto& r : commissionRefundsInOrder(db, {ticketId}, {"amount"})) {
        booked += r.amount.cents();
        if (ledger.frozen.count(r.id))
            withShares += r.amount.cents();
    }
    const std::int64_t d = commissionDenominator(booked, capCents, refundCents, refundedBeforeCents);

    ServiceShareMap out;
    for (const auto& a : kept) {
        const std::int64_t e = commissionEarnedCents(*a.commissionAmount);
        const auto& line = *lineById.at(a.ticketServiceId);
        // The base recorded on the assignment comes first. Otherwise the line price less its
        // commission discount is used, with a missing discount counted as zero.
        const std::int64_t lineBase = a.commissionBase
                                          ? a.commissionBase->cents()
                                          : (line.price - line.commissionDiscount.value_or(Money())).cents();
        const std::int64_t ratioPpm = pricing::fractionToPpm(a.ratio);
        const std::optional<std::string_view> type =
            a.commissionType ? std::optional<std::string_view>(*a.commissionType) : std::nullopt;
        auto target = [&](std::int64_t x) { return pricing::amountRefundTargetCents(e, d, x, lineBase, ratioPpm, type); };
        // The ledger total knows nothing of amount refunds without frozen shares, so their part is
        // subtracted from the target too. With 5000 booked, 2000 of it with shares, and a refund
        // of 1000, this is target(6000) - target(3000). Without the second term this refund would
        // also be charged for the older 3000.
        const std::int64_t t = target(booked + refundCents) - target(booked - withShares);
        const auto total = ledger.totals.find(a.id);
        const std::int64_t step = pricing::reversalStepCents(total == ledger.totals.end() ? 0 : total->second, e, t);
        if (step != 0)
            out[a.id] = FrozenServiceShare{step, e, a.ticketServiceId};
    }
    return out;
}

// The product counterpart of amountRefundShares, with the same need to run before the refund is
// stored. Here the booked sum is figured per row, as a product row may have been added after some
// of the refunds.
ProductShareMap amountRefundProductShares(db::AppDatabase& db, std::int64_t capCents, std::int64_t refundCents,
                                          std::int64_t refundedBeforeCents, std::int64_t ticketId) {
    const auto rows = commissionSellerRows(db, {ticketId});
    if (rows.empty())
        return {};
    const auto ledger = loadProductReversalLedger(db, {ticketId});
    const auto amountRefunds = commissionRefundsInOrder(db, {ticketId}, {"amount"});
    ProductShareMap out;
    for (const auto& row : rows) {
        // Only refunds made while the row existed count, so a row added later is not charged for
        // money that went back before it. The sum feeds both the denominator and the target.
        std::int64_t seen = 0;
        for (std::size_t i = 0; i < amountRefunds.size(); ++i)
            if (commissionRefundSawRow(ledger, amountRefunds, i, row.id))
                seen += amountRefunds[i].amount.cents();
        const std::int64_t e = commissionEarnedCents(*row.commissionAmount);
        const std::int64_t d = commissionDenominator(seen, capCents, refundCents, refundedBeforeCents);
        const std::int64_t t = pricing::amountRefundTargetCents(e, d, seen + refundCents);
        const std::int64_t step = pricing::reversalStepCents(ledger.totalCents(row.id), e, t);
        if (step != 0)
            out[row.id] = FrozenProductShare{step, e};
    }
    return out;
}

// Takes what is left of the commission on the seller rows that the refund does not name, by aiming
// at the full earned amount. Named rows are skipped and get no share here. No result means there
// was nothing to freeze, so the returned map is never empty.
std::optional<ProductShareMap> exhaustingRefundProductShares(db::AppDatabase& db,
                                                             const std::set<std::int64_t>& namedProductLineIds,
                                                             std::int64_t ticketId) {
    const auto rows = commissionSellerRows(db, {ticketId});
    if (rows.empty())
        return std::nullopt;
    const auto ledger = loadProductReversalLedger(db, {ticketId});
    ProductShareMap out;
    for (const auto& row : rows) {
        if (namedProductLineIds.count(row.id))
            continue;
        const std::int64_t e = commissionEarnedCents(*row.commissionAmount);
        const std::int64_t step = pricing::reversalStepCents(ledger.totalCents(row.id), e, e);
        if (step != 0)
            out[row.id] = FrozenProductShare{step, e};
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Highest product row id on the ticket, the kind of mark commissionRefundSawRow compares row ids
// with. A ticket without products gives 0, which any positive row id exceeds.
std::int64_t productRowsUpTo(db::AppDatabase& db, std::int64_t ticketId) {
    const auto v = db.selectValue("SELECT COALESCE(MAX(id), 0) FROM ticket_products WHERE ticket_id = ?", {ticketId});
    const auto* id = v ? std::get_if<std::int64_t>(&*v) : nullptr;
    return id ? *id : 0;
}

// With a cap of 100.00 and 60.00 refunded before, 40.00 empties the ticket and 39.99 does not. A
// zero amount or a zero cap never does.
bool refundEmptiesTicket(Money cap, Money amount, Money refundedBefore) {
    return amount.isPositive() && cap.isPositive() && refundedBefore + amount >= cap;
}

// Keys are the assignment ids as decimal text, and the element count and order are what
// loadFrozenAmountShares checks and reads. A different shape would make it drop the refund's whole
// set.
ordered_json serviceSharesJson(const ServiceShareMap& shares) {
    ordered_json out = ordered_json::object();
    for (const auto& [assignmentId, s] : shares)
        out[std::to_string(assignmentId)] = ordered_json::array({s.ticketServiceId, s.cents, s.earnedCents});
    return out;
}

// Two integers per row id, as loadFrozenAmountProductShares expects. An empty map becomes an empty
// object, which is read back as frozen without shares.
ordered_json productSharesJson(const ProductShareMap& shares) {
    ordered_json out = ordered_json::object();
    for (const auto& [rowId, s] : shares)
        out[std::to_string(rowId)] = ordered_json::array({s.cents, s.earnedCents});
    return out;
}

// Marks all commissions of the ticket as reversed at one time and session, and records on each the
// step from its ledger total to the full earned amount. Refunds already stored are thus not taken
// back a second time. The ledgers do not read the stamped columns, so stamping does not change
// later replays.
void stampCommissionReversal(db::AppDatabase& db, const db::DateTime& time, std::int64_t sessionId,
                             std::int64_t ticketId) {
    auto stamp = [&](std::optional<Money> amount) { return db::Value<Money>(amount); };
    std::vector<std::int64_t> lineIds;
    for (const auto& row : db.select("SELECT id FROM ticket_services WHERE ticket_id = ?", {ticketId}))
        if (const auto* id = std::get_if<std::int64_t>(&row[0]))
            lineIds.push_back(*id);
    if (!lineIds.empty()) {
        const auto ledger = loadServiceReversalLedger(db, {ticketId});
        for (const auto& a : commissionAssignmentsOf(db, lineIds)) {
            // Without a commission amount no figure can be given, but the time and session are
            // still written.
            std::optional<Money> amount;
            if (a.commissionAmount) {
                const std::int64_t e = commissionEarnedCents(*a.commissionAmount);
                const auto it = ledger.totals.find(a.id);
                amount = Money::fromCents(pricing::reversalStepCents(it == ledger.totals.end() ? 0 : it->second, e, e));
            }
            db::StaffAssignmentsCompanion update;
            update.commissionReversedAt = time;
            update.commissionReversedSessionId = sessionId;
            update.commissionReversedAmount = stamp(amount);
            db.staffAssignments().update(update, db::Where("id = ?", {a.id}));
        }
    }
    const auto ledger = loadProductReversalLedger(db, {ticketId});
    // Unlike commissionSellerRows, this also reads seller rows without a commission amount, since
    // they need the time and session stamp too.
    for (const auto& row :
         db.ticketProducts().select(db::Where("ticket_id = ? AND seller_staff_id IS NOT NULL", {ticketId}), "ORDER BY id")) {
        std::optional<Money> amount;
        if (row.commissionAmount) {
            const std::int64_t e = commissionEarnedCents(*row.commissionAmount);
            amount = Money::fromCents(pricing::reversalStepCents(ledger.totalCents(row.id), e, e));
        }
        db::TicketProductsCompanion update;
        update.commissionReversedAt = time;
        update.commissionReversedSessionId = sessionId;
        update.commissionReversedAmount = stamp(amount);
        db.ticketProducts().update(update, db::Where("id = ?", {row.id}));
    }
}

// Sums, over the line's assignments, the step that would bring each one to its full commission,
// given what earlier refunds took. The new line refund must not be stored yet, or the ledger would
// already include it.
std::optional<Money> serviceLineRefundReversal(db::AppDatabase& db, std::int64_t ticketId,
                                               std::int64_t ticketServiceId) {
    const auto assignments = commissionAssignmentsOf(db, {ticketServiceId});
    if (assignments.empty())
        return std::nullopt;
    // One assignment without an amount makes the whole figure unknown. Returning none keeps that
    // apart from a real sum of zero.
    if (std::any_of(assignments.begin(), assignments.end(), [](const auto& a) { return !a.commissionAmount; }))
        return std::nullopt;
    const auto ledger = loadServiceReversalLedger(db, {ticketId});
    std::int64_t sum = 0;
    for (const auto& a : assignments) {
        const std::int64_t e = commissionEarnedCents(*a.commissionAmount);
        const auto it = ledger.totals.find(a.id);
        sum += pricing::reversalStepCents(it == ledger.totals.end() ? 0 : it->second, e, e);
    }
    return Money::fromCents(sum);
}

// Figures the commission taken back when units of a product row are returned, working from
// cumulative units. Call it before the return line is stored, as stored lines are already part of
// soFar.qty and of the ledger total.
std::optional<Money> productReturnReversal(db::AppDatabase& db, const db::TicketProduct& row, std::int64_t unitsNow,
                                           bool closesLine) {
    if (!row.sellerStaffId || !row.commissionAmount)
        return std::nullopt;
    const auto soFar = commissionReturnsOf(db, {row}).at(row.id);
    const auto ledger = loadProductReversalLedger(db, {row.ticketId});
    // For a row of 5 with 2 units back earlier, returning 1 gives 3. A return that closes the line
    // counts as all 5, so no remainder is left by unit counting.
    const std::int64_t cumulative = closesLine ? row.quantity : unitsNow + soFar.qty;
    return pricing::reversedProductCommissionStep(row.quantity, cumulative, Money::fromCents(ledger.totalCents(row.id)),
                                                  *row.commissionAmount);
}

bool keepsOldFormulaOnReassign(db::AppDatabase& db, const std::vector<db::StaffAssignment>& assignmentsBefore,
                               std::int64_t ticketId, std::int64_t ticketServiceId) {
    // An empty list also ends here, with false. Beyond this point at least one earlier assignment
    // has no commission amount, and the answer depends on whether a refund has touched it.
    if (std::none_of(assignmentsBefore.begin(), assignmentsBefore.end(),
                     [](const auto& a) { return !a.commissionAmount; }))
        return false;
    // Any amount refund on the ticket is enough, because it is not tied to a line. Failing that, a
    // refund line for this very service decides.
    if (db.refunds().selectOne(db::Where("order_id = ? AND kind = 'amount'", {ticketId}), "LIMIT 1"))
        return true;
    return db.refundLines()
        .selectOne(db::Where("source_type = 'service' AND source_id = ?", {ticketServiceId}), "LIMIT 1")
        .has_value();
}

bool serviceLineWasRefunded(db::AppDatabase& db, std::int64_t ticketId, std::int64_t ticketServiceId) {
    // The join ties the refund line to this ticket, so a line whose refund belongs to another
    // ticket does not count.
    return !db.select("SELECT 1 FROM refund_lines rl JOIN refunds r ON r.id = rl.refund_id WHERE r.order_id = ? "
                      "AND rl.source_type = 'service' AND rl.source_id = ? LIMIT 1",
                      {ticketId, ticketServiceId})
                .empty();
}

} // namespace glimmerpad::network
