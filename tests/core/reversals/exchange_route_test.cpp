// Product exchanges through the whole pipeline: the preview's figures, and the exchange's rows read
// back from the store, on completed tickets written straight into it.

#include "core/reversals/exchange_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using ojson = nlohmann::ordered_json;
using Rows = std::vector<std::vector<db::SqlValue>>;

// A reply that is not a JSON object comes back as its raw text, so a failed comparison shows what
// was really sent.
std::string errorOf(const Reply& r) { return r.body.is_object() ? r.body.value("error", std::string()) : r.raw; }

// Checks the arithmetic of a partial return on a discounted, taxed line, then that single-unit
// returns add up to the whole line without losing a cent.
TEST(ExchangePreview, PricesReturnedUnitsWithTheirShareOfDiscountAndTax) {
    ExchangeStore s;
    s.settings("product_tax_rate = 0.08");
    // Three units at 10.00, less 1.00 of discount and plus 2.40 of tax, make the 31.40 paid.
    const auto t = s.sold(3, {{"cash", 31.40}}, {{"discount_share", 1.0}, {"tax", 2.40}});
    // The line's discount_share already holds this 1.00; the ticket's own total is set to agree
    // with it.
    s.exec("UPDATE tickets SET discount_amount = 1.0 WHERE id = ?", {t});

    // One third of the line is worth 29.00 / 3 = 9.67 with 0.80 of tax. Against 20.00 and 1.60 for
    // the serum that leaves 10.33 of product and 0.80 of tax, so 11.13 to collect. No collect
    // method is named, which is why adjustmentKnown is false.
    const Reply first = s.preview(t, s.returning(1, s.serum));
    ASSERT_EQ(first.status, 200) << first.raw;
    // 10.00 less a third of the 1.00 discount and a third of the line's tax back; 20.00 of serum at 8 % tax.
    EXPECT_EQ(first.body, (ojson{{"returnedValue", 9.67},
                                 {"addedValue", 20.0},
                                 {"returnedTax", 0.8},
                                 {"addedTax", 1.6},
                                 {"billSpaceAmount", 11.13},
                                 {"returns", ojson::array({{{"sourceId", s.line}, {"quantity", 1}, {"amount", 9.67}, {"tax", 0.8}}})},
                                 {"adds", ojson::array({{{"productId", s.serum}, {"quantity", 1}, {"price", 20.0}, {"amount", 20.0}, {"tax", 1.6}}})},
                                 {"adjustmentMode", "none"},
                                 {"collectOptions", {{"cash", {{"adjustment", 0.0}, {"charge", 11.13}}},
                                                     {"credit_card", {{"adjustment", 0.0}, {"charge", 11.13}}}}},
                                 {"canSubmit", true},
                                 {"productNetAmount", 10.33},
                                 {"exchangeTax", 0.8},
                                 {"exchangeSurcharge", 0.0},
                                 {"netAmount", 11.13},
                                 {"adjustmentKnown", false}}));

    // Returned one at a time, the three units give back the whole line less exactly its share.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(s.exchange(t, s.returning(1, s.mask)).status, 200);
    // Rounding each third by itself would give 9.67 three times, or 29.01. The running totals are
    // 9.67, 19.33 and 29.00, so the middle return is a cent smaller and the sum stays at 29.00.
    EXPECT_EQ(s.db->select("SELECT quantity, amount FROM exchange_lines WHERE direction = 'return' ORDER BY id"),
              (Rows{{std::int64_t{1}, 9.67}, {std::int64_t{1}, 9.66}, {std::int64_t{1}, 9.67}}));
    // All three units are gone by now, so a fourth is refused even at the preview.
    EXPECT_EQ(errorOf(s.preview(t, s.returning(1, s.mask))), "over_return");
}

// Covers a line that has no tax figure of its own: its tax has to be worked out from the ticket's.
TEST(ExchangePreview, ALegacyLineWithoutTaxCarriesItsPartOfTheTicketTax) {
    ExchangeStore s;
    const auto t = s.sold(2, {{"cash", 108}});
    // The products are 20.00 of a 100.00 ticket (80 plus 20) that bore 8.00 of tax. The line's
    // part is 1.60, and one of its two units carries 0.80. The 108 paid is the 100.00 plus that
    // tax.
    s.exec("UPDATE tickets SET subtotal = 80, products_subtotal = 20, tax = 8 WHERE id = ?", {t});
    const Reply r = s.preview(t, s.returning(1, s.gel));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["returns"][0]["tax"], 0.8);
    // The same product again without tax in this store: only the returned tax goes back.
    EXPECT_EQ(r.body["billSpaceAmount"], -0.8);
    // Money goes back here, so there is nothing to collect and the key is left out altogether
    // rather than sent empty.
    EXPECT_FALSE(r.body.contains("collectOptions"));
}

