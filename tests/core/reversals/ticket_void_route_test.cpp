/*
 * Voids tickets in different states of payment and checks what is given back: stock, points,
 * customer spend, gift card balances and money. A sale from the open session is voided without a
 * new payment line, while one from a closed session gets a negative line in the session open now,
 * so that case needs an open session. Money taken by card needs a terminal result that matches the
 * card part of the sale. Refusals are checked against a snapshot or the ticket's status, which
 * must stay as they were. Each test builds its own store, and the two structs below prepare the
 * cash and card sales that several of them share.
 */
#include "core/reversals/void_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {
using VoidJson = nlohmann::ordered_json;

namespace {

// A completed cash sale of 50.00 (one service line) to a customer who earned 100 points and redeemed
// 40, paid in `saleSession`.
struct VoidCashSale {
    VoidStore& s;
    std::int64_t open = 0;
    // The session the sale was paid in. It is the same as open unless the void is a late one.
    std::int64_t sale = 0;
    std::int64_t mia = 0;
    std::int64_t ticket = 0;

    // For a late void, the closed session is made first, so it comes before the open one as it
    // would in real use. Otherwise sale gets its value only once the open session exists.
    VoidCashSale(VoidStore& store, bool late) : s(store) {
        sale = late ? s.session("closed") : 0;
        open = s.session("open");
        if (!late)
            sale = open;
        // The customer starts with 500 points and 300.00 of spend. The expected values after the
        // void are worked out from these.
        mia = s.customer(500, 300, 0);
        ticket = s.ticket(0, 50, sale);
        s.exec("UPDATE tickets SET subtotal = 50, points_earned = 100, points_redeemed = 40 WHERE id = ?", {ticket});
        s.serviceLine(ticket, 50, {});
        s.linkCustomer(ticket, mia);
        s.payment(ticket, "cash", 50, 1000, sale);
    }
};

// A completed sale of 42.00 paid by card in the open session, with the card reversal hold "hold-1".
struct VoidCardSale {
    // Declared before open, because the initializer of open calls into it.
    VoidStore& s;
    std::int64_t open = s.session("open");
    std::int64_t ticket = 0;

    explicit VoidCardSale(VoidStore& store) : s(store) {
        ticket = s.ticket(0, 42, open);
        s.exec("UPDATE tickets SET subtotal = 42 WHERE id = ?", {ticket});
        s.serviceLine(ticket, 42, {});
        const auto pay = s.payment(ticket, "credit_card", 42, 1000, open);
        // The order number links the sale to its reversal: card() below names ORD-42 as the
        // original order.
        s.cardSale(ticket, pay, "ORD-42", 42, std::nullopt);
        s.hold(ticket);
    }
    // Builds the body with a terminal result for the given amount, so a test can put it a cent or
    // two off the 42.00.
    VoidJson card(double amount) const {
        return {{"cardReversal", {{"merchantOrderNo", "VOID-1"}, {"origMerchantOrderNo", "ORD-42"}, {"amount", amount}}}};
    }
};

} // namespace

