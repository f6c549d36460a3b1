/*
 * Seeds sessions, staff, tickets, payments, card sales and tip allocations with plain SQL, so a
 * test can start from a paid ticket without going through checkout. Helpers hand back row ids that
 * later helpers take, so sessions and staff come first, then the ticket, then its lines, payments
 * and card sales. Amounts go in as decimal currency, while allocationCents reads them back in
 * whole cents. post then drives the routes, by default with a token that may adjust tips.
 */
#pragma once

// A primary with tickets, payments and card sales written straight into the store, for the routes
// that act on a paid ticket: tip re-split and adjustment, checkout approvals.

#include "core/catalogue/catalog_fixture.h"
#include "core/database/tables/tip_allocations_table.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

namespace glimmerpad::test {

struct PaidTicketStore : CatalogServer {
    // The 9 is the staff id that audit rows later name as the actor of an adjustment.
    std::string tipToken = fx.tokens.mint({network::Permission::adjustTip}, true, 9, 43200s).token;

    using CatalogServer::CatalogServer;

    std::int64_t exec(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        db->execute(sql, binds);
        // SQLite keeps the last rowid per connection, so the result means something only after an
        // INSERT; callers running an UPDATE ignore it.
        return integer("SELECT last_insert_rowid()");
    }
    std::int64_t session(const std::string& status) {
        return exec("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) "
                    "VALUES (?, ?, 1000, 'manual')",
                    {status, businessDay()});
    }
    int staffMade = 0;
    std::int64_t staff(const std::string& name) {
        // The counter goes up before use, so pins run 4101, 4102 and on, and staff of one store do
        // not share a pin.
        return exec("INSERT INTO staff (name, pin) VALUES (?, ?)", {name, std::to_string(4100 + ++staffMade)});
    }
    std::int64_t ticket(double tip, double total, std::optional<std::int64_t> session,
                        const std::string& status = "completed") {
        return exec("INSERT INTO tickets (status, tip, total, session_id, created_at, updated_at) "
                    "VALUES (?, ?, ?, ?, 100, 200)",
                    {status, tip, total, session ? db::SqlValue(*session) : db::SqlValue(nullptr)});
    }
    // One service line with its staff and their ratios.
    std::int64_t serviceLine(std::int64_t ticketId, double price,
                             const std::vector<std::pair<std::int64_t, double>>& staffRatios) {
        const std::int64_t line =
            exec("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
                 "VALUES (?, 1, 'Cut', ?, 'completed')",
                 {ticketId, price});
        // Assignments refer to the line's id, so the line has to be inserted first.
        for (const auto& [staffId, ratio] : staffRatios)
            exec("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio) VALUES (?, ?, ?)",
                 {line, staffId, ratio});
        return line;
    }
    std::int64_t payment(std::int64_t ticketId, const std::string& method, double amount, std::int64_t paidAtSecs,
                         std::optional<std::int64_t> session, double adjustment = 0) {
        return exec("INSERT INTO payments (ticket_id, method, amount, paid_at, session_id, adjustment) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {ticketId, method, amount, paidAtSecs, session ? db::SqlValue(*session) : db::SqlValue(nullptr),
                     adjustment});
    }
    std::int64_t cardSale(std::int64_t ticketId, std::optional<std::int64_t> paymentId, const std::string& order,
                          double amount, std::optional<double> tip, bool settled = false) {
        // A missing tip is stored as NULL, which differs from a tip of 0: one test clears the
        // column to make it unclear which payment holds the tip.
        return exec("INSERT INTO card_transactions (ticket_id, payment_id, merchant_order_no, trans_type, amount, "
                    "tip_amount, settled, created_at) VALUES (?, ?, ?, 'sale', ?, ?, ?, 300)",
                    {ticketId, paymentId ? db::SqlValue(*paymentId) : db::SqlValue(nullptr), order, amount,
                     tip ? db::SqlValue(*tip) : db::SqlValue(nullptr), static_cast<std::int64_t>(settled)});
    }
    void allocation(std::int64_t ticketId, std::int64_t staffId, double amount, std::int64_t session) {
        exec("INSERT INTO tip_allocations (ticket_id, staff_id, amount, source, session_id, created_at) "
             "VALUES (?, ?, ?, 'auto', ?, 300)",
             {ticketId, staffId, amount, session});
    }
    // staff id → (sum of cents, rows) of one source.
    std::map<std::int64_t, std::int64_t> allocationCents(std::int64_t ticketId, const std::string& source) {
        std::map<std::int64_t, std::int64_t> out;
        // Rows of one staff member add up to one signed total; someone without rows is absent from
        // the map, not zero.
        for (const auto& row :
             db->tipAllocations().select(db::Where("ticket_id = ? AND source = ?", {ticketId, source})))
            out[row.staffId] += row.amount.cents();
        return out;
    }

    Reply post(const std::string& path, const nlohmann::ordered_json& body,
               std::map<std::string, std::string> headers = {}, std::optional<std::string> token = std::nullopt) {
        // Only nullopt falls back to tipToken; an empty string is passed on as it is, which lets a
        // test send a request without a usable token.
        return call("POST", path, body.dump(), token.value_or(tipToken), headers);
    }
};

} // namespace glimmerpad::test
