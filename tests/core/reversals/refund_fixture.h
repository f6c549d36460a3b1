/*
 * Sets up a store in which one paid ticket can be refunded over HTTP and the effects read back
 * from the database. The constructor writes the staff member, an open session, the customer, the
 * ticket with its line, the gift card and the payments, and keeps the ids tests need. A test then
 * sends a body through refund() and checks the reply with errorOf() and the tables with real(). To
 * prove that a refused request wrote nothing, it compares snapshot() taken before and after.
 */
#pragma once

// A primary whose refund route runs through the whole pipeline over a completed ticket written row by
// row, refunded with a staff action token.

#include "core/catalogue/catalog_fixture.h"
#include "core/tickets/ticket_read_fixture.h"

namespace glimmerpad::test {

struct RefundRouteStore : CatalogServer {
    TicketRows rows{*db};
    // Minted for staff id 0 because the staff row does not exist yet; the constructor replaces it
    // once there is an id.
    std::string refunder = fx.tokens.mint({network::Permission::refundOrder}, true, 0, 43200s).token;
    std::int64_t staffId = 0;
    std::int64_t customer = 0;
    std::int64_t ticket = 0;
    std::int64_t cutLine = 0;
    std::int64_t giftCard = 0;
    std::int64_t session = 0;

    // A 30.00 cut for a customer with 100 points and 100.00 of spend, paid 10.00 by gift card and 20.00
    // in cash; the ticket earned 30 points.
    RefundRouteStore() {
        // The staff row has to come before the token, which carries its id into the refund and
        // audit rows.
        staffId = rows.staff("Rita");
        refunder = fx.tokens.mint({network::Permission::refundOrder}, true, staffId, 43200s).token;
        session = rows.insert("business_sessions", {{"status", std::string("open")},
                                                    {"business_date", businessDay()},
                                                    {"opened_at", std::int64_t{0}},
                                                    {"open_trigger", std::string("manual")}});
        customer = rows.customer("Cara", {{"points_balance", std::int64_t{100}}, {"total_spend", 100.0}});
        ticket = rows.ticket("completed", {{"subtotal", 30.0}, {"total", 30.0}, {"points_earned", std::int64_t{30}}});
        rows.link(ticket, customer);
        cutLine = rows.serviceLine(ticket, 1, 30, {{"status", std::string("completed")}, {"service_name", std::string("Cut")}});
        // The balance is the one left after the redeem below: 15.00 less 10.00 is 5.00, so giving
        // the whole redeem back must end at 15.00.
        giftCard = rows.insert("gift_cards", {{"code", std::string("GC-9")}, {"balance", 5.0}});
        rows.insert("gift_card_transactions", {{"gift_card_id", giftCard},
                                               {"type", std::string("redeem")},
                                               {"amount", -10.0},
                                               {"balance_after", 5.0},
                                               {"ticket_id", ticket},
                                               {"created_at", std::int64_t{0}}});
        // The two payments add up to the 30.00 total; change one and the split that the route
        // tests expect changes too.
        rows.payment(ticket, "gift_card", 10);
        rows.payment(ticket, "cash", 20);
    }

    // An id of 0 stands for the fixture's own ticket; tests that build another ticket pass its id
    // and, before it, the headers.
    Reply refund(const nlohmann::ordered_json& body, std::map<std::string, std::string> headers = {}, std::int64_t id = 0) {
        return call("POST", "/api/tickets/" + std::to_string(id ? id : ticket) + "/refunds", body.dump(), refunder,
                    headers);
    }
    // Gives an empty text when there is no error member, so a successful reply compares equal to
    // "".
    std::string errorOf(const Reply& r) const {
        return r.body.is_object() ? r.body.value("error", std::string()) : std::string();
    }
    // Integers are widened to double, so counts and sums read alike. No value, NULL or text gives
    // -1, which a test must not mistake for a stored number.
    double real(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<double>(*v) ? std::get<double>(*v)
               : v && std::holds_alternative<std::int64_t>(*v) ? static_cast<double>(std::get<std::int64_t>(*v))
                                                               : -1;
    }
    // Writes the hold row directly, as if another holder of the key had taken it for the fixture's
    // ticket.
    void takeHold(const std::string& key) {
        db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)",
                    {"card_reversal_hold:" + std::to_string(ticket),
                     nlohmann::ordered_json{{"v", 1}, {"holdKey", key}, {"ticketId", ticket}, {"purpose", "ticket_refund"},
                           {"acquiredAt", "2026-12-17T10:00:00.000Z"}}
                         .dump()});
    }
    // Everything a refund may touch, as one text to compare.
    std::string snapshot() {
        // Counts show added or removed rows; balances and versions show updates in place, which a
        // count would miss.
        std::string out;
        for (const char* sql : {"SELECT COUNT(*) FROM refunds", "SELECT COUNT(*) FROM refund_lines",
                                "SELECT COUNT(*) FROM payments", "SELECT COUNT(*) FROM gift_card_transactions",
                                "SELECT COUNT(*) FROM loyalty_transactions", "SELECT COUNT(*) FROM store_credit_transactions",
                                "SELECT COUNT(*) FROM audit_log", "SELECT COUNT(*) FROM card_transactions",
                                "SELECT COUNT(*) FROM customer_package_transactions", "SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'",
                                "SELECT balance FROM gift_cards", "SELECT points_balance FROM customers",
                                "SELECT total_spend FROM customers", "SELECT version FROM customers",
                                "SELECT version FROM tickets", "SELECT points_earned FROM tickets"})
            out += std::string(sql) + "=" + std::to_string(real(sql)) + "\n";
        return out;
    }
};

} // namespace glimmerpad::test
