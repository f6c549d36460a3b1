/*
 * Sells packages, gift cards and vouchers on a ticket over the HTTP routes, then covers redeeming
 * a package on a service line, giving a line a resource, changing the customer and discarding an
 * empty ticket. A test builds its own TicketSaleStore, sends requests through it and then reads
 * the database rows as well as the reply, so a good reply over a wrong row still fails. Steps
 * within a test depend on their order, because later requests meet the lines, codes and statuses
 * that earlier ones left. Some states, such as a completed ticket, are written straight into the
 * database instead of being reached through a route.
 */
#include "core/tickets/ticket_edit_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// The rest is appended as it stands, so it must bring its own leading slash: ticket 5 with
// "/packages" gives "/api/tickets/5/packages".
std::string ticketSalePath(std::int64_t ticket, const std::string& rest) {
    return "/api/tickets/" + std::to_string(ticket) + rest;
}

// Adds two definitions to the shared edit fixture, both rows of service_packages. They differ in
// is_certificate, which lets the tests offer the wrong kind to a route and expect a refusal. The
// base is constructed first, so insert and cutId are ready when this constructor runs.
struct TicketSaleStore : TicketEditStore {
    std::int64_t certificateDef = 0;
    std::int64_t packageDef = 0;
    TicketSaleStore() {
        // The one placeholder is service_id, which ties the voucher to the cut service.
        certificateDef = insert("INSERT INTO service_packages (name, price, type, total_sessions, is_certificate, "
                                "service_id, redemption_base) VALUES ('Cut voucher', 35, 'sessions', 1, 1, ?, 30)",
                                {cutId});
        // Type and is_certificate are left to the table's defaults. The tests below need this row
        // to be accepted as a package and refused as a voucher.
        packageDef = insert("INSERT INTO service_packages (name, price, total_sessions) VALUES ('Five cuts', 150, 5)");
    }
};