// Runs one exchange with 10.00 to collect through both adjustment modes. The options show the
// charge for each tender, while netAmount takes the adjustment in only once the body names a
// method.
TEST(ExchangePreview, CollectOptionsFollowTheStoresAdjustment) {
    ExchangeStore s;
    const auto t = s.sold(1, {{"cash", 10}});
    // Three percent of the 10.00 difference is 0.30, and it falls on the card option alone.
    s.settings("pricing_adjustment_mode = 'surcharge', surcharge_rate = 0.03");
    ojson body = s.returning(1, s.serum);
    Reply r = s.preview(t, body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["adjustmentMode"], "surcharge");
    EXPECT_EQ(r.body["collectOptions"], (ojson{{"cash", {{"adjustment", 0.0}, {"charge", 10.0}}},
                                               {"credit_card", {{"adjustment", 0.3}, {"charge", 10.3}}}}));
    EXPECT_EQ(r.body["adjustmentKnown"], false);
    // Without a method the net stays at the bare difference, although the card option already
    // shows 10.30.
    EXPECT_EQ(r.body["netAmount"], 10.0);

    body["netCollectMethod"] = "credit_card";
    r = s.preview(t, body);
    EXPECT_EQ(r.body["netAmount"], 10.3);
    EXPECT_EQ(r.body["exchangeSurcharge"], 0.3);
    EXPECT_EQ(r.body["adjustmentKnown"], true);

    // The surcharge rate set earlier is still in the store; the mode decides which rate counts.
    // Four percent off 10.00 makes cash 9.60, and the discount is reported as a negative
    // exchangeSurcharge.
    s.settings("pricing_adjustment_mode = 'cash_discount', cash_discount_rate = 0.04");
    body["netCollectMethod"] = "cash";
    r = s.preview(t, body);
    EXPECT_EQ(r.body["collectOptions"]["cash"], (ojson{{"adjustment", -0.4}, {"charge", 9.6}}));
    EXPECT_EQ(r.body["exchangeSurcharge"], -0.4);
}

// Three gels come back for one mask, so 30.00 less 5.00 leaves 25.00 to give back. The card takes
// its full 20.00 first and cash covers the other 5.00, half of what was paid that way.
TEST(ExchangePreview, AGiveBackListsTheTendersThatTakeIt) {
    ExchangeStore s;
    const auto t = s.sold(3, {{"credit_card", 20}, {"cash", 10}});
    const Reply r = s.preview(t, s.returning(3, s.mask));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["giveBack"],
              (ojson{{"legs", ojson::array({{{"method", "credit_card"}, {"cardId", nullptr}, {"amount", 20.0},
                                             {"adjustment", 0.0}, {"total", 20.0}},
                                            {{"method", "cash"}, {"cardId", nullptr}, {"amount", 5.0},
                                             {"adjustment", 0.0}, {"total", 5.0}}})},
                     {"cardTotal", 20.0},
                     {"cashTotal", 5.0},
                     {"customTotals", ojson::array()},
                     {"storedValueTotal", 0.0},
                     {"cardRefundSale", "M" + std::to_string(t)}}));
    EXPECT_EQ(r.body["netAmount"], -25.0);
    // No deposit was paid on this ticket, so no payout choice is offered.
    EXPECT_FALSE(r.body.contains("payout"));
}

// Two gels less a mask leave 15.00 to give back, more than the 12.00 paid in cash. The custom
// tender and the deposit count as money here too, so a single leg can cover it.
TEST(ExchangePreview, OnADepositTicketTheCashGoesOutThroughOnePayout) {
    ExchangeStore s;
    const auto t = s.sold(3, {{"online_deposit", 10}, {"cash", 12}, {"custom:Check", 8}});
    const Reply r = s.preview(t, s.returning(2, s.mask));
    ASSERT_EQ(r.status, 200) << r.raw;
    // Pins the position as well as the presence of the key: payout has to come first in the reply.
    EXPECT_EQ(keysOf(r.body).front(), "payout");
    EXPECT_EQ(r.body["payout"]["moneyTotal"], 15.0);
    EXPECT_EQ(r.body["payout"]["cardAvailable"], true);
    // Every cash-like tender of a deposit ticket goes back as money: one "cash" leg, no card sale.
    EXPECT_EQ(r.body["giveBack"]["legs"],
              ojson::array({{{"method", "cash"}, {"cardId", nullptr}, {"amount", 15.0}, {"adjustment", 0.0},
                             {"total", 15.0}}}));
    EXPECT_EQ(r.body["giveBack"]["cardRefundSale"], nullptr);
}

