/*
 * Gathers from the database what staff earnings are computed from, for one session or one date
 * window. Three readers turn ticket rows into service, product and package lines, each copying
 * order number and sale date from the LineTickets they are handed, so that must be filled first.
 * sessionStaffInputs starts from tickets it is given, while rangeStaffInputs finds the window's
 * sales itself and also shares out tip adjustments. Reversals and stored tip splits are chosen by
 * the session or window, not by those tickets, so they can belong to tickets that have no line
 * here.
 */
#include "core/reports/staff_lines.h"

#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tip_adjustments_table.h"
#include "core/database/tables/tip_allocations_table.h"
#include "core/reports/adjustment_loaders.h"
#include "core/reports/commission_reversals.h"

#include <algorithm>

namespace glimmerpad::reports {

namespace {

// The rows of a ticket table that belong to the tickets (and that `extra` selects), in id order.
template <class Table>
auto linesOfTickets(Table& table, const LineTickets& tickets, const db::Where& extra = db::Where::all()) {
    return selectByIds(table, "ticket_id", tickets.ids, extra);
}

// A staff id without a name still gets a label made from the id, so its line stays in the figures.
std::string staffLineName(const std::map<std::int64_t, std::string>& names, std::int64_t id) {
    const auto it = names.find(id);
    return it == names.end() ? missingName(id) : it->second;
}

// The completed-ticket condition of stored tip splits.
const char* const kCompletedTicketOfAllocation =
    "EXISTS (SELECT 1 FROM tickets t WHERE t.id = tip_allocations.ticket_id AND t.status = 'completed')";

} // namespace

namespace {

// Puts the lines in the order of their row ids. The statements leave them in the order of their
// ticket id index, which mostly is that order already: sorting a year of lines in the database took
// longer than everything else the staff report does with them.
template <class Line> void sortByRowId(std::vector<Line>& lines, std::vector<std::int64_t>& rowIds) {
    // Rows that arrive in order cost one pass and no move.
    if (std::is_sorted(rowIds.begin(), rowIds.end()))
        return;
    // Sorts positions instead of lines, because the keys sit in a second vector: row ids 7, 3, 5
    // give the order 1, 2, 0. Both vectors must have one entry per line.
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rowIds[a] < rowIds[b]; });
    std::vector<Line> sorted;
    sorted.reserve(lines.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(lines[i]));
    lines = std::move(sorted);
    // Only now may the ids move: the comparison above looks them up by their old positions.
    // Afterwards they match the lines again.
    std::sort(rowIds.begin(), rowIds.end());
}

// A whole count as a column holds it; a real is cut toward zero.
std::int64_t sqlCount(const db::SqlValue& value) {
    // 3 stays 3, and 2.9 becomes 2; null or text counts as 0.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

} // namespace

