/*
 * Sends PATCH requests straight to a router that holds the void and reopen routes and waits for
 * the reply. Helpers write customers, gift cards and holds by SQL, the request helpers all end in
 * patchText, and snapshots before and after a request show whether the tables moved. The routes
 * are mounted on the first request and are given the services then, so a test sets its
 * replacements before sending anything. The second struct fills such a store with one finished
 * card sale and supplies the body and header for reopening it.
 */
#pragma once

// A primary whose void and reopen routes run over paid tickets written straight into the store, with
// the neighbouring services (cloud deposit refund, stored value restores) replaceable per test.

#include "core/network/server/action_tokens.h"
#include "core/reversals/ticket_void_routes.h"
#include "core/checkout/tip_fixture.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <memory>

namespace glimmerpad::test {

struct VoidStore : PaidTicketStore {
    // Used by patchText when the caller gives no token, so a test about missing permissions passes
    // its own. 43200 seconds are twelve hours.
    std::string voidToken = fx.tokens.mint({network::Permission::voidTicket, network::Permission::refundOrder}, true,
                                           9, 43200s)
                                .token;
    network::TicketVoidServices services;
    // Null until the first request, then kept for the later ones.
    std::shared_ptr<network::Router> voidRouter;

    // Returns the id of the new row, ready for linkCustomer. The name is the same for each
    // customer, so tests tell them apart by id.
    std::int64_t customer(std::int64_t points = 0, double spend = 0, double storeCredit = 0) {
        return exec("INSERT INTO customers (name, points_balance, total_spend, store_credit) VALUES ('Mia', ?, ?, ?)",
                    {points, spend, storeCredit});
    }
    void linkCustomer(std::int64_t ticketId, std::int64_t customerId) {
        exec("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?)", {ticketId, customerId});
    }
    // The counter keeps codes distinct within one store: GC-1, then GC-2.
    std::int64_t giftCard(double balance, bool active = true) {
        return exec("INSERT INTO gift_cards (code, balance, active) VALUES (?, ?, ?)",
                    {"GC-" + std::to_string(++cardsMade), balance, static_cast<std::int64_t>(active)});
    }
    // Writes only the history row. The card's own balance stays as giftCard set it, so the caller
    // picks a balanceAfter that fits. Without a ticket the column is NULL.
    std::int64_t giftTxn(std::int64_t cardId, const std::string& type, double amount, double balanceAfter,
                         std::optional<std::int64_t> ticketId) {
        return exec("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, ticket_id, "
                    "created_at) VALUES (?, ?, ?, ?, ?, 50)",
                    {cardId, type, amount, balanceAfter, ticketId ? db::SqlValue(*ticketId) : db::SqlValue(nullptr)});
    }
    // A card reversal hold of the ticket taken by this test's key.
    void hold(std::int64_t ticketId, const std::string& key = "hold-1") {
        // The hold is a settings row named after the ticket, with its details as JSON. It is
        // stamped with the current UTC time, so it counts as just taken, and a request shows that
        // it owns the hold by sending the same key in its header.
        exec("INSERT INTO app_settings (key, value) VALUES (?, ?)",
             {"card_reversal_hold:" + std::to_string(ticketId),
              nlohmann::json{{"holdKey", key}, {"deviceId", "dev-secondary"}, {"acquiredAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}}
                  .dump()});
    }
    // Looks only for the row, not at the key inside, so a hold replaced by another one still
    // counts as kept.
    bool holdKept(std::int64_t ticketId) {
        return integer("SELECT COUNT(*) FROM app_settings WHERE key = ?",
                       {"card_reversal_hold:" + std::to_string(ticketId)}) == 1;
    }
    // Accepts an integer as well, since SQLite may hand back a whole amount as one. No row, NULL
    // and text all give -1, so a test cannot use this to check for a real -1.
    double real(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        if (v && std::holds_alternative<double>(*v))
            return std::get<double>(*v);
        return v && std::holds_alternative<std::int64_t>(*v) ? static_cast<double>(std::get<std::int64_t>(*v)) : -1;
    }
    std::string text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string("<none>");
    }

    Reply patch(const std::string& path, const nlohmann::ordered_json& body,
                std::map<std::string, std::string> headers = {}, std::optional<std::string> token = std::nullopt) {
        return patchText(path, body.dump(), std::move(headers), std::move(token));
    }
    // The body as sent, which need not be JSON.
    Reply patchText(const std::string& path, const std::string& body, std::map<std::string, std::string> headers = {},
                    std::optional<std::string> token = std::nullopt) {
        // Mounting waits for the first request so that a test can still fill services after the
        // store is constructed.
        if (!voidRouter) {
            voidRouter = std::make_shared<network::Router>();
            network::ServerDeps deps = fx.deps();
            voidRouter->mount<network::TicketVoidRoutes>(deps, services);
        }
        network::HttpRequest req;
        req.method = "PATCH";
        req.path = path;
        req.body = body;
        req.headers.set("X-Action-Token", token.value_or(voidToken));
        for (const auto& [k, v] : headers)
            req.headers.set(k, v);
        network::HttpResponse r = test::waitFor(voidRouter->handle(req));
        // Parsing with exceptions off turns a body that is not JSON into a discarded value instead
        // of a throw. The raw text is returned beside it for exact comparison.
        return {r.status, nlohmann::ordered_json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    // Takes the body by value because it may add a reason. A reason already present is left alone,
    // even an empty one, so a test of a missing reason has to go through patch.
    Reply voidTicket(std::int64_t ticketId, nlohmann::ordered_json body, std::map<std::string, std::string> headers = {}) {
        if (!body.contains("reason"))
            body["reason"] = "client left";
        return patch("/api/tickets/" + std::to_string(ticketId) + "/void", body, std::move(headers));
    }
    Reply reopen(std::int64_t ticketId, const nlohmann::ordered_json& body,
                 std::map<std::string, std::string> headers = {}) {
        return patch("/api/tickets/" + std::to_string(ticketId) + "/reopen", body, std::move(headers));
    }

    // Every row of the tables a void or reopen may write, as text: equal snapshots mean nothing moved.
    std::string snapshot() {
        // A table not named here can change without a snapshot noticing, so one that a route
        // starts writing to has to be added.
        return snapshotOf({"tickets", "payments", "refunds", "card_transactions", "audit_log", "customers",
                           "loyalty_transactions", "store_credit_transactions", "gift_cards", "gift_card_transactions",
                           "customer_packages", "customer_package_transactions", "vouchers", "voucher_transactions",
                           "tip_allocations", "appointments", "products", "app_settings", "deposit_forfeits",
                           "staff_assignments"});
    }
    std::string snapshotOf(std::initializer_list<const char*> tables) {
        std::string out;
        for (const char* table : tables) {
            out += std::string(table) + ":";
            // Of the settings only the ticket's own records; the store keeps bookkeeping of its own there.
            const std::string filter = std::string(table) == "app_settings" ? " WHERE key NOT LIKE '%_epoch:%'" : "";
            // Sorting by the first column makes two snapshots comparable whatever order the rows
            // are read in.
            for (const auto& row : db->select(std::string("SELECT * FROM ") + table + filter + " ORDER BY 1"))
                for (const auto& v : row)
                    out += std::visit(
                        [](const auto& x) -> std::string {
                            using T = std::decay_t<decltype(x)>;
                            // NULL and strings need branches of their own because std::to_string
                            // takes only numbers. It prints a double with six decimals, so a
                            // smaller change would not show.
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
    int cardsMade = 0;
};

// A completed sale of 63.00 by card (3.00 of it surcharge) with a 10.00 tip split 6.00 / 4.00, a
// customer who earned points, and the card reversal hold "hold-1".
struct ReopenCardSale {
    // Must outlive this object. It is declared first because the initialisers below call it to
    // create the session, the staff and the customer.
    VoidStore& s;
    std::int64_t open = s.session("open");
    std::int64_t ada = s.staff("Ada");
    std::int64_t bo = s.staff("Bo");
    std::int64_t mia = s.customer(200, 400);
    std::int64_t ticket = 0;

    explicit ReopenCardSale(VoidStore& store) : s(store) {
        ticket = s.ticket(10, 60, open);
        // 50.00 of service and the 10.00 tip make the 60.00 of the payment, and the 3.00 surcharge
        // brings the card sale to 63.00.
        s.exec("UPDATE tickets SET subtotal = 50, surcharge = 3, points_earned = 50 WHERE id = ?", {ticket});
        // The line is shared half and half while the tip is split 6 to 4, so the two kinds of
        // share cannot be mistaken for each other in a result.
        s.serviceLine(ticket, 50, {{ada, 0.5}, {bo, 0.5}});
        s.linkCustomer(ticket, mia);
        const auto pay = s.payment(ticket, "credit_card", 60, 1000, open, 3);
        s.cardSale(ticket, pay, "ORD-63", 63, 10.0);
        s.allocation(ticket, ada, 6, open);
        s.allocation(ticket, bo, 4, open);
        s.hold(ticket);
    }
    // The original order number must stay equal to the one given to cardSale above. The amount is
    // left to the caller, so a test can send one that differs from the 63.00 sold. The reason
    // carries blanks on both sides.
    nlohmann::ordered_json body(double amount) const {
        return {{"reason", " card_void "},
                {"cardReversal", {{"merchantOrderNo", "V-63"}, {"origMerchantOrderNo", "ORD-63"}, {"amount", amount}}}};
    }
    // Must match the default key of hold. It is kept apart from the body so that a test can leave
    // it out.
    std::map<std::string, std::string> holdHeader() const { return {{"X-Card-Reversal-Hold", "hold-1"}}; }
};

} // namespace glimmerpad::test
