// The package and certificate definitions through the pipeline, as the catalogue administration and
// the front desk call them.

#include "core/catalogue/catalog_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

struct DefinitionStore : CatalogServer {
    std::string packagesToken = fx.tokens.mint({network::Permission::managePackages}, true, 9, 43200s).token;

    Reply create(const std::string& body) { return call("POST", "/api/service-packages", body, packagesToken); }
    Reply put(std::int64_t id, const std::string& body) {
        return call("PUT", "/api/service-packages/" + std::to_string(id), body, packagesToken);
    }
    Reply patch(const std::string& path) { return call("PATCH", "/api/service-packages/" + path, "", packagesToken); }
    std::int64_t made(const std::string& body) {
        const Reply r = create(body);
        EXPECT_EQ(r.status, 200) << body << " " << r.raw;
        return r.body.value("id", std::int64_t{-1});
    }
    std::int64_t version(std::int64_t id) { return integer("SELECT version FROM service_packages WHERE id = ?", {id}); }
};

} // namespace

TEST(PackageDefinitionRoutes, ADefinitionIsStoredOnlyWhenItsTypeHasWhatItNeeds) {
    DefinitionStore s;
    struct Case {
        const char* name;
        std::string body;
        ojson refusal; // null: accepted
    };
    const ojson refused{{"error", "validation"}};
    const auto field = [](const char* member) { return ojson{{"error", "validation"}, {"field", member}}; };
    const Case cases[] = {
        {"ten sessions", R"({"name":" Ten cuts ","price":300,"totalSessions":10})", nullptr},
        {"sessions with a fraction", R"({"name":"Two","price":50,"totalSessions":2.9})", nullptr},
        {"no sessions", R"({"name":"None","price":50,"totalSessions":0.5})", refused},
        {"sessions absent", R"({"name":"None","price":50})", refused},
        {"value at its face value", R"({"name":"Card","type":"value","price":100,"faceValue":100})", nullptr},
        {"value a cent above its face value", R"({"name":"Card","type":"value","price":100.01,"faceValue":100})",
         refused},
        {"value without a face value", R"({"name":"Card","type":"value","price":100})", refused},
        {"a type with blanks", R"({"name":"Card","type":" value ","price":10,"faceValue":12})", nullptr},
        {"period without limits", R"({"name":"Month","type":"period","price":99,"redemptionBase":20,"validDays":30})",
         nullptr},
        {"period with a daily limit of 0",
         R"({"name":"Month","type":"period","price":99,"redemptionBase":20,"validDays":30,"dailyLimit":0})", refused},
        {"period with a weekly limit of 0",
         R"({"name":"Month","type":"period","price":99,"redemptionBase":20,"validDays":30,"weeklyLimit":0})", refused},
        {"period without a redemption base", R"({"name":"Month","type":"period","price":99,"validDays":30})", refused},
        {"period without days", R"({"name":"Month","type":"period","price":99,"redemptionBase":20})", refused},
        {"an unknown type", R"({"name":"Box","type":"bundle","price":10,"totalSessions":1})", refused},
        {"a blank name", R"({"name":"  ","price":10,"totalSessions":1})", refused},
        {"no name", R"({"price":10,"totalSessions":1})", refused},
        {"a price of 0", R"({"name":"Free","price":0,"totalSessions":1})", refused},
        {"no price", R"({"name":"Free","totalSessions":1})", refused},
        {"a service and no categories", R"({"name":"Cuts","price":10,"totalSessions":1,"serviceId":7,"categoryIds":[]})",
         nullptr},
        {"a service and a category", R"({"name":"Cuts","price":10,"totalSessions":1,"serviceId":7,"categoryIds":[2]})",
         refused},
        {"a certificate of one session of a service",
         R"({"name":"Gift cut","price":40,"totalSessions":1,"serviceId":7,"isCertificate":true})", nullptr},
        {"a certificate without a service", R"({"name":"Gift cut","price":40,"totalSessions":1,"isCertificate":true})",
         refused},
        {"a certificate of two sessions",
         R"({"name":"Gift cuts","price":80,"totalSessions":2,"serviceId":7,"isCertificate":true})", refused},
        {"isCertificate as text", R"({"name":"Gift","price":40,"totalSessions":1,"serviceId":7,"isCertificate":"yes"})",
         field("isCertificate")},
        {"a price as text", R"({"name":"Cuts","price":"10","totalSessions":1})", field("price")},
        {"a name that is a number", R"({"name":5,"price":10,"totalSessions":1})", field("name")},
        {"sessions past any count", R"({"name":"Many","price":10,"totalSessions":1e300})", field("totalSessions")},
        {"a category that is no id", R"({"name":"Cuts","price":10,"totalSessions":1,"categoryIds":[0]})",
         field("categoryIds[0]")},
        {"not an object", "[]", ojson{{"error", "invalid_json"}}},
    };
    std::int64_t accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.create(c.body);
        if (c.refusal.is_null()) {
            EXPECT_EQ(r.status, 200) << r.raw;
            EXPECT_EQ(r.body, (ojson{{"id", ++accepted}}));
        } else {
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body, c.refusal);
        }
    }
    EXPECT_EQ(s.count("service_packages"), accepted) << "a refused definition is not written";
    EXPECT_EQ(s.text("SELECT name FROM service_packages WHERE id = 1"), "Ten cuts");
    EXPECT_EQ(s.integer("SELECT total_sessions FROM service_packages WHERE id = 2"), 2);
    EXPECT_EQ(s.text("SELECT type FROM service_packages WHERE id = 4"), "value");
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM service_packages WHERE category_ids IS NOT NULL"), 0);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM service_packages WHERE is_certificate = 1"), 1);
    EXPECT_EQ(s.integer("SELECT MAX(version) FROM service_packages"), 1);
    EXPECT_EQ(s.syncs, accepted) << "each stored definition nudges the sync, a refused one does not";
    s.get("/api/service-packages");
    EXPECT_EQ(s.syncs, accepted) << "nor does a read";

    const Reply cashier = s.call("POST", "/api/service-packages", R"({"name":"X","price":1,"totalSessions":1})",
                                 s.settingsToken);
    EXPECT_EQ(cashier.status, 403);
    EXPECT_EQ(cashier.headers.get("x-required-permission"), std::optional<std::string>("managePackages"));
    EXPECT_EQ(s.call("POST", "/api/service-packages", "{", std::string()).body,
              (ojson{{"error", "missing_action_token"}}))
        << "the permission is asked before the body is read";
}

