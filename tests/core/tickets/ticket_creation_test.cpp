/*
 * Sends ticket creation requests through the store's route and then reads the database with SQL,
 * so the reply and the rows behind it are both checked. Each test builds its own TicketEditStore,
 * which starts with an open session, Cut at 40, open-priced Colour and ten Shampoos, so order
 * numbers, row counts and stock can be stated exactly. Refusal tests check the error code and then
 * count rows to show that no ticket was written. A request that names no token goes out with the
 * cashier's, so tests that need a price override pass the manager's.
 */
#include "core/tickets/ticket_edit_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// An empty services array is a valid order: the ticket opens with no lines and both id lists come
// back as empty arrays rather than being left out.
TEST(TicketCreation, EmptyCreateOpensALinelessTicketNumberedInItsSession) {
    TicketEditStore store;
    const Reply r = store.post("/api/tickets", {{"deviceId", "local"}, {"services", json::array()}});
    ASSERT_EQ(r.status, 201) << r.raw;
    // Comparing dumped text makes the member order part of the check, which is why the expected
    // value is an ordered_json. The id is copied from the reply, so this fixes its place but not
    // its value.
    EXPECT_EQ(r.body.dump(), nlohmann::ordered_json({{"id", r.body["id"]},
                                   {"autoStartSkipped", 0},
                                   {"serviceLineIds", json::array()},
                                   {"productLineIds", json::array()}})
                                 .dump());
    const auto id = r.body["id"].get<std::int64_t>();
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {id}), "waiting");
    EXPECT_EQ(store.integer("SELECT session_id FROM tickets WHERE id = ?", {id}), store.sessionId);
    // The fixture opens a session but creates no ticket, so this one is the first of its session
    // and gets number 1.
    EXPECT_EQ(store.integer("SELECT order_number FROM tickets WHERE id = ?", {id}), 1);
    // The row names the device of the LAN session, whatever the body or a header claims.
    EXPECT_EQ(store.text("SELECT device_id FROM tickets WHERE id = ?", {id}), "dev-secondary");
}

// The count belongs to the session and not to the table: it goes on over a refused request and
// starts again when another session opens.
TEST(TicketCreation, OrderNumbersRunPerSessionWithoutGaps) {
    TicketEditStore store;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(store.createTicket());
    // A refused creation takes no number.
    EXPECT_EQ(store.post("/api/tickets", {{"services", {{{"serviceId", 999}}}}}).status, 409);
    // Service 999 does not exist, so the request before this one was refused. This ticket must
    // therefore get 4, right after the three from the loop; a number used up by the refusal would
    // make it 5.
    ids.push_back(store.createTicket());
    std::vector<std::int64_t> numbers;
    for (auto id : ids)
        numbers.push_back(store.integer("SELECT order_number FROM tickets WHERE id = ?", {id}));
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3, 4}));

    // The four earlier tickets stay in the table under the closed session, so a number taken from
    // the highest one overall would give 5 here instead of 1.
    store.openSession();
    const auto next = store.createTicket();
    EXPECT_EQ(store.integer("SELECT order_number FROM tickets WHERE id = ?", {next}), 1);
}

