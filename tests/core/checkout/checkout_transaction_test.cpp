/*
 * Runs whole checkouts against a stored ticket and checks both the reply and the rows left behind:
 * payments, card transactions, line shares, commissions, tips, packages, gift cards and the sync
 * outbox. A test builds a CheckoutSale, shapes settings and stored value with SQL, sends the body
 * and then reads the tables back. The shaping has to come before the checkout, because a settled
 * ticket is closed to a new one. Refusals are checked for their error code and for leaving the
 * sale as it was. Request amounts are decimals, while tip shares, e-gift deductions and booking
 * deposits are integer cents.
 */
#include "core/checkout/checkout_fixture.h"
#include "core/checkout/checkout_transaction.h"
#include "core/pricing/random_cart.h"
#include "core/stored_value/voucher_redeem.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace glimmerpad;
namespace glimmerpad::test {

// Pays 50.00 as 20.00 in cash and 30.00 by card, then sends the same request twice more. With the
// same key the first answer comes back and no row is added; without a key the closed ticket is
// refused.
TEST(CheckoutTransaction, SettlesByCashAndCardAndAnswersARepeatFromItsReceipt) {
    CheckoutSale sale;
    const CkJson body{
        {"payments",
         {ckCash(20),
          {{"method", "credit_card"}, {"amount", 30}, {"card", {{"merchantOrderNo", "ORD-7"}, {"transNo", "T7"}}}}}},
        {"quotedTotal", 50}};
    // The key ties the repeat to its receipt, so the second call has to pass this same map.
    const std::map<std::string, std::string> key{{"Idempotency-Key", "co-1"}};
    const Reply r = sale.checkout(body, key);
    // An ASSERT here ends the test at once, since the row checks below mean nothing if the sale
    // did not go through.
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.raw, R"({"ok":true})");
    EXPECT_EQ(sale.status(), "completed");
    EXPECT_DOUBLE_EQ(sale.real("SELECT total FROM tickets WHERE id = ?", {sale.ticket}), 50);
    EXPECT_DOUBLE_EQ(sale.real("SELECT subtotal FROM tickets WHERE id = ?", {sale.ticket}), 50);
    // Both legs must be booked to the session that was open at the sale, not just to the ticket.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND session_id = ?",
                             {sale.ticket, sale.session}),
              2);
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM payments WHERE method = 'cash'"), 20);
    // The terminal's order number is stored with the card transaction, which is found through the
    // id of its payment row.
    EXPECT_EQ(sale.s.text("SELECT merchant_order_no FROM card_transactions WHERE payment_id = "
                          "(SELECT id FROM payments WHERE method = 'credit_card')"),
              "ORD-7");
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM card_transactions"), 30);
    // Completing the sale also completes its two service lines and stamps each with a time.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM ticket_services WHERE status = 'completed' AND completed_at "
                             "IS NOT NULL"),
              2);

    // The ticket is already completed by now, so a 200 can come from the stored receipt alone.
    // Without the receipt this call would end like the keyless one below.
    const Reply again = sale.checkout(body, key);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.raw, r.raw);
    EXPECT_EQ(sale.s.count("payments"), 2);
    EXPECT_EQ(sale.s.count("card_transactions"), 1);

    // No key is sent, so nothing marks this as a repeat and the state of the ticket decides. The
    // counts stay at two payments, which shows the customer is not charged again.
    const Reply fresh = sale.checkout(body);
    EXPECT_EQ(fresh.status, 409);
    EXPECT_EQ(fresh.raw, R"({"error":"ticket_closed"})");
    EXPECT_EQ(sale.s.count("payments"), 2);
}

