// The refund route through the whole pipeline: a completed ticket written row by row, refunded with a
// staff action token, and every row the refund writes read back.

#include "core/reversals/refund_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using ojson = nlohmann::ordered_json;

// Follows one refund of 15.00 from a 30.00 ticket through the tables it touches: refund, payments,
// gift card, customer, points, ticket and audit log.
TEST(RefundRoute, AnAmountRefundWritesEveryRowOnce) {
    RefundRouteStore s;
    const Reply r = s.refund({{"kind", "amount"}, {"amount", 15.0}, {"reason", "scratched"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // The default of -1 matches no refund, so a reply without an id fails at the row count below.
    const std::int64_t refundId = r.body.value("refundId", std::int64_t{-1});
    EXPECT_EQ(r.body, (ojson{{"ok", true}, {"refundId", refundId}}));

    const auto refund = s.db->select("SELECT order_id, kind, target, method, amount, reason, actor_staff_id, session_id "
                                     "FROM refunds WHERE id = ?",
                                     {refundId});
    ASSERT_EQ(refund.size(), 1u);
    // The request names no target, so "original" is stored. The row has room for one method and
    // holds gift_card, although 5.00 of the refund went to cash; the payments show the full split.
    EXPECT_EQ(refund[0], (std::vector<db::SqlValue>{s.ticket, std::string("amount"), std::string("original"),
                                                    std::string("gift_card"), 15.0, std::string("scratched"),
                                                    s.staffId, s.session}));
    // A refund by amount is not tied to any line of the ticket.
    EXPECT_EQ(s.count("refund_lines"), 0);

    // Stored value first (gift card 10.00), the rest from cash.
    EXPECT_EQ(s.db->select("SELECT method, amount, adjustment, session_id FROM payments WHERE amount < 0 ORDER BY id"),
              (std::vector<std::vector<db::SqlValue>>{{std::string("gift_card"), -10.0, 0.0, s.session},
                                                      {std::string("cash"), -5.0, 0.0, s.session}}));
    // The 5.00 left on the card plus the 10.00 given back.
    EXPECT_EQ(s.real("SELECT balance FROM gift_cards"), 15.0);
    // reversed_txn_id 1 is the redeem row the fixture wrote, which ties the refund to the redeem
    // it undoes.
    EXPECT_EQ(s.db->select("SELECT type, amount, balance_after, reversed_txn_id FROM gift_card_transactions "
                           "WHERE type = 'refund'"),
              (std::vector<std::vector<db::SqlValue>>{{std::string("refund"), 10.0, 15.0, std::int64_t{1}}}));

    // Half the cap: half the 30 earned points, and half the spend.
    EXPECT_EQ(s.real("SELECT points_balance FROM customers"), 85);
    EXPECT_EQ(s.real("SELECT total_spend FROM customers"), 85.0);
    // The points of a reversal are stored as a positive 15; the type says that they were taken
    // away.
    EXPECT_EQ(s.db->select("SELECT type, points FROM loyalty_transactions"),
              (std::vector<std::vector<db::SqlValue>>{{std::string("earn_reversal"), std::int64_t{15}}}));
    // The ticket keeps what is still earned, 30 - 15, so a later refund takes its points from the
    // remainder.
    EXPECT_EQ(s.real("SELECT points_earned FROM tickets"), 15);
    EXPECT_EQ(s.real("SELECT version FROM tickets"), 2);
    // A refund does not change the ticket's status.
    EXPECT_EQ(s.text("SELECT status FROM tickets"), std::optional<std::string>("completed"));

    const auto audit = s.db->select("SELECT action, actor_staff_id, before_json, after_json FROM audit_log");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::string>(audit[0][0]), "refund");
    // refundedTotal is the sum before this refund, here nothing, and total is the cap it is
    // measured against.
    EXPECT_EQ(ojson::parse(std::get<std::string>(audit[0][2])), (ojson{{"refundedTotal", 0.0}, {"total", 30.0}}));
    const ojson after = ojson::parse(std::get<std::string>(audit[0][3]));
    // The allocations repeat the payment split in the same order, with positive amounts.
    EXPECT_EQ(after["allocations"], (ojson::array({{{"method", "gift_card"}, {"amount", 10.0}},
                                                   {{"method", "cash"}, {"amount", 5.0}}})));
    EXPECT_EQ(after["pointsClawedBack"], 15);
    EXPECT_EQ(after["refundedTotalAfter"], 15.0);
    EXPECT_EQ(after["kind"], "amount");
}

// Shows that the cap holds across refunds and that the refund which reaches it settles the points
// completely.
TEST(RefundRoute, TheLastRefundIsFullAndALineRefundOfAServiceHappensOnce) {
    RefundRouteStore s;
    // The fixture's ticket redeemed no points; these 7 exist to be given back when the ticket is
    // fully refunded.
    s.db->execute("UPDATE tickets SET points_redeemed = 7");
    // A third of the ticket takes a third of the 30 points: 10, with 20 left.
    ASSERT_EQ(s.refund({{"kind", "amount"}, {"amount", 10.0}}).status, 200);
    // A single cut at 30.00 on top of the 10.00 already refunded would make 40.00 against a cap of
    // 30.00.
    const ojson lines = ojson::array({{{"sourceType", "service"}, {"sourceId", s.cutLine}, {"quantity", 5}}});
    const Reply last = s.refund({{"kind", "line"}, {"lines", lines}});
    ASSERT_EQ(last.status, 409) << "30.00 of lines on top of 10.00 is over the cap: " << last.raw;
    EXPECT_EQ(s.errorOf(last), "over_refund");

    // 20.00 more reaches the cap: the rest of the earned points go, the redeemed ones come back.
    ASSERT_EQ(s.refund({{"kind", "amount"}, {"amount", 20.0}}).status, 200);
    EXPECT_EQ(s.real("SELECT points_earned FROM tickets"), 0);
    // Comes to 77. The refused line refund in between took no points, or the sum would be lower.
    EXPECT_EQ(s.real("SELECT points_balance FROM customers"), 100 - 10 - 20 + 7);
    // There is a single redeem_reversal, after the second earn_reversal: the partial refund gave
    // no redeemed points back.
    EXPECT_EQ(s.db->select("SELECT type, points FROM loyalty_transactions ORDER BY id"),
              (std::vector<std::vector<db::SqlValue>>{{std::string("earn_reversal"), std::int64_t{10}},
                                                      {std::string("earn_reversal"), std::int64_t{20}},
                                                      {std::string("redeem_reversal"), std::int64_t{7}}}));
}

// Two units at 10.00 less a 3.01 discount leave 16.99, an odd number of cents, so the units cannot
// be refunded at the same amount.
TEST(RefundRoute, ProductUnitsCarryTheirShareOfTheLineDiscount) {
    RefundRouteStore s;
    const auto product = s.rows.insert("products", {{"name", std::string("Gel")}, {"category_id", std::int64_t{1}},
                                                    {"price", 10.0}, {"stock", std::int64_t{4}},
                                                    {"track_inventory", std::int64_t{1}}});
    const auto t = s.rows.ticket("completed", {{"subtotal", 0.0}, {"products_subtotal", 20.0}, {"total", 16.99},
                                               {"discount_amount", 3.01}});
    const auto line = s.rows.productLine(t, product, 10, 2, {{"discount_share", 3.01}, {"product_name", std::string("Gel")}});
    s.rows.payment(t, "cash", 16.99);
    const ojson one = ojson::array({{{"sourceType", "product"}, {"sourceId", line}, {"quantity", 1}}});
    // The body has no kind; lines alone are enough for a line refund. The units go one by one so
    // that each refund has to round by itself.
    ASSERT_EQ(s.refund({{"lines", one}}, {}, t).status, 200);
    ASSERT_EQ(s.refund({{"lines", one}}, {}, t).status, 200);
    // Half of 16.99 is 8.495, which becomes 8.50 for the first unit. The second gets the rest,
    // 16.99 - 8.50 = 8.49, so both together return exactly what was paid. Rounding both alike
    // would give 17.00.
    EXPECT_EQ(s.db->select("SELECT quantity, amount FROM refund_lines ORDER BY id"),
              (std::vector<std::vector<db::SqlValue>>{{std::int64_t{1}, 8.5}, {std::int64_t{1}, 8.49}}));
    // Stock was 4, and each of the two refunds put one unit back.
    EXPECT_EQ(s.real("SELECT stock FROM products WHERE id = ?", {product}), 6);
    // Both sold units are back, so a third has nothing left to refund.
    const Reply third = s.refund({{"lines", one}}, {}, t);
    EXPECT_EQ(s.errorOf(third), "over_refund");
}

// Stock comes back per product: lines of one product are summed and written once, so the product is
// raised one version and queued for the cloud once; an untracked product keeps its count.
TEST(RefundRoute, StockComesBackOncePerProductWhateverTheLinesSelling) {
    RefundRouteStore s;
    // Every product starts with a stock of 4, so the differences at the end come from the refund.
    const auto product = [&](const char* name, std::int64_t tracked) {
        return s.rows.insert("products", {{"name", std::string(name)}, {"category_id", std::int64_t{1}},
                                          {"price", 10.0}, {"stock", std::int64_t{4}},
                                          {"track_inventory", tracked}});
    };
    const auto gel = product("Gel", 1), serum = product("Serum", 1), comb = product("Comb", 0);
    const auto t = s.rows.ticket("completed", {{"subtotal", 0.0}, {"products_subtotal", 60.0}, {"total", 60.0}});
    // Gel is sold on two lines, the first and the third, with another product between them, so
    // summing must work by product and not by neighbouring lines.
    const std::vector<std::int64_t> lines{s.rows.productLine(t, gel, 10, 2), s.rows.productLine(t, serum, 10, 1),
                                          s.rows.productLine(t, gel, 10, 1), s.rows.productLine(t, comb, 10, 2)};
    s.rows.payment(t, "cash", 60.0);
    // Read after the setup, so that the check below measures the refund's own change and not those
    // made while selling.
    const auto versionBefore = s.real("SELECT version FROM products WHERE id = ?", {gel});
    // Empties the queue of what the setup left there; the products found in it later were queued
    // by the refund.
    s.db->execute("DELETE FROM sync_outbox");

    ojson asked = ojson::array();
    // Asks for each line in full: 2 units for the first and last lines, 1 for the two between.
    for (const auto id : lines)
        asked.push_back({{"sourceType", "product"}, {"sourceId", id}, {"quantity", id == lines[0] || id == lines[3] ? 2 : 1}});
    const Reply r = s.refund({{"lines", asked}}, {}, t);
    ASSERT_EQ(r.status, 200) << r.raw;

    // Gel gets 2 + 1 and goes from 4 to 7, serum gets 1 and goes to 5. Comb is untracked and stays
    // at 4 although 2 units came back.
    EXPECT_EQ(s.db->select("SELECT id, stock FROM products WHERE id IN (?, ?, ?) ORDER BY id", {gel, serum, comb}),
              (std::vector<std::vector<db::SqlValue>>{{gel, std::int64_t{7}}, {serum, std::int64_t{5}}, {comb, std::int64_t{4}}}));
    EXPECT_EQ(s.real("SELECT version FROM products WHERE id = ?", {gel}), versionBefore + 1);
    // Comb is missing because its row was not changed. Gel appears once despite its two lines.
    EXPECT_EQ(s.db->select("SELECT row_pk FROM sync_outbox WHERE table_name = 'products' ORDER BY seq"),
              (std::vector<std::vector<db::SqlValue>>{{std::to_string(gel)}, {std::to_string(serum)}}));
}

// The lines of a refund are written together; a line named twice still counts, for its commission, the
// units named before it: the seller's commission is given back once, not once per naming.
TEST(RefundRoute, ALineNamedTwiceGivesItsCommissionBackOnce) {
    RefundRouteStore s;
    const auto t = s.rows.ticket("completed", {{"subtotal", 0.0}, {"products_subtotal", 20.0}, {"total", 20.0}});
    // The 2.00 of commission belongs to the whole line of two units, not to each unit.
    const auto line = s.rows.productLine(t, 1, 10, 2,
                                         {{"seller_staff_id", s.staffId}, {"commission_amount", 2.0},
                                          {"product_name", std::string("Gel")}});
    s.rows.payment(t, "cash", 20);
    // One unit per naming: sent twice, it covers the two units sold and stays within the line.
    const ojson unit{{"sourceType", "product"}, {"sourceId", line}, {"quantity", 1}};
    ASSERT_EQ(s.refund({{"lines", ojson::array({unit, unit})}}, {}, t).status, 200);
    // Both rows refund 10.00, but the first takes back the whole 2.00 and the second 0.00. A
    // second row that did not count the first would bring the total above the commission paid.
    EXPECT_EQ(s.db->select("SELECT quantity, amount, commission_reversed_amount FROM refund_lines ORDER BY id"),
              (std::vector<std::vector<db::SqlValue>>{{std::int64_t{1}, 10.0, 2.0}, {std::int64_t{1}, 10.0, 0.0}}));
    // real() gives a double, so the id is cast back to an integer below; as a double it would turn
    // into text with decimals and match no row_pk.
    const auto refundId = s.real("SELECT id FROM refunds WHERE order_id = ?", {t});
    std::vector<std::string> outbox;
    // Taking 1 from the highest seq of the refund's own entry makes the comparison include that
    // entry along with what was queued after it.
    for (const auto& row : s.db->select("SELECT table_name FROM sync_outbox WHERE table_name LIKE 'refund%' AND "
                                        "seq > (SELECT MAX(seq) FROM sync_outbox WHERE table_name = 'refunds' AND "
                                        "row_pk = ?) - 1 ORDER BY seq",
                                        {std::to_string(static_cast<std::int64_t>(refundId))}))
        outbox.push_back(std::get<std::string>(row[0]));
    // The refund is queued before its lines, so a receiver working in seq order has the parent row
    // first.
    EXPECT_EQ(outbox, (std::vector<std::string>{"refunds", "refund_lines", "refund_lines"}));
}

// The cases run one after another on the same store, so each also relies on those before it having
// changed nothing.
TEST(RefundRoute, RefusesBadRequestsBeforeWritingAnything) {
    struct Case {
        const char* name;
        ojson body;
        // Quantities that are not whole numbers from 1 to 2147483647 give 400; the other refusals
        // here give 409.
        int status;
        const char* error;
    };
    RefundRouteStore s;
    // Gives the ticket a product line of 3 units so the quantity cases name a real line. The
    // stored total stays 30.00, which is why 30.01 is over the cap.
    const auto product = s.rows.productLine(s.ticket, 1, 5, 3);
    // Takes a double so that 1.5 and 2147483648, one past the limit, can be sent as plain JSON
    // numbers.
    const auto productLines = [&](double q) {
        return ojson::array({{{"sourceType", "product"}, {"sourceId", product}, {"quantity", q}}});
    };
    const Case cases[] = {
        {"unknown target", {{"kind", "amount"}, {"amount", 5}, {"target", "voucher"}}, 409, "invalid_target"},
        {"unknown kind", {{"kind", "swap"}}, 409, "invalid_kind"},
        {"line refund without lines", {{"kind", "line"}, {"lines", ojson::array()}}, 409, "empty_refund"},
        {"amount of nothing", {{"kind", "amount"}, {"amount", 0}}, 409, "empty_refund"},
        {"fractional quantity", {{"lines", productLines(1.5)}}, 400, "invalid_quantity"},
        {"zero quantity", {{"lines", productLines(0)}}, 400, "invalid_quantity"},
        {"quantity beyond 2^31 - 1", {{"lines", productLines(2147483648.0)}}, 400, "invalid_quantity"},
        {"line of another ticket", {{"lines", ojson::array({{{"sourceType", "service"}, {"sourceId", 999}}})}}, 409,
         "invalid_line"},
        {"over the cap", {{"kind", "amount"}, {"amount", 30.01}}, 409, "over_refund"},
    };
    // Taken after the product line is added, so that setup is not counted as a change.
    const std::string before = s.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.refund(c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(s.errorOf(r), c.error);
    }
    // One comparison covers all the cases: a difference shows that some refused request wrote a
    // row, but not which one.
    EXPECT_EQ(s.snapshot(), before);

    // Without a customer there is nobody to give store credit to.
    const auto bare = s.rows.ticket("completed", {{"subtotal", 10.0}, {"total", 10.0}});
    s.rows.payment(bare, "cash", 10);
    // The amount of 5 is within the 10.00 paid, so the missing customer is what the refusal is
    // about.
    const Reply credit = s.refund({{"kind", "amount"}, {"amount", 5}, {"target", "store_credit"}}, {}, bare);
    EXPECT_EQ(s.errorOf(credit), "store_credit_no_customer");
}

// A hold blocks other refunds of the ticket too, not just those with a card reversal in the body.
TEST(RefundRoute, AnotherDevicesHoldBlocksACashRefund) {
    RefundRouteStore s;
    s.takeHold("their-key");
    // Taken after the hold is written, so the comparison also proves that the refused request left
    // the hold in place.
    const std::string before = s.snapshot();
    // The header names another key than the stored "their-key"; the caller is therefore not the
    // holder.
    const Reply r = s.refund({{"kind", "amount"}, {"amount", 5}}, {{"X-Card-Reversal-Hold", "my-key"}});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(s.errorOf(r), "card_reversal_in_progress");
    EXPECT_EQ(s.snapshot(), before);
}

// The terminal may differ from the computed card share by one cent either way: for 10.00 it may
// report 9.99 to 10.01, while 10.02 is refused.
TEST(RefundRoute, ACardRefundIsBookedWithinOneCentOfTheCardShare) {
    struct Case {
        double terminalAmount;
        int status;
        const char* error;
    };
    const Case cases[] = {{10.00, 200, ""}, {10.01, 200, ""}, {9.99, 200, ""}, {10.02, 409, "card_reversal_amount_mismatch"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminalAmount);
        // Each case gets its own store, since an accepted refund would use up part of the cap and
        // leave a card row behind.
        RefundRouteStore s;
        const auto t = s.rows.ticket("completed", {{"subtotal", 40.0}, {"total", 40.0}});
        // Card is the ticket's single payment, so the whole 10.00 of the refund falls on the card
        // share.
        const auto pay = s.rows.payment(t, "credit_card", 40);
        // The original sale, which the reversal refers to through origMerchantOrderNo M-40.
        s.rows.insert("card_transactions", {{"ticket_id", t}, {"payment_id", pay}, {"merchant_order_no", std::string("M-40")},
                                            {"trans_type", std::string("sale")}, {"amount", 40.0},
                                            {"created_at", std::int64_t{0}}});
        const ojson card{{"amount", c.terminalAmount}, {"origMerchantOrderNo", "M-40"}, {"merchantOrderNo", "R-1"},
                         {"authCode", "A1"}};
        const Reply r = s.refund({{"kind", "amount"}, {"amount", 10.0}, {"cardReversal", card}}, {}, t);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(s.errorOf(r), c.error);
        const auto rows = s.db->select("SELECT trans_type, amount, orig_merchant_order_no, merchant_order_no, auth_code "
                                       "FROM card_transactions WHERE trans_type = 'refund'");
        if (c.status == 200) {
            // The row keeps the amount the terminal reported, for example 10.01, and not the 10.00
            // asked for, so it agrees with what the card was really given.
            EXPECT_EQ(rows, (std::vector<std::vector<db::SqlValue>>{{std::string("refund"), c.terminalAmount,
                                                                     std::string("M-40"), std::string("R-1"),
                                                                     std::string("A1")}}));
            EXPECT_EQ(s.text("SELECT method FROM refunds"), std::optional<std::string>("credit_card"));
        } else {
            EXPECT_TRUE(rows.empty());
            // A mismatch stops the whole refund, not just the card row.
            EXPECT_EQ(s.count("refunds"), 0);
        }
    }
}

// Sends the refund to the customer's store credit instead of the original payments, although the
// ticket was partly paid by gift card.
TEST(RefundRoute, StoreCreditTargetCreditsTheCustomerOnly) {
    RefundRouteStore s;
    const Reply r = s.refund({{"kind", "amount"}, {"amount", 12.0}, {"target", "store_credit"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // One row for the full 12.00 replaces the split, which would have been 10.00 to the gift card
    // and 2.00 in cash.
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE amount < 0"),
              (std::vector<std::vector<db::SqlValue>>{{std::string("store_credit"), -12.0}}));
    EXPECT_EQ(s.real("SELECT store_credit FROM customers"), 12.0);
    // balance_after repeats the customer's new balance, so the log and the customer row must
    // agree.
    EXPECT_EQ(s.db->select("SELECT type, amount, balance_after FROM store_credit_transactions"),
              (std::vector<std::vector<db::SqlValue>>{{std::string("refund"), 12.0, 12.0}}));
    EXPECT_EQ(s.real("SELECT balance FROM gift_cards"), 5.0) << "no stored value is credited back";
}

} // namespace
} // namespace glimmerpad::test