TEST(PackageDefinitionRoutes, TheListByKindAndTheWholeDefinition) {
    DefinitionStore s;
    const std::int64_t cuts = s.made(
        R"({"name":"Ten cuts","nameAlt":" 十次 ","price":300.5,"totalSessions":10,"sortOrder":2,"saleCommissionRate":0.1,)"
        R"("saleCommissionType":" flat ","saleCommissionFlat":5})");
    const std::int64_t month = s.made(
        R"({"name":"Month","type":"period","price":99,"redemptionBase":20,"validDays":30,"dailyLimit":1,)"
        R"("categoryIds":[3,4],"allowProducts":true,"sortOrder":1})");
    const std::int64_t gift =
        s.made(R"({"name":"Gift cut","price":40,"totalSessions":1,"serviceId":7,"isCertificate":true})");
    const std::int64_t old = s.made(R"({"name":"Old","price":10,"totalSessions":1,"isActive":false})");

    const Reply packages = s.get("/api/service-packages");
    ASSERT_EQ(packages.status, 200);
    ASSERT_EQ(packages.body.size(), 2u) << "the active ordinary packages";
    EXPECT_EQ(packages.body[0]["id"], month) << "by sort order";
    EXPECT_EQ(packages.body[1],
              ojson::parse(R"({"id":1,"name":"Ten cuts","nameAlt":"十次","type":"sessions","price":300.5,)"
                           R"("serviceId":null,"categoryIds":null,"totalSessions":10,"faceValue":null,)"
                           R"("allowProducts":false,"dailyLimit":null,"weeklyLimit":null,"validDays":null,)"
                           R"("redemptionBase":null,"saleCommissionRate":0.1,"saleCommissionType":"flat",)"
                           R"("saleCommissionFlat":5.0,"isActive":true,"sortOrder":2,"isCertificate":false})"));
    EXPECT_EQ(keysOf(packages.body[1]).size(), 20u);
    EXPECT_EQ(packages.body[0]["categoryIds"], ojson::parse("[3,4]"));
    EXPECT_EQ(packages.body[0]["redemptionBase"], 20.0);

    const Reply certificates = s.get("/api/service-packages?kind=certificate");
    ASSERT_EQ(certificates.body.size(), 1u);
    EXPECT_EQ(certificates.body[0]["id"], gift);
    EXPECT_EQ(s.get("/api/service-packages?kind=all&includeInactive=true").body.size(), 4u);
    EXPECT_EQ(s.get("/api/service-packages?includeInactive=true").body.size(), 3u);
    EXPECT_EQ(s.get("/api/service-packages?kind=Package").body, (ojson{{"error", "validation"}}));
    (void)cuts;
    (void)old;
}

