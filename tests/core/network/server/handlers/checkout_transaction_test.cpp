/*
 * Posts whole checkouts to a store and then reads the tables with SQL, because the short success
 * reply says nothing about what was written. Each test builds a CheckoutSale, which prepares a
 * ticket ready to be paid, posts to that ticket's checkout path and reads results back. Accepted
 * sales are checked for the rows and totals they write, refused ones for leaving none. Money is in
 * currency units, apart from tip shares, which are in cents.
 */
#include "core/database/ops/row_operations.h"
#include "core/database/tables/store_settings_table.h"
#include "tip_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {

namespace {

using CkJson = nlohmann::ordered_json;

// An open till with one waiting ticket of two service lines by two staff members, no tax.
struct CheckoutSale {
    PaidTicketStore s;
    std::int64_t session = 0;
    std::int64_t a = 0, b = 0;
    std::int64_t ticket = 0;
    std::int64_t lineA = 0, lineB = 0;

    // With tax at zero the total to quote is the sum of the line prices, 30 + 20 = 50 by default,
    // less any discount and plus any tip.
    explicit CheckoutSale(double priceA = 30, double priceB = 20) {
        // The result is dropped, so the call is made for its effect on the database. The UPDATE
        // after it inserts nothing: on an empty settings table it would change no row and leave
        // the tax rates as they were.
        db::readStoreSettings(*s.db);
        s.exec("UPDATE store_settings SET tax_rate = 0, service_tax_rate = 0, product_tax_rate = 0, "
               "discount_pin_threshold = 1");
        session = s.session("open");
        a = s.staff("Ada");
        b = s.staff("Bo");
        ticket = s.ticket(0, 0, std::nullopt, "waiting");
        lineA = s.serviceLine(ticket, priceA, {{a, 1}});
        lineB = s.serviceLine(ticket, priceB, {{b, 1}});
        // Puts both lines in a known state other than 'completed', so a later 'completed' can only
        // come from the checkout.
        s.exec("UPDATE ticket_services SET status = 'in_service' WHERE ticket_id = ?", {ticket});
    }
    std::string path() const { return "/api/tickets/" + std::to_string(ticket) + "/checkout"; }
    // Without headers there is no idempotency key, so a second identical call is judged as a new
    // command.
    Reply checkout(const CkJson& body, std::map<std::string, std::string> headers = {}) {
        return s.post(path(), body, std::move(headers));
    }
    // A whole amount may come back from SQLite as an integer, so both number types are accepted.
    // No row, or a value that is not a number, gives -1, which no test here expects as an amount.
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
        // These counts cover whole tables, not just this ticket, so a setup that writes payments,
        // tips or store credit movements of its own cannot be combined with this helper.
        EXPECT_EQ(s.count("payments"), 0);
        EXPECT_EQ(s.count("card_transactions"), 0);
        EXPECT_EQ(s.count("tip_allocations"), 0);
        EXPECT_EQ(s.count("store_credit_transactions"), 0);
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM ticket_services WHERE status = 'completed'"), 0);
    }
};

// A tip the cashier typed in.
CkJson ckCustomTip(double amount) {
    // The amount is in currency units: a tip of 10 pairs with shares that add up to 1000 cents.
    return {{"rate", 0}, {"isCustom", true}, {"customAmount", amount}};
}

CkJson ckCash(double amount) {
    return {{"method", "cash"}, {"amount", amount}};
}

} // namespace

