// The services of the menu through the pipeline: reply shape, list filters, block minutes, the
// deposit rules with the store's selected scope, writes that need the settings permission, reorder
// before the id routes, and the sync nudge.

#include "core/catalogue/catalog_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Builds three services in a fixed order for the filter cases at the end: by then Cut and Manicure
// are active, and Color has been retired.
TEST(ServiceRoutes, CreateAnswersTheServiceAndListsFilter) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const auto nails = s.category("Nails", "service");
    db::AppDatabase& db = *s.db;
    db.execute("UPDATE categories SET name_alt = '美髮' WHERE id = ?", {hair});

    const Reply created = s.send("POST", "/api/services",
                                 {{"categoryId", hair},
                                  {"name", "Cut"},
                                  {"price", 45.5},
                                  {"estimatedMinutes", 30},
                                  {"extraTimes", {{{"kind", "processing"}, {"durationMinutes", 15}}}}});
    ASSERT_EQ(created.status, 201) << created.raw;
    // The expected keys form a vector, so they must match in order as well as by name. Adding,
    // dropping or moving a reply field means changing this list too.
    EXPECT_EQ(keysOf(created.body), (std::vector<std::string>{"id",
                                                              "name",
                                                              "nameAlt",
                                                              "price",
                                                              "categoryId",
                                                              "categoryName",
                                                              "categoryNameAlt",
                                                              "estimatedMinutes",
                                                              "durationMinutes",
                                                              "defaultCommissionRate",
                                                              "commissionType",
                                                              "commissionFlat",
                                                              "isActive",
                                                              "sortOrder",
                                                              "extraTimes",
                                                              "priceType",
                                                              "bookingDepositRequired",
                                                              "bookingDepositMode",
                                                              "bookingDepositValue",
                                                              "addOnAutoPrompt"}));
    EXPECT_EQ(created.body["categoryNameAlt"], "美髮");
    EXPECT_EQ(created.body["durationMinutes"], 45);
    EXPECT_EQ(created.body["defaultCommissionRate"], 0.4);
    EXPECT_EQ(created.body["commissionType"], "percent");
    EXPECT_EQ(created.body["extraTimes"], ojson::parse(R"([{"kind":"processing","durationMinutes":15}])"));
    // Neither query has a WHERE, so both rely on this being the single service so far. Processing
    // time counts towards the total, 30 + 15 = 45, but not towards the strict figure, which stays
    // at 30.
    EXPECT_EQ(s.integer("SELECT total_block_minutes FROM services"), 45);
    EXPECT_EQ(s.integer("SELECT strict_block_minutes FROM services"), 30);

    const auto color = s.service(hair, "Color");
    s.service(nails, "Manicure");
    EXPECT_EQ(s.integer("SELECT sort_order FROM services WHERE id = ?", {color}), 1) << "next within the category";
    // DELETE retires the row instead of removing it, as the includeInactive cases below still find
    // Color.
    EXPECT_EQ(s.call("DELETE", "/api/services/" + std::to_string(color)).status, 200);

    struct Case {
        const char* query;
        std::vector<std::string> names;
    };
    // The flag is matched by exact case, so TRUE acts as if it were absent, and a categoryId that
    // is not a number is ignored, not refused. The literal 1 is the id of Hair. Color was created
    // before Manicure but is expected after it, so the list does not follow creation order.
    const Case cases[] = {
        {"", {"Cut", "Manicure"}},
        {"?includeInactive=true", {"Cut", "Manicure", "Color"}},
        {"?includeInactive=TRUE", {"Cut", "Manicure"}},
        {"?categoryId=1&includeInactive=true", {"Cut", "Color"}},
        {"?categoryId=one", {"Cut", "Manicure"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const Reply r = s.get(std::string("/api/services") + c.query);
        ASSERT_EQ(r.status, 200);
        std::vector<std::string> names;
        for (const auto& item : r.body)
            names.push_back(item["name"]);
        EXPECT_EQ(names, c.names);
    }
}

// Takes one service through a create and three edits. Each step leaves the row as the next one
// needs it, so they cannot be reordered.
TEST(ServiceRoutes, BlockMinutesFollowMinutesAndExtraTimes) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const auto id = s.service(
        hair, "Perm",
        {{"estimatedMinutes", 0},
         {"durationMinutes", 0},
         {"extraTimes",
          {{{"kind", "processing"}, {"durationMinutes", 20}}, {{"kind", "blocked"}, {"durationMinutes", 10}}}}});
    const std::string path = "/api/services/" + std::to_string(id);
    using Blocks = std::pair<std::int64_t, std::int64_t>;
    auto blocks = [&] {
        return Blocks(s.integer("SELECT total_block_minutes FROM services WHERE id = ?", {id}),
                      s.integer("SELECT strict_block_minutes FROM services WHERE id = ?", {id}));
    };
    // With both minutes at zero the base is 45. The total adds both extras, 45 + 20 + 10 = 75;
    // strict adds the blocked 10 but leaves out the processing 20, giving 55.
    EXPECT_EQ(blocks(), Blocks(75, 55));

    // The PATCH sends no minutes, so its base of 60 has to come from the row updated here. Time of
    // kind extraServicing counts in both columns: 60 + 5 = 65.
    s.db->execute("UPDATE services SET estimated_minutes = 60 WHERE id = ?", {id});
    ASSERT_EQ(s.send("PATCH", path, {{"extraTimes", {{{"kind", "extraServicing"}, {"durationMinutes", 5}}}}}).status,
              200);
    EXPECT_EQ(blocks(), Blocks(65, 65)) << "from the stored estimated minutes";

    // With the estimate back at zero, the sent durationMinutes becomes the base, and the stored 5
    // extra minutes still count: 50 + 5 = 55.
    s.db->execute("UPDATE services SET estimated_minutes = 0 WHERE id = ?", {id});
    ASSERT_EQ(s.send("PATCH", path, {{"durationMinutes", 50}}).status, 200);
    EXPECT_EQ(blocks(), Blocks(55, 55));
    EXPECT_EQ(s.integer("SELECT duration_minutes FROM services WHERE id = ?", {id}), 0) << "an edit never writes it";

    // An empty list is stored as NULL, so the lookup yields no value, yet the list route still
    // answers an empty array.
    ASSERT_EQ(s.send("PATCH", path, {{"extraTimes", json::array()}}).status, 200);
    EXPECT_FALSE(s.text("SELECT extra_times_json FROM services WHERE id = ?", {id}));
    EXPECT_EQ(s.get("/api/services").body[0]["extraTimes"], ojson::array());
}