// Each case breaks a rule and expects the status and error of the check that answers first.
// Several bodies break a later rule as well, which is what fixes the order of the checks.
TEST(ExchangePreview, RefusalsComeInTheirOrderAndWriteNothing) {
    ExchangeStore s;
    const auto t = s.sold(2, {{"cash", 20}});
    // Every later sale overwrites s.line, so the id is kept here for the bodies that must name
    // this ticket's own line.
    const auto twoLeft = s.line;
    const auto halfRefunded = s.sold(2, {{"cash", 20}});
    const auto halfLine = s.line;
    const auto refund = s.exec("INSERT INTO refunds (order_id, kind, target, method, amount, created_at) "
                               "VALUES (?, 'line', 'original', 'cash', 10, 10)",
                               {halfRefunded});
    // s.line is still the half-refunded ticket's line at this point. One of its two units is
    // already refunded, so an exchange has only one left to take.
    s.exec("INSERT INTO refund_lines (refund_id, source_type, source_id, name, quantity, amount) "
           "VALUES (?, 'product', ?, 'Gel', 1, 10)",
           {refund, s.line});
    const auto open = s.ticket(0, 10, s.open, "ready");
    const auto certificates = s.sold(1, {{"cash", 10}});
    s.exec("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price) VALUES (?, 1, 'C-1', 25)", {certificates});
    const auto held = s.sold(1, {{"cash", 10}});
    // The preview sends no hold header, so this hold counts as another device's.
    s.hold(held, "someone-else");
    const auto pending = s.sold(1, {{"cash", 10}});
    // The key ends in the ticket id, and an empty object under it is enough to have the ticket
    // refused as pending.
    s.exec("INSERT INTO app_settings (key, value) VALUES (?, '{}')", {"deposit_ticket_refund:" + std::to_string(pending)});
    const auto tonic = s.product("Tonic", 0, "open");
    const auto retired = s.product("Old", 5, "fixed", false);

    // returnQty is JSON rather than an integer so that a case can send 1.5 as it stands. addExtra
    // carries optional fields such as price or quantity for the added product.
    const auto body = [&](std::int64_t line, ojson returnQty, std::int64_t product, ojson addExtra = ojson::object()) {
        addExtra["productId"] = product;
        return ojson{{"returns", ojson::array({{{"sourceId", line}, {"quantity", returnQty}}})},
                     {"adds", ojson::array({addExtra})}};
    };
    // The ticket-level cases all name twoLeft, a line of a different ticket, yet must not answer
    // invalid_line: the ticket is judged before its lines. The invalid_line case itself uses
    // s.line, which by now belongs to the last ticket sold. The over_return case leaves the
    // quantity out of both entries; each counts as one unit, and two exceed the one left. A
    // fractional return is a 400, while a fractional add is a 409.
    const struct {
        const char* name;
        std::int64_t ticket;
        ojson body;
        int status;
        const char* error;
    } cases[] = {
        {"no such ticket", 999, body(twoLeft, 1, s.gel), 404, "not_found"},
        {"sold certificates", certificates, body(twoLeft, 1, s.gel), 409, "voucher_sale_locked"},
        {"not completed", open, body(twoLeft, 1, s.gel), 409, "ticket_not_completed"},
        {"deposit refund pending", pending, body(twoLeft, 1, s.gel), 409, "deposit_reversal_pending"},
        {"another device's card reversal", held, body(twoLeft, 1, s.gel), 409, "card_reversal_in_progress"},
        {"nothing added", t, {{"returns", ojson::array({{{"sourceId", twoLeft}}})}}, 409, "empty_exchange"},
        {"a line of another ticket", t, body(s.line, 1, s.gel), 409, "invalid_line"},
        {"two entries for the one unit left", halfRefunded,
         ojson{{"returns", ojson::array({{{"sourceId", halfLine}}, {{"sourceId", halfLine}}})},
               {"adds", ojson::array({{{"productId", s.gel}}})}},
         409, "over_return"},
        {"a fraction of a unit back", t, body(twoLeft, 1.5, s.gel), 400, "invalid_quantity"},
        {"no units back", t, body(twoLeft, 0, s.gel), 400, "invalid_quantity"},
        {"a fraction added", t, body(twoLeft, 1, s.gel, {{"quantity", 0.5}}), 409, "bad_quantity"},
        {"an inactive product", t, body(twoLeft, 1, retired), 409, "invalid_line"},
        {"an open price without a price", t, body(twoLeft, 1, tonic), 409, "invalid_line"},
        {"a stored-value collect method", t, [&] { ojson b = body(twoLeft, 1, s.serum); b["netCollectMethod"] = "gift_card"; return b; }(),
         409, "invalid_collect_method"},
    };
    // Taken after the whole setup, so any difference later comes from the previews themselves.
    const std::string before = s.exchangeSnapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.preview(c.ticket, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(errorOf(r), c.error);
    }
    EXPECT_EQ(s.exchangeSnapshot(), before);

    // An open price is read; a fixed product keeps its catalogue price whatever the body says.
    const Reply priced = s.preview(t, body(twoLeft, 1, tonic, {{"price", 12.5}}));
    EXPECT_EQ(priced.body["adds"][0]["price"], 12.5) << priced.raw;
    // The body asks for 1.00, but the serum has a fixed price and stays at 20.00.
    const Reply fixed = s.preview(t, body(twoLeft, 1, s.serum, {{"price", 1}}));
    EXPECT_EQ(fixed.body["adds"][0]["price"], 20.0) << fixed.raw;
}

