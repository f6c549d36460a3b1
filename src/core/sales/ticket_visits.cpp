/*
 * Reads what was done on a set of tickets and by whom, and decides which tickets count as a
 * customer's visits. A visit is either a ticket the customer is linked to or a party's main ticket
 * on which they were served as a guest. guestVisitPredicateSql holds the guest rule, and the other
 * SQL builders and partyGuestVisitorIds all reuse it. The builders return text with open
 * placeholders, so callers must bind the values and use the table aliases the text expects.
 */
#include "core/sales/ticket_visits.h"

#include "core/sales/ticket_hydration.h"

#include <QString>

namespace glimmerpad::network {

namespace {

// Gives "?,?,?" for 3 and an empty text for 0, a case loadVisitLines avoids by returning early.
std::string visitPlaceholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i ? ",?" : "?";
    return out;
}

} // namespace

VisitLines loadVisitLines(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds,
                          std::optional<std::int64_t> onlyCustomerId) {
    VisitLines out;
    if (ticketIds.empty())
        return out;
    const std::string p = visitPlaceholders(ticketIds.size());
    std::vector<db::SqlValue> binds(ticketIds.begin(), ticketIds.end());
    std::vector<db::SqlValue> withCustomer = binds;
    // The customer goes last because its placeholder follows the IN list in each query that uses
    // it.
    if (onlyCustomerId)
        withCustomer.push_back(*onlyCustomerId);
    auto append = [](std::map<std::int64_t, std::vector<std::string>>& map, const std::vector<db::SqlValue>& row) {
        // A name that is not text, such as NULL, is skipped, so a ticket may have no entry at all.
        if (std::holds_alternative<std::string>(row[1]))
            map[std::get<std::int64_t>(row[0])].push_back(std::get<std::string>(row[1]));
    };
    for (const auto& row : db.select("SELECT ticket_id, service_name FROM ticket_services WHERE ticket_id IN (" + p +
                                         ")" + (onlyCustomerId ? " AND customer_id = ?" : "") + " ORDER BY id",
                                     withCustomer))
        append(out.services, row);
    for (const auto& row :
         db.select("SELECT tp.ticket_id, sp.name FROM ticket_packages tp JOIN service_packages sp "
                   "ON sp.id = tp.package_id WHERE tp.ticket_id IN (" +
                       p + ")" + (onlyCustomerId ? " AND tp.customer_id = ?" : "") + " ORDER BY tp.id",
                   withCustomer))
        append(out.services, row);
    // These two reads are not narrowed by customer, so they are left out when one customer is
    // asked for; otherwise that customer would be shown the whole ticket's products and gift
    // cards.
    if (!onlyCustomerId) {
        for (const auto& row :
             db.select("SELECT ticket_id, product_name FROM ticket_products WHERE ticket_id IN (" + p + ") ORDER BY id",
                       binds))
            append(out.services, row);
        // Two gift cards on a ticket give two "Gift Card" entries, after its services, packages
        // and products.
        for (const auto& row : db.select("SELECT ticket_id, COUNT(*) FROM ticket_gift_cards WHERE ticket_id IN (" + p +
                                             ") GROUP BY ticket_id",
                                         binds))
            for (std::int64_t i = 0; i < std::get<std::int64_t>(row[1]); ++i)
                out.services[std::get<std::int64_t>(row[0])].push_back("Gift Card");
    }
    // DISTINCT lists a staff member once per ticket however many of its services they did; it
    // works on the name, so namesakes on one ticket merge. The order of names is not fixed.
    for (const auto& row : db.select("SELECT DISTINCT ts.ticket_id, s.name FROM staff_assignments sa "
                                     "JOIN staff s ON s.id = sa.staff_id "
                                     "JOIN ticket_services ts ON ts.id = sa.ticket_service_id "
                                     "WHERE ts.ticket_id IN (" +
                                         p + ")" + (onlyCustomerId ? " AND ts.customer_id = ?" : ""),
                                     withCustomer))
        append(out.staff, row);
    return out;
}