// The ticket is created with totals of zero, so the amounts checked below can only come from its
// lines, added up during the void.
TEST(TicketVoid, OpenTicketGetsItsTotalsAndStockBackWithoutPayments) {
    VoidStore s;
    s.session("open");
    const auto t = s.ticket(0, 0, std::nullopt, "in_service");
    s.serviceLine(t, 30, {});
    s.serviceLine(t, 25, {});
    const auto cat = s.exec("INSERT INTO categories (name, type) VALUES ('Retail', 'product')");
    // The stock of 5 is what is left with the two bottles already on the ticket, and the product
    // tracks its inventory.
    const auto shampoo = s.exec("INSERT INTO products (name, category_id, price, stock, track_inventory) "
                                "VALUES ('Shampoo', ?, 12, 5, 1)",
                                {cat});
    s.exec("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity) VALUES (?, ?, "
           "'Shampoo', 12, 2)",
           {t, shampoo});

    // The reason is stored without the spaces around it, both on the ticket and in the audit log.
    const Reply r = s.voidTicket(t, {{"reason", "  walked out  "}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, VoidJson({{"ok", true}}));
    EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {t}), "voided");
    EXPECT_EQ(s.text("SELECT void_reason FROM tickets WHERE id = ?", {t}), "walked out");
    EXPECT_DOUBLE_EQ(s.real("SELECT subtotal FROM tickets WHERE id = ?", {t}), 55.0);
    EXPECT_DOUBLE_EQ(s.real("SELECT products_subtotal FROM tickets WHERE id = ?", {t}), 24.0);
    // 30 + 25 = 55 for the services, 2 x 12 = 24 for the products, and 79 together.
    EXPECT_DOUBLE_EQ(s.real("SELECT total FROM tickets WHERE id = ?", {t}), 79.0);
    EXPECT_EQ(s.integer("SELECT version FROM tickets WHERE id = ?", {t}), 2);
    // The 5 in stock plus the 2 taken off the ticket.
    EXPECT_EQ(s.integer("SELECT stock FROM products WHERE id = ?", {shampoo}), 7);
    EXPECT_EQ(s.count("payments"), 0);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'void' AND entity_id = ? AND reason = "
                        "'walked out' AND actor_staff_id = 9",
                        {t}),
              1);
}

// All cases share one store and one snapshot, which works because none of them may write.
TEST(TicketVoid, RefusalsBeforeTheTransactionWriteNothing) {
    VoidStore s;
    s.session("open");
    const auto open = s.ticket(0, 10, std::nullopt, "waiting");
    const auto merged = s.ticket(0, 10, std::nullopt, "merged");
    const std::string before = s.snapshot();
    struct Case {
        const char* name;
        std::int64_t ticket;
        VoidJson body;
        int status;
        std::string raw;
    };
    // A well-formed card result, so the 404 for the unknown ticket is not hiding a complaint about
    // the body.
    const VoidJson card{{"merchantOrderNo", "V"}, {"amount", 0}};
    // A reason may be left out, but one that is sent must not be blank. A decision to keep the
    // deposit takes no cents, and one to refund it must name them.
    const std::vector<Case> cases{
        {"blank reason", open, {{"reason", "   "}}, 400, R"({"error":"reason_required"})"},
        {"keep with cents", open, {{"depositDecision", {{"action", "keep"}, {"refundCents", 5}}}}, 400,
         R"({"error":"invalid_deposit_decision"})"},
        {"refund without cents", open, {{"depositDecision", {{"action", "refund"}}}}, 400,
         R"({"error":"invalid_deposit_decision"})"},
        {"merged", merged, VoidJson::object(), 409, R"({"error":"ticket_merged"})"},
        {"missing ticket with a card result", 999, {{"cardReversal", card}}, 404, R"({"error":"not_found"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.voidTicket(c.ticket, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.raw, c.raw);
    }
    EXPECT_EQ(s.snapshot(), before);
    // The same ticket can still be voided without a reason, so the refusals above left nothing in
    // its way.
    EXPECT_EQ(s.voidTicket(open, {}, {}).status, 200);
    // By now the ticket is voided, which would answer 200 to someone allowed to void. The cashier
    // gets 403, so the permission counts before the ticket's state.
    EXPECT_EQ(s.patch("/api/tickets/" + std::to_string(open) + "/void", {{"reason", "x"}}, {}, s.cashierToken).status,
              403);
}

TEST(TicketVoid, CashSaleInItsSessionLowersTheCustomerAndLateVoidBooksANegativePayment) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "same session");
        VoidStore s;
        VoidCashSale sale(s, late);
        const Reply r = s.voidTicket(sale.ticket, {});
        ASSERT_EQ(r.status, 200) << r.raw;
        if (late) {
            // The line goes into the open session, not the one the sale was paid in, so the closed
            // session keeps the totals it was closed with.
            EXPECT_EQ(s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'cash' AND amount = "
                                "-50 AND session_id = ?",
                                {sale.ticket, sale.open}),
                      1);
            // Date-time columns hold whole seconds, like every other row of the store.
            EXPECT_EQ(s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND amount < 0 AND "
                                "ABS(paid_at - CAST(strftime('%s', 'now') AS INTEGER)) < 600",
                                {sale.ticket}),
                      1);
            // Counts the rows outside the ten minutes, so one loyalty row with a wrong time is
            // enough to fail it.
            EXPECT_EQ(s.integer("SELECT COUNT(*) FROM loyalty_transactions WHERE ticket_id = ? AND "
                                "ABS(created_at - CAST(strftime('%s', 'now') AS INTEGER)) >= 600",
                                {sale.ticket}),
                      0);
        }
        // In the same session the sale's own payment stays the only row; a late void adds the
        // negative one.
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ?", {sale.ticket}), late ? 2 : 1);
        // The whole cap goes back: all 100 earned points out, the 40 redeemed back in, the spend off.
        EXPECT_EQ(s.integer("SELECT points_balance FROM customers WHERE id = ?", {sale.mia}), 440);
        // 300.00 less the 50.00 of the sale. The points above follow the same way: 500 - 100 + 40
        // = 440.
        EXPECT_DOUBLE_EQ(s.real("SELECT total_spend FROM customers WHERE id = ?", {sale.mia}), 250.0);
        // Both reversals are stored as positive numbers, and the type tells the direction: 100
        // taken away here, 40 given back below.
        EXPECT_EQ(s.integer("SELECT points FROM loyalty_transactions WHERE type = 'earn_reversal' AND ticket_id = ?",
                            {sale.ticket}),
                  100);
        EXPECT_EQ(s.integer("SELECT points FROM loyalty_transactions WHERE type = 'redeem_reversal' AND ticket_id = ?",
                            {sale.ticket}),
                  40);
        EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {sale.ticket}), "voided");
    }
}

