// Products and categories through the pipeline: the SKU rule among active products, the category
// type rules, item counts, sort orders across both types, and reorder before the id routes.

#include "core/catalogue/catalog_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// One integer carries both outcomes: the new id, or the negated HTTP status, so a refused
// duplicate reads as -409 and success as anything above zero. The SKU is a JSON value so that a
// test can send null as well as an empty string.
std::int64_t product(CatalogServer& s, std::int64_t categoryId, const std::string& name, json sku) {
    const Reply r =
        s.send("POST", "/api/products", {{"name", name}, {"categoryId", categoryId}, {"price", 12}, {"sku", sku}});
    return r.status == 201 ? r.body["id"].get<std::int64_t>() : -r.status;
}

} // namespace

// The steps depend on each other: SH-1 is refused while Shampoo is active, becomes free when
// Shampoo retires, and is then held by the successor, which is what blocks the revival.
TEST(ProductRoutes, ASkuIsUniqueAmongActiveProductsOnly) {
    CatalogServer s;
    const auto retail = s.category("Retail", "product");
    const auto shampoo = product(s, retail, "Shampoo", "SH-1");
    ASSERT_GT(shampoo, 0);
    EXPECT_EQ(product(s, retail, "Copy", "SH-1"), -409);
    // An empty or null SKU does not take part in the rule, so two products of each kind may
    // coexist. Letter case counts, so sh-1 is accepted beside the active SH-1.
    EXPECT_GT(product(s, retail, "Blank A", ""), 0);
    EXPECT_GT(product(s, retail, "Blank B", ""), 0);
    EXPECT_GT(product(s, retail, "None A", nullptr), 0);
    EXPECT_GT(product(s, retail, "None B", nullptr), 0);
    EXPECT_GT(product(s, retail, "Case differs", "sh-1"), 0);

    // A retired product's SKU may be taken; reviving it is then refused and it stays retired.
    ASSERT_EQ(s.call("PATCH", "/api/products/" + std::to_string(shampoo) + "/deactivate").status, 200);
    const auto successor = product(s, retail, "Shampoo 2", "SH-1");
    ASSERT_GT(successor, 0);
    const Reply revive = s.call("PATCH", "/api/products/" + std::to_string(shampoo) + "/activate");
    EXPECT_EQ(revive.status, 409);
    EXPECT_EQ(revive.body, (ojson{{"error", "duplicate_sku"}}));
    EXPECT_EQ(s.integer("SELECT is_active FROM products WHERE id = ?", {shampoo}), 0);

    const std::string edit = "/api/products/" + std::to_string(successor);
    EXPECT_EQ(s.send("PATCH", edit, {{"sku", "SH-1"}, {"stock", 3}}).status, 200) << "its own SKU";
    // This SKU belongs to the active product named Case differs, so the edit collides with that
    // row and not with the successor's own SH-1.
    EXPECT_EQ(s.send("PATCH", edit, {{"sku", "sh-1"}}).status, 409);
    EXPECT_EQ(s.send("PATCH", edit, {{"priceType", "free"}}).body["error"], "invalid_price_type");
    EXPECT_EQ(s.send("PATCH", edit, {{"trackInventory", nullptr}}).body,
              (ojson{{"error", "invalid_body"}, {"field", "trackInventory"}}));
    // The 3 was stored by the one accepted edit and still stands after the three refused ones.
    EXPECT_EQ(s.integer("SELECT stock FROM products WHERE id = ?", {successor}), 3);
}

TEST(ProductRoutes, ProductsBelongToProductCategories) {
    CatalogServer s;
    const auto retail = s.category("Retail", "product");
    const auto hair = s.category("Hair", "service");
    const Reply wrong = s.send("POST", "/api/products", {{"name", "Gel"}, {"categoryId", hair}, {"price", 8}});
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.body, (ojson{{"error", "invalid_category"}}));

    // The expected id of 1 shows that the refused Gel left no row behind. Member order counts when
    // ordered JSON is compared, so this also fixes the layout of the reply, defaults included. The
    // numbers compare by value, so 8 and 8.0 are equal here.
    const Reply made =
        s.send("POST", "/api/products", {{"name", "Gel"}, {"categoryId", retail}, {"price", 8}, {"costPrice", 3.5}});
    ASSERT_EQ(made.status, 201);
    EXPECT_EQ(made.body, ojson::parse(R"({"id":1,"name":"Gel","nameAlt":null,"categoryId":1,"price":8.0,"sku":null,)"
                                      R"("stock":0,"costPrice":3.5,"isActive":true,"trackInventory":false,)"
                                      R"("sortOrder":0,"priceType":"fixed"})"));
    EXPECT_EQ(s.send("PATCH", "/api/products/1", {{"categoryId", hair}}).status, 200) << "an edit is not tested";
    // Reading the product back shows that the move into a service category was stored and not
    // merely accepted.
    EXPECT_EQ(s.get("/api/products/1").body["categoryId"], hair);
    EXPECT_EQ(s.get("/api/products/9").body, (ojson{{"error", "not_found"}}));

    // Creating and editing must refuse a negative price with the same body. The reads below then
    // check that the edit left the price at 8 and that Wax was not added.
    const ojson negative{{"error", "invalid_body"}, {"field", "price"}};
    EXPECT_EQ(s.send("POST", "/api/products", {{"name", "Wax"}, {"categoryId", retail}, {"price", -8}}).body, negative);
    EXPECT_EQ(s.send("PATCH", "/api/products/1", {{"price", -0.5}}).body, negative);
    EXPECT_EQ(s.get("/api/products/1").body["price"], 8.0);
    EXPECT_EQ(s.count("products"), 1);
}

