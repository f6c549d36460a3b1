/*
 * Edits tickets that already exist: adds product and service lines, overrides prices and changes
 * quantities through the routes, then reads the lines, stock and audit rows back with SQL. Each
 * test creates its ticket through the create route and, where a state is awkward to reach, such as
 * redeemed, tax-stamped or closed, sets it directly in the database. Adding lines goes out with
 * the cashier's token unless a test passes another, while changes to a line use the manager's. The
 * last test calls the quantity and price rules as plain functions, without a store.
 */
#include "core/tickets/ticket_edit_fixture.h"

#include "core/sales/catalog_line_lookup.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// The rest must begin with a slash, as in "/products". The ticket id is not checked, so the helper
// also serves for tickets that do not exist.
std::string ticketLinesPath(std::int64_t ticket, const std::string& rest) {
    return "/api/tickets/" + std::to_string(ticket) + rest;
}

// A line takes more units only if product, seller and price all match and checkout has not stamped
// it. The test changes one of these at a time.
TEST(TicketProductLines, TheSameProductSellerAndPriceFoldIntoOneLine) {
    TicketEditStore store;
    const auto ticket = store.createTicket();
    const auto path = ticketLinesPath(ticket, "/products");
    const Reply first = store.post(path, {{"productId", store.shampooId}, {"staffId", store.anna}});
    ASSERT_EQ(first.status, 200) << first.raw;
    const auto line = first.body["lineId"].get<std::int64_t>();
    // The member is left out of the reply for a new line, not sent as false.
    EXPECT_FALSE(first.body.contains("foldedIntoExisting"));

    // Same seller, a custom price within half a cent: folded, the line keeps its price, no audit.
    const Reply folded = store.post(
        path, {{"productId", store.shampooId}, {"staffId", store.anna}, {"quantity", 2}, {"customPrice", 12.004}},
        store.managerToken);
    // In whole cents 12.004 is 1200, the same as the line's own 12.00, so the prices count as
    // equal.
    ASSERT_EQ(folded.status, 200) << folded.raw;
    EXPECT_EQ(folded.body.dump(), nlohmann::ordered_json({{"ok", true}, {"lineId", line}, {"foldedIntoExisting", true}}).dump());
    // The first request had no quantity and counts as 1, so the line now holds 1 + 2 = 3 units and
    // the stock falls from 10 to 7.
    EXPECT_EQ(store.integer("SELECT quantity FROM ticket_products WHERE id = ?", {line}), 3);
    EXPECT_EQ(store.real("SELECT price FROM ticket_products WHERE id = ?", {line}), 12.0);
    EXPECT_EQ(store.stockOf(store.shampooId), 7);
    EXPECT_EQ(store.count("audit_log"), 0);

    // Another seller, or a price a cent apart: new lines.
    const Reply otherSeller = store.post(path, {{"productId", store.shampooId}, {"staffId", store.ben}});
    // 12.01 is 1201 cents against the line's 1200, which is enough to keep the two apart.
    const Reply otherPrice = store.post(
        path, {{"productId", store.shampooId}, {"staffId", store.anna}, {"customPrice", 12.01}}, store.managerToken);
    EXPECT_NE(otherSeller.body["lineId"], line);
    EXPECT_NE(otherPrice.body["lineId"], line);
    // Of the requests so far only this last one both opened a line and named a custom price.
    EXPECT_EQ(store.count("audit_log"), 1) << "a new line with a custom price is audited";

    // A line that checkout stamped with tax takes no more units.
    store.db->execute("UPDATE ticket_products SET tax = 1.2 WHERE id = ?", {line});
    // The request is the same as the first one and would fold if the line had no tax. More units
    // would leave the stamped tax too low for the line.
    const Reply afterStamp = store.post(path, {{"productId", store.shampooId}, {"staffId", store.anna}});
    EXPECT_NE(afterStamp.body["lineId"], line);
    EXPECT_EQ(store.integer("SELECT quantity FROM ticket_products WHERE id = ?", {line}), 3);
}