// Here a is the alias of a tickets row and c an SQL expression for the customer id; both go into
// the text as they are. The customer must be an active, non-guest member of the party with a
// service or package line on the main ticket, and not be linked to it already. Another live ticket
// of the same appointment linked to them rules this one out, so a split guest is not counted
// twice; once that ticket is voided, this one can count again. The status of a itself is not
// tested.
std::string guestVisitPredicateSql(const std::string& a, const std::string& c) {
    return "(" + a + ".appointment_id IS NOT NULL AND " + a +
           ".guest_index IS NULL"
           " AND EXISTS (SELECT 1 FROM appointment_guests pg_g WHERE pg_g.appointment_id = " +
           a + ".appointment_id AND pg_g.customer_id = " + c +
           " AND pg_g.removed_at IS NULL)"
           " AND EXISTS (SELECT 1 FROM customers pg_c WHERE pg_c.id = " +
           c +
           " AND pg_c.is_guest = 0)"
           " AND NOT EXISTS (SELECT 1 FROM ticket_customers pg_tc WHERE pg_tc.ticket_id = " +
           a + ".id AND pg_tc.customer_id = " + c +
           ")"
           " AND (EXISTS (SELECT 1 FROM ticket_services pg_ts WHERE pg_ts.ticket_id = " +
           a + ".id AND pg_ts.customer_id = " + c +
           ")"
           " OR EXISTS (SELECT 1 FROM ticket_packages pg_tp WHERE pg_tp.ticket_id = " +
           a + ".id AND pg_tp.customer_id = " + c +
           "))"
           " AND NOT EXISTS (SELECT 1 FROM tickets pg_own JOIN ticket_customers pg_otc ON pg_otc.ticket_id = pg_own.id"
           " WHERE pg_own.appointment_id = " +
           a + ".appointment_id AND pg_own.id <> " + a +
           ".id AND pg_own.status NOT IN ('voided', 'merged') AND pg_otc.customer_id = " + c + "))";
}

// Takes one bind, the customer id. A customer listed twice among the guests can repeat a ticket
// id, which does no harm inside IN.
std::string guestVisitTicketIdsSql() {
    return "SELECT pv_t.id FROM tickets pv_t JOIN appointment_guests pv_g ON pv_g.appointment_id = pv_t.appointment_id"
           " WHERE pv_g.customer_id = ? AND " +
           guestVisitPredicateSql("pv_t", "pv_g.customer_id");
}

// Needs tickets under the alias t and the customer id bound twice.
std::string customerVisitTicketSql() {
    return "(EXISTS (SELECT 1 FROM ticket_customers vt_tc WHERE vt_tc.ticket_id = t.id AND vt_tc.customer_id = ?)"
           " OR t.id IN (" +
           guestVisitTicketIdsSql() + "))";
}

// Needs ticket_services under the alias ts and the customer id bound three times. On a linked
// ticket every line counts; on a party's ticket only the lines in the customer's own name do.
std::string customerVisitLineSql() {
    return "(EXISTS (SELECT 1 FROM ticket_customers vl_tc WHERE vl_tc.ticket_id = ts.ticket_id AND vl_tc.customer_id = "
           "?)"
           " OR (ts.customer_id = ? AND ts.ticket_id IN (" +
           guestVisitTicketIdsSql() + ")))";
}

// The same guest rule read the other way, from a ticket to its visitors.
std::vector<std::int64_t> partyGuestVisitorIds(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<std::int64_t> out;
    for (const auto& row : db.select("SELECT DISTINCT pv_g.customer_id FROM tickets pv_t JOIN appointment_guests pv_g "
                                     "ON pv_g.appointment_id = pv_t.appointment_id WHERE pv_t.id = ? AND " +
                                         guestVisitPredicateSql("pv_t", "pv_g.customer_id"),
                                     {ticketId}))
        out.push_back(std::get<std::int64_t>(row[0]));
    return out;
}

std::optional<std::string> guestVisitPayerName(db::AppDatabase& db, std::int64_t ticketId) {
    const auto payer = primaryCustomerId(db, ticketId);
    if (!payer)
        return std::nullopt;
    const auto customer = db.customers().selectOne(db::Where("id = ?", {*payer}));
    // Trimming serves only the blank test; the name is returned as stored.
    if (!customer || customer->isGuest || QString::fromStdString(customer->name).trimmed().isEmpty())
        return std::nullopt;
    return customer->name;
}

} // namespace glimmerpad::network