// Follows one collected exchange into each table it touches: the exchange, payment, card
// transaction, customer, loyalty, ticket, stock and audit rows.
TEST(ExchangeRoute, CollectsTheDifferenceByCardWithItsSurcharge) {
    ExchangeStore s;
    const auto customer = s.customer(100, 100);
    const auto t = s.sold(1, {{"cash", 10}});
    s.linkCustomer(t, customer);
    s.settings("pricing_adjustment_mode = 'surcharge', surcharge_rate = 0.03");
    ojson body = s.returning(1, s.serum);
    body["netCollectMethod"] = "credit_card";
    // The terminal should have charged 10.30, the 10.00 difference plus 3 percent. 10.32 is two
    // cents off and is refused.
    body["card"] = {{"amount", 10.32}, {"merchantOrderNo", "EX-1"}, {"authCode", "A1"}, {"cardLast4", "4242"}};
    const Reply over = s.exchange(t, body);
    EXPECT_EQ(errorOf(over), "exchange_amount_mismatch") << over.raw;

    body["card"]["amount"] = 10.31; // within a cent of 10.30
    const Reply r = s.exchange(t, body);
    ASSERT_EQ(r.status, 200) << r.raw;
    const std::int64_t id = r.body.value("exchangeId", std::int64_t{-1});
    EXPECT_EQ(r.body, (ojson{{"ok", true}, {"exchangeId", id}}));
    // net_amount includes the surcharge. net_target stays null because it applies only when money
    // goes back.
    EXPECT_EQ(s.db->select("SELECT order_id, returned_value, added_value, net_amount, net_method, net_target, "
                           "actor_staff_id, session_id FROM exchanges"),
              (Rows{{t, 10.0, 20.0, 10.3, std::string("credit_card"), nullptr, s.clerk, s.open}}));
    // The payment keeps the bare 10.00 and the 0.30 adjustment apart, whereas the card transaction
    // holds the full 10.30. That is the figure worked out by the server, not the 10.31 sent in.
    EXPECT_EQ(s.db->select("SELECT method, amount, adjustment, session_id FROM payments WHERE ticket_id = ? AND "
                           "method = 'credit_card'",
                           {t}),
              (Rows{{std::string("credit_card"), 10.0, 0.3, s.open}}));
    EXPECT_EQ(s.db->select("SELECT merchant_order_no, trans_type, amount, auth_code, card_last4 FROM card_transactions "
                           "WHERE ticket_id = ?",
                           {t}),
              (Rows{{std::string("EX-1"), std::string("sale"), 10.3, std::string("A1"), std::string("4242")}}));
    // 10.00 more of products: ten points more, on the customer and the ticket.
    EXPECT_EQ(s.real("SELECT points_balance FROM customers WHERE id = ?", {customer}), 110);
    // Spend grows by the difference in product value, so the 0.30 surcharge adds neither spend nor
    // points.
    EXPECT_EQ(s.real("SELECT total_spend FROM customers WHERE id = ?", {customer}), 110);
    EXPECT_EQ(s.db->select("SELECT type, points FROM loyalty_transactions"), (Rows{{std::string("earn"), std::int64_t{10}}}));
    EXPECT_EQ(s.db->select("SELECT points_earned, version FROM tickets WHERE id = ?", {t}),
              (Rows{{std::int64_t{20}, std::int64_t{2}}}));
    // sold() writes its rows without taking stock, so the returned gel goes from 10 to 11 instead
    // of back to 10.
    EXPECT_EQ(s.real("SELECT stock FROM products WHERE id = ?", {s.gel}), 11);
    EXPECT_EQ(s.real("SELECT stock FROM products WHERE id = ?", {s.serum}), 9);

    const auto audit = s.db->select("SELECT action, actor_staff_id, before_json, after_json FROM audit_log");
    // The refused first attempt must leave no audit row, so exactly one is expected.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::string>(audit[0][0]), "exchange");
    EXPECT_EQ(ojson::parse(std::get<std::string>(audit[0][3])),
              (ojson{{"exchangeId", id},
                     {"returns", ojson::array({{{"name", "Gel"}, {"quantity", 1}, {"amount", 10.0}}})},
                     {"adds", ojson::array({{{"name", "Serum"}, {"quantity", 1}, {"amount", 20.0}}})},
                     {"returnedValue", 10.0},
                     {"addedValue", 20.0},
                     {"netAmount", 10.3},
                     {"netMethod", "credit_card"},
                     {"netTarget", nullptr},
                     {"pointsDelta", 10}}));
}