// The same ticket is refused for a bad quantity, a missing price, an eGift lock and a closed
// status. The counts at the end cover all of these together.
TEST(TicketProductLines, RefusalsLeaveTheTicketAsItWas) {
    TicketEditStore store;
    const auto ticket = store.createTicket();
    const auto path = ticketLinesPath(ticket, "/products");
    // These are numbers, but not whole amounts from 1 to 2147483647, so they break a rule of the
    // line and give 409. The text "2" below has the wrong type and gives 400.
    for (const json& q : {json(0), json(1.5), json(2147483648LL)}) {
        SCOPED_TRACE(q.dump());
        const Reply r = store.post(path, {{"productId", store.shampooId}, {"quantity", q}});
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(store.errorOf(r), "bad_quantity");
    }
    const Reply text = store.post(path, {{"productId", store.shampooId}, {"quantity", "2"}});
    EXPECT_EQ(text.status, 400) << "a quantity that is no number is no body of the route";
    EXPECT_EQ(text.raw, R"({"error":"invalid_body","field":"quantity"})");
    // Comb is open-priced, so without a price in the request there is nothing to charge.
    EXPECT_EQ(store.errorOf(store.post(path, {{"productId", store.combId}})), "invalid_line");
    EXPECT_EQ(store.post(ticketLinesPath(9999, "/products"), {{"productId", store.shampooId}}).status, 404);

    // A pending deduction locks the ticket: while its outcome is open, the total must not change
    // under it.
    store.insert("INSERT INTO egift_deductions (ticket_id, operation_key, masked_card_ref, amount_cents, status, "
                 "created_at, updated_at) VALUES (?, 'op-1', '****1', 500, 'pending', 0, 0)",
                 {ticket});
    const Reply locked = store.post(path, {{"productId", store.shampooId}});
    EXPECT_EQ(locked.status, 409);
    EXPECT_EQ(locked.body.dump(), nlohmann::ordered_json({{"error", "egift_lock"}, {"ticketId", ticket}}).dump());

    // The pending deduction is still there, so the answer ticket_closed shows that the status is
    // judged before the eGift lock.
    store.db->execute("UPDATE tickets SET status = 'completed' WHERE id = ?", {ticket});
    EXPECT_EQ(store.errorOf(store.post(path, {{"productId", store.shampooId}})), "ticket_closed");
    EXPECT_EQ(store.count("ticket_products"), 0);
    EXPECT_EQ(store.stockOf(store.shampooId), 10);
}