// Works in two passes: the join fills the lines, then one staff lookup and the ticket meta add
// names, rates, dates and order numbers. A service with several staff members yields one line for
// each assignment.
std::vector<StaffServiceLine> staffServiceLines(db::AppDatabase& db, const LineTickets& tickets) {
    if (tickets.empty())
        return {};
    // One row per assignment with the columns of its service line it takes: a year of sales has
    // more lines than tickets, so no whole row is read.
    std::vector<StaffServiceLine> out;
    // This and ownRates run parallel to out: each row adds one entry to all three, and later steps
    // match them by position.
    std::vector<std::int64_t> assignmentIds;
    std::vector<std::optional<double>> ownRates;
    // Most tickets carry a service or two.
    out.reserve(tickets.ids.size() * 2);
    forEachIdBatch("ts.ticket_id", tickets.ids, [&](const db::Where& batch) {
        // The row indexes below follow this column list, so a column added in the middle shifts
        // them all.
        selectEach(db, "SELECT sa.id, ts.ticket_id, sa.staff_id, ts.service_name, ts.price, ts.voucher_id, "
                                   "sa.ratio, sa.commission_rate, ts.commission_discount, sa.commission_type, "
                                   "sa.commission_flat, sa.commission_base, sa.commission_amount "
                                   "FROM staff_assignments sa JOIN ticket_services ts ON ts.id = sa.ticket_service_id" +
                                       batch.clause(),
                   batch.binds(), [&](std::vector<db::SqlValue>& row) {
            // Ids are read with std::get, which throws if the column holds no integer; columns
            // that may be null go through get_if or an optional.
            assignmentIds.push_back(std::get<std::int64_t>(row[0]));
            StaffServiceLine& l = out.emplace_back();
            l.ticketId = std::get<std::int64_t>(row[1]);
            l.staffId = std::get<std::int64_t>(row[2]);
            if (auto* name = std::get_if<std::string>(&row[3]))
                l.serviceName = std::move(*name);
            // Read ahead of the price, which depends on it: a line priced 80 with a voucher id and
            // a base of 50 is credited at 50. Without the voucher or without the base it stays at
            // 80.
            l.commissionBase = fineOrNone(sqlDollars(row[11]));
            // A line a certificate paid is credited at the base its commission was fixed on.
            l.price = std::holds_alternative<std::int64_t>(row[5]) && l.commissionBase ? *l.commissionBase
                                                                                     : fine(sqlDollars(row[4]));
            // A null ratio becomes 0, not the 1 a fresh line starts with.
            l.ratio = sqlDollars(row[6]).value_or(0.0);
            // Stays optional until the staff rows are known, since null means the member's default
            // rate while 0 is a rate of its own.
            ownRates.push_back(sqlDollars(row[7]));
            l.commissionDiscount = fine(sqlDollars(row[8]));
            // A null type leaves the line at "percent".
            if (auto* type = std::get_if<std::string>(&row[9]))
                l.commissionType = std::move(*type);
            l.commissionFlat = fine(sqlDollars(row[10]));
            // None is kept apart from zero: a stored figure, even 0, replaces the computed
            // commission.
            l.commissionAmount = fineOrNone(sqlDollars(row[12]));
        });
    });
    if (out.empty())
        return out;
    std::vector<std::int64_t> staffIds;
    for (const auto& l : out)
        staffIds.push_back(l.staffId);
    // Keyed by staff id, so a member with many lines is held once, with the name and default rate.
    std::map<std::int64_t, std::pair<std::string, double>> staffById;
    for (auto& s : selectByIds(db.staff(), "id", staffIds))
        staffById[s.id] = {std::move(s.name), s.defaultCommissionRate};
    for (std::size_t i = 0; i < out.size(); ++i) {
        StaffServiceLine& l = out[i];
        const auto member = staffById.find(l.staffId);
        const auto meta = tickets.meta.find(l.ticketId);
        // A ticket without meta leaves its lines with no order number and a sale date of 0.
        if (meta != tickets.meta.end()) {
            l.orderNumber = meta->second.orderNumber;
            l.saleDate = meta->second.saleDate;
        }
        l.staffName = member == staffById.end() ? missingName(l.staffId) : member->second.first;
        // With a default of 0.4, an assignment rate of 0 gives 0 and a null one gives 0.4. If the
        // staff row is gone as well, the rate is 0.
        l.commissionRate = ownRates[i] ? *ownRates[i] : member == staffById.end() ? 0.0 : member->second.second;
    }
    // Has to follow the loop above: ownRates is not reordered along with the lines, so sorting
    // earlier would pair rates with the wrong assignments.
    sortByRowId(out, assignmentIds);
    return out;
}