// An added line inherits the returned line's seller and commission terms, but the amount is worked
// out anew from what is added. Two masks at 5.00 earn 1.00 at a 10 percent rate, and 5.00 at a
// flat 2.50 per unit. Without a seller the commission stays null rather than zero.
TEST(ExchangeRoute, AddedLinesTakeTheFirstReturnedSellersTerms) {
    const struct {
        const char* name;
        TicketRows::Cols terms;
        std::int64_t addUnits;
        db::SqlValue commission;
    } cases[] = {
        {"a rate", {{"commission_type", std::string("percent")}, {"commission_rate", 0.1}}, 2, 1.0},
        {"a flat amount per unit", {{"commission_type", std::string("flat")}, {"commission_flat", 2.5}}, 2, 5.0},
        {"no seller", {}, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, since the queries below read whole tables and expect a
        // single exchange in them.
        ExchangeStore s;
        TicketRows::Cols extra = c.terms;
        if (!c.terms.empty())
            extra.push_back({"seller_staff_id", s.clerk});
        const auto t = s.sold(1, {{"cash", 10}}, extra);
        // One gel back for two masks: even, so no money moves.
        const Reply r = s.exchange(t, s.returning(1, s.mask, c.addUnits));
        ASSERT_EQ(r.status, 200) << r.raw;
        // An even exchange records an empty method, not null, and the ticket keeps only its
        // original payment.
        EXPECT_EQ(s.db->select("SELECT net_amount, net_method FROM exchanges"), (Rows{{0.0, std::string()}}));
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ?", {t}), 1);
        // A returned line points at the ticket line it came from; an added one has no source and
        // stores 0.
        EXPECT_EQ(s.db->select("SELECT direction, source_id, product_id, quantity, amount FROM exchange_lines ORDER BY id"),
                  (Rows{{std::string("return"), s.line, s.gel, std::int64_t{1}, 10.0},
                        {std::string("add"), std::int64_t{0}, s.mask, std::int64_t{2}, 10.0}}));
        // The gel line was the last one inserted by the sale, so a higher id can only be a line
        // the exchange added.
        const auto added = s.db->select("SELECT product_name, price, quantity, seller_staff_id, commission_amount FROM "
                                        "ticket_products WHERE id > ?",
                                        {s.line});
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0][0], db::SqlValue(std::string("Mask")));
        EXPECT_EQ(added[0][4], c.commission);
        EXPECT_EQ(s.real("SELECT stock FROM products WHERE id = ?", {s.mask}), 8);
    }
}

