#pragma once

// A primary with an open till and a waiting ticket to check out through the whole pipeline.

#include "core/database/ops/row_operations.h"
#include "core/database/tables/store_settings_table.h"
#include "core/checkout/tip_fixture.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::test {

using CkJson = nlohmann::ordered_json;

// An open till with one waiting ticket of two service lines by two staff members, no tax.
struct CheckoutSale {
    PaidTicketStore s;
    std::int64_t session = 0;
    std::int64_t a = 0, b = 0;
    std::int64_t ticket = 0;
    std::int64_t lineA = 0, lineB = 0;

    explicit CheckoutSale(double priceA = 30, double priceB = 20) {
        db::readStoreSettings(*s.db);
        s.exec("UPDATE store_settings SET tax_rate = 0, service_tax_rate = 0, product_tax_rate = 0, "
               "discount_pin_threshold = 1");
        session = s.session("open");
        a = s.staff("Ada");
        b = s.staff("Bo");
        ticket = s.ticket(0, 0, std::nullopt, "waiting");
        lineA = s.serviceLine(ticket, priceA, {{a, 1}});
        lineB = s.serviceLine(ticket, priceB, {{b, 1}});
        s.exec("UPDATE ticket_services SET status = 'in_service' WHERE ticket_id = ?", {ticket});
    }
    // A customer with this store credit, linked to the ticket.
    std::int64_t customer(double storeCredit) {
        const auto c = s.exec("INSERT INTO customers (name, store_credit) VALUES ('Cora', ?)", {storeCredit});
        s.exec("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?)", {ticket, c});
        return c;
    }
    // A package definition for customer packages to name.
    std::int64_t definition() {
        return s.exec("INSERT INTO service_packages (name, type, price) VALUES ('Def', 'sessions', 1)");
    }
    std::string path() const { return "/api/tickets/" + std::to_string(ticket) + "/checkout"; }
    // May exempt tax and grant any discount.
    std::string managerToken =
        s.fx.tokens.mint({network::Permission::taxExempt, network::Permission::overrideDiscount}, true, 5, 43200s)
            .token;
    Reply checkout(const CkJson& body, std::map<std::string, std::string> headers = {},
                   std::optional<std::string> token = std::nullopt) {
        return s.post(path(), body, std::move(headers), std::move(token));
    }
    double real(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = s.db->selectValue(sql, binds);
        if (!v)
            return -1;
        if (const auto* d = std::get_if<double>(&*v))
            return *d;
        if (const auto* n = std::get_if<std::int64_t>(&*v))
            return static_cast<double>(*n);
        return -1;
    }
    std::string status() { return s.text("SELECT status FROM tickets WHERE id = ?", {ticket}).value_or(""); }
    // Every row a refused checkout must not leave behind.
    void expectUntouched() {
        EXPECT_EQ(status(), "waiting");
        EXPECT_EQ(s.count("payments"), 0);
        EXPECT_EQ(s.count("card_transactions"), 0);
        EXPECT_EQ(s.count("tip_allocations"), 0);
        EXPECT_EQ(s.count("store_credit_transactions"), 0);
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM ticket_services WHERE status = 'completed'"), 0);
    }
};

// A tip the cashier typed in.
inline CkJson ckCustomTip(double amount) {
    return {{"rate", 0}, {"isCustom", true}, {"customAmount", amount}};
}

inline CkJson ckCash(double amount) {
    return {{"method", "cash"}, {"amount", amount}};
}

} // namespace glimmerpad::test
