#pragma once

// A primary with packages written straight into its store: definitions, customer packages, their
// ledgers and the tickets that sold them with their payments; the package routes driven as a
// secondary drives them, with a manager's action token that may adjust packages.

#include "core/customers/customer_fixture.h"
#include "core/till/session_service.h"

#include <QDateTime>

#include <tuple>

namespace glimmerpad::test {

struct PackageServer : CustomerServer {
    std::string adjuster;     // adjustPackage, for the manager
    std::int64_t session = 0; // the open business session
    std::int64_t customerId = 0;

    PackageServer() {
        adjuster = fx.tokens.mint({network::Permission::adjustPackage}, true, manager, 43200s).token;
        session = rows.insert("business_sessions", {{"status", std::string("open")},
                                                    {"business_date", businessDay()},
                                                    {"opened_at", nowSecs() - 3600},
                                                    {"open_trigger", std::string("manual")}});
        customerId = customer("Cara", {{"total_spend", 500.0}});
    }

    std::string businessDay() const {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fx.clock.now->time_since_epoch()).count();
        return till::SessionService::businessDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), "04:00");
    }

    std::int64_t definition(const std::string& name = "Ten facials", const std::string& type = "sessions") {
        return rows.insert("service_packages", {{"name", name}, {"type", type}, {"price", 100.0}});
    }

    // A package of the customer; `cols` adds to or overrides the columns.
    std::int64_t card(TicketRows::Cols cols = {}) {
        TicketRows::withDefault(cols, "customer_id", customerId);
        TicketRows::withDefault(cols, "package_id", definition());
        TicketRows::withDefault(cols, "name", std::string("Ten facials"));
        TicketRows::withDefault(cols, "type", std::string("sessions"));
        TicketRows::withDefault(cols, "paid_amount", 100.0);
        TicketRows::withDefault(cols, "purchased_at", nowSecs() - 86400);
        return rows.insert("customer_packages", cols);
    }
    void ledger(std::int64_t cardId, const std::string& type, TicketRows::Cols cols = {}) {
        cols.insert(cols.begin(), {{"customer_package_id", cardId}, {"type", type}});
        TicketRows::withDefault(cols, "created_at", nowSecs());
        rows.insert("customer_package_transactions", cols);
    }

    // A completed ticket that sold a package line of `price` and `tax`, paid by the given tenders
    // (method, amount, adjustment); a "credit_card" tender gets its card sale "ORD-1".
    struct Sale {
        std::int64_t ticket = 0;
        std::int64_t line = 0;
    };
    Sale saleTicket(double price, double tax, const std::vector<std::tuple<std::string, double, double>>& tenders,
                    TicketRows::Cols lineCols = {}) {
        Sale s;
        s.ticket = rows.ticket("completed", {{"subtotal", price}, {"total", price + tax}});
        rows.link(s.ticket, customerId);
        lineCols.insert(lineCols.begin(), {{"ticket_id", s.ticket}, {"package_id", definition()},
                                           {"customer_id", customerId}, {"price", price}, {"tax", tax}});
        s.line = rows.insert("ticket_packages", lineCols);
        int cards = 0;
        for (const auto& [method, amount, adjustment] : tenders) {
            const std::int64_t payment =
                rows.payment(s.ticket, method, amount, {{"adjustment", adjustment}, {"session_id", session}});
            if (method == "credit_card")
                rows.insert("card_transactions", {{"ticket_id", s.ticket},
                                                  {"payment_id", payment},
                                                  {"merchant_order_no", "ORD-" + std::to_string(++cards)},
                                                  {"trans_type", std::string("sale")},
                                                  {"amount", amount + adjustment},
                                                  {"created_at", nowSecs() - 7200}});
        }
        return s;
    }
    // A package sold on that ticket.
    std::int64_t soldCard(const Sale& sale, TicketRows::Cols cols = {}) {
        cols.insert(cols.begin(), {{"ticket_id", sale.ticket}, {"ticket_package_id", sale.line}});
        return card(std::move(cols));
    }

    CustomerReply money(const std::string& path, const nlohmann::ordered_json& body,
                        const std::map<std::string, std::string>& headers = {}) {
        return send("POST", path, body, adjuster, headers);
    }
    static std::string packagePath(std::int64_t id, const std::string& tail) {
        return "/api/customer-packages/" + std::to_string(id) + tail;
    }

    // Every row of the tables a package write may touch, as one text: equal snapshots, nothing written.
    std::string snapshot() {
        std::string out;
        for (const char* table : {"customer_packages", "customer_package_transactions", "refunds", "payments",
                                  "card_transactions", "cash_movements", "audit_log", "customers"}) {
            out += std::string(table) + ":";
            for (const auto& row : db->select(std::string("SELECT * FROM ") + table + " ORDER BY 1"))
                for (const auto& v : row)
                    out += std::visit(
                        [](const auto& x) -> std::string {
                            using T = std::decay_t<decltype(x)>;
                            if constexpr (std::is_same_v<T, std::nullptr_t>)
                                return "null,";
                            else if constexpr (std::is_same_v<T, std::string>)
                                return x + ",";
                            else
                                return std::to_string(x) + ",";
                        },
                        v);
            out += "\n";
        }
        return out;
    }
};

} // namespace glimmerpad::test