// A line may belong to someone other than the ticket's customer only if that person is a guest of
// the ticket's appointment.
TEST(TicketServiceLines, LineCustomerMustBeTheTicketsOrAPartyGuest) {
    TicketEditStore store;
    const auto guest = store.insert("INSERT INTO customers (name) VALUES ('Guest')");
    // The stranger is an existing customer, so the refusal is about not belonging to the party and
    // not about an unknown id.
    const auto stranger = store.insert("INSERT INTO customers (name) VALUES ('Stranger')");
    const auto appointment = store.insert(
        "INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, 0, 'checked_in')", {store.customerId});
    // The guest is known only through this row, so the route has to go from the ticket to its
    // appointment and from there to the guests.
    store.insert("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                 {appointment, guest});
    const auto ticket = store.createTicket({{"customerId", store.customerId}, {"services", json::array()}});
    // The create request named no appointment, so the link is made here. Without it the guest
    // would be refused like the stranger.
    store.db->execute("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointment, ticket});
    const auto path = ticketLinesPath(ticket, "/services");

    const Reply forGuest = store.post(path, {{"serviceId", store.cutId}, {"customerId", guest}});
    ASSERT_EQ(forGuest.status, 200) << forGuest.raw;
    EXPECT_EQ(store.integer("SELECT customer_id FROM ticket_services WHERE id = ?", {forGuest.body["lineId"].get<std::int64_t>()}), guest);
    const Reply own = store.post(path, {{"serviceId", store.cutId}, {"customerId", store.customerId}});
    EXPECT_EQ(own.status, 200);
    const Reply foreign = store.post(path, {{"serviceId", store.cutId}, {"customerId", stranger}});
    EXPECT_EQ(foreign.status, 400);
    EXPECT_EQ(store.errorOf(foreign), "invalid_line_customer");
    // A customer id of the wrong type gets the same error as a foreign customer here, not the
    // invalid_body that ticket creation gives.
    EXPECT_EQ(store.errorOf(store.post(path, {{"serviceId", store.cutId}, {"customerId", "7"}})),
              "invalid_line_customer");
    // Only the guest's line and the customer's own were written.
    EXPECT_EQ(store.count("ticket_services"), 2);
}

// Starts from one Cut line and hangs an add-on and copies on it, to show what a new line takes
// from its source and what it does not.
TEST(TicketServiceLines, CopiesAndAddOnsFollowTheirSourceLine) {
    TicketEditStore store;
    const auto ticket = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    const auto path = ticketLinesPath(ticket, "/services");
    const auto base = store.integer("SELECT id FROM ticket_services WHERE ticket_id = ?", {ticket});

    // Here the parent is given by its stored line id, unlike at creation, where lines have no ids
    // yet and a position is used.
    const Reply addOn = store.post(path, {{"serviceId", store.colourId}, {"price", 25}, {"addOnOfLineId", base}});
    ASSERT_EQ(addOn.status, 200) << addOn.raw;
    const auto addOnLine = addOn.body["lineId"].get<std::int64_t>();
    EXPECT_EQ(store.integer("SELECT add_on_of_line_id FROM ticket_services WHERE id = ?", {addOnLine}), base);

    // Add-ons go one level deep: the named parent is an add-on itself and cannot have its own.
    const Reply addOnOfAddOn = store.post(path, {{"serviceId", store.cutId}, {"addOnOfLineId", addOnLine}});
    EXPECT_EQ(addOnOfAddOn.status, 400);
    EXPECT_EQ(store.errorOf(addOnOfAddOn), "invalid_add_on_of_line_id");

    // A copy of a redeemed line of the same service costs the price before redemption.
    store.db->execute("UPDATE ticket_services SET price = 0, pre_redeem_price = 40, start_offset_min = 30, "
                      "voucher_id = 5 WHERE id = ?",
                      {base});
    // The source now costs 0 because it was redeemed, and its pre_redeem_price of 40 is what the
    // copy has to cost. Copying the 0 would give the service away a second time.
    const Reply copy = store.post(path, {{"serviceId", store.cutId}, {"copyOfLineId", base}});
    ASSERT_EQ(copy.status, 200) << copy.raw;
    const auto copyLine = copy.body["lineId"].get<std::int64_t>();
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {copyLine}), 40.0);
    // The start offset goes along with the copy, but the certificate does not, since it paid for
    // the source line only.
    EXPECT_EQ(store.integer("SELECT start_offset_min FROM ticket_services WHERE id = ?", {copyLine}), 30);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE id = ? AND voucher_id IS NULL", {copyLine}), 1);

    // A copy of the add-on is an add-on of the same base line.
    const Reply copyOfAddOn = store.post(path, {{"serviceId", store.cutId}, {"copyOfLineId", addOnLine}});
    // The parent is the Cut line that the add-on hangs on, not the add-on that was copied.
    // Otherwise the copy would be an add-on of an add-on, which is refused above.
    EXPECT_EQ(store.integer("SELECT add_on_of_line_id FROM ticket_services WHERE id = ?", {copyOfAddOn.body["lineId"].get<std::int64_t>()}),
              base);
    // The source is a Colour at 25 and the new line is a Cut, so the 25 is not carried over.
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {copyOfAddOn.body["lineId"].get<std::int64_t>()}), 40.0)
        << "another service: the catalogue price";
}