TEST(PackageDefinitionRoutes, AnEditReplacesTheWholeDefinitionAndKeepsItsKind) {
    DefinitionStore s;
    const std::int64_t cuts = s.made(R"({"name":"Ten cuts","price":300,"totalSessions":10,"sortOrder":4})");
    const std::int64_t gift =
        s.made(R"({"name":"Gift cut","price":40,"totalSessions":1,"serviceId":7,"isCertificate":true})");
    ASSERT_EQ(s.patch(std::to_string(cuts) + "/deactivate").raw, R"({"ok":true})");
    EXPECT_EQ(s.version(cuts), 1) << "switching off leaves the version";
    EXPECT_EQ(s.get("/api/service-packages").raw, "[]");

    ASSERT_EQ(s.put(cuts, R"({"name":"Twelve cuts","price":320,"totalSessions":12})").raw, R"({"ok":true})");
    EXPECT_EQ(s.version(cuts), 2);
    const ojson listed = s.get("/api/service-packages").body;
    ASSERT_EQ(listed.size(), 1u) << "an edit without isActive makes it active again";
    EXPECT_EQ(listed[0]["name"], "Twelve cuts");
    EXPECT_EQ(listed[0]["sortOrder"], 0) << "a member left out takes its default";
    EXPECT_EQ(s.integer("SELECT synced_to_cloud FROM service_packages WHERE id = ?", {cuts}), 0);

    struct Case {
        const char* name;
        std::int64_t id;
        std::string body;
        int status;
        ojson reply;
    };
    const Case cases[] = {
        {"a package made a certificate", cuts, R"({"name":"C","price":1,"totalSessions":1,"isCertificate":true})", 409,
         {{"error", "type_locked"}}},
        {"a certificate made a package", gift, R"({"name":"C","price":1,"totalSessions":1,"isCertificate":false})", 409,
         {{"error", "type_locked"}}},
        {"a certificate without its service", gift, R"({"name":"Gift cut","price":40,"totalSessions":1})", 400,
         {{"error", "validation"}}},
        {"isCertificate as text", gift, R"({"name":"Gift cut","price":40,"isCertificate":"no"})", 400,
         {{"error", "validation"}, {"field", "isCertificate"}}},
        {"no such definition", 99, R"({"name":"C","price":1,"totalSessions":1})", 404, {{"error", "not_found"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.put(c.id, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
    }
    EXPECT_EQ(s.version(gift), 1) << "a refused edit writes nothing";
    ASSERT_EQ(s.put(gift, R"({"name":"Gift colour","price":90,"totalSessions":1,"serviceId":8})").status, 200);
    EXPECT_EQ(s.get("/api/service-packages?kind=certificate").body[0]["name"], "Gift colour")
        << "still a certificate";
    EXPECT_EQ(s.version(gift), 2);

    EXPECT_EQ(s.patch("99/deactivate").body, (ojson{{"error", "not_found"}}));
    EXPECT_EQ(s.patch("99/activate").body, (ojson{{"error", "not_found"}}));
    EXPECT_EQ(s.patch("abc/activate").body, (ojson{{"error", "invalid_id"}, {"field", "id"}}));
    EXPECT_EQ(s.call("PUT", "/api/service-packages/" + std::to_string(cuts), "{}", s.cashierToken).status, 403);
}