// Each case breaks one rule of an otherwise payable sale and expects its status and error code.
// The checks after the reply hold for every case: no receipt, no points booked and no visit
// counted, besides the sale itself being untouched.
TEST(CheckoutTransaction, RefusalsLeaveNoRows) {
    struct Case {
        const char* name;
        CkJson body;
        int status;
        const char* error;
        // Prepares the stored rows a case needs after the sale is built and before the checkout.
        // It may be empty.
        std::function<void(CheckoutSale&)> setup;
    };
    // Outside the broken rule the figures agree. In the case of the short store-credit draw the
    // balance of 30.00 covers its leg, and it is the sum of 30.00 and 19.98 that misses the 50.00.
    // The last tip case sends an empty share list, which counts as shares adding up to 0 of 1000
    // cents; leaving the list out altogether asks for the automatic split instead.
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
         [](CheckoutSale& s) {
             // There is no WHERE, so no session is left open that could take the payments.
             s.s.exec("UPDATE business_sessions SET status = 'closed'");
             s.s.withoutAutomaticOpen();
         }},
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
             // The balance is 29.99 against a leg of 30.00. The legs add up to the full 50.00, so
             // the balance is the one thing wrong.
             s.customer(29.99);
         }},
        {"paid short after a store-credit draw",
         {{"payments", {{{"method", "store_credit"}, {"amount", 30}}, ckCash(19.98)}}, {"quotedTotal", 50}},
         409,
         "payment_total_mismatch",
         [](CheckoutSale& s) { s.customer(30); }},
        {"points below the store's minimum",
         {{"payments", {ckCash(50)}}, {"quotedTotal", 50}, {"loyalty", {{"redeemPoints", 40}}}},
         409,
         "insufficient_points",
         [](CheckoutSale& s) {
             // The minimum is 50 points and the request redeems 40. The balance of 500 set next
             // would cover it, so the refusal comes from the minimum although the error speaks of
             // insufficient points.
             s.s.exec("UPDATE store_settings SET loyalty_enabled = 1, loyalty_min_redeem_points = 50");
             s.s.exec("UPDATE customers SET points_balance = 500 WHERE id = ?", {s.customer(0)});
         }},
        {"more points than the total",
         {{"payments", {ckCash(50)}}, {"quotedTotal", 50}, {"loyalty", {{"redeemPoints", 6000}}}},
         409,
         "insufficient_points",
         [](CheckoutSale& s) {
             // The balance of 9000 covers the 6000 points asked for. What refuses the request is
             // their worth against a 50.00 ticket, reported with the same error code as too few
             // points.
             s.s.exec("UPDATE store_settings SET loyalty_enabled = 1");
             s.s.exec("UPDATE customers SET points_balance = 9000 WHERE id = ?", {s.customer(0)});
         }},
        {"store credit without a customer",
         {{"payments", {{{"method", "store_credit"}, {"amount", 50}}}}, {"quotedTotal", 50}},
         409,
         "store_credit_no_customer",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sale for each case keeps one case's settings and customer away from the next.
        CheckoutSale sale;
        // Calling an empty std::function throws, so the cases without a setup must skip this.
        if (c.setup)
            c.setup(sale);
        // The key is made from the case name and sent with a request that will fail, so that the
        // missing receipt can be checked below and the key used again for the retry.
        const Reply r = sale.checkout(c.body, {{"Idempotency-Key", std::string("refused-") + c.name}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
        sale.expectUntouched();
        EXPECT_EQ(sale.s.count("idempotency_keys"), 0) << "a refused command keeps no receipt";
        EXPECT_EQ(sale.s.count("loyalty_transactions"), 0);
        // A successful first checkout raises the customer's visit count, so a refused one must
        // leave it at zero.
        EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM customers WHERE visit_count > 0"), 0);
        // These cases get more than an error: the answer carries the store's own total of 50.00
        // and the deposit credit, which is what a client needs to quote again.
        if (c.status == 409 && std::string(c.error) == "price_changed") {
            EXPECT_DOUBLE_EQ(r.body.value("total", 0.0), 50);
            EXPECT_TRUE(r.body.contains("depositCredit"));
            // A refused command keeps no receipt: the corrected retry under the same key goes through.
            const Reply retry = sale.checkout({{"payments", {ckCash(50)}}, {"quotedTotal", 50}},
                                              {{"Idempotency-Key", std::string("refused-") + c.name}});
            // The retry runs on the same sale, so it also proves that the refusal left the ticket
            // open.
            EXPECT_EQ(retry.status, 200) << retry.raw;
        }
    }
    // The ticket number is looked for before the money is judged: a ticket that does not exist is
    // reported as such, although the body would not fit the sale either.
    CheckoutSale sale;
    EXPECT_EQ(sale.s.post("/api/tickets/999/checkout", {{"payments", {ckCash(1)}}, {"quotedTotal", 1}}).raw,
              R"({"error":"ticket_not_found"})");
}

// Puts a negative or zero leg of each kind in front of a cash leg that makes up the difference,
// and expects the leg itself to be refused.
TEST(CheckoutTransaction, ALegThatWouldPayTheCustomerIsRefused) {
    // A store-credit leg of −50.00 beside 85.00 in cash on a 35.00 ticket once gave a customer without
    // credit 50.00 of it: every tender is refused below zero, stored value at zero too.
    struct Case {
        const char* name;
        CkJson leg;
        double cash; // the rest of the 35.00, in cash
        int status;
        const char* error;
    };
    // The two legs add up to 35.00 in every case, for example -50 and 85, or -5 and 40, so the
    // check on the sum cannot be what refuses them. Gift cards answer with an error code of their
    // own. The last case marks the limit of the rule: a cash leg of zero beside the full amount is
    // accepted.
    const Case cases[] = {
        {"store credit below zero", {{"method", "store_credit"}, {"amount", -50}}, 85, 409, "payment_amount_invalid"},
        {"store credit of nothing", {{"method", "store_credit"}, {"amount", 0}}, 35, 409, "payment_amount_invalid"},
        {"value package below zero", {{"method", "package"}, {"amount", -5}, {"customerPackageId", 1}}, 40, 409,
         "payment_amount_invalid"},
        {"value package of nothing", {{"method", "package"}, {"amount", 0}, {"customerPackageId", 1}}, 35, 409,
         "payment_amount_invalid"},
        {"gift card below zero", {{"method", "gift_card"}, {"amount", -5}, {"code", "GC-1"}}, 40, 409,
         "gift_card_amount_invalid"},
        {"gift card of nothing", {{"method", "gift_card"}, {"amount", 0}, {"code", "GC-1"}}, 35, 409,
         "gift_card_amount_invalid"},
        {"e-gift card below zero", {{"method", "egift_card"}, {"amount", -5}, {"egiftDeductionId", 1}}, 40, 409,
         "payment_amount_invalid"},
        {"e-gift card of nothing", {{"method", "egift_card"}, {"amount", 0}, {"egiftDeductionId", 1}}, 35, 409,
         "payment_amount_invalid"},
        {"cash below zero", ckCash(-5), 40, 409, "payment_amount_invalid"},
        {"card below zero",
         {{"method", "credit_card"}, {"amount", -5}, {"card", {{"merchantOrderNo", "N-1"}}}},
         40,
         409,
         "payment_amount_invalid"},
        {"own tender below zero", {{"method", "custom:Check"}, {"amount", -5}}, 40, 409, "payment_amount_invalid"},
        {"online deposit below zero", {{"method", "online_deposit"}, {"amount", -5}}, 40, 409,
         "payment_amount_invalid"},
        {"a cash leg of nothing is no refusal", ckCash(0), 35, 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two lines of 20.00 and 15.00 make the 35.00 that all cases quote.
        CheckoutSale sale(20, 15);
        const auto cora = sale.customer(0);
        // The card exists and is active, so a gift card leg is not refused for an unknown or
        // blocked code.
        sale.s.exec("INSERT INTO gift_cards (code, balance, active) VALUES ('GC-1', 0, 1)");
        // The custom tender has to be on the store's list, or custom:Check would be refused as an
        // unknown payment method before its amount mattered.
        sale.s.exec("INSERT INTO payment_types (name, sort_order, is_active, created_at) VALUES ('Check', 1, 1, 0)");
        const Reply r = sale.checkout({{"payments", {c.leg, ckCash(c.cash)}}, {"quotedTotal", 35}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
        // Both balances start at zero and are checked in the accepted case as well. A negative leg
        // that got through would show up here as a gain for the customer.
        EXPECT_DOUBLE_EQ(sale.real("SELECT store_credit FROM customers WHERE id = ?", {cora}), 0);
        EXPECT_DOUBLE_EQ(sale.real("SELECT balance FROM gift_cards"), 0);
        // The accepted case does settle the ticket, so the check for an untouched sale applies to
        // the refusals alone.
        if (c.status != 200)
            sale.expectUntouched();
    }
}

// Splits a 103.00 ticket into 50.00 cash and 53.00 card under a 3 % surcharge. The surcharge is
// 53.00 × 0.03 = 1.59, and nothing is added for the cash.
TEST(CheckoutTransaction, SurchargesTheCardLegOnly) {
    CheckoutSale sale(60, 43);
    sale.s.exec("UPDATE store_settings SET pricing_adjustment_mode = 'surcharge', surcharge_rate = 0.03");
    // The quoted total and the legs leave the surcharge out: 50 and 53 make 103. The checkout
    // works out the 1.59 itself and adds it on top.
    const Reply r = sale.checkout(
        {{"payments", {ckCash(50), {{"method", "credit_card"}, {"amount", 53}, {"card", {{"merchantOrderNo", "S1"}}}}}},
         {"quotedTotal", 103}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT adjustment FROM payments WHERE method = 'credit_card'"), 1.59);
    EXPECT_DOUBLE_EQ(sale.real("SELECT adjustment FROM payments WHERE method = 'cash'"), 0);
    EXPECT_DOUBLE_EQ(sale.real("SELECT surcharge FROM tickets WHERE id = ?", {sale.ticket}), 1.59);
    // The setting holds the rate as a fraction, 0.03, while the ticket keeps it as a percentage,
    // 3.
    EXPECT_DOUBLE_EQ(sale.real("SELECT surcharge_rate_percent FROM tickets WHERE id = ?", {sale.ticket}), 3);
    // The card transaction holds what the card was charged, 53.00 plus 1.59, and not the bare leg.
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM card_transactions"), 54.59);
}

// The terminal reports 50.10 for a leg of 50.00. The money has already been taken from the card,
// so the sale goes through and the 0.10 is kept as an adjustment on the payment and as surcharge
// on the ticket.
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
    // The note is an optional text. Without this ASSERT the next line would dereference an empty
    // one if no note was written.
    ASSERT_TRUE(note);
    // The amounts appear in the note without trailing zeros, so the text to look for has 50.1 and
    // not 50.10.
    EXPECT_NE(note->find("terminal charged 50.1 but server computed 50"), std::string::npos) << *note;
}

// Spends a balance of 30.00 to the last cent, the accepted counterpart of the refusal at 29.99.
TEST(CheckoutTransaction, StoreCreditDrawnToZero) {
    CheckoutSale sale;
    const auto c = sale.customer(30);
    const Reply r =
        sale.checkout({{"payments", {{{"method", "store_credit"}, {"amount", 30}}, ckCash(20)}}, {"quotedTotal", 50}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT store_credit FROM customers WHERE id = ?", {c}), 0);
    // A draw is booked with a negative amount, so the ledger row of -30 matches the fall in the
    // balance from 30 to 0.
    EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM store_credit_transactions WHERE type = 'redeem' AND ticket_id = ?",
                               {sale.ticket}),
                     -30);
    // The first checkout counts the visit and the spend.
    EXPECT_EQ(sale.s.integer("SELECT visit_count FROM customers WHERE id = ?", {c}), 1);
    // The spend counts the whole 50.00, including the 30.00 paid from store credit.
    EXPECT_DOUBLE_EQ(sale.real("SELECT total_spend FROM customers WHERE id = ?", {c}), 50);
}

// Spreads a manual discount of 8.00 and a tip of 10.00 over lines of 37.50 and 62.50. The total is
// 100.00 - 8.00 + 10.00 = 102.00.
TEST(CheckoutTransaction, DiscountSharesAndTipSplitAreWritten) {
    CheckoutSale sale(37.5, 62.5);
    const Reply r = sale.checkout({{"payments", {ckCash(102)}},
                                   {"quotedTotal", 102},
                                   {"discount", {{"amount", 8}, {"source", "manual"}}},
                                   {"tip", ckCustomTip(10)}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // The discount is shared by price: 8.00 × 37.50 / 100.00 is 3.00 for the first line, which
    // leaves 5.00 for the second.
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_share FROM ticket_services WHERE id = ?", {sale.lineA}), 3);
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_share FROM ticket_services WHERE id = ?", {sale.lineB}), 5);
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_amount FROM tickets WHERE id = ?", {sale.ticket}), 8);
    EXPECT_DOUBLE_EQ(sale.real("SELECT tip FROM tickets WHERE id = ?", {sale.ticket}), 10);
    // The tip follows the revenue: 34.50 against 57.50 of 92.00.
    EXPECT_EQ(sale.s.allocationCents(sale.ticket, "auto"),
              (std::map<std::int64_t, std::int64_t>{{sale.a, 375}, {sale.b, 625}}));
    // Each staff member's share is one row, booked to the session of the sale.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM tip_allocations WHERE session_id = ?", {sale.session}), 2);
}

// The given shares of 200 and 800 cents add up to the tip of 10.00, as they must to be accepted.
// They are stored as manual rows and are not recalculated from the revenue of the lines.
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

// A ticket worth nothing can be closed with an empty payment list. It still gets one cash row of
// 0.00, so a completed ticket is not left without a payment.
TEST(CheckoutTransaction, EmptyPaymentsOnAZeroTicketRecordOneCashPayment) {
    CheckoutSale sale(0, 0);
    const Reply r = sale.checkout({{"payments", CkJson::array()}, {"quotedTotal", 0}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM payments WHERE method = 'cash' AND amount = 0"), 1);
    EXPECT_EQ(sale.status(), "completed");
}

// The body is a valid sale, and the epoch header alone causes the refusal. The answer asks for a
// review instead of a plain retry, and the key sent with the request leaves no receipt behind.
TEST(CheckoutTransaction, StaleMutationEpochIsRefusedWithoutRows) {
    CheckoutSale sale;
    const Reply r = sale.checkout({{"payments", {ckCash(50)}}, {"quotedTotal", 50}},
                                  {{"Idempotency-Key", "epoch-1"}, {"X-Mutation-Epoch", "an-epoch-before-a-restore"}});
    EXPECT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), "mutation_context_changed");
    EXPECT_EQ(r.body.value("requiresReview", false), true);
    sale.expectUntouched();
    EXPECT_EQ(sale.s.count("idempotency_keys"), 0);
}

// An 8 % tier rate on 100.00 takes off 8.00, shared as 3.00 and 5.00 like a manual discount of
// that size. The difference lies in the ticket row: the subtotal is already the reduced 92.00 and
// the discount amount stays null.
TEST(CheckoutTransaction, TierDiscountIsSharedOverTheLines) {
    CheckoutSale sale(37.5, 62.5);
    sale.s.exec("INSERT INTO membership_tiers (name, min_spend, discount_rate) VALUES ('Gold', 0, 0.08)");
    sale.customer(0);
    // The rate in the request is the one stored for the tier, and the quoted total of 92.00
    // already has it taken off.
    const Reply r = sale.checkout({{"payments", {ckCash(92)}}, {"quotedTotal", 92}, {"tierDiscountRate", 0.08}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_share FROM ticket_services WHERE id = ?", {sale.lineA}), 3);
    EXPECT_DOUBLE_EQ(sale.real("SELECT discount_share FROM ticket_services WHERE id = ?", {sale.lineB}), 5);
    EXPECT_DOUBLE_EQ(sale.real("SELECT subtotal FROM tickets WHERE id = ?", {sale.ticket}), 92);
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM tickets WHERE id = ? AND discount_amount IS NULL", {sale.ticket}),
              1)
        << "a tier discount is no manual discount";
}

// The tip is reckoned on lines plus tax here: 100.00 + 8.25 = 108.25. With the rounded tip of
// 10.83 the total is 119.08, and the quote has to match it to the cent.
TEST(CheckoutTransaction, TipOnATaxedBaseIsRoundedToTheCent) {
    CheckoutSale sale(60, 40);
    sale.s.exec("UPDATE store_settings SET service_tax_rate = 0.0825, tip_base_includes_tax = 1");
    // 10 % of 108.25 is 10.825, which rounds half away from zero to 10.83.
    const Reply r = sale.checkout(
        {{"payments", {{{"method", "credit_card"}, {"amount", 119.08}, {"card", {{"merchantOrderNo", "TIP-1"}}}}}},
         {"quotedTotal", 119.08},
         {"tip", {{"rate", 0.10}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT tip FROM tickets WHERE id = ?", {sale.ticket}), 10.83);
    EXPECT_DOUBLE_EQ(sale.real("SELECT tax FROM tickets WHERE id = ?", {sale.ticket}), 8.25);
    EXPECT_DOUBLE_EQ(sale.real("SELECT tip_amount FROM card_transactions"), 10.83) << "the one card leg carries the tip";
    // The rounded tip of 1083 cents is split 60 to 40. That gives 649.8 and 433.2, stored as 650
    // and 433, which still add up to 1083.
    EXPECT_EQ(sale.s.allocationCents(sale.ticket, "auto"),
              (std::map<std::int64_t, std::int64_t>{{sale.a, 650}, {sale.b, 433}}));
}

// Asks for a quote of two lines with a discount, then checks out the same sale and compares the
// commission stored for each line with the one previewed. One line is paid by percentage and the
// other by a flat amount, so both ways of reckoning are covered.
TEST(CheckoutTransaction, CommissionSnapshotEqualsThePreview) {
    CheckoutSale sale(37.5, 62.5);
    const auto hair = sale.s.category("Hair", "service");
    const auto cut = sale.s.service(hair, "Cut", {{"price", 37.5}});
    // Without a WHERE both lines get the same service. Their prices stay apart, as the quote below
    // sends 37.50 and 62.50 for them.
    sale.s.exec("UPDATE ticket_services SET service_id = ?", {cut});
    sale.s.exec("UPDATE staff SET default_commission_rate = 0.4, commission_type = 'percent' WHERE id = ?", {sale.a});
    sale.s.exec("UPDATE staff SET commission_type = 'flat', commission_flat = 7 WHERE id = ?", {sale.b});
    // With commission_on_discounted set, a percentage is taken from the price less the line's
    // discount share. The expected 13.80 rests on it: 40 % of the full 37.50 would be 15.00.
    sale.s.exec("UPDATE store_settings SET commission_mode = 'staff_rate', commission_on_discounted = 1");
    const CkJson lines{{"services",
                        {{{"ticketLineId", sale.lineA}, {"serviceId", cut}, {"price", 37.5}, {"staffId", sale.a}},
                         {{"ticketLineId", sale.lineB}, {"serviceId", cut}, {"price", 62.5}, {"staffId", sale.b}}}}};
    // The quote takes the discount as a type and a value, while the checkout takes an amount and a
    // source. Both say 8.00 here, which the comparison depends on.
    const Reply preview = sale.s.call(
        "POST", "/api/checkout/quote",
        CkJson{{"lines", lines}, {"collectedFromTicketId", sale.ticket}, {"discount", {{"type", "fixed"}, {"value", 8}}}}
            .dump(),
        sale.s.cashierToken);
    ASSERT_EQ(preview.status, 200) << preview.raw;
    // 40 % of 37.50 less its 3.00 share; the flat rate pays 7.00 whatever the price.
    EXPECT_EQ(preview.body["commissionPreview"]["services"], CkJson({13.8, 7.0}));

    // 100.00 less the discount of 8.00 leaves 92.00; there is no tax or tip in this sale.
    const Reply r = sale.checkout(
        {{"payments", {ckCash(92)}}, {"quotedTotal", 92}, {"discount", {{"amount", 8}, {"source", "manual"}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto snapshot = [&](std::int64_t line) {
        return sale.real("SELECT commission_amount FROM staff_assignments WHERE ticket_service_id = ?", {line});
    };
    // The stored figures are compared with the previewed ones and not with literals, so the test
    // fails when either side is changed alone.
    EXPECT_DOUBLE_EQ(snapshot(sale.lineA), preview.body["commissionPreview"]["services"][0].get<double>());
    EXPECT_DOUBLE_EQ(snapshot(sale.lineB), preview.body["commissionPreview"]["services"][1].get<double>());
    // The line also keeps the 3.00 by which its commission base was reduced.
    EXPECT_DOUBLE_EQ(sale.real("SELECT commission_discount FROM ticket_services WHERE id = ?", {sale.lineA}), 3);
    // The assignment records how the commission was reckoned, its type and flat rate, beside the
    // resulting amount.
    EXPECT_EQ(sale.s.text("SELECT commission_type FROM staff_assignments WHERE ticket_service_id = ?", {sale.lineB}),
              "flat");
    EXPECT_DOUBLE_EQ(
        sale.real("SELECT commission_flat FROM staff_assignments WHERE ticket_service_id = ?", {sale.lineB}), 7);
}

// What the cloud sync reads of a sale: every row it writes, in the order written, each line once. The
// lines' writes are grouped into few statements; the entries must stay those of one write per row,
// also where a line's second staff member was assigned after the next line's first.
TEST(CheckoutTransaction, TheSaleLeavesItsOutboxEntriesInWritingOrder) {
    // Builds a sale with shared work, a line finished early and products with and without a
    // seller, then compares the whole outbox with a list in exact order. The total is 30 + 20 + 25
    // for the services and 10 + 2 × 5 + 4 for the products, 99.00 in all.
    CheckoutSale sale(30, 20);
    sale.s.exec("UPDATE staff SET default_commission_rate = 0.4, commission_type = 'percent' WHERE id = ?", {sale.a});
    sale.s.exec("UPDATE staff SET commission_type = 'flat', commission_flat = 7 WHERE id = ?", {sale.b});
    sale.s.exec("UPDATE store_settings SET commission_mode = 'staff_rate', product_commission_rate = 0.1");
    const auto lineC = sale.s.serviceLine(sale.ticket, 25, {{sale.a, 1}});
    sale.s.exec("UPDATE ticket_services SET status = 'in_service' WHERE id = ?", {lineC});
    // Work finished before the sale keeps the time it was finished.
    const std::int64_t finishedB = 1'700'000'000;
    sale.s.exec("UPDATE ticket_services SET status = 'completed', completed_at = ? WHERE id = ?",
                {finishedB, sale.lineB});
    // The first line's work is halved between two people. The second half is inserted now, after
    // the assignments of the other lines, which gives it the highest id.
    sale.s.exec("UPDATE staff_assignments SET ratio = 0.5 WHERE ticket_service_id = ?", {sale.lineA});
    const auto lateA = sale.s.exec("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio) VALUES (?, ?, 0.5)",
                                   {sale.lineA, sale.b});
    const auto product = [&](double price, std::int64_t quantity, std::optional<std::int64_t> seller) {
        // A missing seller is stored as NULL, which later leaves that product without a
        // commission.
        return sale.s.exec("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, "
                           "seller_staff_id) VALUES (?, 1, 'Gel', ?, ?, ?)",
                           {sale.ticket, price, quantity, seller ? db::SqlValue(*seller) : db::SqlValue(nullptr)});
    };
    const auto p1 = product(10, 1, sale.a);
    const auto p2 = product(5, 2, sale.b);
    const auto p3 = product(4, 1, std::nullopt);
    const auto assignment = [&](std::int64_t line, std::int64_t staff) {
        return sale.s.integer("SELECT id FROM staff_assignments WHERE ticket_service_id = ? AND staff_id = ?",
                              {line, staff});
    };
    const auto a1 = assignment(sale.lineA, sale.a), b1 = assignment(sale.lineB, sale.b), c1 = assignment(lineC, sale.a);
    // The order check needs this gap between ids. By id alone the late assignment would come after
    // the second line's, while the outbox must list it with the first line. If the ids ever ran in
    // line order, the test could no longer tell the two orders apart.
    ASSERT_LT(b1, lateA);
    // Empties the outbox after the last setup statement, so what is read below was written by the
    // checkout.
    sale.s.exec("DELETE FROM sync_outbox");

    const Reply r = sale.checkout({{"payments", {ckCash(99)}}, {"quotedTotal", 99}}, {{"Idempotency-Key", "co-outbox"}});
    ASSERT_EQ(r.status, 200) << r.raw;

    // Each row becomes one string of table, key and operation, read in sequence order, so a single
    // comparison covers content, order and duplicates.
    std::vector<std::string> outbox;
    for (const auto& row : sale.s.db->select("SELECT table_name, row_pk, op FROM sync_outbox ORDER BY seq"))
        outbox.push_back(std::get<std::string>(row[0]) + "/" + std::get<std::string>(row[1]) + "/" +
                         std::get<std::string>(row[2]));
    const auto entry = [](const char* table, std::int64_t id, const char* op = "update") {
        return std::string(table) + "/" + std::to_string(id) + "/" + op;
    };
    const std::int64_t payment = sale.s.integer("SELECT id FROM payments WHERE ticket_id = ?", {sale.ticket});
    // The expected list follows the order of writing: payment, service lines, products,
    // assignments, ticket and last the receipt. Changing the order in which the checkout writes
    // its rows changes what this test sees.
    std::vector<std::string> expected{entry("payments", payment, "insert")};
    // Each line once, with its taxes, discount shares, commission and completion together.
    for (const auto line : {sale.lineA, sale.lineB, lineC})
        expected.push_back(entry("ticket_services", line));
    for (const auto line : {p1, p2, p3})
        expected.push_back(entry("ticket_products", line));
    for (const auto id : {a1, lateA, b1, c1}) // line by line, each line's staff in id order
        expected.push_back(entry("staff_assignments", id));
    expected.push_back(entry("tickets", sale.ticket));
    // The receipt's key is the idempotency key itself, not a row number, so the entry helper does
    // not fit it.
    expected.push_back("idempotency_keys/co-outbox/insert");
    EXPECT_EQ(outbox, expected);
    EXPECT_EQ(sale.s.integer("SELECT completed_at FROM ticket_services WHERE id = ?", {sale.lineB}), finishedB);
    // The first and third lines were unfinished and are completed by the sale, with a time of its
    // own. The line finished earlier keeps its time, as checked just above.
    for (const auto line : {sale.lineA, lineC})
        EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM ticket_services WHERE id = ? AND status = 'completed' AND "
                                 "completed_at IS NOT NULL AND completed_at <> ?",
                                 {line, finishedB}),
                  1);

    const auto commission = [&](const char* table, std::int64_t id) {
        return sale.real(std::string("SELECT commission_amount FROM ") + table + " WHERE id = ?", {id});
    };
    // The first line pays 40 % of 30.00 for half the work, 6.00, and half of the flat 7.00 to the
    // second person, 3.50. The second line pays the full flat 7.00 and the third 40 % of 25.00,
    // 10.00.
    EXPECT_DOUBLE_EQ(commission("staff_assignments", a1), 6);
    EXPECT_DOUBLE_EQ(commission("staff_assignments", lateA), 3.5);
    EXPECT_DOUBLE_EQ(commission("staff_assignments", b1), 7);
    EXPECT_DOUBLE_EQ(commission("staff_assignments", c1), 10);
    // Products pay 10 % of price times quantity: 10.00 × 1 and 5.00 × 2 both give 1.00.
    EXPECT_DOUBLE_EQ(commission("ticket_products", p1), 1);
    EXPECT_DOUBLE_EQ(commission("ticket_products", p2), 1);
    // Without a seller the commission is null and not zero.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM ticket_products WHERE id = ? AND commission_amount IS NULL", {p3}), 1);
}

// Quotes forty generated tickets from their stored rows and checks each one out with the quoted
// figures. The checkout refuses a total that differs from its own, so a 200 already means that
// both calculations agree; the stored total is then compared as well.
TEST(CheckoutTransaction, QuoteOfTheStoredTicketEqualsTheCheckoutTotal) {
    // One generator with a fixed seed serves all rounds, and the round number in the trace tells
    // which cart failed.
    RandomCartGenerator gen(20261217);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const RandomCart cart = gen.cart(5, 4);
        const RandomChoices choices = gen.choices(cart);
        CheckoutSale sale(0, 0);
        // The sale's own two lines are replaced by the generated ones. The assignments go first
        // because they refer to the lines.
        sale.s.exec("DELETE FROM staff_assignments");
        sale.s.exec("DELETE FROM ticket_services");
        sale.s.exec("UPDATE store_settings SET service_tax_rate = 0.0825, product_tax_rate = 0.07, "
                    "tip_base_includes_tax = ?",
                    {static_cast<std::int64_t>(choices.tipBaseIncludesTax)});
        for (double price : cart.services)
            sale.s.serviceLine(sale.ticket, price, {{sale.a, 1}});
        // One catalogue product stands behind all product lines. Its price of 1 does not matter to
        // the result, since each ticket line carries its own unit price.
        const auto oil = sale.s.exec("INSERT INTO products (name, category_id, price) VALUES ('Oil', ?, 1)",
                                     {sale.s.category("Retail", "product")});
        for (const auto& [unit, quantity] : cart.products)
            sale.s.exec("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity) "
                        "VALUES (?, ?, 'Oil', ?, ?)",
                        {sale.ticket, oil, unit, quantity});
        // The quote is given the ticket's id and no lines, so it has to read the same stored rows
        // as the checkout.
        CkJson asked{{"ticketId", sale.ticket}, {"taxExempt", choices.taxExempt}};
        // A discount of zero is left out of the request altogether, here and in the checkout body.
        if (choices.manualDiscount > 0)
            asked["discount"] = {{"type", "fixed"}, {"value", choices.manualDiscount}};
        if (choices.tipRate)
            asked["tip"] = {{"rate", *choices.tipRate}};
        const Reply quote = sale.s.call("POST", "/api/checkout/quote", asked.dump(), sale.s.cashierToken);
        ASSERT_EQ(quote.status, 200) << quote.raw;

        // The cash leg pays the amount due while the quoted total repeats the total. The quote
        // gives these as separate figures, and each has its own place in the request.
        CkJson body{{"payments", {ckCash(quote.body["amountDue"].get<double>())}},
                    {"quotedTotal", quote.body["total"]},
                    {"taxExempt", choices.taxExempt}};
        // The checkout gets the discount amount the quote arrived at and not the value that was
        // asked for, so both sides work from the same figure.
        if (choices.manualDiscount > 0)
            body["discount"] = {{"amount", quote.body["manualDiscountAmount"]}};
        if (choices.tipRate)
            body["tip"] = {{"rate", *choices.tipRate}};
        // The manager's token is needed because some rounds ask for a tax exemption or a large
        // discount, which a cashier may not grant.
        const Reply r = sale.checkout(body, {}, sale.managerToken);
        ASSERT_EQ(r.status, 200) << r.raw << "\n" << quote.raw;
        // Both totals are compared as whole cents, so the binary error of a decimal amount cannot
        // fail the test.
        EXPECT_EQ(std::llround(sale.real("SELECT total FROM tickets WHERE id = ?", {sale.ticket}) * 100),
                  std::llround(quote.body["total"].get<double>() * 100));
    }
}

// Sells a package of five sessions for 100.00 and follows what the sale creates: the customer's
// own package, its purchase entry, the seller's commission and the package subtotal. A second sale
// then shows which payment is not accepted for one.
TEST(CheckoutTransaction, PackageSoldBecomesTheCustomersPackage) {
    CheckoutSale sale(0, 0);
    const auto cora = sale.customer(0);
    const auto pkg = sale.s.exec(
        "INSERT INTO service_packages (name, type, price, total_sessions, valid_days, sale_commission_rate) "
        "VALUES ('Five cuts', 'sessions', 100, 5, 30, 0.1)");
    const auto line = sale.s.exec(
        "INSERT INTO ticket_packages (ticket_id, package_id, customer_id, price, seller_staff_id) VALUES (?, ?, ?, "
        "100, ?)",
        {sale.ticket, pkg, cora, sale.a});
    const Reply r = sale.checkout({{"payments", {ckCash(100)}}, {"quotedTotal", 100}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // The new package starts with all five sessions, points back to the ticket line it came from
    // and has an expiry date, as the definition is valid for 30 days.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM customer_packages WHERE customer_id = ? AND package_id = ? AND "
                             "remaining_sessions = 5 AND paid_amount = 100 AND ticket_package_id = ? AND "
                             "expires_at IS NOT NULL AND status = 'active'",
                             {cora, pkg, line}),
              1);
    // The purchase entry names the seller and the session, and records the sessions left after it,
    // the full five.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM customer_package_transactions WHERE type = 'purchase' AND "
                             "sessions_after = 5 AND staff_id = ? AND session_id = ?",
                             {sale.a, sale.session}),
              1);
    // The sale commission is 10 % of the price of 100.00.
    EXPECT_DOUBLE_EQ(sale.real("SELECT sale_commission_amount FROM ticket_packages WHERE id = ?", {line}), 10);
    EXPECT_DOUBLE_EQ(sale.real("SELECT package_subtotal FROM tickets WHERE id = ?", {sale.ticket}), 100);

    // Paying for a package with stored value is refused before anything is read.
    CheckoutSale other(0, 0);
    // The ticket line inserted next refers to this package by the id 1, so it has to be the first
    // package in this sale's database.
    other.s.exec("INSERT INTO service_packages (name, type, price, total_sessions) VALUES ('P', 'sessions', 10, 1)");
    other.s.exec("INSERT INTO ticket_packages (ticket_id, package_id, customer_id, price) VALUES (?, 1, ?, 10)",
                 {other.ticket, other.customer(50)});
    // The customer holds 50.00 of store credit, enough for the 10.00, so the refusal comes from
    // the kind of payment and not from the balance.
    const Reply refused =
        other.checkout({{"payments", {{{"method", "store_credit"}, {"amount", 10}}}}, {"quotedTotal", 10}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body.value("error", ""), "package_pay_for_card");
    EXPECT_EQ(other.s.count("customer_packages"), 0);
}

// Two service lines are both paid from one session package, so the sale needs two sessions. With
// one left it is refused as a whole; with two left it uses the package up.
TEST(CheckoutTransaction, PackageSessionsAreDrawnOnePerLine) {
    for (const std::int64_t left : {1, 2}) {
        SCOPED_TRACE(left);
        CheckoutSale sale(0, 0);
        const auto cora = sale.customer(0);
        const auto card = sale.s.exec(
            "INSERT INTO customer_packages (customer_id, package_id, name, type, total_sessions, paid_amount, "
            "remaining_sessions, purchased_at) VALUES (?, ?, 'Cuts', 'sessions', 4, 200, ?, 100)",
            {cora, sale.definition(), left});
        // There is no WHERE, so both lines draw on the same package.
        sale.s.exec("UPDATE ticket_services SET customer_package_id = ?", {card});
        const Reply r = sale.checkout({{"payments", CkJson::array()}, {"quotedTotal", 0}});
        if (left == 1) {
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body.value("error", ""), "package_insufficient");
            // The one remaining session would have covered the first line. No entry may be left
            // for it when the second line cannot be served.
            EXPECT_EQ(sale.s.count("customer_package_transactions"), 0);
            sale.expectUntouched();
            continue;
        }
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(sale.s.text("SELECT status FROM customer_packages WHERE id = ?", {card}), "depleted");
        EXPECT_EQ(sale.s.integer("SELECT remaining_sessions FROM customer_packages WHERE id = ?", {card}), 0);
        // The entries are read in the order of drawing: one session is left after the first line
        // and none after the second. The inner query does the ordering before the values are
        // joined.
        EXPECT_EQ(sale.s.text("SELECT GROUP_CONCAT(sessions_after) FROM (SELECT sessions_after FROM "
                              "customer_package_transactions WHERE type = 'redeem' ORDER BY id)"),
                  "1,0");
        // 200.00 over 4 sessions is each line's commission base.
        EXPECT_DOUBLE_EQ(
            sale.real("SELECT commission_base FROM staff_assignments WHERE ticket_service_id = ?", {sale.lineA}), 50);
    }
}

// Pays 50.00 from a value package that holds exactly that, which empties it. The package cost
// 45.00 but is drawn by its value, so the entry is -50.
TEST(CheckoutTransaction, ValuePackageDrawnToZeroIsDepleted) {
    CheckoutSale sale;
    const auto cora = sale.customer(0);
    const auto card = sale.s.exec(
        "INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, face_value, "
        "remaining_value, purchased_at) VALUES (?, ?, 'Credit', 'value', 45, 50, 50, 100)",
        {cora, sale.definition()});
    const Reply r = sale.checkout(
        {{"payments", {{{"method", "package"}, {"amount", 50}, {"customerPackageId", card}}}}, {"quotedTotal", 50}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(sale.s.text("SELECT status FROM customer_packages WHERE id = ?", {card}), "depleted");
    EXPECT_DOUBLE_EQ(sale.real("SELECT remaining_value FROM customer_packages WHERE id = ?", {card}), 0);
    EXPECT_DOUBLE_EQ(sale.real("SELECT value_delta FROM customer_package_transactions WHERE type = 'redeem'"), -50);
    // The payment row keeps the id of the package it was drawn from.
    EXPECT_EQ(sale.s.integer("SELECT customer_package_id FROM payments WHERE method = 'package'"), card);

    // The ticket has a customer of its own while the package belongs to another. Its remaining
    // value would cover the leg, so ownership alone decides.
    CheckoutSale stranger;
    stranger.customer(0);
    const auto someoneElse = stranger.s.exec("INSERT INTO customers (name) VALUES ('Dee')");
    const auto theirs = stranger.s.exec(
        "INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, remaining_value, "
        "purchased_at) VALUES (?, ?, 'Credit', 'value', 45, 50, 100)",
        {someoneElse, stranger.definition()});
    const Reply refused = stranger.checkout(
        {{"payments", {{{"method", "package"}, {"amount", 50}, {"customerPackageId", theirs}}}}, {"quotedTotal", 50}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body.value("error", ""), "package_wrong_customer");
    // The refused draw on someone else's package must leave the sale as it was.
    stranger.expectUntouched();
}

// Calls the route's preflight directly, without going through the server. It returns nothing when
// the checkout would pass and otherwise the very reply the checkout would refuse with. In neither
// case may it leave a change.
TEST(CheckoutTransaction, DryRunKeepsNothing) {
    CheckoutSale sale;
    network::CheckoutTransactionRoute route(sale.s.fx.deps(), stored_value::storedVoucherService());
    network::HttpRequest request;
    request.method = "POST";
    // The helper that normally sends the token is bypassed here, so the header is set by hand.
    request.headers.set("X-Action-Token", sale.s.tipToken);
    // The e-gift leg has no deduction id yet. The preflight accepts one such leg as long as the
    // rest of the sale is in order.
    const CkJson passes{{"payments", {{{"method", "egift_card"}, {"amount", 50}}}}, {"quotedTotal", 50}};
    EXPECT_EQ(route.checkoutPreflight(request, sale.ticket, passes), std::nullopt);
    sale.expectUntouched();

    // The quote is one unit too low, which has to come out here just as it would in the real
    // checkout.
    const CkJson stale{{"payments", {{{"method", "egift_card"}, {"amount", 50}}}}, {"quotedTotal", 49}};
    const auto priceChanged = route.checkoutPreflight(request, sale.ticket, stale);
    ASSERT_TRUE(priceChanged);
    EXPECT_EQ(priceChanged->status, 409);
    // Looks for the error inside the body because a price_changed answer carries further members
    // beside it.
    EXPECT_NE(priceChanged->body.find(R"("error":"price_changed")"), std::string::npos) << priceChanged->body;

    // The two legs add up to the 50.00 and the quote is right, so it is the second e-gift leg
    // without a deduction id that fails.
    const CkJson twoCards{{"payments",
                           {{{"method", "egift_card"}, {"amount", 25}}, {{"method", "egift_card"}, {"amount", 25}}}},
                          {"quotedTotal", 50}};
    const auto refused = route.checkoutPreflight(request, sale.ticket, twoCards);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 409);
    EXPECT_EQ(refused->body, R"({"error":"egift_deduction_invalid"})");
    sale.expectUntouched();
}

// A ticket of 20.00 belongs to a booking with a deposit of 25.00. Once captured, the deposit must
// be used as a leg for as much as the bill takes, and the rest is entered as surplus.
TEST(CheckoutTransaction, OnlineDepositLegsAndTheBookingLedger) {
    struct Case {
        const char* name;
        const char* depositStatus;
        const char* cloudBookingId; // null: none
        CkJson payments;
        int status;
        const char* error;
        // Rows expected in the ledger for the 5.00 left over, zero for a refused sale.
        std::int64_t surplusRows;
    };
    const CkJson depositLeg{{"method", "online_deposit"}, {"amount", 20}};
    // The deposit leg must be exactly 20.00, the smaller of bill and deposit. The leg of 19.99 is
    // refused although a cent in cash completes the sum, and so is paying all of it in cash. A
    // booking without a cloud id can still be settled, but no surplus is entered for it.
    const Case cases[] = {
        {"captured deposit covers the bill", "captured", "B-1", {depositLeg}, 200, "", 1},
        {"deposit leg a cent short", "captured", "B-1",
         CkJson{{{"method", "online_deposit"}, {"amount", 19.99}}, ckCash(0.01)}, 409, "deposit_credit_changed", 0},
        {"no deposit leg for a captured deposit", "captured", "B-1", CkJson{ckCash(20)}, 409, "deposit_credit_changed",
         0},
        {"deposit not captured yet", "held", "B-1", CkJson{ckCash(20)}, 409, "deposit_not_captured", 0},
        {"booking without a cloud id", "captured", nullptr, {depositLeg}, 200, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutSale sale(12, 8);
        const auto cora = sale.customer(0);
        // Both branches are wrapped as SqlValue, because a string and a null have no common type
        // for the conditional.
        const db::SqlValue cloudId =
            c.cloudBookingId ? db::SqlValue(std::string(c.cloudBookingId)) : db::SqlValue(nullptr);
        const auto booking =
            sale.s.exec("INSERT INTO appointments (customer_id, scheduled_at, status, deposit_amount_cents, "
                        "deposit_status, cloud_booking_id) VALUES (?, 100, 'checked_in', 2500, ?, ?)",
                        {cora, std::string(c.depositStatus), cloudId});
        // The ticket finds its deposit through this link to the booking, so it has to be set
        // before the checkout.
        sale.s.exec("UPDATE tickets SET appointment_id = ? WHERE id = ?", {booking, sale.ticket});
        const Reply r = sale.checkout({{"payments", c.payments}, {"quotedTotal", 20}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
        // The 5.00 the sale left of the 25.00 deposit is booked once, against this ticket.
        EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM deposit_forfeits WHERE kind = 'surplus' AND amount_cents = 500 "
                                 "AND source_key = ?",
                                 {"ticket:" + std::to_string(sale.ticket)}),
                  c.surplusRows);
        if (c.status != 200) {
            sale.expectUntouched();
            continue;
        }
        // Settling the ticket also moves its booking from checked_in to completed.
        EXPECT_EQ(sale.s.text("SELECT status FROM appointments WHERE id = ?", {booking}), "completed");
        EXPECT_DOUBLE_EQ(sale.real("SELECT amount FROM payments WHERE method = 'online_deposit'"), 20);
    }
}

// A period package allows one use a day. The sale passes if the day is still free and is refused
// if the package was redeemed an hour before.
TEST(CheckoutTransaction, PeriodPackageDailyLimit) {
    for (const std::int64_t usedToday : {0, 1}) {
        SCOPED_TRACE(usedToday);
        CheckoutSale sale(0, 0);
        // One of the two lines is removed, as both together would ask for two uses on a day that
        // allows one. The assignments go before the line they refer to.
        sale.s.exec("DELETE FROM staff_assignments WHERE ticket_service_id = ?", {sale.lineB});
        sale.s.exec("DELETE FROM ticket_services WHERE id = ?", {sale.lineB});
        const auto card = sale.s.exec(
            "INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, daily_limit, "
            "purchased_at) VALUES (?, ?, 'Month', 'period', 90, 1, 100)",
            {sale.customer(0), sale.definition()});
        // Mid-afternoon, so an hour earlier is the same day whatever the machine's zone.
        const QDateTime afternoon(QDate(2026, 12, 16), QTime(15, 0));
        *sale.s.fx.clock.now = std::chrono::system_clock::time_point(std::chrono::seconds(afternoon.toSecsSinceEpoch()));
        // The earlier use is dated 3600 seconds back, at 14:00, and counts against the same day's
        // limit of one.
        if (usedToday)
            sale.s.exec("INSERT INTO customer_package_transactions (customer_package_id, type, created_at) "
                        "VALUES (?, 'redeem', ?)",
                        {card, afternoon.toSecsSinceEpoch() - 3600});
        sale.s.exec("UPDATE ticket_services SET customer_package_id = ?", {card});
        const Reply r = sale.checkout({{"payments", CkJson::array()}, {"quotedTotal", 0}});
        if (usedToday) {
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body.value("error", ""), "package_daily_limit_reached");
            sale.expectUntouched();
        } else {
            ASSERT_EQ(r.status, 200) << r.raw;
            // A period package counts no sessions, so its entry has a null session change but
            // still names the line it paid for.
            EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM customer_package_transactions WHERE type = 'redeem' AND "
                                     "sessions_delta IS NULL AND ticket_service_id = ?",
                                     {sale.lineA}),
                      1);
        }
    }
}

// Sells gift card value under one code and checks the resulting balance and the bonus entries. The
// store's rule adds 20.00 to a sale of 100.00.
TEST(CheckoutTransaction, GiftCardsSoldAreIssuedToppedUpAndPromoted) {
    struct Case {
        const char* name;
        double amount;
        std::optional<bool> existingCardActive; // none: a new code
        int status;
        double balanceAfter;
        std::int64_t promoRows;
    };
    // The bonus is given at 100.00, making 120.00, but not at 100.01 and not for the 150.00 put on
    // an existing card, which ends at 10.00 + 150.00 = 160.00. A deactivated card cannot be topped
    // up and keeps its 10.00.
    const Case cases[] = {
        {"new card at the promotion's threshold", 100, std::nullopt, 200, 120, 1},
        {"new card a cent above the threshold", 100.01, std::nullopt, 200, 100.01, 0},
        {"active card topped up", 150, true, 200, 160, 0},
        {"deactivated card", 100, false, 409, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutSale sale(0, 0);
        const auto rule = sale.s.exec(
            "INSERT INTO gift_card_promo_rules (name, threshold, bonus, enabled) VALUES ('Spend 100', 100, 20, 1)");
        if (c.existingCardActive)
            sale.s.exec("INSERT INTO gift_cards (code, balance, active) VALUES ('GC-1', 10, ?)",
                        {static_cast<std::int64_t>(*c.existingCardActive)});
        // The ticket line names the rule in every case. The rule id alone therefore does not earn
        // the bonus; the amount still has to meet the rule at checkout.
        sale.s.exec("INSERT INTO ticket_gift_cards (ticket_id, code, amount, promo_rule_id) VALUES (?, 'GC-1', ?, ?)",
                    {sale.ticket, c.amount, rule});
        const Reply r = sale.checkout({{"payments", {ckCash(c.amount)}}, {"quotedTotal", c.amount}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        // Read for refused sales too, where the card must still hold its old balance.
        EXPECT_DOUBLE_EQ(sale.real("SELECT balance FROM gift_cards WHERE code = 'GC-1'"), c.balanceAfter);
        EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM gift_card_transactions WHERE type = 'promo' AND promo_rule_id = ?",
                                 {rule}),
                  c.promoRows);
        if (c.status != 200) {
            EXPECT_EQ(r.body.value("error", ""), "card_inactive");
            sale.expectUntouched();
            EXPECT_EQ(sale.s.count("gift_card_transactions"), 0);
        } else {
            // The ticket counts what was paid for the card, without the bonus.
            EXPECT_DOUBLE_EQ(sale.real("SELECT gift_card_subtotal FROM tickets WHERE id = ?", {sale.ticket}),
                             c.amount);
        }
    }
}

// Tries a tax exemption and a large discount with a cashier's rights, then the exemption again
// with a manager's token. The first two are refused on the same ticket, which stays open for the
// third.
TEST(CheckoutTransaction, TaxExemptionAndLargeDiscountsNeedTheirPermissions) {
    CheckoutSale sale;
    sale.s.exec("UPDATE store_settings SET service_tax_rate = 0.1, discount_pin_threshold = 0.1");
    const CkJson exempt{{"payments", {ckCash(50)}}, {"quotedTotal", 50}, {"taxExempt", true}};
    const Reply cashier = sale.checkout(exempt);
    EXPECT_EQ(cashier.status, 403) << cashier.raw;
    EXPECT_EQ(cashier.body.value("error", ""), "permission_denied");
    // The header tells the client which permission is missing, so it can ask for the right
    // approval.
    EXPECT_EQ(cashier.headers.value("x-required-permission"), "taxExempt");
    sale.expectUntouched();

    // 6.00 off 50.00 is above the 10 % a cashier may give.
    const CkJson discounted{{"payments", {ckCash(48.4)}},
                            {"quotedTotal", 48.4},
                            {"discount", {{"amount", 6}, {"source", "manual"}}}};
    const Reply noOverride = sale.checkout(discounted);
    EXPECT_EQ(noOverride.status, 403) << noOverride.raw;
    EXPECT_EQ(noOverride.headers.value("x-required-permission"), "overrideDiscount");
    sale.expectUntouched();

    // A manager's token for the exemption alone is enough, whoever is signed in.
    const Reply managerExempts = sale.checkout(exempt, {{"X-Tax-Exempt-Token", sale.managerToken}});
    // The same body that was refused at first now passes. The token travels in a header of its own
    // and the signed-in user stays the same.
    ASSERT_EQ(managerExempts.status, 200) << managerExempts.raw;
    EXPECT_DOUBLE_EQ(sale.real("SELECT tax FROM tickets WHERE id = ?", {sale.ticket}), 0);
    // The ticket keeps the exemption as a flag, so its zero tax can be told from a sale that had
    // no tax to pay.
    EXPECT_EQ(sale.s.integer("SELECT tax_exempt FROM tickets WHERE id = ?", {sale.ticket}), 1);
}

// Follows an e-gift deduction through a sale: while pending it locks the ticket, once succeeded it
// can be spent by a leg of the same amount, and the sale then marks it consumed.
TEST(CheckoutTransaction, EgiftLegConsumesItsDeductionAndAnOpenOneLocksTheTicket) {
    CheckoutSale sale;
    const auto deduction = [&](const std::string& status, std::int64_t cents) {
        // The operation key is put together from status and amount, which keeps it different for
        // each deduction made this way.
        return sale.s.exec("INSERT INTO egift_deductions (ticket_id, operation_key, masked_card_ref, amount_cents, "
                           "status, created_at, updated_at) VALUES (?, ?, '****1234', ?, ?, 1, 1)",
                           {sale.ticket, "op-" + status + std::to_string(cents), cents, status});
    };
    // A deduction still under way, that the legs do not spend, locks the ticket.
    const auto used = deduction("pending", 3000);
    // Cash covers the whole bill, yet the open deduction blocks the sale, since the card might
    // still be charged for this ticket. The answer names the ticket that is locked.
    const Reply locked = sale.checkout({{"payments", {ckCash(50)}}, {"quotedTotal", 50}});
    EXPECT_EQ(locked.status, 409) << locked.raw;
    EXPECT_EQ(locked.body.value("error", ""), "egift_lock");
    EXPECT_EQ(locked.body.value("ticketId", std::int64_t{0}), sale.ticket);
    sale.expectUntouched();

    // The deduction is now finished, so a leg may spend it. Its 3000 cents match the leg of 30.00
    // exactly.
    sale.s.exec("UPDATE egift_deductions SET status = 'succeeded' WHERE id = ?", {used});
    const CkJson body{
        {"payments", {{{"method", "egift_card"}, {"amount", 30}, {"egiftDeductionId", used}}, ckCash(20)}},
        {"quotedTotal", 50}};
    const Reply r = sale.checkout(body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(sale.s.text("SELECT status FROM egift_deductions WHERE id = ?", {used}), "consumed");
    // The payment row points to the deduction it used, which ties the leg to the charge on the
    // card.
    EXPECT_EQ(sale.s.integer("SELECT egift_deduction_id FROM payments WHERE method = 'egift_card'"), used);

    CheckoutSale wrongAmount;
    // This deduction holds 2999 cents, one fewer than the leg of 30.00 claims. A leg must match
    // its deduction to the cent.
    const auto short3 = wrongAmount.s.exec(
        "INSERT INTO egift_deductions (ticket_id, operation_key, masked_card_ref, amount_cents, status, created_at, "
        "updated_at) VALUES (?, 'op', '****1234', 2999, 'succeeded', 1, 1)",
        {wrongAmount.ticket});
    const Reply refused = wrongAmount.checkout(
        {{"payments", {{{"method", "egift_card"}, {"amount", 30}, {"egiftDeductionId", short3}}, ckCash(20)}},
         {"quotedTotal", 50}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body.value("error", ""), "egift_deduction_invalid");
    wrongAmount.expectUntouched();
    // The refused sale leaves the deduction as succeeded and not consumed.
    EXPECT_EQ(wrongAmount.s.text("SELECT status FROM egift_deductions WHERE id = ?", {short3}), "succeeded");
}

} // namespace glimmerpad::test