// The successful creates must stay below the two zero checks, since they add rows and nudge the
// sync.
TEST(ServiceRoutes, RefusedBodiesWriteNothing) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const auto retail = s.category("Retail", "product");
    struct Case {
        const char* name;
        json body;
        int status;
        ojson reply;
    };
    // Replies are compared whole, so a case without a field entry also requires that none is sent.
    // Deposit values must be whole numbers, at most 100 for a percentage; 2147483648 is one more
    // than a signed 32-bit integer can hold.
    const Case cases[] = {
        {"a product category", {{"categoryId", retail}}, 400, {{"error", "invalid_category"}}},
        {"no such category", {{"categoryId", 99}}, 400, {{"error", "invalid_category"}}},
        {"price type", {{"priceType", "free"}}, 400, {{"error", "invalid_price_type"}}},
        {"prompt flag null",
         {{"addOnAutoPrompt", nullptr}},
         400,
         {{"error", "invalid_add_on_auto_prompt"}, {"field", "addOnAutoPrompt"}}},
        {"deposit flag as text",
         {{"bookingDepositRequired", "yes"}},
         400,
         {{"error", "deposit_type_invalid"}, {"field", "bookingDepositRequired"}}},
        {"value with a fraction",
         {{"bookingDepositMode", "fixed"}, {"bookingDepositValue", 10.5}},
         400,
         {{"error", "deposit_value_out_of_range"}, {"field", "bookingDepositValue"}}},
        {"percent above 100",
         {{"bookingDepositMode", "percent"}, {"bookingDepositValue", 101}},
         400,
         {{"error", "deposit_value_out_of_range"}, {"field", "bookingDepositValue"}}},
        {"fixed above the range",
         {{"bookingDepositMode", "fixed"}, {"bookingDepositValue", 2147483648LL}},
         400,
         {{"error", "deposit_value_out_of_range"}, {"field", "bookingDepositValue"}}},
        {"value without a mode",
         {{"bookingDepositValue", 10}},
         400,
         {{"error", "deposit_mode_required"}, {"field", "bookingDepositMode"}}},
        {"deposit on an open price",
         {{"priceType", "open"}, {"bookingDepositRequired", true}},
         400,
         {{"error", "deposit_service_unpriced"}, {"field", "bookingDepositRequired"}}},
        {"an unknown extra-time kind",
         {{"extraTimes", {{{"kind", "nap"}, {"durationMinutes", 5}}}}},
         400,
         {{"error", "invalid_body"}, {"field", "extraTimes[0].kind"}}},
        {"price as text", {{"price", "45"}}, 400, {{"error", "invalid_body"}, {"field", "price"}}},
        {"a negative price", {{"price", -0.01}}, 400, {{"error", "invalid_body"}, {"field", "price"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json body{{"categoryId", hair}, {"name", "Cut"}, {"price", 45}};
        // Overwrites the keys a case names and keeps the rest of a valid body, so the refusal can
        // be put down to that case's own change.
        body.update(c.body);
        const Reply r = s.send("POST", "/api/services", body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
    }
    EXPECT_EQ(s.count("services"), 0);
    EXPECT_EQ(s.syncs, 0) << "a refused write does not nudge the sync";

    // The edges that pass: percent 100, and a deposit with no amount of its own on a fixed price.
    EXPECT_EQ(s.service(hair, "A", {{"bookingDepositMode", "percent"}, {"bookingDepositValue", 100}}), 1);
    EXPECT_EQ(s.service(hair, "B", {{"bookingDepositRequired", true}}), 2);
    EXPECT_EQ(s.syncs, 2);
    // The body says nothing about deposits, so the edit must be checked together with the stored
    // row, where B already requires one.
    EXPECT_EQ(s.send("PATCH", "/api/services/2", {{"priceType", "open"}}).body["error"], "deposit_service_unpriced");
    EXPECT_EQ(s.send("PATCH", "/api/services/99", {{"name", "x"}}).status, 404);
    EXPECT_EQ(s.send("PATCH", "/api/services/1", {{"price", -20}}).body,
              (ojson{{"error", "invalid_body"}, {"field", "price"}}));
    EXPECT_EQ(s.send("PATCH", "/api/services/1", {{"price", 0}}).raw, R"({"ok":true})") << "a free service";
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM services WHERE price < 0"), 0);
    // Retiring or activating an unknown id succeeds quietly, while the PATCH of 99 above answers
    // 404.
    EXPECT_EQ(s.call("DELETE", "/api/services/99").raw, R"({"ok":true})");
    EXPECT_EQ(s.call("POST", "/api/services/99/activate").raw, R"({"ok":true})");
}

// While the scope is "selected", at least one active service must still require a deposit. Both
// ways of losing the last one are tried, retiring it and clearing its flag, before a second such
// service lifts the block.
TEST(ServiceRoutes, TheSelectedDepositScopeKeepsItsLastService) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const auto deposit = s.service(hair, "Bridal", {{"bookingDepositRequired", true}});
    // Old keeps its deposit flag after it is retired. If inactive services counted, it would
    // satisfy the rule and Bridal could be retired below.
    const auto retired = s.service(hair, "Old", {{"bookingDepositRequired", true}});
    ASSERT_EQ(s.call("DELETE", "/api/services/" + std::to_string(retired)).status, 200);
    const std::string deposits =
        s.fx.tokens.mint({network::Permission::accessSettings, network::Permission::manageAppointmentModule}, true, 7, 43200s)
            .token;
    ASSERT_EQ(s.send("PATCH", "/api/store-settings",
                     {{"bookingDepositEnabled", true},
                      {"bookingDepositMode", "fixed"},
                      {"bookingDepositValue", 2000},
                      {"bookingDepositServicesScope", "selected"}},
                     deposits)
                  .status,
              200);

    // The field named is the store setting, not the service field that the request changed, and
    // DELETE and PATCH give the same body.
    const ojson refusal{{"error", "deposit_scope_selected_empty"}, {"field", "bookingDepositServicesScope"}};
    const std::string path = "/api/services/" + std::to_string(deposit);
    const int syncsBefore = s.syncs;
    const Reply off = s.call("DELETE", path);
    EXPECT_EQ(off.status, 400);
    EXPECT_EQ(off.body, refusal);
    // The rename would be acceptable on its own; sending it with the cleared flag shows that a
    // refusal discards the whole edit.
    const Reply edit = s.send("PATCH", path, {{"bookingDepositRequired", false}, {"name", "Wedding"}});
    EXPECT_EQ(edit.body, refusal);
    EXPECT_EQ(s.integer("SELECT is_active FROM services WHERE id = ?", {deposit}), 1);
    EXPECT_EQ(s.integer("SELECT booking_deposit_required FROM services WHERE id = ?", {deposit}), 1);
    EXPECT_EQ(s.text("SELECT name FROM services WHERE id = ?", {deposit}), "Bridal") << "the edit was rolled back";
    EXPECT_EQ(s.syncs, syncsBefore);

    // The scope rule is still in force here, but retiring an inactive service takes nothing away
    // from the active ones.
    EXPECT_EQ(s.call("DELETE", "/api/services/" + std::to_string(retired)).status, 200) << "already inactive";
    s.service(hair, "Updo", {{"bookingDepositRequired", true}});
    EXPECT_EQ(s.call("DELETE", path).status, 200) << "another deposit service remains";
}

// The same valid body is sent without a token and with a cashier's, so the token is what decides
// each refusal.
TEST(ServiceRoutes, WritesNeedTheSettingsPermissionReadsDoNot) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const std::string body = json{{"categoryId", hair}, {"name", "Cut"}, {"price", 1}}.dump();
    // An empty string stands for a request without a token. That gives 401, while a token that
    // lacks the permission gives 403.
    const Reply none = s.call("POST", "/api/services", body, std::string());
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.body["error"], "missing_action_token");
    const Reply cashier = s.call("POST", "/api/services", body, s.cashierToken);
    EXPECT_EQ(cashier.status, 403);
    EXPECT_EQ(cashier.headers.value("x-required-permission"), "accessSettings");
    EXPECT_EQ(s.call("PATCH", "/api/services/reorder", "[]", s.cashierToken).status, 403);
    EXPECT_EQ(s.count("services"), 0);
    EXPECT_EQ(s.get("/api/services", std::string()).status, 200);
}

TEST(ServiceRoutes, ReorderIsMatchedBeforeTheIdRoutesAndWritesAllOrNothing) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    const auto a = s.service(hair, "A");
    const auto b = s.service(hair, "B");
    // If the id routes were tried first, "reorder" would be taken for an id. Id 99 matches no
    // service and is passed over without failing the rest; B at 2 now comes ahead of A at 5.
    const Reply ok =
        s.send("PATCH", "/api/services/reorder",
               {{{"id", a}, {"sortOrder", 5}}, {{"id", b}, {"sortOrder", 2}}, {{"id", 99}, {"sortOrder", 1}}});
    EXPECT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(s.get("/api/services").body[0]["name"], "B");

    // The first entry is valid and the second is not. The error names the faulty one by its
    // zero-based index, and A staying at 5 instead of 0 shows that the valid entry was not written
    // either.
    const Reply bad =
        s.send("PATCH", "/api/services/reorder", {{{"id", a}, {"sortOrder", 0}}, {{"id", b}, {"sortOrder", "first"}}});
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, (ojson{{"error", "invalid_body"}, {"field", "[1].sortOrder"}}));
    EXPECT_EQ(s.integer("SELECT sort_order FROM services WHERE id = ?", {a}), 5);
}
