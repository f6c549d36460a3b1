#include "core/reports/report_reads.h"

#include "core/database/tables/staff_table.h"
#include "core/database/tables/tickets_table.h"

namespace glimmerpad::reports {

namespace {

// The ids of the window's completed tickets: paid tickets whose earliest payment lies in it, and
// tickets without any payment last updated in it. Binds from, to, from, to, from, to.
// CROSS JOIN keeps the payments outside: read for the window's ticket ids through their ticket id
// index, they come grouped by ticket, and a short window reads its own tickets only. Led by the
// tickets, the database walked every completed ticket of the store and sorted their payments.
const char* const kWindowSalesSql =
    "SELECT p.ticket_id FROM payments p CROSS JOIN tickets t ON t.id = p.ticket_id "
    "WHERE t.status = 'completed' AND p.ticket_id IN "
    "(SELECT ticket_id FROM payments WHERE paid_at >= ? AND paid_at < ?) "
    "GROUP BY p.ticket_id HAVING MIN(p.paid_at) >= ? AND MIN(p.paid_at) < ? "
    "UNION ALL "
    "SELECT t.id FROM tickets t WHERE t.status = 'completed' AND t.updated_at >= ? AND t.updated_at < ? "
    "AND NOT EXISTS (SELECT 1 FROM payments p WHERE p.ticket_id = t.id)";

std::vector<db::SqlValue> windowSalesBinds(const ReportWindow& w) {
    return {w.fromSeconds(), w.toSeconds(), w.fromSeconds(), w.toSeconds(), w.fromSeconds(), w.toSeconds()};
}

} // namespace

std::vector<std::int64_t> distinctIds(std::vector<std::int64_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

db::Where reportIdsIn(const std::string& column, const std::vector<std::int64_t>& ids, std::size_t begin,
                      std::size_t end) {
    std::string condition = column + " IN (";
    std::vector<db::SqlValue> binds;
    for (std::size_t i = begin; i < end; ++i) {
        condition += i == begin ? "?" : ", ?";
        binds.emplace_back(ids[i]);
    }
    return db::Where(condition + ")", std::move(binds));
}

db::Where EventScope::where(const std::string& timeColumn, const std::string& sessionColumn) const {
    if (sessionId_)
        return db::Where(sessionColumn + " = ?", {*sessionId_});
    return db::Where(timeColumn + " >= ? AND " + timeColumn + " < ?", {window_->fromSeconds(), window_->toSeconds()});
}

std::vector<SaleInstant> windowSales(db::AppDatabase& db, const ReportWindow& window) {
    const std::string sql =
        "SELECT p.ticket_id, MIN(p.paid_at) FROM payments p CROSS JOIN tickets t ON t.id = p.ticket_id "
        "WHERE t.status = 'completed' AND p.ticket_id IN "
        "(SELECT ticket_id FROM payments WHERE paid_at >= ? AND paid_at < ?) "
        "GROUP BY p.ticket_id HAVING MIN(p.paid_at) >= ? AND MIN(p.paid_at) < ? "
        "UNION ALL "
        "SELECT t.id, t.updated_at FROM tickets t WHERE t.status = 'completed' AND t.updated_at >= ? "
        "AND t.updated_at < ? AND NOT EXISTS (SELECT 1 FROM payments p WHERE p.ticket_id = t.id)";
    std::vector<SaleInstant> out;
    selectEach(db, sql, windowSalesBinds(window), [&](const std::vector<db::SqlValue>& row) {
        out.push_back({std::get<std::int64_t>(row[0]), db::DateTime::fromSecsSinceEpoch(std::get<std::int64_t>(row[1]))});
    });
    std::sort(out.begin(), out.end(), [](const SaleInstant& a, const SaleInstant& b) { return a.ticketId < b.ticketId; });
    return out;
}

std::vector<std::int64_t> ticketIdsOf(const std::vector<SaleInstant>& sales) {
    std::vector<std::int64_t> ids;
    ids.reserve(sales.size());
    for (const auto& s : sales)
        ids.push_back(s.ticketId);
    return ids;
}

db::Where inWindowSales(const std::string& ticketIdColumn, const ReportWindow& window) {
    return db::Where(ticketIdColumn + " IN (" + kWindowSalesSql + ")", windowSalesBinds(window));
}

std::map<std::int64_t, std::string> staffNamesOf(db::AppDatabase& db, const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::string> out;
    for (const auto& s : selectByIds(db.staff(), "id", ids))
        out[s.id] = s.name;
    return out;
}

std::string missingName(std::int64_t id) {
    return "#" + std::to_string(id);
}

} // namespace glimmerpad::reports