TEST(TicketSaleLines, PackagesTakeTheDefinitionPrice) {
    TicketSaleStore store;
    const auto ticket = store.createTicket();
    // The price of 1 in the body must have no effect: the line has to carry the definition's 150.
    const Reply r = store.post(ticketSalePath(ticket, "/packages"),
                               {{"packageId", store.packageDef}, {"customerId", store.customerId}, {"price", 1}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(store.real("SELECT price FROM ticket_packages WHERE id = ?", {r.body["lineId"].get<std::int64_t>()}),
              150.0);
    // The certificate lives in the same table, so its id is found. It is refused for its kind,
    // with an error of its own.
    EXPECT_EQ(store.errorOf(store.post(ticketSalePath(ticket, "/packages"),
                                       {{"packageId", store.certificateDef}, {"customerId", store.customerId}})),
              "certificate_not_a_package");
    // An id without a definition gets the general invalid_line, which keeps "unknown" apart from
    // "wrong kind" above.
    EXPECT_EQ(store.errorOf(store.post(ticketSalePath(ticket, "/packages"),
                                       {{"packageId", 999}, {"customerId", store.customerId}})),
              "invalid_line");
}

TEST(TicketSaleLines, GiftCardBonusesComeFromThePromotionRules) {
    TicketSaleStore store;
    const auto ticket = store.createTicket();
    // The rule gives a bonus of 20 from an amount of 100 upwards, and the amounts below are chosen
    // around that threshold.
    const auto rule = store.insert(
        "INSERT INTO gift_card_promo_rules (name, threshold, bonus, enabled) VALUES ('Spend 100 get 20', 100, 20, 1)");
    const auto path = ticketSalePath(ticket, "/gift-cards");

    // The amount equals the threshold exactly, so the comparison has to include 100 itself. The
    // bonus of 500 is sent to show that the stored one comes from the rule.
    const Reply ok = store.post(path, {{"code", "GC-1"}, {"amount", 100}, {"promoRuleId", rule}, {"bonusAmount", 500}});
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(
        store.real("SELECT bonus_amount FROM ticket_gift_cards WHERE id = ?", {ok.body["lineId"].get<std::int64_t>()}),
        20.0)
        << "the rule's bonus, not the one sent";

    // The first case sends the rule's correct bonus of 20, but 50 is under the threshold of 100.
    // The second shows that a bonus without a rule is refused, not silently dropped. The third has
    // a large enough amount, so only the unknown rule id can be the cause. The cases can share the
    // code GC-2 because a refused sale leaves no line behind.
    const struct {
        const char* name;
        json body;
        std::string error;
    } refused[] = {
        {"below the threshold",
         {{"code", "GC-2"}, {"amount", 50}, {"promoRuleId", rule}, {"bonusAmount", 20}},
         "promo_rule_invalid"},
        {"bonus without rule", {{"code", "GC-2"}, {"amount", 50}, {"bonusAmount", 20}}, "promo_rule_invalid"},
        {"unknown rule", {{"code", "GC-2"}, {"amount", 500}, {"promoRuleId", 999}}, "promo_rule_invalid"},
        {"zero amount", {{"code", "GC-2"}, {"amount", 0}}, "invalid_line"},
    };
    for (const auto& c : refused) {
        // Adds the case name to a failure message, since the assertion line is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.errorOf(store.post(path, c.body)), c.error);
    }
    store.insert("INSERT INTO gift_cards (code, active) VALUES ('GC-OFF', 0)");
    // A code that exists but is switched off has its own error, and the reply repeats the code.
    // Comparing the dumped text also fixes the key order, with error before code.
    const Reply inactive = store.post(path, {{"code", "GC-OFF"}, {"amount", 10}});
    EXPECT_EQ(inactive.body.dump(),
              nlohmann::ordered_json({{"error", "gift_card_code_inactive"}, {"code", "GC-OFF"}}).dump());
    // Only the first sale left a line; the four refusals in the table and the inactive code wrote
    // nothing.
    EXPECT_EQ(store.count("ticket_gift_cards"), 1);
}

TEST(TicketSaleLines, CertificatesAreSoldUnderTheirCanonicalCode) {
    TicketSaleStore store;
    const auto ticket = store.createTicket();
    const auto other = store.createTicket();
    const auto path = ticketSalePath(ticket, "/vouchers");

    // The code goes on another ticket first, in lower case, and is stored as AB12. That sets up
    // the clash which the next sale has to report.
    const Reply elsewhere =
        store.post(ticketSalePath(other, "/vouchers"), {{"packageId", store.certificateDef}, {"code", "ab12"}});
    ASSERT_EQ(elsewhere.status, 200) << elsewhere.raw;
    EXPECT_EQ(
        store.text("SELECT code FROM ticket_vouchers WHERE id = ?", {elsewhere.body["lineId"].get<std::int64_t>()}),
        "AB12");

    // The full-width letters and digits must be reduced to the same AB12, or the clash with the
    // other ticket would go unnoticed. The name is 80 characters with three blanks around it, 83
    // in total, so it is accepted only if trimming comes before the length check.
    const Reply sold = store.post(path, {{"packageId", store.certificateDef},
                                         {"code", "ＡＢ１２"},
                                         {"taxExempt", true},
                                         {"recipientName", "  " + std::string(80, 'r') + " "}});
    ASSERT_EQ(sold.status, 200) << sold.raw;
    // A code waiting on another open ticket does not block the sale. The reply lists that ticket
    // so the caller can be told.
    EXPECT_EQ(sold.body["stagedOnTicketIds"], json::array({other}));
    EXPECT_EQ(sold.body["orderNumber"], 1);
    // The exemption is sent with the voucher line but kept on the ticket.
    EXPECT_EQ(store.integer("SELECT tax_exempt FROM tickets WHERE id = ?", {ticket}), 1);
    EXPECT_EQ(store.text("SELECT recipient_name FROM ticket_vouchers WHERE id = ?",
                         {sold.body["lineId"].get<std::int64_t>()}),
              std::string(80, 'r'));

    // On the same ticket a repeated code is refused, unlike across two tickets, and the error
    // names the ticket and order number holding it.
    const Reply again = store.post(path, {{"packageId", store.certificateDef}, {"code", "AB12"}});
    EXPECT_EQ(
        again.body.dump(),
        nlohmann::ordered_json({{"error", "voucher_code_taken"}, {"ticketId", ticket}, {"orderNumber", 1}}).dump());
    EXPECT_EQ(store.errorOf(store.post(path, {{"packageId", store.certificateDef}, {"code", std::string(33, 'X')}})),
              "invalid_voucher_code");
    // One character more than the accepted name above, so the limit is 80 after trimming.
    EXPECT_EQ(
        store.errorOf(store.post(
            path, {{"packageId", store.certificateDef}, {"code", "Z9"}, {"recipientName", std::string(81, 'r')}})),
        "voucher_text_too_long");
    // The reverse of the package route's check: an ordinary package definition cannot be sold as a
    // voucher.
    EXPECT_EQ(store.errorOf(store.post(path, {{"packageId", store.packageDef}, {"code", "Z9"}})),
              "voucher_definition_invalid");

    // Adding a product drops the tax-exempt intent; an exempt sale on a mixed ticket is refused.
    ASSERT_EQ(store.post(ticketSalePath(ticket, "/products"), {{"productId", store.shampooId}}).status, 200);
    // The column goes back to NULL and not to 0, so the row is counted with IS NULL instead of
    // reading the value.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tickets WHERE id = ? AND tax_exempt IS NULL", {ticket}), 1);
    // Z9 is still unused because the earlier attempts with it were refused, which leaves the
    // product on the ticket as the reason for this refusal.
    EXPECT_EQ(
        store.errorOf(store.post(path, {{"packageId", store.certificateDef}, {"code", "Z9"}, {"taxExempt", true}})),
        "certificate_mixed_tax_exempt");
}

// Staging a package on a line sets its price to zero and keeps the old price in pre_redeem_price;
// clearing copies it back and empties both redemption columns.
TEST(TicketLineRedemption, PackagesStageAndClearKeepingThePriceBefore) {
    TicketSaleStore store;
    // The nested braces make services an array holding one object, so the ticket has a single line
    // and the query below finds exactly one id.
    const auto ticket =
        store.createTicket({{"customerId", store.customerId}, {"services", {{{"serviceId", store.cutId}}}}});
    const auto line = store.integer("SELECT id FROM ticket_services WHERE ticket_id = ?", {ticket});
    const auto good = store.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                                   "purchased_at, status) VALUES (?, ?, 'Five cuts', 'sessions', 150, 0, 'active')",
                                   {store.customerId, store.packageDef});
    // Same customer, definition and status as the package above. Apart from the name only the type
    // differs, so the refusal further down must come from 'value'.
    const auto card = store.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                                   "purchased_at, status) VALUES (?, ?, 'Card', 'value', 150, 0, 'active')",
                                   {store.customerId, store.packageDef});
    const auto path = ticketSalePath(ticket, "/services/" + std::to_string(line) + "/redemption");
    // Reads the row again on each call, so the same lambda gives the price before and after a
    // change.
    const auto priceOf = [&] { return store.real("SELECT price FROM ticket_services WHERE id = ?", {line}); };

    ASSERT_EQ(store.patch(path, {{"customerPackageId", good}}).status, 200);
    EXPECT_EQ(priceOf(), 0.0);
    // The cut costs 40, and this saved copy is the only place the line still holds that price
    // while it shows 0.
    EXPECT_EQ(store.real("SELECT pre_redeem_price FROM ticket_services WHERE id = ?", {line}), 40.0);
    EXPECT_EQ(store.errorOf(store.patch(path, {{"customerPackageId", card}})), "package_invalid");
    // Ids must be JSON numbers; the text "1" is not converted.
    EXPECT_EQ(store.errorOf(store.patch(path, {{"customerPackageId", "1"}})), "invalid_body");
    // A line takes one kind of redemption per request, so a package together with a voucher code
    // is a malformed body even though the package is valid.
    EXPECT_EQ(store.errorOf(store.patch(path, {{"customerPackageId", good}, {"voucherCode", "A"}})), "invalid_body");
    // An explicit null means "clear". The refused requests in between must not have disturbed the
    // saved price, or 40 could not come back.
    ASSERT_EQ(store.patch(path, {{"customerPackageId", nullptr}}).status, 200);
    EXPECT_EQ(priceOf(), 40.0);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE id = ? AND customer_package_id IS NULL AND "
                            "pre_redeem_price IS NULL",
                            {line}),
              1);
}