TEST(CheckoutTransaction, SettlesByCashAndCardAndAnswersARepeatFromItsReceipt) {
    CheckoutSale sale;
    const CkJson body{
        {"payments",
         {ckCash(20),
          {{"method", "credit_card"}, {"amount", 30}, {"card", {{"merchantOrderNo", "ORD-7"}, {"transNo", "T7"}}}}}},
        {"quotedTotal", 50}};
    const std::map<std::string, std::string> key{{"Idempotency-Key", "co-1"}};
    const Reply r = sale.checkout(body, key);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.raw, R"({"ok":true})");
    EXPECT_EQ(sale.status(), "completed");
    EXPECT_DOUBLE_EQ(sale.real("SELECT total FROM tickets WHERE id = ?", {sale.ticket}), 50);
    EXPECT_DOUBLE_EQ(sale.real("SELECT subtotal FROM tickets WHERE id = ?", {sale.ticket}), 50);
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND session_id = ?",
                             {sale.ticket, sale.session}),
              2);
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM payments WHERE method = 'cash'"), 20);
    EXPECT_EQ(sale.s.text("SELECT merchant_order_no FROM card_transactions WHERE payment_id = "
                          "(SELECT id FROM payments WHERE method = 'credit_card')"),
              "ORD-7");
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM card_transactions"), 30);
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM ticket_services WHERE status = 'completed' AND completed_at "
                             "IS NOT NULL"),
              2);

    // The ticket is completed by now, yet the answer is 200: the receipt is consulted before the
    // ticket's status is judged. The keyless send below shows the refusal that a real second run
    // would get.
    const Reply again = sale.checkout(body, key);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.raw, r.raw);
    EXPECT_EQ(sale.s.count("payments"), 2);
    EXPECT_EQ(sale.s.count("card_transactions"), 1);

    const Reply fresh = sale.checkout(body);
    EXPECT_EQ(fresh.status, 409);
    EXPECT_EQ(fresh.raw, R"({"error":"ticket_closed"})");
    EXPECT_EQ(sale.s.count("payments"), 2);
}