// The card part is 42.00. 42.01 is one cent over and accepted, 41.98 is two cents under and
// refused.
TEST(TicketVoid, CardResultMustMatchTheCardPartWithinACent) {
    for (const auto& [amount, status] : std::vector<std::pair<double, int>>{{42.01, 200}, {41.98, 409}}) {
        SCOPED_TRACE(amount);
        VoidStore s;
        VoidCardSale sale(s);
        const std::string before = s.snapshot();
        const Reply r = s.voidTicket(sale.ticket, sale.card(amount), {{"X-Card-Reversal-Hold", "hold-1"}});
        ASSERT_EQ(r.status, status) << r.raw;
        if (status == 409) {
            EXPECT_EQ(r.body["error"], "card_reversal_amount_mismatch");
            // The refused void leaves the hold as well as the rows, so the device can send a
            // corrected result under it.
            EXPECT_EQ(s.snapshot(), before);
            EXPECT_TRUE(s.holdKept(sale.ticket));
            continue;
        }
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'void' AND ticket_id = ? AND "
                            "orig_merchant_order_no = 'ORD-42' AND merchant_order_no = 'VOID-1'",
                            {sale.ticket}),
                  1);
        // Once the card result is recorded, the hold has done its work and is gone.
        EXPECT_FALSE(s.holdKept(sale.ticket));
    }
}

TEST(TicketVoid, AnotherDevicesHoldRefusesAVoidWithoutATerminalResult) {
    VoidStore s;
    VoidCardSale sale(s);
    // The ticket is held under "hold-1" and the header names another id. With no terminal result
    // in the body, the void can't show that the card reversal is finished, so the ticket stays
    // completed.
    const Reply r = s.voidTicket(sale.ticket, {}, {{"X-Card-Reversal-Hold", "someone-else"}});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body["error"], "card_reversal_in_progress");
    EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {sale.ticket}), "completed");
}

