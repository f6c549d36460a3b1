#pragma once

// A primary store with a small catalogue for the ticket editing routes: an open business session, a
// category with a fixed-priced and an open-priced service and product, two staff members, a
// customer, and action tokens of a cashier (editOrderItems) and a manager (also overridePrice).

#include "core/catalogue/catalog_fixture.h"

namespace glimmerpad::test {

struct TicketEditStore : CatalogServer {
    std::int64_t categoryId = 0;
    std::int64_t cutId = 0;     // fixed, 40
    std::int64_t colourId = 0;  // open-priced
    std::int64_t shampooId = 0; // product, fixed 12, tracked, stock 10
    std::int64_t combId = 0;    // product, open-priced, untracked
    std::int64_t anna = 0, ben = 0;
    std::int64_t customerId = 0;
    std::int64_t sessionId = 0;
    std::string managerToken; // staff 9: editOrderItems and overridePrice

    TicketEditStore() {
        categoryId = insert("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
        cutId = insert("INSERT INTO services (name, price, category_id) VALUES ('Cut', 40, ?)", {categoryId});
        colourId = insert("INSERT INTO services (name, price, category_id, price_type) VALUES ('Colour', 0, ?, 'open')",
                          {categoryId});
        shampooId = insert("INSERT INTO products (name, price, category_id, stock, track_inventory) "
                           "VALUES ('Shampoo', 12, ?, 10, 1)",
                           {categoryId});
        combId = insert("INSERT INTO products (name, price, category_id, stock, track_inventory, price_type) "
                        "VALUES ('Comb', 0, ?, 5, 0, 'open')",
                        {categoryId});
        anna = insert("INSERT INTO staff (name, pin) VALUES ('Anna', 'x')");
        ben = insert("INSERT INTO staff (name, pin) VALUES ('Ben', 'y')");
        customerId = insert("INSERT INTO customers (name) VALUES ('Chloe')");
        sessionId = openSession();
        managerToken =
            fx.tokens.mint({network::Permission::editOrderItems, network::Permission::overridePrice}, true, 9, 43200s)
                .token;
    }

    std::int64_t insert(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        db->execute(sql, binds);
        return integer("SELECT last_insert_rowid()");
    }
    // Closes the open session and opens another of today's business day.
    std::int64_t openSession() {
        db->execute("UPDATE business_sessions SET status = 'closed' WHERE status = 'open'");
        return insert("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) "
                      "VALUES ('open', ?, 0, 'manual')",
                      {businessDay()});
    }

    Reply post(const std::string& path, const nlohmann::json& body, std::optional<std::string> token = std::nullopt,
               const std::map<std::string, std::string>& headers = {}) {
        return call("POST", path, body.dump(), token ? token : cashierToken, headers);
    }
    Reply patch(const std::string& path, const nlohmann::json& body, std::optional<std::string> token = std::nullopt) {
        return call("PATCH", path, body.dump(), token ? token : managerToken);
    }
    std::string errorOf(const Reply& r) const {
        return r.body.is_object() ? r.body.value("error", std::string()) : std::string();
    }
    // A ticket made through the create route; its id.
    std::int64_t createTicket(nlohmann::json body = {{"services", nlohmann::json::array()}}) {
        const Reply r = post("/api/tickets", body, managerToken);
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body.value("id", std::int64_t{-1});
    }
    double real(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        if (v && std::holds_alternative<double>(*v))
            return std::get<double>(*v);
        return v && std::holds_alternative<std::int64_t>(*v) ? static_cast<double>(std::get<std::int64_t>(*v)) : -1;
    }
    std::int64_t stockOf(std::int64_t productId) {
        return integer("SELECT stock FROM products WHERE id = ?", {productId});
    }
};

} // namespace glimmerpad::test