// The ids used below follow from the order of creation in an empty store: S0 to S3 are 1 to 4,
// Retail is 5, Tools is 6 and Spa is 7.
TEST(CategoryRoutes, TypesCountsAndOrder) {
    CatalogServer s;
    for (int i = 0; i < 4; ++i)
        s.category("S" + std::to_string(i), "service");
    const auto retail = s.category("Retail", "product");
    s.category("Tools", "product");
    EXPECT_EQ(s.send("POST", "/api/categories", {{"name", "X"}, {"type", "gift"}}).body,
              (ojson{{"error", "invalid_type"}}));
    const Reply next = s.send("POST", "/api/categories", {{"name", "Spa"}, {"type", "service"}});
    // Six categories hold the places 0 to 5, so Spa gets 6. The refused gift category took no
    // place.
    EXPECT_EQ(next.body["sortOrder"], 6) << "after every category of both types";

    const auto hair = 1;
    s.service(hair, "Cut");
    const auto retired = s.service(hair, "Old");
    // Deleting a service keeps its row, so category 1 still counts two items below, Cut and Old.
    // The product goes into Retail and does not touch that count.
    s.call("DELETE", "/api/services/" + std::to_string(retired));
    s.send("POST", "/api/products", {{"name", "Gel"}, {"categoryId", retail}, {"price", 8}});

    const Reply services = s.get("/api/categories?type=service");
    ASSERT_EQ(services.status, 200);
    // S0 to S3 and Spa; the two product categories are filtered out.
    EXPECT_EQ(services.body.size(), 5u);
    EXPECT_EQ(services.body[0]["itemCount"], 2) << "inactive items count";
    EXPECT_EQ(keysOf(services.body[0]),
              (std::vector<std::string>{"id", "name", "nameAlt", "type", "sortOrder", "isActive", "itemCount"}));
    EXPECT_EQ(s.get("/api/categories?type=Service").body.size(), 0u) << "an exact match";
    EXPECT_EQ(s.get("/api/categories/1").body["itemCount"], 0) << "the single read does not count";

    // The type changes only while nothing refers to the category; the same type always passes.
    EXPECT_EQ(s.send("PATCH", "/api/categories/1", {{"type", "product"}}).body, (ojson{{"error", "type_locked"}}));
    EXPECT_EQ(s.send("PATCH", "/api/categories/1", {{"type", "service"}, {"name", "Hair"}}).status, 200);
    // Category 2 has no items, so its type may change, while category 1 is locked by its two
    // services, one of them inactive.
    EXPECT_EQ(s.send("PATCH", "/api/categories/2", {{"type", "product"}}).status, 200);
    EXPECT_EQ(s.text("SELECT type FROM categories WHERE id = 2"), "product");

    EXPECT_EQ(s.call("PATCH", "/api/categories/2/deactivate").status, 200);
    // Seven categories exist and one has just been deactivated, so the plain list shows six.
    EXPECT_EQ(s.get("/api/categories").body.size(), 6u);
    EXPECT_EQ(s.get("/api/categories?includeInactive=true").body.size(), 7u);
}

// If the id routes were matched first, the word reorder would be taken for an id and the list
// would not reach its handler.
TEST(CatalogRoutes, ReorderRoutesComeBeforeTheIdRoutes) {
    CatalogServer s;
    const auto retail = s.category("Retail", "product");
    s.category("Tools", "product");
    s.send("POST", "/api/products", {{"name", "Gel"}, {"categoryId", retail}, {"price", 8}});
    for (const char* path : {"/api/products/reorder", "/api/categories/reorder"}) {
        SCOPED_TRACE(path);
        // The outer braces make an array holding one object. An object in place of the array is
        // refused as invalid_json even though it parses, as the next request shows.
        const Reply r = s.send("PATCH", path, {{{"id", 1}, {"sortOrder", 9}}});
        EXPECT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(s.send("PATCH", path, json::object()).body, (ojson{{"error", "invalid_json"}}));
    }
    EXPECT_EQ(s.integer("SELECT sort_order FROM products WHERE id = 1"), 9);
    EXPECT_EQ(s.integer("SELECT sort_order FROM categories WHERE id = 1"), 9);
    // Retail moved from place 0 to 9, so Tools, still at 1, now leads the list.
    EXPECT_EQ(s.get("/api/categories").body[0]["name"], "Tools");
}