// Follows the same two passes as the service lines, with the seller in place of the assignment.
// The staff lookup brings names only, as no default rate applies to products.
std::vector<StaffProductLine> staffProductLines(db::AppDatabase& db, const LineTickets& tickets) {
    if (tickets.empty())
        return {};
    std::vector<StaffProductLine> out;
    std::vector<std::int64_t> lineIds;
    forEachIdBatch("ticket_id", tickets.ids, [&](const db::Where& batch) {
        // A product nobody sold earns no commission. The condition also keeps nulls away from the
        // std::get of the seller id below.
        const db::Where sold = batch && db::Where("seller_staff_id IS NOT NULL");
        selectEach(db, "SELECT id, ticket_id, seller_staff_id, product_name, price, quantity, commission_rate, "
                                   "commission_discount, commission_type, commission_flat, commission_amount "
                                   "FROM ticket_products" +
                                       sold.clause(),
                   sold.binds(), [&](std::vector<db::SqlValue>& row) {
            lineIds.push_back(std::get<std::int64_t>(row[0]));
            StaffProductLine& l = out.emplace_back();
            l.ticketId = std::get<std::int64_t>(row[1]);
            l.staffId = std::get<std::int64_t>(row[2]);
            if (auto* name = std::get_if<std::string>(&row[3]))
                l.productName = std::move(*name);
            // Needed before the amount: a price of 12.50 and a quantity of 3 give 37.50, and a
            // null quantity gives 0.
            l.quantity = sqlCount(row[5]);
            l.amount = fine(sqlDollars(row[4])).times(l.quantity);
            l.commissionRate = sqlDollars(row[6]).value_or(0.0);
            l.commissionDiscount = fine(sqlDollars(row[7]));
            if (auto* type = std::get_if<std::string>(&row[8]))
                l.commissionType = std::move(*type);
            // Left per unit, not multiplied by the quantity, which the line carries separately.
            l.commissionFlat = fine(sqlDollars(row[9]));
            l.commissionAmount = fineOrNone(sqlDollars(row[10]));
        });
    });
    if (out.empty())
        return out;
    std::vector<std::int64_t> sellerIds;
    for (const auto& l : out)
        sellerIds.push_back(l.staffId);
    const auto names = staffNamesOf(db, sellerIds);
    for (auto& l : out) {
        const auto meta = tickets.meta.find(l.ticketId);
        if (meta != tickets.meta.end()) {
            l.orderNumber = meta->second.orderNumber;
            l.saleDate = meta->second.saleDate;
        }
        l.staffName = staffLineName(names, l.staffId);
    }
    sortByRowId(out, lineIds);
    return out;
}

// Packages are found by the ids of the tickets and certificates by the keys of their meta, so both
// must name the same tickets. The certificates pointer behind the argument is dereferenced by the
// callers and must be set.
std::vector<StaffPackageLine> staffPackageLines(db::AppDatabase& db, const LineTickets& tickets,
                                                const CertificateFigures& certificates) {
    if (tickets.empty())
        return {};
    std::vector<std::int64_t> ticketIds;
    for (const auto& [id, meta] : tickets.meta)
        ticketIds.push_back(id);
    auto certificateLines = certificates.saleCommissionLines(db, ticketIds);
    const auto packages = linesOfTickets(db.ticketPackages(), tickets, db::Where("seller_staff_id IS NOT NULL"));
    // Certificate sales count even when no package was sold.
    if (packages.empty())
        return certificateLines;
    std::vector<std::int64_t> sellerIds, packageIds;
    for (const auto& p : packages) {
        // The optional is filled for every row here, because the query asked for rows with a
        // seller.
        sellerIds.push_back(*p.sellerStaffId);
        packageIds.push_back(p.packageId);
    }
    const auto names = staffNamesOf(db, sellerIds);
    const auto definitions = mapByIds(db.servicePackages(), packageIds);
    std::vector<StaffPackageLine> out;
    for (const auto& p : packages) {
        const auto meta = tickets.meta.find(p.ticketId);
        const auto definition = definitions.find(p.packageId);
        StaffPackageLine l;
        l.ticketId = p.ticketId;
        l.staffId = *p.sellerStaffId;
        l.staffName = staffLineName(names, l.staffId);
        // The definition lends only its name; price and commission terms come from the ticket's
        // own row. A definition that is gone is replaced by a label made from its id.
        l.packageName = definition == definitions.end() ? missingName(p.packageId) : definition->second.name;
        l.amount = fine(p.price);
        l.commissionRate = p.saleCommissionRate.value_or(0.0);
        l.commissionType = p.saleCommissionType.value_or("percent");
        l.commissionFlat = fine(p.saleCommissionFlat);
        l.commissionAmount = fineOrNone(p.saleCommissionAmount);
        if (meta != tickets.meta.end()) {
            l.saleDate = meta->second.saleDate;
            l.orderNumber = meta->second.orderNumber;
        }
        out.push_back(std::move(l));
    }
    // Certificates go last, the order that packageLines of the inputs promises.
    out.insert(out.end(), certificateLines.begin(), certificateLines.end());
    return out;
}

// Picks splits by when they were stored, not by the sale date of their ticket, and only on
// completed tickets. Reading in id order settles the order in which tickets and shares are met.
// The names argument is replaced, not added to.
TipAllocations storedTipAllocations(db::AppDatabase& db, const EventScope& scope,
                                    std::map<std::int64_t, std::string>& names) {
    TipAllocations out;
    for (const auto& a : db.tipAllocations().select(scope.where("created_at", "session_id") &&
                                                        db::Where(kCompletedTicketOfAllocation),
                                                    "ORDER BY id"))
        out.add(a.ticketId, a.staffId, fine(a.amount));
    // Comes before the names are gathered, so a member whose shares were all dropped is not looked
    // up. The ticket itself remains, possibly without shares.
    out.dropNegligible();
    std::vector<std::int64_t> staffIds;
    for (const auto& t : out.tickets())
        for (const auto& [staff, amount] : t.shares)
            staffIds.push_back(staff);
    names = staffNamesOf(db, staffIds);
    return out;
}