TEST(TicketLineResource, AResourceHeldByAnotherLiveLineIsRefused) {
    TicketSaleStore store;
    const auto room = store.insert("INSERT INTO resources (name, created_at) VALUES ('Room', 0)");
    const auto closet = store.insert("INSERT INTO resources (name, created_at) VALUES ('Closet', 0)");
    // Only the room is linked to the cut. The closet stays unlinked, so it can be free and still
    // be refused.
    store.insert("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)", {store.cutId, room});
    const auto first = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    const auto second = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    const auto secondLine = store.integer("SELECT id FROM ticket_services WHERE ticket_id = ?", {second});
    // Creating the first ticket already gave its line the linked room. The conflict below depends
    // on that, hence the assertion.
    ASSERT_EQ(store.integer("SELECT resource_id FROM ticket_services WHERE ticket_id = ?", {first}), room);
    const auto path = ticketSalePath(second, "/services/" + std::to_string(secondLine) + "/resource");

    const Reply held = store.patch(path, {{"resourceId", room}});
    EXPECT_EQ(held.body.dump(), nlohmann::ordered_json({{"error", "resource_conflict"}, {"resourceId", room}}).dump());
    // Nobody holds the closet, so this refusal comes from the missing link to the service and not
    // from a conflict.
    EXPECT_EQ(store.errorOf(store.patch(path, {{"resourceId", closet}})), "resource_not_linked");
    // Only the ticket's status changes. Its line keeps resource_id, so the check has to look at
    // the status of the ticket holding the resource, not just at the column.
    store.db->execute("UPDATE tickets SET status = 'ready' WHERE id = ?", {first});
    EXPECT_EQ(store.patch(path, {{"resourceId", room}}).status, 200) << "a ready ticket holds no resource";
    EXPECT_EQ(store.text("SELECT resource_name FROM ticket_services WHERE id = ?", {secondLine}), "Room");
}

