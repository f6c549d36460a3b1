// The money commands under the idempotency guard, as one table: a failure at any write leaves no row
// and no receipt (and keeps the card reversal hold the request carries), the same command then goes
// through, and a repeat under its key is answered from its receipt without writing again. A body a
// device got wrong, and a checkout leg that would pay the customer, are refused the same way.

#include "core/checkout/checkout_fixture.h"
#include "core/reversals/exchange_fixture.h"
#include "core/reversals/refund_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace glimmerpad::test {
namespace {

using MoneyJson = nlohmann::ordered_json;

// Every row of the tables, as text: equal texts mean nothing moved.
std::string moneyRowsOf(db::AppDatabase& db, const std::vector<std::string>& tables) {
    std::string out;
    for (const auto& table : tables) {
        // The name heads each table's block and a newline closes it, so rows that moved from one
        // table to another would still change the text.
        out += table + ":";
        // Of the settings only the ticket's own records; the store keeps bookkeeping of its own there.
        const std::string filter = table == "app_settings" ? " WHERE key NOT LIKE '%_epoch:%'" : "";
        // Sorting by the first column keeps two snapshots comparable, since SQLite promises no row
        // order without it.
        for (const auto& row : db.select("SELECT * FROM " + table + filter + " ORDER BY 1"))
            for (const auto& v : row)
                out += std::visit(
                    [](const auto& x) -> std::string {
                        using T = std::decay_t<decltype(x)>;
                        // The branches are chosen at compile time because std::to_string takes
                        // neither a null nor a string. Numbers fall through to it, and its six
                        // decimals keep a change of one cent visible.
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

// One money command, on a store where it goes through as sent.
struct MoneyCommand {
    // Owns the fixture, whatever its type: a shared_ptr<void> still destroys the object as the
    // type it was made with. It must outlive every use of `server`, which is only a plain pointer
    // to the same store.
    std::shared_ptr<void> store;
    CatalogServer* server = nullptr;
    // Takes the body as text and not as JSON, so a case can also send one that does not parse.
    std::function<Reply(const std::string& body, const std::map<std::string, std::string>& headers)> send;
    MoneyJson body;
    std::map<std::string, std::string> headers; // besides the idempotency key
    // Only these tables are compared before and after. A table the command starts to write has to
    // be added here, or a row left behind in it goes unnoticed.
    std::vector<std::string> tables;            // every table the command may write
    std::function<bool()> holdKept;             // empty: the command takes no hold
    // Gets the command itself as an argument, so the check can ask holdKept again after the
    // command went through, as the refund's does.
    std::function<void(MoneyCommand&, const Reply&)> done; // what a command that went through wrote

    std::string rows() const { return moneyRowsOf(*server->db, tables); }
    // Adds the key to a copy of the headers, so the same command can be sent again, under the same
    // key or another, with its hold header unchanged.
    Reply sendWithKey(const std::string& body, const std::string& key) const {
        auto all = headers;
        all["Idempotency-Key"] = key;
        return send(body, all);
    }
};

// A checkout of 50.00 with a 10.00 tip, paid 20.00 from store credit, 25.00 by card and 15.00 in cash,
// for a customer who earns points.
MoneyCommand checkoutCommand() {
    // The lambdas below capture this shared_ptr by value, so the sale lives as long as a copy of
    // the command does.
    auto sale = std::make_shared<CheckoutSale>();
    sale->s.exec("UPDATE store_settings SET loyalty_enabled = 1, loyalty_earn_points_per_dollar = 1");
    // The 30 is the customer's store credit: the leg of 20 leaves the 10 that `done` looks for.
    sale->customer(30);
    MoneyCommand c;
    c.store = sale;
    c.server = &sale->s;
    c.send = [sale](const std::string& body, const std::map<std::string, std::string>& headers) {
        return sale->s.call("POST", sale->path(), body, sale->s.tipToken, headers);
    };
    // The legs come to what was quoted: 20 + 25 + 15 = 60, which is the 50.00 sale and the 10.00
    // tip.
    c.body = {{"payments",
               {{{"method", "store_credit"}, {"amount", 20}},
                {{"method", "credit_card"}, {"amount", 25}, {"card", {{"merchantOrderNo", "ORD-1"}, {"transNo", "T1"}}}},
                ckCash(15)}},
              {"quotedTotal", 60},
              {"tip", ckCustomTip(10)}};
    c.tables = {"tickets",   "ticket_services",           "staff_assignments",    "payments",
                "card_transactions", "customers",          "store_credit_transactions", "loyalty_transactions",
                "tip_allocations"};
    // The 50 points are one for each dollar of the sale. The 10.00 tip earns none, while the part
    // paid from store credit does count.
    c.done = [sale](MoneyCommand&, const Reply& r) {
        EXPECT_EQ(r.raw, R"({"ok":true})");
        EXPECT_EQ(sale->status(), "completed");
        EXPECT_DOUBLE_EQ(sale->real("SELECT store_credit FROM customers"), 10);
        EXPECT_EQ(sale->s.count("tip_allocations"), 2);
        EXPECT_EQ(sale->s.integer("SELECT points FROM loyalty_transactions WHERE type = 'earn'"), 50);
    };
    return c;
}

// An amount refund of 15.00 of a 30.00 cut paid by gift card and cash, under the request's own hold.
MoneyCommand refundCommand() {
    auto s = std::make_shared<RefundRouteStore>();
    // Taken while the store is set up, so the hold is already among the rows of the first
    // snapshot. Its key has to be the one sent in the X-Card-Reversal-Hold header.
    s->takeHold("my-key");
    MoneyCommand c;
    c.store = s;
    c.server = s.get();
    c.send = [s](const std::string& body, const std::map<std::string, std::string>& headers) {
        return s->call("POST", "/api/tickets/" + std::to_string(s->ticket) + "/refunds", body, s->refunder, headers);
    };
    // No card money is involved: the gift card gets its 10.00 back first and cash the remaining
    // 5.00, as `done` reads from the negative payments.
    c.body = {{"kind", "amount"}, {"amount", 15}};
    c.headers = {{"X-Card-Reversal-Hold", "my-key"}};
    c.tables = {"refunds",   "refund_lines", "payments",        "gift_cards",
                "gift_card_transactions", "customers", "loyalty_transactions", "store_credit_transactions",
                "audit_log", "tickets",      "card_transactions", "customer_package_transactions",
                "app_settings"};
    // Looks for the key prefix alone, as this store holds one ticket. Exactly one row must be left
    // after a refusal, and none after the refund went through.
    c.holdKept = [s] {
        return s->integer("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'") == 1;
    };
    c.done = [s](MoneyCommand& self, const Reply& r) {
        EXPECT_EQ(r.body, (MoneyJson{{"ok", true}, {"refundId", s->integer("SELECT id FROM refunds")}}));
        EXPECT_EQ(s->db->select("SELECT method, amount FROM payments WHERE amount < 0 ORDER BY id"),
                  (std::vector<std::vector<db::SqlValue>>{{std::string("gift_card"), -10.0}, {std::string("cash"), -5.0}}));
        EXPECT_FALSE(self.holdKept()) << "the refund drops the request's own hold";
    };
    return c;
}

// 20.00 of gel back for a 5.00 mask on a ticket paid 10.00 by card and 10.00 by gift card: 10.00 onto the
// gift card, 5.00 back on the card, under the request's hold.
MoneyCommand exchangeGivingBackCommand() {
    // The ticket is built in steps: two gel sold with 10.00 on the card, then a gift card emptied
    // by a redemption of 10.00, then the payment that redemption stands for. The redemption names
    // the ticket, which ties the card to this sale.
    auto s = std::make_shared<ExchangeStore>();
    const auto customer = s->customer(50, 50);
    const auto t = s->sold(2, {{"credit_card", 10}});
    s->linkCustomer(t, customer);
    const auto card = s->giftCard(0);
    s->giftTxn(card, "redeem", -10, 0, t);
    s->payment(t, "gift_card", 10, 1000, s->open);
    s->hold(t, "hold-1");
    MoneyCommand c;
    c.store = s;
    c.server = s.get();
    c.send = [s, t](const std::string& body, const std::map<std::string, std::string>& headers) {
        return s->call("POST", "/api/tickets/" + std::to_string(t) + "/exchanges", body, s->exchanger, headers);
    };
    c.body = s->returning(2, s->mask);
    // The card result has to carry the card's part alone: 20.00 − 5.00 leaves 15.00 to give back,
    // the gift card takes 10.00 of it, and 5.00 remains for the card.
    c.body["cardReversal"] = {{"amount", 5}, {"origMerchantOrderNo", "M" + std::to_string(t)}};
    c.headers = {{"X-Card-Reversal-Hold", "hold-1"}};
    c.tables = {"exchanges", "exchange_lines", "ticket_products", "tickets",    "payments",
                "card_transactions", "audit_log", "customers",    "loyalty_transactions", "store_credit_transactions",
                "gift_cards", "gift_card_transactions", "products", "app_settings"};
    c.holdKept = [s, t] { return s->holdKept(t); };
    // The ids give the order of writing, so this also fixes that stored value is given back before
    // the card.
    c.done = [s](MoneyCommand&, const Reply&) {
        EXPECT_EQ(s->db->select("SELECT method, amount FROM payments WHERE amount < 0 ORDER BY id"),
                  (std::vector<std::vector<db::SqlValue>>{{std::string("gift_card"), -10.0},
                                                          {std::string("credit_card"), -5.0}}));
    };
    return c;
}

// One unit of gel back for a 20.00 serum on a ticket paid in cash: 10.00 collected in cash.
MoneyCommand exchangeCollectingCommand() {
    // Two gel were sold for 20.00. One goes back at 10.00 against a serum at 20.00, which leaves
    // 10.00 to collect. The command takes no hold, so holdKept stays empty and the tests skip that
    // check.
    auto s = std::make_shared<ExchangeStore>();
    const auto t = s->sold(2, {{"cash", 20}});
    MoneyCommand c;
    c.store = s;
    c.server = s.get();
    c.send = [s, t](const std::string& body, const std::map<std::string, std::string>& headers) {
        return s->call("POST", "/api/tickets/" + std::to_string(t) + "/exchanges", body, s->exchanger, headers);
    };
    c.body = s->returning(1, s->serum);
    c.tables = {"exchanges", "exchange_lines", "ticket_products", "tickets", "payments", "card_transactions",
                "audit_log", "customers",      "loyalty_transactions", "products"};
    c.done = [s, t](MoneyCommand&, const Reply& r) {
        EXPECT_EQ(r.body.value("exchangeId", std::int64_t{0}), s->integer("SELECT id FROM exchanges"));
        // The sale's own cash payment of 20.00 is on the same ticket, so the newest row is put
        // first. "10.0" is how SQLite turns a REAL of 10 into text.
        EXPECT_EQ(s->text("SELECT method || ' ' || amount FROM payments WHERE ticket_id = ? ORDER BY id DESC", {t}),
                  "cash 10.0");
    };
    return c;
}

// A card void, in the open session, of a 42.00 sale a customer paid by card in a closed one, under the
// request's hold.
MoneyCommand lateCardVoidCommand() {
    // The sale and its payment belong to the closed session while another one is open. The void
    // then shows as a new payment of -42, which `done` counts, beside the sale's own row.
    auto s = std::make_shared<VoidStore>();
    const auto closed = s->session("closed");
    s->session("open");
    const auto mia = s->customer(100, 90);
    const auto t = s->ticket(0, 42, closed);
    s->exec("UPDATE tickets SET subtotal = 42, points_earned = 42 WHERE id = ?", {t});
    s->serviceLine(t, 42, {});
    s->linkCustomer(t, mia);
    const auto pay = s->payment(t, "credit_card", 42, 1000, closed);
    // The order number ties the void to the card sale: the request's cardReversal names ORD-42
    // again as its origMerchantOrderNo, with the full 42 as amount.
    s->cardSale(t, pay, "ORD-42", 42, std::nullopt);
    s->hold(t);
    MoneyCommand c;
    c.store = s;
    c.server = s.get();
    c.send = [s, t](const std::string& body, const std::map<std::string, std::string>& headers) {
        return s->patchText("/api/tickets/" + std::to_string(t) + "/void", body, headers);
    };
    c.body = {{"reason", "client left"},
              {"cardReversal", {{"merchantOrderNo", "V"}, {"origMerchantOrderNo", "ORD-42"}, {"amount", 42}}}};
    c.headers = {{"X-Card-Reversal-Hold", "hold-1"}};
    c.tables = {"tickets", "payments", "refunds", "card_transactions", "audit_log", "customers",
                "loyalty_transactions", "store_credit_transactions", "tip_allocations", "staff_assignments",
                "app_settings"};
    // The ticket is captured by value together with the store, so the check still works after this
    // function has returned.
    c.holdKept = [s, t] { return s->holdKept(t); };
    c.done = [s, t](MoneyCommand&, const Reply& r) {
        EXPECT_EQ(r.body, MoneyJson({{"ok", true}}));
        EXPECT_EQ(s->integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND amount = -42", {t}), 1);
    };
    return c;
}

// A void, in the open session, of a 50.00 cash sale of a customer, paid in a closed one.
MoneyCommand lateCashVoidCommand() {
    auto s = std::make_shared<VoidStore>();
    const auto closed = s->session("closed");
    s->session("open");
    const auto mia = s->customer(500, 300, 0);
    const auto t = s->ticket(0, 50, closed);
    // These figures drive the check in `done`: the balance of 500 loses the 100 points earned and
    // regains the 40 redeemed, which makes 440.
    s->exec("UPDATE tickets SET subtotal = 50, points_earned = 100, points_redeemed = 40 WHERE id = ?", {t});
    s->serviceLine(t, 50, {});
    s->linkCustomer(t, mia);
    s->payment(t, "cash", 50, 1000, closed);
    MoneyCommand c;
    c.store = s;
    c.server = s.get();
    c.send = [s, t](const std::string& body, const std::map<std::string, std::string>& headers) {
        return s->patchText("/api/tickets/" + std::to_string(t) + "/void", body, headers);
    };
    c.body = {{"reason", "client left"}};
    // A cash void sends no hold header, so app_settings is not listed and holdKept stays empty.
    c.tables = {"tickets", "payments", "audit_log", "customers", "loyalty_transactions", "staff_assignments"};
    c.done = [s](MoneyCommand&, const Reply& r) {
        EXPECT_EQ(r.body, MoneyJson({{"ok", true}}));
        EXPECT_EQ(s->integer("SELECT points_balance FROM customers"), 440);
    };
    return c;
}

// A reopen of a 63.00 card sale with a tip, under the request's hold.
MoneyCommand reopenCommand() {
    auto s = std::make_shared<VoidStore>();
    auto sale = std::make_shared<ReopenCardSale>(*s);
    MoneyCommand c;
    // The sale helper is built on the store and the lambdas use both, so the command keeps the two
    // together in one pair behind its single owner pointer.
    c.store = std::make_shared<std::pair<std::shared_ptr<VoidStore>, std::shared_ptr<ReopenCardSale>>>(s, sale);
    c.server = s.get();
    c.send = [s, sale](const std::string& body, const std::map<std::string, std::string>& headers) {
        return s->patchText("/api/tickets/" + std::to_string(sale->ticket) + "/reopen", body, headers);
    };
    // The body reverses the full 63.00 of the card sale, and the header comes from the same
    // helper, so both fit the ticket it made.
    c.body = sale->body(63);
    c.headers = sale->holdHeader();
    c.tables = {"tickets", "payments", "refunds", "card_transactions", "tip_allocations", "staff_assignments",
                "audit_log", "app_settings"};
    c.holdKept = [s, sale] { return s->holdKept(sale->ticket); };
    c.done = [s, sale](MoneyCommand&, const Reply& r) {
        EXPECT_EQ(r.body, MoneyJson({{"ok", true}}));
        // A reopened ticket goes back to "ready", not to a status of its own.
        EXPECT_EQ(s->text("SELECT status FROM tickets WHERE id = ?", {sale->ticket}), "ready");
    };
    return c;
}

// A write that fails inside the command, as a full disk would fail it.
std::function<void(MoneyCommand&)> failingWrite(const std::string& op, const std::string& table) {
    // RAISE(ABORT) undoes only the statement that hit the trigger. What the command wrote earlier
    // in its transaction stays until the command itself rolls back, and that is what the snapshots
    // check. The trigger fires per row, so a write that touches no row does not fail and the case
    // misses its 500. The fixed name lets the test drop it afterwards.
    return [op, table](MoneyCommand& c) {
        c.server->db->execute("CREATE TEMP TRIGGER money_boom BEFORE " + op + " ON " + table +
                              " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    };
}

// One way for a command to be refused, with the answer expected. `make` is a function and not a
// finished command, so each case starts on a fresh store and no trigger or changed row carries
// over to the next.
struct MoneyCase {
    const char* command;
    std::function<MoneyCommand()> make;
    std::string name;
    std::function<void(MoneyCommand&)> arrange; // empty: the store as made
    // Text, so that it can hold broken JSON. It replaces the body of the first send only; the
    // retry sends the command's own.
    std::optional<std::string> body;            // empty: the command's own body
    int status;
    const char* error; // null: not checked (a server error's text)
    const char* field = nullptr;
};

// Collects the cases in groups: failing writes, refusals by the store's state, malformed bodies,
// and last a checkout leg below zero. That checkout's legs still add up to the quoted 60 (−50 +
// 110), so the total gives no reason to refuse it and only the sign does.
std::vector<MoneyCase> moneyCases() {
    std::vector<MoneyCase> cases;
    // Makes one case per operation and table, each expecting a 500 whose text is not checked. The
    // name ends in " fails", which the test looks for when it decides whether to drop the trigger
    // and send again, so the wording matters.
    const auto triggers = [&](const char* command, std::function<MoneyCommand()> make,
                              const std::vector<std::pair<std::string, std::string>>& writes) {
        for (const auto& [op, table] : writes)
            cases.push_back({command, make, op + " " + table + " fails", failingWrite(op, table), std::nullopt, 500,
                             nullptr});
    };
    // The failure is tried at each of these tables in turn, since one at a late write shows that
    // the earlier ones are undone as well. The tables must also be in the command's own list, or
    // what is left in them is not seen.
    triggers("checkout", checkoutCommand,
             {{"UPDATE", "customers"}, {"INSERT", "store_credit_transactions"}, {"INSERT", "payments"},
              {"INSERT", "card_transactions"}, {"UPDATE", "ticket_services"}, {"UPDATE", "staff_assignments"},
              {"UPDATE", "tickets"}, {"INSERT", "tip_allocations"}, {"INSERT", "loyalty_transactions"}});
    // DELETE on app_settings is the refund dropping its hold. When that fails, the refund's money
    // rows have to go too, and the hold is still there for the retry.
    triggers("refund", refundCommand,
             {{"INSERT", "refunds"}, {"INSERT", "payments"}, {"UPDATE", "gift_cards"},
              {"INSERT", "gift_card_transactions"}, {"UPDATE", "customers"}, {"INSERT", "loyalty_transactions"},
              {"INSERT", "audit_log"}, {"UPDATE", "tickets"}, {"DELETE", "app_settings"}});
    // Stock, points, gift card and card each have their own tables here, so a failure in one shows
    // that the others were not kept without it.
    triggers("exchange", exchangeGivingBackCommand,
             {{"INSERT", "exchanges"}, {"INSERT", "exchange_lines"}, {"INSERT", "ticket_products"},
              {"INSERT", "payments"}, {"INSERT", "card_transactions"}, {"UPDATE", "products"},
              {"UPDATE", "customers"}, {"INSERT", "loyalty_transactions"}, {"UPDATE", "gift_cards"},
              {"INSERT", "gift_card_transactions"}, {"INSERT", "audit_log"}, {"UPDATE", "tickets"},
              {"DELETE", "app_settings"}});
    // The card void stands for voids here. The cash void has no failing writes of its own and is
    // sent only in the test of repeats.
    triggers("void", lateCardVoidCommand,
             {{"UPDATE", "tickets"}, {"INSERT", "payments"}, {"INSERT", "card_transactions"},
              {"UPDATE", "customers"}, {"INSERT", "loyalty_transactions"}, {"INSERT", "audit_log"},
              {"DELETE", "app_settings"}});
    triggers("reopen", reopenCommand,
             {{"INSERT", "refunds"}, {"INSERT", "payments"}, {"INSERT", "tip_allocations"},
              {"INSERT", "card_transactions"}, {"UPDATE", "tickets"}, {"INSERT", "audit_log"},
              {"DELETE", "app_settings"}});

    // Refusals on the way, after the request's own reads.
    cases.push_back({"refund", refundCommand, "a deposit refund is pending",
                     [](MoneyCommand& c) {
                         // The cast holds only because refundCommand builds a RefundRouteStore.
                         // With another command's maker in this case it would be undefined
                         // behaviour. The ticket's id is part of the settings key, so the row
                         // concerns this ticket.
                         auto& s = *static_cast<RefundRouteStore*>(c.server);
                         s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, '{}')",
                                       {"deposit_ticket_refund:" + std::to_string(s.ticket)});
                     },
                     std::nullopt, 409, "deposit_reversal_pending"});
    cases.push_back({"refund", refundCommand, "no open session",
                     [](MoneyCommand& c) {
                         // Changes made by an arrange step come before the first snapshot, so
                         // closing the sessions does not count as something the refund wrote.
                         c.server->db->execute("UPDATE business_sessions SET status = 'closed'");
                         c.server->withoutAutomaticOpen();
                     },
                     std::nullopt, 409, "no_open_session"});
    cases.push_back({"refund", refundCommand, "the gift card to credit back is gone",
                     [](MoneyCommand& c) {
                         c.server->db->execute("PRAGMA foreign_keys = OFF");
                         c.server->db->execute("DELETE FROM gift_cards");
                     },
                     std::nullopt, 500, nullptr});
    // The 15.00 goes back as 10.00 on the gift card and 5.00 in cash, so a card result of 15.00
    // matches no card money.
    cases.push_back({"refund", refundCommand, "the card result does not match the card money (the last step)", {},
                     MoneyJson{{"kind", "amount"},
                               {"amount", 15},
                               {"cardReversal", {{"amount", 15.0}, {"origMerchantOrderNo", "M-1"}}}}
                         .dump(),
                     409, "card_reversal_amount_mismatch"});
    cases.push_back({"refund", refundCommand, "a drawn certificate that is no longer redeemed on its line",
                     [](MoneyCommand& c) {
                         // Voucher 1 is never created, which is why foreign keys are off: the line
                         // and its redeem entry only point to it. The body then refunds that very
                         // line, so the refund has to deal with the certificate.
                         c.server->db->execute("PRAGMA foreign_keys = OFF");
                         c.server->db->execute("UPDATE ticket_services SET voucher_id = 1");
                         c.server->db->execute("INSERT INTO voucher_transactions (voucher_id, type, ticket_service_id, "
                                               "ticket_id, created_at) SELECT 1, 'redeem', id, ticket_id, 1 FROM "
                                               "ticket_services WHERE id = 1");
                     },
                     MoneyJson{{"kind", "line"}, {"lines", {{{"sourceType", "service"}, {"sourceId", 1}}}}}.dump(), 409,
                     "voucher_restore_state_mismatch"});

    // Bodies a device got wrong, refused before anything is read.
    for (const auto& [command, make] : std::vector<std::pair<const char*, std::function<MoneyCommand()>>>{
             {"checkout", checkoutCommand}, {"refund", refundCommand}, {"exchange", exchangeGivingBackCommand},
             {"void", lateCardVoidCommand}, {"reopen", reopenCommand}})
        cases.push_back({command, make, "a body that is no JSON", {}, std::string("{\"reason\": "), 400, "invalid_json"});
    // The field names the place inside the list, payments[0].amount, and not just the key. The
    // text "60" is refused although it reads as the quoted total.
    cases.push_back({"checkout", checkoutCommand, "a leg amount as text", {},
                     MoneyJson{{"payments", {{{"method", "cash"}, {"amount", "60"}}}}, {"quotedTotal", 60}}.dump(), 400,
                     "invalid_body", "payments[0].amount"});
    cases.push_back({"refund", refundCommand, "a reason that is a number", {},
                     MoneyJson{{"kind", "amount"}, {"amount", 15}, {"reason", 7}}.dump(), 400, "invalid_body", "reason"});
    cases.push_back({"exchange", exchangeGivingBackCommand, "a card result that is a list", {},
                     MoneyJson{{"returns", {{{"sourceId", 1}, {"quantity", 1}}}},
                               {"adds", {{{"productId", 1}}}},
                               {"cardReversal", MoneyJson::array()}}
                         .dump(),
                     400, "invalid_body", "cardReversal"});
    cases.push_back({"void", lateCardVoidCommand, "a card result amount as text", {},
                     MoneyJson{{"reason", "x"}, {"cardReversal", {{"amount", "42"}}}}.dump(), 400, "invalid_body",
                     "cardReversal.amount"});
    // 2^63 is one more than a signed 64-bit integer can hold, so neither the dollars nor their
    // cents fit. The body is written as raw text to send the number digit for digit.
    cases.push_back({"reopen", reopenCommand, "a card result amount of 2^63 dollars", {},
                     R"({"cardReversal": {"amount": 9223372036854775808}})", 400, "invalid_body",
                     "cardReversal.amount"});

    // A leg below zero would pay the customer instead of the store.
    cases.push_back({"checkout", checkoutCommand, "a store credit leg below zero", {},
                     MoneyJson{{"payments", {{{"method", "store_credit"}, {"amount", -50}}, ckCash(110)}},
                               {"quotedTotal", 60},
                               {"tip", ckCustomTip(10)}}
                         .dump(),
                     409, "payment_amount_invalid"});
    return cases;
}

// Each case sends the command once and expects a refusal that leaves the rows as they were. Only
// the failing writes go on to the second half, where the cause is removed and the same key is used
// again.
TEST(MoneyCommand, AFailureWritesNothingAndKeepsNoReceiptAndTheSameCommandThenGoesThroughOnce) {
    for (const MoneyCase& c : moneyCases()) {
        SCOPED_TRACE(std::string(c.command) + ": " + c.name);
        MoneyCommand command = c.make();
        // Has to run before the snapshot below, or the rows it changes would look like writes of
        // the refused command.
        if (c.arrange)
            c.arrange(command);
        const std::string before = command.rows();
        const std::string body = c.body.value_or(command.body.dump());
        const Reply refused = command.sendWithKey(body, "k1");
        EXPECT_EQ(refused.status, c.status) << refused.raw;
        if (c.error) {
            EXPECT_EQ(refused.body.value("error", ""), c.error) << refused.raw;
        }
        if (c.field) {
            EXPECT_EQ(refused.body.value("field", ""), c.field) << refused.raw;
        }
        EXPECT_EQ(command.rows(), before) << "nothing of a refused command is kept";
        // A receipt kept here would answer the retry under "k1" with the old failure instead of
        // running the command.
        EXPECT_EQ(command.server->count("idempotency_keys"), 0) << "a refused command keeps no receipt";
        // Asked apart from the rows, because the retry sends the same hold header and needs that
        // hold to be there.
        if (command.holdKept) {
            EXPECT_TRUE(command.holdKept()) << "the hold stays for the retry";
        }

        // Once the store takes writes again, the command goes through under the same key.
        if (c.status != 500 || !c.arrange || c.name.find(" fails") == std::string::npos)
            continue;
        // Only cases with a trigger get this far. The deleted gift card also answers 500, but its
        // name lacks " fails", so it was skipped above: there is no trigger to drop and the card
        // would still be gone.
        command.server->db->execute("DROP TRIGGER money_boom");
        // Sends the command's own body under the key of the refused try. A status other than 200
        // ends the whole test through ASSERT_EQ, so later cases are then not run.
        const Reply done = command.sendWithKey(command.body.dump(), "k1");
        ASSERT_EQ(done.status, 200) << done.raw;
        command.done(command, done);
    }
}

// Covers the collecting exchange and the cash void too, which have no case among the refusals.
// Each command runs once for real, is checked by its `done`, and is then sent again unchanged.
TEST(MoneyCommand, ARepeatUnderTheSameKeyIsAnsweredFromItsReceiptAndWritesNothingMore) {
    for (const auto& [name, make] : std::vector<std::pair<const char*, std::function<MoneyCommand()>>>{
             {"checkout", checkoutCommand},
             {"refund", refundCommand},
             {"exchange giving back", exchangeGivingBackCommand},
             {"exchange collecting", exchangeCollectingCommand},
             {"card void", lateCardVoidCommand},
             {"cash void", lateCashVoidCommand},
             {"reopen", reopenCommand}}) {
        SCOPED_TRACE(name);
        MoneyCommand command = make();
        const std::string before = command.rows();
        const Reply first = command.sendWithKey(command.body.dump(), "same");
        ASSERT_EQ(first.status, 200) << first.raw;
        command.done(command, first);
        const std::string after = command.rows();
        // Guards the comparison further down: if the listed tables missed what the command writes,
        // the rows would be equal at every point and the repeat would prove nothing.
        EXPECT_NE(after, before);
        // The first send has changed the ticket and, where there was a hold, dropped it. Running
        // the command again would therefore start from a different state, and the receipt is what
        // lets the repeat still answer 200.
        const Reply again = command.sendWithKey(command.body.dump(), "same");
        EXPECT_EQ(again.status, 200);
        // Compares the raw text and not the parsed body, so the order of the keys and the form of
        // the numbers have to be the same too.
        EXPECT_EQ(again.raw, first.raw);
        EXPECT_EQ(command.rows(), after);
        // The repeat must neither add a second receipt nor remove the first one.
        EXPECT_EQ(command.server->count("idempotency_keys"), 1);
    }
}

} // namespace
} // namespace glimmerpad::test