// Sends 15.00 (two gels less a mask) to store credit although the ticket was paid in cash, and
// checks the customer's balances along with it.
TEST(ExchangeRoute, AGiveBackToStoreCreditGoesOnTheCustomer) {
    ExchangeStore s;
    const auto customer = s.customer(100, 100, 5);
    const auto t = s.sold(2, {{"cash", 20}});
    s.linkCustomer(t, customer);
    ojson body = s.returning(2, s.mask);
    body["netTarget"] = "store_credit";
    // The amount equals the whole give-back, but with store credit as the target no part of it
    // belongs to a card, so the reversal is a mismatch.
    body["cardReversal"] = {{"amount", 15}, {"origMerchantOrderNo", "M1"}};
    const std::string before = s.exchangeSnapshot();
    EXPECT_EQ(errorOf(s.exchange(t, body)), "card_reversal_amount_mismatch");
    EXPECT_EQ(s.exchangeSnapshot(), before);

    body.erase("cardReversal");
    const Reply r = s.exchange(t, body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.db->select("SELECT method, amount, adjustment FROM payments WHERE amount < 0"),
              (Rows{{std::string("store_credit"), -15.0, 0.0}}));
    EXPECT_EQ(s.db->select("SELECT net_amount, net_method, net_target FROM exchanges"),
              (Rows{{-15.0, std::string("store_credit"), std::string("store_credit")}}));
    // The points and the spend both fall from 100 by the 15.00 given back, and the store credit
    // rises from 5.00 to 20.00.
    EXPECT_EQ(s.db->select("SELECT points_balance, total_spend, store_credit FROM customers"),
              (Rows{{std::int64_t{85}, 85.0, 20.0}}));
    EXPECT_EQ(s.db->select("SELECT type, amount, balance_after, ticket_id FROM store_credit_transactions"),
              (Rows{{std::string("refund"), 15.0, 20.0, t}}));
    // The reversal is stored as a positive 15; the type alone says that the points were taken
    // away.
    EXPECT_EQ(s.db->select("SELECT type, points FROM loyalty_transactions"),
              (Rows{{std::string("earn_reversal"), std::int64_t{15}}}));
    // The sale earned 20 points, so 5 remain for the mask the customer kept.
    EXPECT_EQ(s.real("SELECT points_earned FROM tickets WHERE id = ?", {t}), 5);

    // This ticket has no customer linked to it, so there is no balance that could take the credit.
    const auto stranger = s.sold(1, {{"cash", 10}});
    ojson noCustomer = s.returning(1, s.mask);
    noCustomer["netTarget"] = "store_credit";
    EXPECT_EQ(errorOf(s.exchange(stranger, noCustomer)), "store_credit_no_customer");
}

// The ticket is worth 30.00, paid with 20.00 in cash and 10.00 from a gift card. The 5.00 to give
// back goes to the card first, although the cash alone could have covered it.
TEST(ExchangeRoute, StoredValueGoesBackOntoItsCard) {
    ExchangeStore s;
    const auto t = s.sold(3, {{"cash", 20}});
    const auto card = s.giftCard(5);
    // The payment row names only the method; this redeem entry is what links the card to the
    // ticket. The card's 5.00 is its balance after the redemption, so the refund brings it to
    // 10.00.
    s.giftTxn(card, "redeem", -10, 5, t);
    s.payment(t, "gift_card", 10, 1000, s.open);
    const Reply r = s.exchange(t, s.returning(1, s.mask));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE amount < 0"),
              (Rows{{std::string("gift_card"), -5.0}}));
    EXPECT_EQ(s.real("SELECT balance FROM gift_cards WHERE id = ?", {card}), 10);
    EXPECT_EQ(s.db->select("SELECT type, amount, balance_after FROM gift_card_transactions WHERE type = 'refund'"),
              (Rows{{std::string("refund"), 5.0, 10.0}}));
}