// The 50.00 was paid as 30.00 by gift card and 20.00 by card, and each part goes back the way it
// came.
TEST(TicketVoid, GiftCardShareIsCreditedBackAndTheCardTakesTheRest) {
    VoidStore s;
    const auto open = s.session("open");
    const auto t = s.ticket(0, 50, open);
    s.exec("UPDATE tickets SET subtotal = 50 WHERE id = ?", {t});
    s.serviceLine(t, 50, {});
    // 10.00 is the balance left after the 30.00 was redeemed, so the card held 40.00 before the
    // sale and must hold 40.00 again.
    const auto card = s.giftCard(10);
    const auto redeem = s.giftTxn(card, "redeem", -30, 10, t);
    s.payment(t, "gift_card", 30, 1000, open);
    const auto pay = s.payment(t, "credit_card", 20, 1000, open);
    s.cardSale(t, pay, "ORD-20", 20, std::nullopt);

    // There is no hold on this ticket and none is named in a header, and the terminal result is
    // still accepted.
    VoidJson body{{"cardReversal", {{"merchantOrderNo", "V-20"}, {"origMerchantOrderNo", "ORD-20"}, {"amount", 20.0}}}};
    const Reply r = s.voidTicket(t, body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(s.real("SELECT balance FROM gift_cards WHERE id = ?", {card}), 40.0);
    // The credit points to the redeem row it reverses, which ties it to this sale and not to
    // another use of the card.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM gift_card_transactions WHERE gift_card_id = ? AND type = 'refund' AND "
                        "amount = 30 AND balance_after = 40 AND reversed_txn_id = ?",
                        {card, redeem}),
              1);
    // The card part is 20.00: a terminal result of the whole 50.00 would not have matched.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'void'"), 1);
}

TEST(TicketVoid, GiftCardsSoldOnTheTicketAreTakenBackWhole) {
    // Issue of 50.00 with a 5.00 bonus of the same sale.
    {
        VoidStore s;
        s.session("open");
        const auto t = s.ticket(0, 50, std::nullopt, "ready");
        // The balance is the 50.00 issued plus the 5.00 bonus, so nothing has been spent yet.
        const auto card = s.giftCard(55);
        const auto issue = s.giftTxn(card, "issue", 50, 50, t);
        const auto promo = s.giftTxn(card, "promo", 5, 55, t);
        ASSERT_EQ(s.voidTicket(t, {}).status, 200);
        EXPECT_DOUBLE_EQ(s.real("SELECT balance FROM gift_cards WHERE id = ?", {card}), 0.0);
        // A card issued on the voided ticket is switched off as well as emptied.
        EXPECT_EQ(s.integer("SELECT active FROM gift_cards WHERE id = ?", {card}), 0);
        const auto rows = s.db->select("SELECT amount, balance_after, reversed_txn_id FROM gift_card_transactions "
                                       "WHERE type = 'void' ORDER BY id");
        ASSERT_EQ(rows.size(), 2u);
        // The rows are undone in the order they were made: 55 - 50 leaves 5, then 5 - 5 leaves 0.
        // Each names the row it reverses.
        EXPECT_EQ(rows[0], (std::vector<db::SqlValue>{-50.0, 5.0, issue}));
        EXPECT_EQ(rows[1], (std::vector<db::SqlValue>{-5.0, 0.0, promo}));
    }
    // Top-up of 20.00 with a 2.00 promo; enough balance left, and then not.
    for (const auto& [balance, status] : std::vector<std::pair<double, int>>{{100, 200}, {21, 409}}) {
        SCOPED_TRACE(balance);
        VoidStore s;
        s.session("open");
        const auto t = s.ticket(0, 20, std::nullopt, "ready");
        const auto card = s.giftCard(balance);
        // The balances of 80 and 82 in these rows are history and differ from what the card holds
        // now. The void has to count down from the card's own balance.
        s.giftTxn(card, "topup", 20, 80, t);
        s.giftTxn(card, "promo", 2, 82, t);
        const std::string before = s.snapshot();
        const Reply r = s.voidTicket(t, {});
        ASSERT_EQ(r.status, status) << r.raw;
        if (status == 409) {
            EXPECT_EQ(r.body["error"], "gift_card_used");
            EXPECT_EQ(s.snapshot(), before);
            continue;
        }
        // 100 - 20 - 2 = 78. The card was not issued on this ticket, so it keeps the rest.
        EXPECT_DOUBLE_EQ(s.real("SELECT balance FROM gift_cards WHERE id = ?", {card}), 78.0);
        const auto rows =
            s.db->select("SELECT amount, balance_after FROM gift_card_transactions WHERE type = 'void' ORDER BY id");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (std::vector<db::SqlValue>{-20.0, 80.0}));
        EXPECT_EQ(rows[1], (std::vector<db::SqlValue>{-2.0, 78.0}));
    }
    // An issued card already spent from.
    VoidStore s;
    s.session("open");
    const auto t = s.ticket(0, 50, std::nullopt, "ready");
    const auto card = s.giftCard(30);
    // Issued with 50.00, of which 20.00 was spent elsewhere. The 30.00 left can't cover the whole
    // issue, so the void is refused.
    s.giftTxn(card, "issue", 50, 50, t);
    s.giftTxn(card, "redeem", -20, 30, std::nullopt);
    const Reply r = s.voidTicket(t, {});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body["error"], "gift_card_used");
}

