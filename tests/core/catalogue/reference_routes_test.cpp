// Add-on lists, payment types and the cancel and void reasons through the pipeline.

#include "core/catalogue/catalog_fixture.h"
#include "core/catalogue/reference_type_handlers.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Refused lists come first and must leave the table empty; accepted lists then replace one
// another. The services get the ids 1 to 12 in order of creation, so S3 is service 3 and the paths
// and bodies can use plain numbers.
TEST(AddOnRoutes, ListRulesAndReplacement) {
    CatalogServer s;
    const auto hair = s.category("Hair", "service");
    for (int i = 1; i <= 12; ++i)
        s.service(hair, "S" + std::to_string(i));
    // Service 12 is open-priced before anything links to it, which makes it the refused new add-on
    // in the table below. Service 3 changes only after it has been linked.
    s.db->execute("UPDATE services SET price_type = 'open' WHERE id = 12");
    // The body is passed as text so that a case can send something that is not valid JSON.
    auto put = [&](const std::string& path, const std::string& body) { return s.call("PUT", path, body); };

    struct Case {
        const char* name;
        std::string path;
        std::string body;
        int status;
        const char* error;
        const char* field = nullptr; // the member the refusal names
    };
    // Some cases break two rules at once and so fix the order of the checks. The first list has
    // eleven entries but only ten distinct ids, and the answer is add_on_too_many, so length is
    // judged on the list as sent, before repeats. The list [1,1] is both a repeat and a
    // self-reference, and the repeat is reported.
    const Case cases[] = {
        {"eleven ids, some repeated", "/api/services/1/add-ons", R"({"addOnServiceIds":[2,2,3,4,5,6,7,8,9,10,11]})",
         400, "add_on_too_many"},
        {"a repeat", "/api/services/1/add-ons", R"({"addOnServiceIds":[2,3,2]})", 400, "add_on_duplicate"},
        {"itself", "/api/services/1/add-ons", R"({"addOnServiceIds":[2,1]})", 400, "add_on_self"},
        {"itself twice", "/api/services/1/add-ons", R"({"addOnServiceIds":[1,1]})", 400, "add_on_duplicate"},
        {"no such service", "/api/services/1/add-ons", R"({"addOnServiceIds":[99]})", 400, "add_on_not_found"},
        {"an open price, new", "/api/services/1/add-ons", R"({"addOnServiceIds":[12]})", 400, "add_on_open_price"},
        {"a decimal point", "/api/services/1/add-ons", R"({"addOnServiceIds":[2.0]})", 400, "invalid_body",
         "addOnServiceIds[0]"},
        {"text instead of a list", "/api/services/1/add-ons", R"({"addOnServiceIds":"2,3"})", 400, "invalid_body",
         "addOnServiceIds"},
        {"not JSON", "/api/services/1/add-ons", "{", 400, "invalid_body"},
        {"letters for an id", "/api/services/abc/add-ons", R"({"addOnServiceIds":[]})", 404, "service_not_found"},
        {"no such service in the path", "/api/services/99/add-ons", R"({"addOnServiceIds":[]})", 404,
         "service_not_found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = put(c.path, c.body);
        EXPECT_EQ(r.status, c.status);
        // Member order counts in this comparison, so the error has to come before the field in the
        // reply.
        ojson expected{{"error", c.error}};
        if (c.field)
            expected["field"] = c.field;
        EXPECT_EQ(r.body, expected);
    }
    // A refusal must write nothing, not even the valid ids that came before the bad one, such as
    // the 2 in [2,1].
    EXPECT_EQ(s.count("service_add_ons"), 0);

    // Ten distinct ids are the most a service can take. This list also creates the links to 3 and
    // 2 that the next steps rely on.
    const Reply ten = put("/api/services/1/add-ons", R"({"addOnServiceIds":[11,10,9,8,7,6,5,4,3,2]})");
    EXPECT_EQ(ten.status, 200);
    EXPECT_EQ(ten.raw, "{}");
    // A link made before its add-on turned open-priced stays, in its new place.
    s.db->execute("UPDATE services SET price_type = 'open' WHERE id = 3");
    // Service 2 turns inactive while linked, and the next list may still name it.
    s.db->execute("UPDATE services SET is_active = 0 WHERE id = 2");
    // The new list replaces all ten links with two. Places come from the position in the list, so
    // 3 gets 0 and 2 gets 1, against the order of their ids.
    ASSERT_EQ(put("/api/services/1/add-ons", R"({"addOnServiceIds":[3,2]})").status, 200);
    ASSERT_EQ(put("/api/services/4/add-ons", R"({"addOnServiceIds":[5]})").status, 200);
    EXPECT_EQ(s.get("/api/service-add-ons").body, ojson::parse(R"([{"serviceId":1,"addOnServiceId":3,"sortOrder":0},)"
                                                               R"({"serviceId":1,"addOnServiceId":2,"sortOrder":1},)"
                                                               R"({"serviceId":4,"addOnServiceId":5,"sortOrder":0}])"));
    EXPECT_EQ(s.text("SELECT device_id FROM service_add_ons WHERE service_id = 4"), "dev-secondary")
        << "the device of the LAN session";
    // An empty list clears the links of service 1 only; the one row left is the link from 4 to 5.
    EXPECT_EQ(put("/api/services/1/add-ons", R"({"addOnServiceIds":[]})").status, 200);
    EXPECT_EQ(s.count("service_add_ons"), 1);
    EXPECT_EQ(s.call("PUT", "/api/services/4/add-ons", R"({"addOnServiceIds":[]})", s.cashierToken).status, 403);
}

// Creation is tested against Check, the first payment type, which later cases collide with. It is
// deactivated near the end to show that it still holds its name.
TEST(PaymentTypeRoutes, NamesArePrintableUnreservedAndUnique) {
    CatalogServer s;
    auto create = [&](const json& name) { return s.send("POST", "/api/payment-types", {{"name", name}}); };
    // The outer spaces are trimmed before the name is stored and returned.
    const Reply made = create("  Check  ");
    ASSERT_EQ(made.status, 201);
    EXPECT_EQ(made.body, (ojson{{"id", 1}, {"name", "Check"}, {"sortOrder", 0}, {"isActive", true}}));

    struct Case {
        const char* name;
        json value;
        int status;
        const char* error;
        const char* field = nullptr; // the member the refusal names
    };
    // The same error code comes with a field only when the value has the wrong JSON type: 5 names
    // the member, while a bad string does not. The reserved and taken checks both ignore letter
    // case, so CASH and CHECK are refused with 409 and not as invalid names.
    const Case cases[] = {
        {"31 characters", std::string(31, 'a'), 400, "payment_type_name_invalid"},
        {"an inner tab", "Bank\tTransfer", 400, "payment_type_name_invalid"},
        {"a zero-width space", "Bank\u200bTransfer", 400, "payment_type_name_invalid"},
        {"blank", "   ", 400, "payment_type_name_invalid"},
        {"a number", 5, 400, "payment_type_name_invalid", "name"},
        {"cash in capitals", "CASH", 409, "payment_type_name_reserved"},
        {"cash in Traditional Chinese", "現金", 409, "payment_type_name_reserved"},
        {"cash in Simplified Chinese", "现金", 409, "payment_type_name_reserved"},
        {"an existing name in another case", "CHECK", 409, "payment_type_name_taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = create(c.value);
        EXPECT_EQ(r.status, c.status);
        ojson expected{{"error", c.error}};
        if (c.field)
            expected["field"] = c.field;
        EXPECT_EQ(r.body, expected);
    }
    // Thirty characters is the longest name accepted; the first case above is one over.
    EXPECT_EQ(create(std::string(30, 'a')).status, 201);
    EXPECT_EQ(create("Cash app").status, 201) << "only the whole label is reserved";

    ASSERT_EQ(s.send("PATCH", "/api/payment-types/1", {{"isActive", false}}).status, 200);
    EXPECT_EQ(create("check").body["error"], "payment_type_name_taken") << "inactive types count";
    EXPECT_EQ(s.text("SELECT device_id FROM payment_types WHERE id = 1"), "dev-secondary");
}

// The cases run in order against one store with a single payment type, so the final move is the
// value read back after the loop.
TEST(PaymentTypeRoutes, EditsAndTheirRefusals) {
    CatalogServer s;
    s.send("POST", "/api/payment-types", {{"name", "Check"}});
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        int status;
        std::string reply;
    };
    // Existence is settled before the content: an empty edit succeeds on type 1 but gives 404 on
    // type 7. A name is refused for being present at all, even when it would change nothing. An id
    // that is not a number is answered like an unknown one.
    const Case cases[] = {
        {"nothing to change", "/api/payment-types/1", "{}", 200, R"({"ok":true})"},
        {"a name, even the same", "/api/payment-types/1", R"({"name":"Check"})", 400,
         R"({"error":"payment_type_name_immutable","field":"name"})"},
        {"isActive null", "/api/payment-types/1", R"({"isActive":null})", 400,
         R"({"error":"isActive must be a boolean","field":"isActive"})"},
        {"sortOrder with a fraction", "/api/payment-types/1", R"({"sortOrder":1.5})", 400,
         R"({"error":"sortOrder must be an integer","field":"sortOrder"})"},
        {"no such type", "/api/payment-types/7", R"({"isActive":false})", 404, "{}"},
        {"nothing to change on no such type", "/api/payment-types/7", "{}", 404, "{}"},
        {"letters for an id", "/api/payment-types/x", R"({"isActive":false})", 404, "{}"},
        {"a move", "/api/payment-types/1", R"({"sortOrder":4})", 200, R"({"ok":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.call("PATCH", c.path, c.body);
        EXPECT_EQ(r.status, c.status);
        // Comparing the raw text pins the exact bytes, including the bare {} of a 404.
        EXPECT_EQ(r.raw, c.reply);
    }
    EXPECT_EQ(s.integer("SELECT sort_order FROM payment_types WHERE id = 1"), 4);

    // The permission comes first: a broken body without a token is still a 401.
    EXPECT_EQ(s.call("POST", "/api/payment-types", "{", std::string()).status, 401);
    // The cashier's token is valid but lacks the permission, so the answer is 403 and not the 401
    // of a missing token. A header names the permission that was needed.
    const Reply cashier = s.call("PATCH", "/api/payment-types/1", R"({"isActive":false})", s.cashierToken);
    EXPECT_EQ(cashier.status, 403);
    EXPECT_EQ(cashier.headers.value("x-required-permission"), "accessSettings");
}

// This calls the check directly on the store. Plain tenders pass without a payment type; the part
// after custom: has to equal a stored name exactly. That is stricter than the uniqueness rule for
// new names, which ignores letter case.
TEST(PaymentTypeRoutes, CustomTendersMustNameAPaymentType) {
    CatalogServer s;
    s.send("POST", "/api/payment-types", {{"name", "Check"}});
    s.send("PATCH", "/api/payment-types/1", {{"isActive", false}});
    EXPECT_TRUE(network::customTendersKnown(*s.db, {"cash", "credit_card"}));
    EXPECT_TRUE(network::customTendersKnown(*s.db, {"cash", "custom:Check"})) << "an inactive type still counts";
    EXPECT_FALSE(network::customTendersKnown(*s.db, {"custom:check"})) << "letter case counts";
    // One unknown tender fails the whole list, although Check is known.
    EXPECT_FALSE(network::customTendersKnown(*s.db, {"custom:Check", "custom:Bank"}));
}

// The loop holds both kinds of reason to the same rules for creating, listing and deleting. The
// part after it covers edits, where the two kinds differ.
TEST(ReasonRoutes, CancelAndVoidReasons) {
    CatalogServer s;
    for (const char* base : {"/api/cancel-reason-types", "/api/void-reason-types"}) {
        SCOPED_TRACE(base);
        const std::string path = base;
        // The starting size is measured so that the later checks hold for an empty list and a
        // seeded one alike.
        const auto existing = s.get(path).body.size(); // void reasons come seeded
        EXPECT_EQ(s.send("POST", path, {{"name", "   "}}).body, (ojson{{"error", "name must be non-empty"}}));
        EXPECT_EQ(s.send("POST", path, {{"name", std::string(101, 'x')}}).body,
                  (ojson{{"error", "name must be <= 100 chars"}}));
        // The request asks for place 0, yet the reason must still come last in the list. The
        // seeded void reasons make that visible, since an honoured 0 could have put it further
        // forward.
        const Reply made = s.send("POST", path, {{"name", " No show "}, {"sortOrder", 0}});
        ASSERT_EQ(made.status, 201);
        EXPECT_EQ(made.body["name"], "No show");
        EXPECT_EQ(keysOf(made.body), (std::vector<std::string>{"id", "name", "sortOrder"}));
        const auto list = s.get(path).body;
        EXPECT_EQ(list.size(), existing + 1);
        EXPECT_EQ(list.back()["id"], made.body["id"]) << "a new reason goes to the end";
        const std::string one = path + "/" + std::to_string(made.body["id"].get<int>());
        // Deleting is repeatable: the second request also answers 200, and the list is back to its
        // starting size.
        EXPECT_EQ(s.call("DELETE", one).status, 200);
        EXPECT_EQ(s.call("DELETE", one).status, 200);
        EXPECT_EQ(s.get(path).body.size(), existing);
        EXPECT_EQ(s.call("POST", path, R"({"name":"x"})", s.cashierToken).status, 403);
    }

    // Sick is cancel reason 2 in the requests below, because No show from the loop took id 1 and
    // that number is not used again after the deletion.
    s.send("POST", "/api/cancel-reason-types", {{"name", "Sick"}});
    s.send("POST", "/api/void-reason-types", {{"name", "Mistake"}});
    // The seeded reasons also take ids, so the id of Mistake is read from the end of the list
    // instead of being written as a number.
    const auto voidId = s.get("/api/void-reason-types").body.back()["id"].get<int>();
    const std::string voidPath = "/api/void-reason-types/" + std::to_string(voidId);
    // Blanks: stored as sent for cancel reasons, refused for void reasons.
    EXPECT_EQ(s.send("PATCH", "/api/cancel-reason-types/2", {{"name", "  "}}).status, 200);
    EXPECT_EQ(s.text("SELECT name FROM cancel_reason_types WHERE id = 2"), "  ");
    EXPECT_EQ(s.send("PATCH", voidPath, {{"name", "  "}}).body, (ojson{{"error", "name must be non-empty"}}));
    EXPECT_EQ(s.send("PATCH", voidPath, {{"name", nullptr}}).body,
              (ojson{{"error", "name must be a string"}, {"field", "name"}}));
    // A number sent as text is refused, not converted.
    EXPECT_EQ(s.send("PATCH", voidPath, {{"sortOrder", "2"}}).body,
              (ojson{{"error", "sortOrder must be an integer"}, {"field", "sortOrder"}}));
    // An edit of a void reason trims the name, so Typo is stored without its spaces, whereas the
    // cancel reason above kept its two blanks.
    EXPECT_EQ(s.send("PATCH", voidPath, {{"name", " Typo "}}).status, 200);
    EXPECT_EQ(s.text("SELECT name FROM void_reason_types WHERE id = ?", {std::int64_t{voidId}}), "Typo");
    // The same 101 characters get a different answer here than on creation, where the message
    // states the limit of 100.
    EXPECT_EQ(s.send("PATCH", "/api/cancel-reason-types/2", {{"name", std::string(101, 'x')}}).body,
              (ojson{{"error", "invalid_data"}, {"field", "name"}}))
        << "the table's own length rule";
}