TEST(CheckoutTransaction, RefusalsLeaveNoRows) {
    // Each case breaks one rule and keeps the rest of the request valid, so the error cannot come
    // from another check. The stranger's share of 1000 cents, for example, matches the tip of 10;
    // only staff id 999 is wrong.
    struct Case {
        const char* name;
        CkJson body;
        int status;
        const char* error;
        std::function<void(CheckoutSale&)> setup;
    };
    // An empty tipAllocations array differs from leaving the field out. Empty, it is a split that
    // covers 0 of 1000 cents and is refused; left out, the server splits the tip itself.
    const std::vector<Case> cases{
        {"quoted total a cent off", {{"payments", {ckCash(50)}}, {"quotedTotal", 50.01}}, 409, "price_changed", {}},
        {"no quoted total", {{"payments", {ckCash(50)}}}, 409, "price_changed", {}},
        {"paid two cents short",
         {{"payments", {ckCash(49.98)}}, {"quotedTotal", 50}},
         409,
         "payment_total_mismatch",
         {}},
        {"method in the wrong case",
         {{"payments", {{{"method", "Cash"}, {"amount", 50}}}}, {"quotedTotal", 50}},
         400,
         "invalid_payment_method",
         {}},
        {"unknown custom tender",
         {{"payments", {{{"method", "custom:Voucher"}, {"amount", 50}}}}, {"quotedTotal", 50}},
         400,
         "invalid_payment_method",
         {}},
        {"no open till",
         {{"payments", {ckCash(50)}}, {"quotedTotal", 50}},
         409,
         "no_open_session",
         [](CheckoutSale& s) { s.s.exec("UPDATE business_sessions SET status = 'closed'"); }},
        {"tip share to a stranger",
         {{"payments", {ckCash(60)}},
          {"quotedTotal", 60},
          {"tip", ckCustomTip(10)},
          {"tipAllocations", {{{"staffId", 999}, {"amountCents", 1000}}}}},
         409,
         "tip_allocation_invalid",
         {}},
        {"tip shares short of the tip",
         {{"payments", {ckCash(60)}},
          {"quotedTotal", 60},
          {"tip", ckCustomTip(10)},
          {"tipAllocations", CkJson::array()}},
         409,
         "tip_allocation_mismatch",
         {}},
        {"store credit short by a cent",
         {{"payments", {{{"method", "store_credit"}, {"amount", 30}}, ckCash(20)}}, {"quotedTotal", 50}},
         409,
         "store_credit_insufficient",
         [](CheckoutSale& s) {
             // One cent below the 30 asked for. The id returned by exec links the customer to the
             // ticket; without that link the error would be store_credit_no_customer.
             const auto c = s.s.exec("INSERT INTO customers (name, store_credit) VALUES ('Cora', 29.99)");
             s.s.exec("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?)", {s.ticket, c});
         }},
        {"store credit without a customer",
         {{"payments", {{{"method", "store_credit"}, {"amount", 50}}}}, {"quotedTotal", 50}},
         409,
         "store_credit_no_customer",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutSale sale;
        if (c.setup)
            c.setup(sale);
        const Reply r = sale.checkout(c.body, {{"Idempotency-Key", std::string("refused-") + c.name}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
        sale.expectUntouched();
        // The conversion to std::string makes this a comparison of text, where == on two C strings
        // would compare pointers.
        if (c.status == 409 && std::string(c.error) == "price_changed") {
            EXPECT_DOUBLE_EQ(r.body.value("total", 0.0), 50);
            EXPECT_TRUE(r.body.contains("depositCredit"));
            // A refused command keeps no receipt: the corrected retry under the same key goes through.
            const Reply retry = sale.checkout({{"payments", {ckCash(50)}}, {"quotedTotal", 50}},
                                              {{"Idempotency-Key", std::string("refused-") + c.name}});
            EXPECT_EQ(retry.status, 200) << retry.raw;
        }
    }
    CheckoutSale sale;
    EXPECT_EQ(sale.s.post("/api/tickets/999/checkout", {{"payments", {ckCash(1)}}, {"quotedTotal", 1}}).raw,
              R"({"error":"ticket_not_found"})");
}

// The legs cover the sale before any surcharge, 50 + 53 = 60 + 43 = 103, and the quoted total
// leaves it out too. The server adds 53 x 0.03 = 1.59 to the card leg, and the card row holds the
// full charge, 54.59.
TEST(CheckoutTransaction, SurchargesTheCardLegOnly) {
    CheckoutSale sale(60, 43);
    sale.s.exec("UPDATE store_settings SET pricing_adjustment_mode = 'surcharge', surcharge_rate = 0.03");
    const Reply r = sale.checkout(
        {{"payments", {ckCash(50), {{"method", "credit_card"}, {"amount", 53}, {"card", {{"merchantOrderNo", "S1"}}}}}},
         {"quotedTotal", 103}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT adjustment FROM payments WHERE method = 'credit_card'"), 1.59);
    EXPECT_DOUBLE_EQ(sale.real("SELECT adjustment FROM payments WHERE method = 'cash'"), 0);
    EXPECT_DOUBLE_EQ(sale.real("SELECT surcharge FROM tickets WHERE id = ?", {sale.ticket}), 1.59);
    // The setting is a fraction, 0.03, but the ticket keeps the rate as a percentage, 3.
    EXPECT_DOUBLE_EQ(sale.real("SELECT surcharge_rate_percent FROM tickets WHERE id = ?", {sale.ticket}), 3);
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM card_transactions"), 54.59);
}

// The server expects 50 but the terminal charged 50.10. The difference of 0.10 is recorded as the
// payment's adjustment and the ticket's surcharge, and the checkout still succeeds.
TEST(CheckoutTransaction, TerminalChargeBeyondHalfACentIsKeptAndNoted) {
    CheckoutSale sale;
    const Reply r = sale.checkout({{"payments",
                                    {{{"method", "credit_card"},
                                      {"amount", 50},
                                      {"card", {{"merchantOrderNo", "M1"}, {"chargedAmount", 50.10}}}}}},
                                   {"quotedTotal", 50}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT adjustment FROM payments"), 0.10);
    EXPECT_DOUBLE_EQ(sale.real("SELECT surcharge FROM tickets WHERE id = ?", {sale.ticket}), 0.10);
    const auto note = sale.s.text("SELECT payment_mismatch_note FROM tickets WHERE id = ?", {sale.ticket});
    ASSERT_TRUE(note);
    EXPECT_NE(note->find("terminal charged 50.1 but server computed 50"), std::string::npos) << *note;
}

// Credit equal to the amount asked for is enough: 30 - 30 = 0, whereas 29.99 is refused above.
TEST(CheckoutTransaction, StoreCreditDrawnToZero) {
    CheckoutSale sale;
    const auto c = sale.s.exec("INSERT INTO customers (name, store_credit) VALUES ('Cora', 30)");
    sale.s.exec("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?)", {sale.ticket, c});
    const Reply r =
        sale.checkout({{"payments", {{{"method", "store_credit"}, {"amount", 30}}, ckCash(20)}}, {"quotedTotal", 50}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT store_credit FROM customers WHERE id = ?", {c}), 0);
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM store_credit_transactions WHERE type = 'redeem' AND ticket_id = ?",
                               {sale.ticket}),
                     -30);
    // The first checkout counts the visit and the spend.
    EXPECT_EQ(sale.s.integer("SELECT visit_count FROM customers WHERE id = ?", {c}), 1);
    // The spend counts the whole sale, 30 of credit plus 20 of cash.
    EXPECT_DOUBLE_EQ(sale.real("SELECT total_spend FROM customers WHERE id = ?", {c}), 50);
}

// The discount is shared by price, 8 x 37.50 / 100 = 3 and 8 x 62.50 / 100 = 5, and 100 - 8 + 10 =
// 102 is due. The first line's tip share is 1000 x 34.50 / 92 = 375 cents, the second's 625.
// Nothing leaves a fraction of a cent, so rounding plays no part.
TEST(CheckoutTransaction, DiscountSharesAndTipSplitAreWritten) {
    CheckoutSale sale(37.5, 62.5);
    const Reply r = sale.checkout({{"payments", {ckCash(102)}},
                                   {"quotedTotal", 102},
                                   {"discount", {{"amount", 8}, {"source", "manual"}}},
                                   {"tip", ckCustomTip(10)}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_share FROM ticket_services WHERE id = ?", {sale.lineA}), 3);
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_share FROM ticket_services WHERE id = ?", {sale.lineB}), 5);
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_amount FROM tickets WHERE id = ?", {sale.ticket}), 8);
    EXPECT_DOUBLE_EQ(sale.real("SELECT tip FROM tickets WHERE id = ?", {sale.ticket}), 10);
    // The tip follows the revenue: 34.50 against 57.50 of 92.00.
    EXPECT_EQ(sale.s.allocationCents(sale.ticket, "auto"),
              (std::map<std::int64_t, std::int64_t>{{sale.a, 375}, {sale.b, 625}}));
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM tip_allocations WHERE session_id = ?", {sale.session}), 2);
}

// Splitting by revenue, 30 against 20, would give 600 and 400 cents, so 200 and 800 can only be
// the shares that were sent. They add up to the tip of 1000 cents, as they must.
TEST(CheckoutTransaction, ManualTipSharesAreKeptAsGiven) {
    CheckoutSale sale;
    const Reply r =
        sale.checkout({{"payments", {ckCash(60)}},
                       {"quotedTotal", 60},
                       {"tip", ckCustomTip(10)},
                       {"tipAllocations",
                        {{{"staffId", sale.a}, {"amountCents", 200}}, {{"staffId", sale.b}, {"amountCents", 800}}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(sale.s.allocationCents(sale.ticket, "manual"),
              (std::map<std::int64_t, std::int64_t>{{sale.a, 200}, {sale.b, 800}}));
}

// With nothing to pay and an empty payment list, the server itself writes a cash payment of 0, so
// the completed ticket still has a payment row.
TEST(CheckoutTransaction, EmptyPaymentsOnAZeroTicketRecordOneCashPayment) {
    CheckoutSale sale(0, 0);
    const Reply r = sale.checkout({{"payments", CkJson::array()}, {"quotedTotal", 0}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM payments WHERE method = 'cash' AND amount = 0"), 1);
    EXPECT_EQ(sale.status(), "completed");
}

} // namespace glimmerpad::test
