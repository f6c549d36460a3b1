/*
 * Finds a customer's completed tickets, then fills in what each one held, who served it and what
 * it came to. The results chain: selectCustomerVisits marks each row as linked or not,
 * customerVisitDetails turns that mark into isGuestVisit, and customerVisitAmounts reads it back
 * to price own visits alone. The list and the count share the condition from
 * customerVisitTicketSql, so with no date range or limit they cover the same tickets.
 */
#include "core/customers/customer_visits.h"

#include "core/customers/customer_records.h"
#include "core/database/app_database.h"
#include "core/sales/ticket_totals.h"
#include "core/sales/ticket_visits.h"

#include <algorithm>

namespace glimmerpad::network {

namespace {

// Tickets per line look-up: the visit search reads the lines of every visit of a customer.
constexpr std::size_t kVisitLineBatch = 500;

// Reads at most 500 tickets per call: 1,200 ids make three calls, of 500, 500 and 200, and an
// empty list makes none. The customer filter applies to a whole call.
VisitLines visitLinesInBatches(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds,
                               std::optional<std::int64_t> onlyCustomerId) {
    VisitLines all;
    for (std::size_t start = 0; start < ticketIds.size(); start += kVisitLineBatch) {
        // The min keeps the end iterator inside the vector: with 1,200 ids the last batch runs
        // from 1000 to 1200, not to 1500.
        const std::vector<std::int64_t> batch(ticketIds.begin() + static_cast<std::ptrdiff_t>(start),
                                              ticketIds.begin() + static_cast<std::ptrdiff_t>(
                                                                      std::min(ticketIds.size(), start + kVisitLineBatch)));
        VisitLines part = loadVisitLines(db, batch, onlyCustomerId);
        // merge moves the entries over and keeps the one already in `all` when a ticket id
        // repeats, so names are not doubled across batches.
        all.services.merge(part.services);
        all.staff.merge(part.staff);
    }
    return all;
}

// A ticket without an entry in the map gives an empty list.
template <class Map> std::vector<std::string> visitNamesOf(const Map& map, std::int64_t ticketId) {
    const auto found = map.find(ticketId);
    return found == map.end() ? std::vector<std::string>{} : found->second;
}

} // namespace

std::vector<CustomerVisitRow> selectCustomerVisits(db::AppDatabase& db, std::int64_t customerId,
                                                   const CustomerVisitQuery& query) {
    std::string sql = "SELECT t.id, t.updated_at, EXISTS (SELECT 1 FROM ticket_customers lk WHERE lk.ticket_id = t.id "
                      "AND lk.customer_id = ?) FROM tickets t WHERE t.status = 'completed' AND " +
                      customerVisitTicketSql();
    // The binds follow the order of the question marks: the first id serves the EXISTS column, the
    // next two the shared ticket condition. Each optional clause below must append its text and
    // its bind together.
    std::vector<db::SqlValue> binds{customerId, customerId, customerId};
    if (query.fromSeconds) {
        sql += " AND t.updated_at >= ?";
        binds.emplace_back(*query.fromSeconds);
    }
    // The upper bound is exclusive, so the ranges 100 to 200 and 200 to 300 do not both return a
    // ticket updated at 200.
    if (query.beforeSeconds) {
        sql += " AND t.updated_at < ?";
        binds.emplace_back(*query.beforeSeconds);
    }
    // The id settles ties between equal times, so a limit cuts the list at a definite place.
    sql += " ORDER BY t.updated_at DESC, t.id DESC";
    if (query.limit) {
        sql += " LIMIT ?";
        binds.emplace_back(*query.limit);
    }
    std::vector<CustomerVisitRow> rows;
    for (const auto& row : db.select(sql, binds))
        rows.push_back({std::get<std::int64_t>(row[0]), std::get<std::int64_t>(row[1]), std::get<std::int64_t>(row[2]) != 0});
    return rows;
}

std::int64_t countCustomerVisits(db::AppDatabase& db, std::int64_t customerId) {
    // Two binds here, not three, because there is no EXISTS column to fill.
    const auto value = db.selectValue(
        "SELECT COUNT(*) FROM tickets t WHERE t.status = 'completed' AND " + customerVisitTicketSql(),
        {customerId, customerId});
    return value ? std::get<std::int64_t>(*value) : 0;
}

std::map<std::int64_t, CustomerVisitDetail> customerVisitDetails(db::AppDatabase& db, std::int64_t customerId,
                                                                 const std::vector<CustomerVisitRow>& rows,
                                                                 bool withPayer) {
    // Own and guest tickets are kept apart because only the guest read is narrowed to this
    // customer's lines.
    std::vector<std::int64_t> own, guest;
    for (const auto& row : rows)
        (row.linked ? own : guest).push_back(row.ticketId);
    const VisitLines ownLines = visitLinesInBatches(db, own, std::nullopt);
    const VisitLines guestLines = visitLinesInBatches(db, guest, customerId);
    std::map<std::int64_t, CustomerVisitDetail> out;
    for (const std::int64_t id : own)
        out[id] = {false, std::nullopt, visitNamesOf(ownLines.services, id), visitNamesOf(ownLines.staff, id)};
    for (const std::int64_t id : guest)
        out[id] = {true, withPayer ? guestVisitPayerName(db, id) : std::nullopt, visitNamesOf(guestLines.services, id),
                   visitNamesOf(guestLines.staff, id)};
    return out;
}

// A row without an entry in details is left out just like a guest visit, so pass the details that
// were built from the same rows.
std::map<std::int64_t, Money> customerVisitAmounts(db::AppDatabase& db, const std::vector<CustomerVisitRow>& rows,
                                                   const std::map<std::int64_t, CustomerVisitDetail>& details) {
    std::vector<std::int64_t> own;
    for (const auto& row : rows) {
        const auto detail = details.find(row.ticketId);
        if (detail != details.end() && !detail->second.isGuestVisit)
            own.push_back(row.ticketId);
    }
    std::map<std::int64_t, Money> out;
    if (own.empty())
        return out;
    return displayAmountsFor(db, own);
}

} // namespace glimmerpad::network