// One request carries every kind of line, so the links between the request's entries and the
// stored rows can be checked together: add-on, customer, staff, stock and audit.
TEST(TicketCreation, WritesLinesPricesStaffStockAndOverrideAudit) {
    TicketEditStore store;
    // The second product entry leaves out its quantity and counts as 1. It names the same product
    // and seller as the first, yet it must stay a line of its own.
    const Reply r = store.post("/api/tickets",
                               {{"customerId", store.customerId},
                                {"notes", "window seat"},
                                {"services",
                                 {{{"serviceId", store.cutId}, {"staffId", store.anna}},
                                  {{"serviceId", store.colourId}, {"customPrice", 12}, {"addOnOfIndex", 0}}}},
                                {"products",
                                 {{{"productId", store.shampooId}, {"quantity", 3}, {"staffId", store.ben}},
                                  {{"productId", store.shampooId}, {"staffId", store.ben}}}}},
                               store.managerToken);
    ASSERT_EQ(r.status, 201) << r.raw;
    const auto id = r.body["id"].get<std::int64_t>();
    const auto lines = r.body["serviceLineIds"];
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(r.body["productLineIds"].size(), 2u) << "equal product entries are never folded at creation";

    // Cut has no custom price and takes 40 from the catalogue, while Colour is open-priced and
    // takes the 12 from the request.
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {lines[0].get<std::int64_t>()}), 40.0);
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {lines[1].get<std::int64_t>()}), 12.0);
    // addOnOfIndex is a zero-based position in the request's services, and the route turns it into
    // the id of the stored line. Index 0 becomes the id of the Cut line.
    EXPECT_EQ(
        store.integer("SELECT add_on_of_line_id FROM ticket_services WHERE id = ?", {lines[1].get<std::int64_t>()}),
        lines[0].get<std::int64_t>());
    // The customer is named once, for the ticket, and is copied to both service lines.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND customer_id = ?",
                            {id, store.customerId}),
              2);
    EXPECT_EQ(store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?",
                            {lines[0].get<std::int64_t>()}),
              store.anna);
    EXPECT_EQ(store.integer("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {id}), store.customerId);
    // Both product entries draw on the same stock: 10 - 3 - 1 = 6.
    EXPECT_EQ(store.stockOf(store.shampooId), 6);

    // An open-priced service with a custom price: audited, but nobody approved an override.
    const auto audit = store.db->select(
        "SELECT action, actor_staff_id, before_json, after_json FROM audit_log WHERE entity_id = ?", {id});
    // Only the Colour line had a custom price. The Cut line and the two Shampoo lines use
    // catalogue prices and leave no audit row.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::string>(audit[0][0]), "override_service_price");
    // The manager's token belongs to staff 9, but the actor stays null because an open price needs
    // no approval. The column names an approver, not whoever sent the request.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(audit[0][1]));
    // The price before is Colour's catalogue price of 0. Both JSON columns are compared as text,
    // so member order and the form 0.0 count as well.
    EXPECT_EQ(std::get<std::string>(audit[0][2]), R"({"price":0.0})");
    EXPECT_EQ(std::get<std::string>(audit[0][3]),
              R"({"price":12.0,"lineId":)" + std::to_string(lines[1].get<std::int64_t>()) + "}");
}

// Creation is all or nothing: a line that cannot be priced undoes or prevents everything the
// earlier entries would have written.
TEST(TicketCreation, AFailureOnALaterLineLeavesNothingBehind) {
    TicketEditStore store;
    // The Colour at 20 and the two Shampoos are valid and come first. Only the Comb, the last
    // entry, is refused.
    const Reply r = store.post(
        "/api/tickets",
        {{"services", {{{"serviceId", store.colourId}, {"customPrice", 20}}}},
         {"products",
          {{{"productId", store.shampooId}, {"quantity", 2}}, {{"productId", store.combId}}}}}, // open-priced, no price
        store.managerToken);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(store.errorOf(r), "invalid_line");
    EXPECT_EQ(store.count("tickets"), 0);
    EXPECT_EQ(store.count("ticket_services"), 0);
    // The custom price of 20 would have been audited had the ticket been created, so an audit row
    // kept after the refusal would show up here.
    EXPECT_EQ(store.count("audit_log"), 0);
    // Two Shampoos were asked for before the failing entry, so a stock of 8 would mean that their
    // deduction survived the refusal.
    EXPECT_EQ(store.stockOf(store.shampooId), 10);
}

// Runs a table of bad requests against one store and counts the rows after the last of them, so a
// write by any case shows up.
TEST(TicketCreation, RefusesBadRequestsBeforeWriting) {
    TicketEditStore store;
    // The chair is linked to Cut, so it is a resource that service may use. The conflict case is
    // then refused only for naming the same chair twice in one ticket.
    store.insert("INSERT INTO resources (name, created_at, sort_order) VALUES ('Chair', 0, 1)");
    const auto chair = store.integer("SELECT id FROM resources WHERE name = 'Chair'");
    store.insert("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)", {store.cutId, chair});
    const json cut = {{"serviceId", store.cutId}};
    // An empty optional as token means the manager's token, while an empty string is sent as it is
    // and stands for a request without a token.
    struct Case {
        const char* name;
        json body;
        std::optional<std::string> token;
        int status;
        std::string error;
    };
    // Add new cases at the end: the checks after the loop pick the resource conflict and the
    // unsold certificate by their positions, 12 and 13. The add-on cases cover the three bad
    // targets: entry 1 naming itself, entry 0 naming entry 1, and entry 2 naming entry 1, which is
    // an add-on already. The quantity 2147483648 is one more than a signed 32-bit integer holds.
    const std::vector<Case> cases = {
        {"custom price null",
         {{"services", {{{"serviceId", store.cutId}, {"customPrice", nullptr}}}}},
         {},
         400,
         "bad_price"},
        {"custom price negative",
         {{"services", {{{"serviceId", store.cutId}, {"customPrice", -1}}}}},
         {},
         400,
         "bad_price"},
        {"add-on of itself",
         {{"services", {cut, {{"serviceId", store.cutId}, {"addOnOfIndex", 1}}}}},
         {},
         400,
         "invalid_add_on_of_index"},
        {"add-on of a later entry",
         {{"services", {{{"serviceId", store.cutId}, {"addOnOfIndex", 1}}, cut}}},
         {},
         400,
         "invalid_add_on_of_index"},
        {"add-on of an add-on",
         {{"services",
           {cut,
            {{"serviceId", store.cutId}, {"addOnOfIndex", 0}},
            {{"serviceId", store.cutId}, {"addOnOfIndex", 1}}}}},
         {},
         400,
         "invalid_add_on_of_index"},
        {"certificate and package",
         {{"services", {{{"serviceId", store.cutId}, {"voucherCode", "A1"}, {"customerPackageId", 1}}}}},
         {},
         400,
         "invalid_body"},
        {"certificate without token",
         {{"services", {{{"serviceId", store.cutId}, {"voucherCode", "A1"}}}}},
         std::string(),
         401,
         "missing_action_token"},
        {"fixed price override without permission",
         {{"services", {{{"serviceId", store.cutId}, {"customPrice", 40}}}}},
         store.cashierToken,
         403,
         "permission_denied"},
        {"fractional quantity",
         {{"services", json::array()}, {"products", {{{"productId", store.shampooId}, {"quantity", 1.5}}}}},
         {},
         409,
         "bad_quantity"},
        {"quantity past 32 bits",
         {{"services", json::array()}, {"products", {{{"productId", store.shampooId}, {"quantity", 2147483648LL}}}}},
         {},
         409,
         "bad_quantity"},
        {"service id as text", {{"services", {{{"serviceId", std::to_string(store.cutId)}}}}}, {}, 400, "invalid_body"},
        {"service price beyond any amount",
         {{"services", {{{"serviceId", store.colourId}, {"customPrice", 1e300}}}}},
         {},
         400,
         "bad_price"},
        {"same resource twice",
         {{"services",
           {{{"serviceId", store.cutId}, {"resourceId", chair}}, {{"serviceId", store.cutId}, {"resourceId", chair}}}}},
         {},
         409,
         "resource_conflict"},
        {"a certificate no one sold",
         {{"services", {{{"serviceId", store.cutId}, {"voucherCode", "A1"}}}}},
         {},
         409,
         "voucher_not_found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager's token has to be chosen here, because post would replace an empty optional
        // with the cashier's token, and that one may not override prices.
        const Reply r = store.post("/api/tickets", c.body, c.token ? c.token : store.managerToken);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(store.errorOf(r), c.error);
    }
    EXPECT_EQ(store.count("tickets"), 0);
    EXPECT_EQ(store.count("audit_log"), 0);
    EXPECT_EQ(store.stockOf(store.shampooId), 10);

    // Some refusals carry more than an error code: a conflict names the resource, and a
    // certificate error gives the zero-based entry it came from. The bodies can be sent again
    // because the first attempts changed nothing.
    const Reply conflict = store.post("/api/tickets", cases[12].body, store.managerToken);
    EXPECT_EQ(conflict.body["resourceId"], chair);
    const Reply voucher = store.post("/api/tickets", cases[13].body, store.managerToken);
    EXPECT_EQ(voucher.body["serviceIndex"], 0);
}

TEST(TicketCreation, NeedsAnOpenSession) {
    TicketEditStore store;
    // The fixture's constructor has already opened a session, so it has to be closed before the
    // route can find none.
    store.db->execute("UPDATE business_sessions SET status = 'closed'");
    store.withoutAutomaticOpen();
    const Reply r = store.post("/api/tickets", {{"services", json::array()}});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(store.errorOf(r), "no_open_session");
    EXPECT_EQ(store.count("tickets"), 0);
}

// Each refused package is wrong in one respect, so the error code shows which check caught it. The
// good package then shows what a redeemed line stores.
TEST(TicketCreation, APackageLineIsFreeOnlyForItsOwnersCoveredService) {
    TicketEditStore store;
    const auto other = store.insert("INSERT INTO customers (name) VALUES ('Dora')");
    const auto definition = store.insert("INSERT INTO service_packages (name, price) VALUES ('Five cuts', 150)");
    // An empty optional is stored as NULL: without a service id the package is not tied to one
    // service, and without an expiry it has no end date. Both branches are wrapped in SqlValue
    // because an integer and nullptr have no common type for the conditional operator.
    const auto makePackage = [&](std::int64_t owner, const std::string& status, std::optional<std::int64_t> serviceId,
                                 std::optional<std::int64_t> expiresAt) {
        return store.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                            "purchased_at, status, service_id, expires_at) VALUES (?, ?, 'Five cuts', 'sessions', 150, "
                            "0, ?, ?, ?)",
                            {owner, definition, status, serviceId ? db::SqlValue(*serviceId) : db::SqlValue(nullptr),
                             expiresAt ? db::SqlValue(*expiresAt) : db::SqlValue(nullptr)});
    };
    // Active, owned by the ticket's customer, limited to Cut and without expiry, so it passes each
    // of the checks that the packages below fail.
    const auto good = makePackage(store.customerId, "active", store.cutId, std::nullopt);
    // The packages are inserted while this array is being built, so all of them exist before the
    // first request. 9999 is an id that no package has.
    const struct {
        const char* name;
        std::int64_t packageId;
        std::string error;
    } refused[] = {
        {"another customer's", makePackage(other, "active", std::nullopt, std::nullopt), "package_wrong_customer"},
        {"used up", makePackage(store.customerId, "exhausted", std::nullopt, std::nullopt), "package_invalid"},
        {"missing", 9999, "package_invalid"},
        {"expired", makePackage(store.customerId, "active", std::nullopt, 1000), "package_expired"},
        {"for another service", makePackage(store.customerId, "active", store.colourId, std::nullopt),
         "package_wrong_service"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply r = store.post("/api/tickets",
                                   {{"customerId", store.customerId},
                                    {"services", {{{"serviceId", store.cutId}, {"customerPackageId", c.packageId}}}}});
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(store.errorOf(r), c.error);
    }
    EXPECT_EQ(store.count("tickets"), 0);

    // A custom price on a package line is ignored: no override permission asked, nothing audited.
    const Reply r =
        store.post("/api/tickets",
                   {{"customerId", store.customerId},
                    {"services", {{{"serviceId", store.cutId}, {"customerPackageId", good}, {"customPrice", 5}}}}},
                   store.cashierToken);
    ASSERT_EQ(r.status, 201) << r.raw;
    const auto line = r.body["serviceLineIds"][0].get<std::int64_t>();
    // The line costs nothing, and the 40 it would have cost is kept in pre_redeem_price. That is
    // the catalogue price and not the ignored 5.
    EXPECT_EQ(store.real("SELECT price FROM ticket_services WHERE id = ?", {line}), 0.0);
    EXPECT_EQ(store.real("SELECT pre_redeem_price FROM ticket_services WHERE id = ?", {line}), 40.0);
    EXPECT_EQ(store.integer("SELECT customer_package_id FROM ticket_services WHERE id = ?", {line}), good);
    EXPECT_EQ(store.count("audit_log"), 0);
}

// Three Cut lines compete for two staff members and two chairs, so the third must be created
// without either instead of failing the ticket.
TEST(TicketCreation, PicksFreeStaffAndResourcesWhenAsked) {
    TicketEditStore store;
    store.db->execute("UPDATE store_settings SET auto_assign_staff = 1");
    // Both staff provide services and are on duty all week.
    for (auto id : {store.anna, store.ben})
        for (int day = 1; day <= 7; ++day)
            store.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                              "VALUES (?, ?, 0, 1440, 0)",
                              {id, day});
    const auto chair1 = store.insert("INSERT INTO resources (name, created_at, sort_order) VALUES ('Chair 1', 0, 1)");
    const auto chair2 = store.insert("INSERT INTO resources (name, created_at, sort_order) VALUES ('Chair 2', 0, 2)");
    for (auto r : {chair1, chair2})
        store.db->execute("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)", {store.cutId, r});

    const Reply r = store.post(
        "/api/tickets",
        {{"services", {{{"serviceId", store.cutId}}, {{"serviceId", store.cutId}}, {{"serviceId", store.cutId}}}}});
    ASSERT_EQ(r.status, 201) << r.raw;
    const auto lines = r.body["serviceLineIds"];
    // Both lookups give -1 when nothing is assigned: here there is no assignment row, and for the
    // resource the column holds no id.
    const auto staffOf = [&](std::size_t i) {
        return store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?",
                             {lines[i].get<std::int64_t>()});
    };
    const auto resourceOf = [&](std::size_t i) {
        return store.integer("SELECT resource_id FROM ticket_services WHERE id = ?", {lines[i].get<std::int64_t>()});
    };
    // Which of the two is picked first is left open; only a repeat within the ticket would be
    // wrong.
    EXPECT_NE(staffOf(0), staffOf(1)) << "two lines of one ticket never go to the same picked member";
    EXPECT_EQ(staffOf(2), -1) << "nobody is left to pick";
    // The chairs are handed out in sort order, Chair 1 before Chair 2.
    EXPECT_EQ(resourceOf(0), chair1);
    EXPECT_EQ(resourceOf(1), chair2);
    EXPECT_EQ(resourceOf(2), -1) << "no free resource: the line simply has none";
}