// A ready ticket has no work left, so adding a service that is still to be done must take it back
// to waiting.
TEST(TicketServiceLines, ANewPendingLineReopensAReadyTicket) {
    TicketEditStore store;
    const auto ticket = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    // The line and the ticket are set by hand to the state of finished work, so the new line is
    // the only one still pending.
    store.db->execute("UPDATE ticket_services SET status = 'completed' WHERE ticket_id = ?", {ticket});
    store.db->execute("UPDATE tickets SET status = 'ready' WHERE id = ?", {ticket});
    const Reply r =
        store.post(ticketLinesPath(ticket, "/services"), {{"serviceId", store.cutId}, {"staffId", store.ben}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "waiting");
    EXPECT_EQ(store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?", {r.body["lineId"].get<std::int64_t>()}),
              store.ben);
}

// Follows one ticket through accepted and refused price changes. The audit count at the end
// depends on all of them, so a change added in between has to be counted there.
TEST(TicketLinePrices, OverrideAuditsAndRefusesRedeemedLines) {
    TicketEditStore store;
    const auto ticket = store.createTicket({{"services", {{{"serviceId", store.cutId}}, {{"serviceId", store.cutId}}}},
                                            {"products", {{{"productId", store.shampooId}}}}});
    const auto lines = store.db->select("SELECT id FROM ticket_services WHERE ticket_id = ? ORDER BY id", {ticket});
    const auto first = std::get<std::int64_t>(lines[0][0]);
    const auto second = std::get<std::int64_t>(lines[1][0]);
    const auto product = store.integer("SELECT id FROM ticket_products WHERE ticket_id = ?", {ticket});
    const auto servicePrice = [&](std::int64_t line) {
        return ticketLinesPath(ticket, "/services/" + std::to_string(line) + "/price");
    };

    // Zero is a valid price; only amounts below it are refused as bad_price.
    EXPECT_EQ(store.patch(servicePrice(first), {{"price", 0}}).status, 200);
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {first}), 0.0);
    // Read now, while there is a single service override to find. Unlike the audit row written at
    // creation, the part before the change names the line too.
    EXPECT_EQ(store.text("SELECT before_json FROM audit_log WHERE action = 'override_service_price'"),
              R"({"price":40.0,"lineId":)" + std::to_string(first) + "}");
    EXPECT_EQ(store.patch(ticketLinesPath(ticket, "/products/" + std::to_string(product) + "/price"), {{"price", 9.5}})
                  .status,
              200);
    EXPECT_EQ(store.real("SELECT price FROM ticket_products WHERE id = ?", {product}), 9.5);

    // A package id is enough to mark the line as redeemed. Its price of 0 belongs to the
    // redemption, so not even the manager may change it.
    store.db->execute("UPDATE ticket_services SET customer_package_id = 3, price = 0 WHERE id = ?", {second});
    const Reply redeemed = store.patch(servicePrice(second), {{"price", 10}});
    EXPECT_EQ(redeemed.status, 409);
    EXPECT_EQ(store.errorOf(redeemed), "line_redeemed");

    EXPECT_EQ(store.errorOf(store.patch("/api/tickets/9999/services/1/price", {{"price", -0.01}})), "bad_price")
        << "the price is judged before the ticket is looked up";
    // A price is money as every body member is: rounded to whole cents, and never beyond what the store
    // can figure (a price of 1e300 once reached the line and failed every read of the ticket after it).
    EXPECT_EQ(store.patch(servicePrice(first), {{"price", 12.345}}).status, 200);
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {first}), 12.35);
    // Amounts too large to hold and text are faults of the body and name the field, while -0.01
    // above is a proper amount that breaks the price rule. So -1e300 gives invalid_body and not
    // bad_price.
    for (const json& beyond : {json(1e300), json(-1e300), json("12")}) {
        const Reply r = store.patch(servicePrice(first), {{"price", beyond}});
        EXPECT_EQ(r.raw, R"({"error":"invalid_body","field":"price"})") << beyond.dump();
    }
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {first}), 12.35);
    // Reading the whole ticket shows that the refused amounts left nothing behind that would break
    // it.
    EXPECT_EQ(store.call("GET", "/api/tickets/" + std::to_string(ticket)).status, 200);
    // The cashier's token lacks overridePrice.
    EXPECT_EQ(store.patch(servicePrice(first), {{"price", 5}}, store.cashierToken).status, 403);
    EXPECT_EQ(store.patch(servicePrice(9999), {{"price", 5}}).status, 404);
    // One row each for the accepted prices 0, 9.5 and 12.345; the refused changes left none.
    EXPECT_EQ(store.count("audit_log"), 3);
}