// Giving back a card payment needs the terminal's own refund to match. Each refusal must leave
// both the rows and the hold in place, so that the same device can try again with corrected
// details.
TEST(ExchangeRoute, TheCardPartIsBookedAgainstTheTerminalsRefund) {
    ExchangeStore s;
    const auto t = s.sold(2, {{"credit_card", 20}});
    const std::string sale = "M" + std::to_string(t);
    // The same hold id goes out in the header below, which marks the request as coming from the
    // device that holds the ticket.
    s.hold(t, "hold-1");
    const std::map<std::string, std::string> held{{"X-Card-Reversal-Hold", "hold-1"}};
    ojson body = s.returning(1, s.mask);
    // One gel less a mask leaves 5.00 for the card. Only the first case has a wrong amount; the
    // other two send the right one, so it is the sale reference that fails.
    const struct {
        const char* name;
        ojson cardReversal;
        const char* error;
    } refusals[] = {
        {"a cent short", {{"amount", 4.99}, {"origMerchantOrderNo", sale}}, "card_reversal_amount_mismatch"},
        {"no sale named", {{"amount", 5}}, "no_card_ref"},
        {"another ticket's sale", {{"amount", 5}, {"origMerchantOrderNo", "M999"}}, "card_ref_mismatch"},
    };
    const std::string before = s.exchangeSnapshot();
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        body["cardReversal"] = c.cardReversal;
        EXPECT_EQ(errorOf(s.exchange(t, body, held)), c.error);
    }
    EXPECT_EQ(s.exchangeSnapshot(), before);
    EXPECT_TRUE(s.holdKept(t));

    // Within half a cent of the 5.00 the card gives back.
    body["cardReversal"] = {{"amount", 4.996}, {"origMerchantOrderNo", sale}, {"merchantOrderNo", "R-1"}};
    const Reply r = s.exchange(t, body, held);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE amount < 0"),
              (Rows{{std::string("credit_card"), -5.0}}));
    EXPECT_EQ(s.db->select("SELECT trans_type, merchant_order_no, orig_merchant_order_no FROM card_transactions "
                           "WHERE trans_type = 'refund'"),
              (Rows{{std::string("refund"), std::string("R-1"), sale}}));
    // Success releases the hold, in contrast to the refusals above.
    EXPECT_FALSE(s.holdKept(t));
}

// The ticket has no card payment to refund against, yet its deposit lets the 15.00 go out by card
// as a payout. The payout names its own transaction and no original sale.
TEST(ExchangeRoute, ADepositTicketPaysItsCashLegsOutByCard) {
    ExchangeStore s;
    const auto t = s.sold(3, {{"online_deposit", 10}, {"cash", 20}});
    ojson body = s.returning(2, s.mask);
    body["refundPayout"] = {{"method", "credit_card"},
                            {"amount", 15},
                            {"card", {{"merchantOrderNo", "PO-1"}, {"transNo", "T9"}}}};
    const Reply r = s.exchange(t, body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE amount < 0"),
              (Rows{{std::string("credit_card"), -15.0}}));
    // The payment id is read back so that the card row can be shown to belong to this very
    // payment. The payment is negative, while the card refund is stored as a positive amount.
    const auto payment = s.integer("SELECT id FROM payments WHERE amount < 0");
    EXPECT_EQ(s.db->select("SELECT trans_type, amount, payment_id FROM card_transactions WHERE merchant_order_no = 'PO-1'"),
              (Rows{{std::string("refund"), 15.0, payment}}));
    // A card payout writes an audit entry of its own, and via tells which flow it came from.
    const ojson audit = ojson::parse(s.text("SELECT after_json FROM audit_log WHERE action = 'refund_payout_card'"),
                                     nullptr, false);
    EXPECT_EQ(audit.value("via", ""), "exchange");
    EXPECT_EQ(s.text("SELECT net_method FROM exchanges"), "credit_card");
}