// A client that got no answer can send the same key again without creating a second ticket.
TEST(TicketCreation, ARepeatedKeyIsAnsweredFromItsReceipt) {
    TicketEditStore store;
    const json body = {{"services", {{{"serviceId", store.cutId}}}}};
    const Reply first = store.post("/api/tickets", body, std::nullopt, {{"Idempotency-Key", "k-1"}});
    const Reply again = store.post("/api/tickets", body, std::nullopt, {{"Idempotency-Key", "k-1"}});
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(again.status, 201);
    // The raw text is compared because a second creation would also answer 201, but with another
    // id in the body.
    EXPECT_EQ(again.raw, first.raw);
    EXPECT_EQ(store.count("tickets"), 1);
}

// A wrong type is reported as invalid_body together with the path of the member, so a client can
// tell which entry of a list to correct.
TEST(TicketCreation, AMemberOfTheWrongTypeIsRefusedWithItsPath) {
    TicketEditStore store;
    const json service = {{"serviceId", store.cutId}};
    struct Case {
        const char* name;
        json body;
        const char* field;
    };
    // List positions in the path count from zero. The bad service comes after a valid one, so the
    // expected services[1] shows that the real position is reported. A staff id of 0 is a whole
    // number but is still refused.
    const Case cases[] = {
        {"customer id text", {{"customerId", "5"}, {"services", json::array()}}, "customerId"},
        {"customer id fraction", {{"customerId", 3.7}, {"services", json::array()}}, "customerId"},
        {"customer id past 64 bits", {{"customerId", 1e300}, {"services", json::array()}}, "customerId"},
        {"notes a number", {{"notes", 5}, {"services", json::array()}}, "notes"},
        {"services an object", {{"services", json::object()}}, "services"},
        {"a service not an object", {{"services", {service, 7}}}, "services[1]"},
        {"a service's staff a list", {{"services", {service, {{"serviceId", store.cutId}, {"staffId", json::array()}}}}},
         "services[1].staffId"},
        {"a product's staff zero", {{"services", json::array()}, {"products", {{{"productId", store.shampooId}, {"staffId", 0}}}}},
         "products[0].staffId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = store.post("/api/tickets", c.body, store.managerToken);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.raw, std::string(R"({"error":"invalid_body","field":")") + c.field + "\"}");
    }
    // This goes through call because post takes a parsed value and could not send text that breaks
    // off. Text that does not parse has no member to name, so the reply has no field.
    const Reply broken = store.call("POST", "/api/tickets", "{\"services\": [", store.managerToken);
    EXPECT_EQ(broken.raw, R"({"error":"invalid_json"})");
    EXPECT_EQ(store.count("tickets"), 0);
}

} // namespace
} // namespace glimmerpad::test