TEST(TicketVoid, ASecondVoidRecordsOnlyTheCardResult) {
    VoidStore s;
    VoidCashSale sale(s, false);
    ASSERT_EQ(s.voidTicket(sale.ticket, {}).status, 200);
    // Counted after the first void, so its own audit rows are included and the second void must
    // add none.
    const auto audits = s.count("audit_log");
    // A terminal result that arrives after the ticket was voided is still recorded, so the card
    // transaction isn't lost.
    const Reply r = s.voidTicket(sale.ticket, {{"cardReversal", {{"merchantOrderNo", "V2"}, {"amount", 0}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.count("card_transactions"), 1);
    EXPECT_EQ(s.count("audit_log"), audits);
    // Still 440 as after the first void. Reversing the points again would give 440 - 100 + 40 =
    // 380.
    EXPECT_EQ(s.integer("SELECT points_balance FROM customers WHERE id = ?", {sale.mia}), 440);
}

// The ticket has no payments, so there is no money to pay out. The whole request is refused, and
// the ticket isn't voided without the payout either.
TEST(TicketVoid, CardPayoutWithNothingToGiveBackIsRefused) {
    VoidStore s;
    s.session("open");
    const auto t = s.ticket(0, 0, std::nullopt, "waiting");
    const Reply r = s.voidTicket(t, {{"refundPayout", {{"method", "credit_card"}, {"amount", 5}, {"bookOnly", true}}}});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body["error"], "payout_not_available");
    EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {t}), "waiting");
}

// The sale was paid in a session that is closed, so its void needs a negative payment line, and
// there is no open session to book it in.
TEST(TicketVoid, WithoutAnOpenSessionALateVoidAnswersTheSessionCode) {
    VoidStore s;
    const auto closed = s.session("closed");
    const auto t = s.ticket(0, 20, closed);
    s.serviceLine(t, 20, {});
    s.payment(t, "cash", 20, 1000, closed);
    const Reply r = s.voidTicket(t, {});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body["error"], "no_open_session");
    EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {t}), "completed");
}

} // namespace glimmerpad::test

namespace glimmerpad::test {

TEST(TicketVoid, APackageSoldInAClosedSessionCannotBeVoided) {
    VoidStore s;
    const auto closed = s.session("closed");
    // With a session open, the void can't be refused for lack of one, which leaves the package as
    // the reason.
    s.session("open");
    const auto mia = s.customer();
    const auto t = s.ticket(0, 40, closed);
    s.exec("UPDATE tickets SET package_subtotal = 40 WHERE id = ?", {t});
    s.exec("INSERT INTO ticket_packages (ticket_id, package_id, customer_id, price, tax) VALUES (?, 1, ?, 40, 0)",
           {t, mia});
    // The sale is kept in two places: the line on the ticket above and the package the customer
    // owns, which points back to the ticket.
    const auto pkg = s.exec("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, status, "
                            "ticket_id, purchased_at) VALUES (?, 1, 'Ten cuts', 'sessions', 40, 'active', ?, 1)",
                            {mia, t});
    // The purchase is the package's only transaction, so nothing has been used from it. The
    // refusal comes from the closed session and not from spent visits.
    s.exec("INSERT INTO customer_package_transactions (customer_package_id, type, created_at) VALUES (?, 'purchase', 2)",
           {pkg});
    s.payment(t, "cash", 40, 1000, closed);
    const std::string before = s.snapshot();
    const Reply r = s.voidTicket(t, {});
    EXPECT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), "package_void_late");
    EXPECT_EQ(s.snapshot(), before);
}

} // namespace glimmerpad::test