// The stock moves by the difference between the old and the new quantity, in both directions.
TEST(TicketLinePrices, QuantityChangesMoveTrackedStock) {
    TicketEditStore store;
    const auto ticket = store.createTicket(
        {{"services", json::array()},
         {"products",
          {{{"productId", store.shampooId}, {"quantity", 3}}, {{"productId", store.combId}, {"price", 4}}}}});
    const auto lines = store.db->select("SELECT id FROM ticket_products WHERE ticket_id = ? ORDER BY id", {ticket});
    const auto shampoo = ticketLinesPath(ticket, "/products/" + std::to_string(std::get<std::int64_t>(lines[0][0])));
    const auto comb = ticketLinesPath(ticket, "/products/" + std::to_string(std::get<std::int64_t>(lines[1][0])));
    ASSERT_EQ(store.stockOf(store.shampooId), 7);

    // From 3 to 5 takes two more units, so the stock goes from 7 to 5.
    EXPECT_EQ(store.patch(shampoo, {{"quantity", 5}}).status, 200);
    EXPECT_EQ(store.stockOf(store.shampooId), 5);
    // A fraction is cut off here, not refused as it is when a line is added: 2.9 becomes 2. Three
    // units go back and the stock rises from 5 to 8.
    EXPECT_EQ(store.patch(shampoo, {{"quantity", 2.9}}).status, 200);
    EXPECT_EQ(store.integer("SELECT quantity FROM ticket_products WHERE id = ?", {lines[0][0]}), 2);
    EXPECT_EQ(store.stockOf(store.shampooId), 8);
    // 0.5 is cut off to 0, which is not a quantity a line can have.
    EXPECT_EQ(store.errorOf(store.patch(shampoo, {{"quantity", 0.5}})), "bad_quantity");
    EXPECT_EQ(store.patch(comb, {{"quantity", 4}}).status, 200);
    EXPECT_EQ(store.stockOf(store.combId), 5) << "an untracked product keeps its stock";

    // A voided ticket is closed to changes just as a completed one is.
    store.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {ticket});
    EXPECT_EQ(store.errorOf(store.patch(shampoo, {{"quantity", 1}})), "ticket_closed");
}

TEST(TicketLineRules, QuantityAndPriceRules) {
    using network::validQuantity;
    // The two accepted values are the ends of the range, 1 and the largest signed 32-bit integer.
    EXPECT_EQ(validQuantity(1.0), 1);
    EXPECT_EQ(validQuantity(2147483647), 2147483647);
    // Infinity, NaN and 2147483648 have to be refused before any conversion, because converting a
    // double that does not fit the integer type is undefined in C++.
    for (const double refused : {1.5, 0.0, -1.0, 2147483648.0, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(validQuantity(refused)) << refused;

    using network::resolveLinePrice;
    // The arguments of resolveLinePrice are the requested price, whether an override is approved,
    // whether the item is open-priced, and the catalogue price. An empty result means that the
    // line cannot be priced.
    const auto c = [](std::int64_t cents) { return Money::fromCents(cents); };
    EXPECT_EQ(resolveLinePrice(std::nullopt, false, false, c(4000)), c(4000));
    EXPECT_EQ(resolveLinePrice(c(1200), false, false, c(4000)), std::nullopt) << "an unapproved override";
    EXPECT_EQ(resolveLinePrice(c(1200), true, false, c(4000)), c(1200));
    // An open price needs no approval, and zero is a price that was given, unlike the missing one
    // in the next check.
    EXPECT_EQ(resolveLinePrice(c(0), false, true, c(4000)), c(0));
    EXPECT_EQ(resolveLinePrice(std::nullopt, false, true, c(4000)), std::nullopt);
    // A negative price fails even with approval and an open price, so neither flag lifts the lower
    // bound of zero.
    EXPECT_EQ(resolveLinePrice(c(-100), true, true, c(4000)), std::nullopt);
}

} // namespace
} // namespace glimmerpad::test