// The two requests carry different idempotency keys, so the second is a new exchange and not a
// repeat of the first. It must fail on the units left, as the only gel has already gone back.
TEST(ExchangeRoute, TheLastUnitGoesOnce) {
    ExchangeStore s;
    const auto t = s.sold(1, {{"cash", 10}});
    ASSERT_EQ(s.exchange(t, s.returning(1, s.mask), {{"Idempotency-Key", "device-a"}}).status, 200);
    // Taken after the first exchange, so the comparison shows that the second one added nothing to
    // it.
    const std::string before = s.exchangeSnapshot();
    const Reply second = s.exchange(t, s.returning(1, s.serum), {{"Idempotency-Key", "device-b"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(errorOf(second), "over_return");
    EXPECT_EQ(s.exchangeSnapshot(), before);
}

// Covers request shapes the exchange refuses before it writes, then shows with one accepted
// request that a known custom payment type passes the same check.
TEST(ExchangeRoute, RefusalsBeforeTheTransactionWriteNothing) {
    ExchangeStore s;
    const auto t = s.sold(2, {{"cash", 20}});
    s.exec("INSERT INTO payment_types (name, sort_order, is_active, created_at) VALUES ('Check', 1, 1, 0)");
    // Takes the body by value and returns the changed copy, so collect and giveBack stay as they
    // are and can be shared between cases.
    const auto with = [&](ojson body, const char* key, ojson value) {
        body[key] = std::move(value);
        return body;
    };
    // This one has 10.00 to collect and the next 15.00 to give back. The amounts in the cases
    // match those figures, so a refusal comes from the kind of request and not from a wrong sum.
    const ojson collect = s.returning(1, s.serum);
    const ojson giveBack = s.returning(2, s.mask);
    ojson fraction = s.returning(1, s.mask);
    // The line has two units, so 1.5 is within what is left and is refused only for being a
    // fraction.
    fraction["returns"][0]["quantity"] = 1.5;
    const struct {
        const char* name;
        ojson body;
        int status;
        const char* error;
    } cases[] = {
        {"an unknown target", with(giveBack, "netTarget", "gift_card"), 409, "invalid_target"},
        {"a stored-value collect method", with(collect, "netCollectMethod", "store_credit"), 409, "invalid_collect_method"},
        {"an unknown payment type", with(collect, "netCollectMethod", "custom:Barter"), 409, "invalid_collect_method"},
        {"a card payout on a collect", with(collect, "refundPayout", {{"method", "credit_card"}, {"amount", 10}}), 409,
         "payout_not_available"},
        {"a card payout without a deposit", with(giveBack, "refundPayout", {{"method", "credit_card"}, {"amount", 15}}),
         409, "payout_not_available"},
        {"a card refund beside a card sale",
         with(with(giveBack, "card", {{"amount", -15}}), "cardReversal", {{"amount", 15}}), 409, "payout_conflict"},
        {"a card refund on a collect", with(collect, "cardReversal", {{"amount", 10}}), 409,
         "card_reversal_amount_mismatch"},
        {"a fraction of a unit", fraction, 400, "invalid_quantity"},
    };
    const std::string before = s.exchangeSnapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.exchange(t, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(errorOf(r), c.error);
    }
    // The permission to refund does not include the one to exchange: a valid token for the same
    // clerk gets a 403.
    const std::string refunder = s.fx.tokens.mint({network::Permission::refundOrder}, true, s.clerk, 43200s).token;
    EXPECT_EQ(s.exchange(t, collect, {}, refunder).status, 403);
    EXPECT_EQ(s.exchangeSnapshot(), before);

    // The store's own payment type is a tender the difference can be collected with.
    const Reply check = s.exchange(t, with(collect, "netCollectMethod", "custom:Check"));
    ASSERT_EQ(check.status, 200) << check.raw;
    // Newest first, because the ticket's original cash payment is also in the table.
    EXPECT_EQ(s.text("SELECT method || ' ' || amount FROM payments WHERE ticket_id = ? ORDER BY id DESC", {t}),
              "custom:Check 10.0");
}


// The unbooked charge was already closed as refunded when the exchange books the same card sale.
// The sale must still be booked, with a notification that money may have gone back as well.
TEST(ExchangeRoute, ACardSaleWhoseUnbookedChargeWasClosedByHandIsBookedAndRingsTheOwnersBellOnce) {
    ExchangeStore s;
    const auto t = s.sold(1, {{"cash", 10}});
    // The order number EX-9 links this row to the sale below. Its 1000 cents are the 10.00 between
    // serum and gel, with no surcharge in this store.
    s.exec("INSERT INTO unbooked_card_charges (dedup_key, kind, merchant_order_no, ticket_id, charged_cents, "
           "bill_cents, adjustment_cents, source_device_id, reported_at, created_at, updated_at, state) "
           "VALUES ('sale:EX-9', 'sale', 'EX-9', ?, 1000, 1000, 0, 'dev-2', 1, 1, 1, 'refunded')",
           {t});
    ojson body = s.returning(1, s.serum);
    body["netCollectMethod"] = "credit_card";
    body["card"] = {{"amount", 10}, {"merchantOrderNo", "EX-9"}};
    const Reply r = s.exchange(t, body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM card_transactions WHERE merchant_order_no = 'EX-9'"), 1);
    // Booking the sale does not reopen or change the charge; the state set by hand stays.
    EXPECT_EQ(s.text("SELECT state FROM unbooked_card_charges"), "refunded");
    // The notification's key is the charge's own dedup key behind a prefix, so it can be found for
    // this one charge.
    EXPECT_EQ(s.text("SELECT body FROM app_notifications WHERE dedup_key = 'booked_after_close:sale:EX-9'"),
              "Card sale of $10.00 was booked on ticket #" + std::to_string(t) +
                  " after it was marked refunded under Credit Card. Check the terminal: it may have been given back "
                  "too.");
}

} // namespace
} // namespace glimmerpad::test