// Lines and tips come from the tickets passed in, reversals and splits from the session id, so the
// caller must pass the tickets of that same session. Shared tip adjustments stay empty here.
StaffEarningsInputs sessionStaffInputs(db::AppDatabase& db, std::int64_t sessionId,
                                       const std::vector<db::Ticket>& liveTickets, const OutsideFigures& outside) {
    LineTickets tickets;
    StaffEarningsInputs in;
    for (const auto& t : liveTickets) {
        tickets.ids.push_back(t.id);
        // The ticket's last update serves as its sale date, whereas the range path takes the
        // moment of the sale.
        tickets.meta[t.id] = {t.orderNumber, t.updatedAt.msSinceEpoch()};
        in.ticketTips[t.id] = fine(t.tip);
    }
    const EventScope scope = EventScope::session(sessionId);
    in.lines = staffServiceLines(db, tickets);
    in.reversals = serviceCommissionReversals(db, scope);
    in.packageLines = staffPackageLines(db, tickets, *outside.certificates);
    in.packageReversals = packageCommissionReversals(db, scope);
    in.productLines = staffProductLines(db, tickets);
    in.productReversals = productCommissionReversals(db, scope);
    in.storedTipAllocations = storedTipAllocations(db, scope, in.storedTipAllocationStaffName);
    return in;
}

namespace {

// Tip adjustments of the window on tickets without any stored split, shared by each ticket's
// service lines (price × ratio, else ratio).
void shareTipAdjustments(db::AppDatabase& db, const ReportWindow& window, StaffEarningsInputs& in) {
    // The adjustment's own date decides, so its ticket may have been sold outside the window.
    const auto adjustments = db.tipAdjustments().select(EventScope::range(window).where("created_at", "session_id"),
                                                        "ORDER BY id");
    if (adjustments.empty())
        return;
    std::vector<std::int64_t> ticketIds;
    for (const auto& a : adjustments)
        ticketIds.push_back(a.ticketId);
    std::set<std::int64_t> split;
    // Looks for splits of any date: a ticket split outside the window is left out as well.
    for (const auto& a : selectByIds(db.tipAllocations(), "ticket_id", ticketIds))
        split.insert(a.ticketId);
    std::vector<std::int64_t> kept;
    // A ticket adjusted twice has its lines read once; both adjustments are still applied in the
    // last loop.
    for (const std::int64_t id : distinctIds(ticketIds))
        if (!split.count(id))
            kept.push_back(id);
    if (kept.empty())
        return;
    const auto services = selectByIds(db.ticketServices(), "ticket_id", kept);
    if (services.empty())
        return;
    std::map<std::int64_t, const db::TicketService*> lineById;
    std::vector<std::int64_t> lineIds;
    for (const auto& s : services) {
        // Points into services, which must stay alive and unchanged while the map is in use.
        lineById[s.id] = &s;
        lineIds.push_back(s.id);
    }
    const auto assignments = selectByIds(db.staffAssignments(), "ticket_service_id", lineIds);
    std::vector<std::int64_t> staffIds;
    for (const auto& a : assignments)
        staffIds.push_back(a.staffId);
    in.tipAdjustmentStaffName = staffNamesOf(db, staffIds);
    std::map<std::int64_t, std::vector<StaffServiceLine>> weighting;
    for (const auto& a : assignments) {
        StaffServiceLine w;
        // The lookup finds its line, since the assignments were selected by exactly these line
        // ids.
        w.ticketId = lineById.at(a.ticketServiceId)->ticketId;
        w.staffId = a.staffId;
        // The weight is the plain line price, even where staffServiceLines would take a
        // certificate's commission base.
        w.price = fine(lineById.at(a.ticketServiceId)->price);
        w.ratio = a.ratio;
        weighting[w.ticketId].push_back(w);
    }
    for (const auto& adjustment : adjustments) {
        const auto lines = weighting.find(adjustment.ticketId);
        // An adjustment on a ticket without assigned service lines goes to nobody.
        if (lines == weighting.end() || split.count(adjustment.ticketId))
            continue;
        // A delta of 10 over lines of 60 and 40, each with ratio 1, gives 6 and 4. A negative
        // delta lowers the amounts in the same proportion.
        for (const auto& [staff, share] : splitTicketTip(lines->second, fine(adjustment.delta))) {
            // A linear search in a vector, not a map, because the entries have to keep the order
            // in which staff members were met.
            auto it = std::find_if(in.tipAdjustmentsByStaff.begin(), in.tipAdjustmentsByStaff.end(),
                                   [&](const auto& e) { return e.first == staff; });
            if (it == in.tipAdjustmentsByStaff.end())
                in.tipAdjustmentsByStaff.emplace_back(staff, share);
            else
                it->second += share;
        }
    }
}

} // namespace