TEST(TicketCustomerRelink, RelinksOpenTicketsAndRefusesPackageBoundOnes) {
    TicketSaleStore store;
    const auto other = store.insert("INSERT INTO customers (name) VALUES ('Dora')");
    const auto ticket = store.createTicket({{"customerId", store.customerId}, {"services", json::array()}});
    const auto path = ticketSalePath(ticket, "/customer");

    // Sending the customer already linked succeeds as a no-op, without an audit entry.
    EXPECT_EQ(store.patch(path, {{"customerId", store.customerId}}).status, 200);
    EXPECT_EQ(store.count("audit_log"), 0) << "the same customer writes nothing";
    // The body claims staff member 1, but the entry must name 8, the member behind the cashier
    // token.
    ASSERT_EQ(store.patch(path, {{"customerId", other}, {"actorStaffId", 1}}, store.cashierToken).status, 200);
    EXPECT_EQ(store.integer("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {ticket}), other);
    const auto audit = store.db->select("SELECT actor_staff_id, before_json, after_json FROM audit_log");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(audit[0][0]), 8);
    EXPECT_EQ(std::get<std::string>(audit[0][1]),
              R"({"customerId":)" + std::to_string(store.customerId) + R"(,"customerName":"Chloe"})");
    // Unlinking keeps the ticket_customers row and sets its customer_id to NULL, which is why the
    // row is counted instead of expected to vanish.
    ASSERT_EQ(store.patch(path, {{"customerId", nullptr}}).status, 200);
    EXPECT_EQ(
        store.integer("SELECT COUNT(*) FROM ticket_customers WHERE ticket_id = ? AND customer_id IS NULL", {ticket}),
        1);

    // A session of the ticket customer's package drawn on this ticket binds it.
    const auto bound =
        store.createTicket({{"customerId", store.customerId}, {"services", {{{"serviceId", store.cutId}}}}});
    const auto package =
        store.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                     "purchased_at, status) VALUES (?, ?, 'Five cuts', 'sessions', 150, 0, 'active')",
                     {store.customerId, store.packageDef});
    // Sets the link directly and leaves the price alone, so customer_package_id by itself is
    // enough to bind the ticket.
    store.db->execute("UPDATE ticket_services SET customer_package_id = ? WHERE ticket_id = ?", {package, bound});
    EXPECT_EQ(store.errorOf(store.patch(ticketSalePath(bound, "/customer"), {{"customerId", other}})), "package_bound");

    // A completed sale's visit, spend and points cannot move here: refused, the link kept.
    const auto settled = store.createTicket({{"customerId", store.customerId}, {"services", json::array()}});
    store.db->execute("UPDATE tickets SET status = 'completed' WHERE id = ?", {settled});
    EXPECT_EQ(store.errorOf(store.patch(ticketSalePath(settled, "/customer"), {{"customerId", other}})),
              "settled_sale_move_unavailable");
    EXPECT_EQ(store.integer("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {settled}),
              store.customerId);
}

// The Idempotency-Key used to create a ticket later serves as proof of who created it: discarding
// needs the same key in createKey.
TEST(TicketDiscardEmpty, OnlyTheCreatorDiscardsAnEmptyTicket) {
    TicketSaleStore store;
    const json emptyCreate = {{"deviceId", "local"}, {"services", json::array()}};
    const auto create = [&](const json& body, const std::string& key) {
        return store.post("/api/tickets", body, std::nullopt, {{"Idempotency-Key", key}})
            .body["id"]
            .get<std::int64_t>();
    };
    const auto ticket = create(emptyCreate, "create-1");
    const auto withCustomer =
        create({{"deviceId", "local"}, {"services", json::array()}, {"customerId", store.customerId}}, "create-2");
    // Leaving out the token uses the fixture's default login, while an empty string stands for a
    // request without a login.
    const auto discard = [&](std::int64_t id, const std::string& key, std::optional<std::string> token = std::nullopt) {
        return store.post(ticketSalePath(id, "/discard-empty"), {{"createKey", key}}, token);
    };

    // The key is the right one here, so the customer on the ticket is what forbids the discard.
    EXPECT_EQ(discard(withCustomer, "create-2").status, 403);
    // An existing key that belongs to a different ticket is no proof for this one.
    EXPECT_EQ(discard(ticket, "create-2").status, 403);
    EXPECT_EQ(discard(ticket, "create-1", std::string()).status, 401);
    EXPECT_EQ(store.errorOf(store.post(ticketSalePath(ticket, "/discard-empty"), {{"createKey", ""}})), "invalid_body");

    const Reply done = discard(ticket, "create-1");
    ASSERT_EQ(done.status, 200) << done.raw;
    // Discarding voids the ticket and records a reason; the row itself stays.
    EXPECT_EQ(store.text("SELECT void_reason FROM tickets WHERE id = ?", {ticket}), "Empty voucher sale discarded");
    // A repeated discard answers with success and a flag, so a client that lost the first reply
    // can safely send it again.
    EXPECT_EQ(discard(ticket, "create-1").body.dump(),
              nlohmann::ordered_json({{"ok", true}, {"alreadyDiscarded", true}}).dump());

    // Created empty with a matching key, then given a line. What counts is the ticket's content
    // when the discard arrives, not when it was created.
    const auto filled = create(emptyCreate, "create-3");
    ASSERT_EQ(store.post(ticketSalePath(filled, "/services"), {{"serviceId", store.cutId}}).status, 200);
    EXPECT_EQ(store.errorOf(discard(filled, "create-3")), "ticket_not_empty");
}

} // namespace
} // namespace glimmerpad::test
