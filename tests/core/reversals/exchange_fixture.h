/*
 * Builds a store in which exchanges can be checked against known figures. The constructor flattens
 * the settings and adds three products; sold() writes a ticket with its gel line and payments, and
 * returning() builds a request against that line, which preview() and exchange() post with a token
 * that carries the exchange permission. The field `line` ties these together: each sale overwrites
 * it, so sold() has to run before returning(). exchangeSnapshot() lets a test compare the listed
 * tables before and after a call.
 */
#pragma once

// A primary whose exchange routes run through the whole pipeline over completed tickets that sold gel
// (10.00), written straight into the store; masks (5.00) and serum (20.00) are on the shelf.

#include "core/database/ops/row_operations.h"
#include "core/reversals/void_fixture.h"
#include "core/tickets/ticket_read_fixture.h"

namespace glimmerpad::test {

struct ExchangeStore : VoidStore {
    TicketRows rows{*db};
    // Members are initialised in declaration order, so clerk must stay above exchanger, whose
    // token is minted for that staff id.
    std::int64_t clerk = staff("Sol");
    std::string exchanger = fx.tokens.mint({network::Permission::exchangeOrder}, true, clerk, 43200s).token;
    std::int64_t open = session("open");
    std::int64_t gel = 0;   // 10.00
    std::int64_t mask = 0;  // 5.00
    std::int64_t serum = 0; // 20.00
    std::int64_t line = 0;  // the gel line of the last ticket sold

    ExchangeStore() {
        db::readStoreSettings(*db);
        // Zero tax, no price adjustment and one point per dollar keep the sums plain; a test that
        // needs others changes them through settings().
        exec("UPDATE store_settings SET product_tax_rate = 0, pricing_adjustment_mode = 'none', "
             "loyalty_earn_points_per_dollar = 1");
        gel = product("Gel", 10);
        mask = product("Mask", 5);
        serum = product("Serum", 20);
    }
    std::int64_t product(const std::string& name, double price, const std::string& priceType = "fixed",
                         bool active = true) {
        return exec("INSERT INTO products (name, category_id, price, stock, track_inventory, is_active, price_type) "
                    "VALUES (?, 1, ?, 10, 1, ?, ?)",
                    {name, price, static_cast<std::int64_t>(active), priceType});
    }
    void settings(const std::string& assignments) { exec("UPDATE store_settings SET " + assignments); }

    // A completed ticket that sold `units` of gel at 10.00, paid by the given tenders.
    std::int64_t sold(std::int64_t units, const std::vector<std::pair<std::string, double>>& paid,
                      TicketRows::Cols lineExtra = {}) {
        const double value = 10.0 * static_cast<double>(units);
        const std::int64_t t = ticket(0, value, open);
        // The points follow the one point per dollar set in the constructor: three units are 30.00
        // and 30 points.
        exec("UPDATE tickets SET products_subtotal = ?, points_earned = ? WHERE id = ?",
             {value, static_cast<std::int64_t>(value), t});
        TicketRows::withDefault(lineExtra, "product_name", std::string("Gel"));
        line = rows.productLine(t, gel, 10, units, lineExtra);
        // The tenders are not checked against the value, so a test can pay tax on top or leave a
        // part for a payment it adds itself.
        for (const auto& [method, amount] : paid) {
            const std::int64_t p = payment(t, method, amount, 1000, open);
            // The sale number comes from the ticket id, so ticket 7 gets M7 and a test can rebuild
            // it.
            if (method == "credit_card")
                cardSale(t, p, "M" + std::to_string(t), amount, std::nullopt);
        }
        return t;
    }
    nlohmann::ordered_json returning(std::int64_t units, std::int64_t productId, std::int64_t addUnits = 1) const {
        return nlohmann::ordered_json{{"returns", nlohmann::ordered_json::array({{{"sourceId", line}, {"quantity", units}}})},
                     {"adds", nlohmann::ordered_json::array({{{"productId", productId}, {"quantity", addUnits}}})}};
    }

    Reply preview(std::int64_t t, const nlohmann::ordered_json& body, std::map<std::string, std::string> headers = {}) {
        return call("POST", "/api/tickets/" + std::to_string(t) + "/exchange-preview", body.dump(), exchanger, headers);
    }
    Reply exchange(std::int64_t t, const nlohmann::ordered_json& body, std::map<std::string, std::string> headers = {},
                   std::optional<std::string> token = std::nullopt) {
        return call("POST", "/api/tickets/" + std::to_string(t) + "/exchanges", body.dump(), token.value_or(exchanger),
                    headers);
    }
    std::string exchangeSnapshot() {
        return snapshotOf({"exchanges", "exchange_lines", "ticket_products", "tickets", "payments", "card_transactions",
                           "audit_log", "customers", "loyalty_transactions", "store_credit_transactions", "gift_cards",
                           "gift_card_transactions", "products", "app_settings"});
    }
};

} // namespace glimmerpad::test