// Everything that can exist without a sale in the window is read first, so a period with only
// refunds or tip splits still has figures when the sales turn out empty.
RangeStaffInputs rangeStaffInputs(db::AppDatabase& db, const ReportWindow& window, const OutsideFigures& outside) {
    RangeStaffInputs out;
    StaffEarningsInputs& in = out.inputs;
    const EventScope scope = EventScope::range(window);
    in.storedTipAllocations = storedTipAllocations(db, scope, in.storedTipAllocationStaffName);
    // Dates the tickets that have stored splits by their latest split in the window, start
    // included and end excluded.
    for (const auto& row : db.select("SELECT ta.ticket_id, MAX(ta.created_at), t.order_number FROM tip_allocations ta "
                                     "JOIN tickets t ON t.id = ta.ticket_id WHERE t.status = 'completed' AND "
                                     "ta.created_at >= ? AND ta.created_at < ? GROUP BY ta.ticket_id",
                                     {window.fromSeconds(), window.toSeconds()})) {
        const std::int64_t ticketId = std::get<std::int64_t>(row[0]);
        // The column holds seconds and the map milliseconds: splits at 1000 and 1600 give 1600000.
        out.allocationDates[ticketId] = std::get<std::int64_t>(row[1]) * 1000;
        if (const auto* number = std::get_if<std::int64_t>(&row[2]))
            out.orderNumbers[ticketId] = *number;
    }

    in.reversals = serviceCommissionReversals(db, scope);
    in.productReversals = productCommissionReversals(db, scope);
    in.packageReversals = packageCommissionReversals(db, scope);

    // One completed ticket of any date is enough to go on; without one the adjustments are not
    // read.
    if (db.selectValue("SELECT 1 FROM tickets WHERE status = 'completed' LIMIT 1"))
        shareTipAdjustments(db, window, in);

    const auto sales = windowSales(db, window);
    if (sales.empty())
        return out;
    LineTickets tickets;
    tickets.ids = ticketIdsOf(sales);
    // The order number stays open until the ticket rows are read below.
    for (const auto& s : sales)
        tickets.meta[s.ticketId] = {std::nullopt, s.at.msSinceEpoch()};
    const auto delta = cumulativeTipDelta(db, tickets.ids);
    std::map<std::int64_t, FineMoney> tips;
    forEachIdBatch("id", tickets.ids, [&](const db::Where& batch) {
        selectEach(db, "SELECT id, order_number, tip FROM tickets" + batch.clause(), batch.binds(),
                   [&](const std::vector<db::SqlValue>& row) {
            const std::int64_t id = std::get<std::int64_t>(row[0]);
            if (const auto* number = std::get_if<std::int64_t>(&row[1]))
                tickets.meta[id].orderNumber = *number;
            const auto d = delta.find(id);
            // The tip column less the ticket's delta: 15 with a delta of 5 counts as 10, and a
            // ticket without a delta keeps its whole tip. The session path takes the column as it
            // is.
            tips[id] = fine(sqlDollars(row[2])) - (d == delta.end() ? FineMoney() : d->second);
        });
    });
    // Runs after the batch above because the lines copy the order numbers it put into the meta.
    in.lines = staffServiceLines(db, tickets);
    // Tips are handed on only when there are service lines to share them by.
    if (!in.lines.empty())
        in.ticketTips = std::move(tips);
    in.productLines = staffProductLines(db, tickets);
    in.packageLines = staffPackageLines(db, tickets, *outside.certificates);
    return out;
}

} // namespace glimmerpad::reports
