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

namespace glimmerpad::reports {

namespace {

// The rows of a ticket table that belong to the tickets (and that `extra` selects), in id order.
template <class Table>
auto linesOfTickets(Table& table, const LineTickets& tickets, const db::Where& extra = db::Where::all()) {
    if (tickets.window)
        return table.select(tickets.where("ticket_id") && extra, "ORDER BY id");
    return selectByIds(table, "ticket_id", tickets.ids, extra);
}

std::string staffLineName(const std::map<std::int64_t, std::string>& names, std::int64_t id) {
    const auto it = names.find(id);
    return it == names.end() ? missingName(id) : it->second;
}

// The completed-ticket condition of stored tip splits.
const char* const kCompletedTicketOfAllocation =
    "EXISTS (SELECT 1 FROM tickets t WHERE t.id = tip_allocations.ticket_id AND t.status = 'completed')";

} // namespace

std::vector<StaffServiceLine> staffServiceLines(db::AppDatabase& db, const LineTickets& tickets) {
    if (tickets.empty())
        return {};
    const auto services = linesOfTickets(db.ticketServices(), tickets);
    if (services.empty())
        return {};
    std::map<std::int64_t, const db::TicketService*> lineById;
    std::vector<std::int64_t> lineIds;
    for (const auto& s : services) {
        lineById[s.id] = &s;
        lineIds.push_back(s.id);
    }
    std::vector<db::StaffAssignment> assignments;
    if (tickets.window) {
        const db::Where lines = tickets.where("ticket_id");
        assignments = db.staffAssignments().select(
            db::Where("ticket_service_id IN (SELECT id FROM ticket_services WHERE " + lines.condition() + ")",
                      lines.binds()),
            "ORDER BY id");
    } else {
        assignments = selectByIds(db.staffAssignments(), "ticket_service_id", lineIds);
    }
    std::vector<std::int64_t> staffIds;
    for (const auto& a : assignments)
        staffIds.push_back(a.staffId);
    std::map<std::int64_t, const db::StaffData*> staffById;
    const auto staff = selectByIds(db.staff(), "id", staffIds);
    for (const auto& s : staff)
        staffById[s.id] = &s;

    std::vector<StaffServiceLine> out;
    for (const auto& a : assignments) {
        const auto line = lineById.find(a.ticketServiceId);
        if (line == lineById.end())
            continue;
        const db::TicketService& ts = *line->second;
        const auto member = staffById.find(a.staffId);
        const db::StaffData* s = member == staffById.end() ? nullptr : member->second;
        const auto meta = tickets.meta.find(ts.ticketId);
        StaffServiceLine l;
        l.ticketId = ts.ticketId;
        if (meta != tickets.meta.end()) {
            l.orderNumber = meta->second.orderNumber;
            l.saleDate = meta->second.saleDate;
        }
        l.staffId = a.staffId;
        l.staffName = s ? s->name : missingName(a.staffId);
        l.serviceName = ts.serviceName;
        // A line a certificate paid is credited at the base its commission was fixed on.
        l.price = ts.voucherId && a.commissionBase ? fine(*a.commissionBase) : fine(ts.price);
        l.ratio = a.ratio;
        l.commissionRate = a.commissionRate ? *a.commissionRate : s ? s->defaultCommissionRate : 0.0;
        l.commissionDiscount = fine(ts.commissionDiscount);
        l.commissionType = a.commissionType.value_or("percent");
        l.commissionFlat = fine(a.commissionFlat);
        l.commissionBase = fineOrNone(a.commissionBase);
        l.commissionAmount = fineOrNone(a.commissionAmount);
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<StaffProductLine> staffProductLines(db::AppDatabase& db, const LineTickets& tickets) {
    if (tickets.empty())
        return {};
    const auto products = linesOfTickets(db.ticketProducts(), tickets, db::Where("seller_staff_id IS NOT NULL"));
    if (products.empty())
        return {};
    std::vector<std::int64_t> sellerIds;
    for (const auto& p : products)
        sellerIds.push_back(*p.sellerStaffId);
    const auto names = staffNamesOf(db, sellerIds);
    std::vector<StaffProductLine> out;
    for (const auto& p : products) {
        const auto meta = tickets.meta.find(p.ticketId);
        StaffProductLine l;
        l.ticketId = p.ticketId;
        if (meta != tickets.meta.end()) {
            l.orderNumber = meta->second.orderNumber;
            l.saleDate = meta->second.saleDate;
        }
        l.staffId = *p.sellerStaffId;
        l.staffName = staffLineName(names, l.staffId);
        l.productName = p.productName;
        l.amount = fine(p.price).times(p.quantity);
        l.commissionRate = p.commissionRate.value_or(0.0);
        l.commissionDiscount = fine(p.commissionDiscount);
        l.commissionType = p.commissionType.value_or("percent");
        l.commissionFlat = fine(p.commissionFlat);
        l.quantity = p.quantity;
        l.commissionAmount = fineOrNone(p.commissionAmount);
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<StaffPackageLine> staffPackageLines(db::AppDatabase& db, const LineTickets& tickets,
                                                const CertificateFigures& certificates) {
    if (tickets.empty())
        return {};
    std::vector<std::int64_t> ticketIds;
    for (const auto& [id, meta] : tickets.meta)
        ticketIds.push_back(id);
    auto certificateLines = certificates.saleCommissionLines(db, ticketIds);
    const auto packages = linesOfTickets(db.ticketPackages(), tickets, db::Where("seller_staff_id IS NOT NULL"));
    if (packages.empty())
        return certificateLines;
    std::vector<std::int64_t> sellerIds, packageIds;
    for (const auto& p : packages) {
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
    out.insert(out.end(), certificateLines.begin(), certificateLines.end());
    return out;
}

TipAllocations storedTipAllocations(db::AppDatabase& db, const EventScope& scope,
                                    std::map<std::int64_t, std::string>& names) {
    TipAllocations out;
    for (const auto& a : db.tipAllocations().select(scope.where("created_at", "session_id") &&
                                                        db::Where(kCompletedTicketOfAllocation),
                                                    "ORDER BY id"))
        out.add(a.ticketId, a.staffId, fine(a.amount));
    out.dropNegligible();
    std::vector<std::int64_t> staffIds;
    for (const auto& t : out.tickets())
        for (const auto& [staff, amount] : t.shares)
            staffIds.push_back(staff);
    names = staffNamesOf(db, staffIds);
    return out;
}

StaffEarningsInputs sessionStaffInputs(db::AppDatabase& db, std::int64_t sessionId,
                                       const std::vector<db::Ticket>& liveTickets, const OutsideFigures& outside) {
    LineTickets tickets;
    StaffEarningsInputs in;
    for (const auto& t : liveTickets) {
        tickets.ids.push_back(t.id);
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
    const auto adjustments = db.tipAdjustments().select(EventScope::range(window).where("created_at", "session_id"),
                                                        "ORDER BY id");
    if (adjustments.empty())
        return;
    std::vector<std::int64_t> ticketIds;
    for (const auto& a : adjustments)
        ticketIds.push_back(a.ticketId);
    std::set<std::int64_t> split;
    for (const auto& a : selectByIds(db.tipAllocations(), "ticket_id", ticketIds))
        split.insert(a.ticketId);
    std::vector<std::int64_t> kept;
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
        w.ticketId = lineById.at(a.ticketServiceId)->ticketId;
        w.staffId = a.staffId;
        w.price = fine(lineById.at(a.ticketServiceId)->price);
        w.ratio = a.ratio;
        weighting[w.ticketId].push_back(w);
    }
    for (const auto& adjustment : adjustments) {
        const auto lines = weighting.find(adjustment.ticketId);
        if (lines == weighting.end() || split.count(adjustment.ticketId))
            continue;
        for (const auto& [staff, share] : splitTicketTip(lines->second, fine(adjustment.delta))) {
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

RangeStaffInputs rangeStaffInputs(db::AppDatabase& db, const ReportWindow& window, const OutsideFigures& outside) {
    RangeStaffInputs out;
    StaffEarningsInputs& in = out.inputs;
    const EventScope scope = EventScope::range(window);
    in.storedTipAllocations = storedTipAllocations(db, scope, in.storedTipAllocationStaffName);
    for (const auto& row : db.select("SELECT ta.ticket_id, MAX(ta.created_at), t.order_number FROM tip_allocations ta "
                                     "JOIN tickets t ON t.id = ta.ticket_id WHERE t.status = 'completed' AND "
                                     "ta.created_at >= ? AND ta.created_at < ? GROUP BY ta.ticket_id",
                                     {window.fromSeconds(), window.toSeconds()})) {
        const std::int64_t ticketId = std::get<std::int64_t>(row[0]);
        out.allocationDates[ticketId] = std::get<std::int64_t>(row[1]) * 1000;
        if (const auto* number = std::get_if<std::int64_t>(&row[2]))
            out.orderNumbers[ticketId] = *number;
    }

    in.reversals = serviceCommissionReversals(db, scope);
    in.productReversals = productCommissionReversals(db, scope);
    in.packageReversals = packageCommissionReversals(db, scope);

    if (db.selectValue("SELECT 1 FROM tickets WHERE status = 'completed' LIMIT 1"))
        shareTipAdjustments(db, window, in);

    const auto sales = windowSales(db, window);
    if (sales.empty())
        return out;
    LineTickets tickets;
    tickets.window = window;
    for (const auto& s : sales)
        tickets.meta[s.ticketId] = {std::nullopt, s.at.msSinceEpoch()};
    const auto delta = cumulativeTipDelta(db, tickets.where("ticket_id"));
    std::map<std::int64_t, FineMoney> tips;
    for (const auto& t : db.tickets().select(tickets.where("id"), "ORDER BY id")) {
        tickets.meta[t.id].orderNumber = t.orderNumber;
        const auto d = delta.find(t.id);
        tips[t.id] = fine(t.tip) - (d == delta.end() ? FineMoney() : d->second);
    }
    in.lines = staffServiceLines(db, tickets);
    if (!in.lines.empty())
        in.ticketTips = std::move(tips);
    in.productLines = staffProductLines(db, tickets);
    in.packageLines = staffPackageLines(db, tickets, *outside.certificates);
    return out;
}

} // namespace glimmerpad::reports
