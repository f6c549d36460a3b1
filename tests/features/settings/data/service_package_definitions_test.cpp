// The package and certificate definitions as a device reads them, and what their repository sends.

#include "catalogue_fixture.h"
#include "features/settings/data/service_package_definitions.h"
#include "wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using models::Json;

// Decodes one body with just the required fields, then six that must be refused. A null
// categoryIds counts as absent and gives an empty list, but a text entry inside the list is an
// error.
TEST(ServicePackageDefinitions, ReadsDefaultsAndRefusesWrongTypes) {
    const auto bare = ServicePackageDto::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"id": 3, "name": "Facial x5", "price": 50,
                                                                   "categoryIds": null})")));
    EXPECT_EQ(bare.type, "sessions");
    EXPECT_EQ(bare.saleCommissionType, "percent");
    EXPECT_TRUE(bare.isActive);
    EXPECT_EQ(bare.sortOrder, 0);
    EXPECT_FALSE(bare.allowProducts);
    EXPECT_FALSE(bare.isCertificate);
    EXPECT_EQ(bare.price.cents(), 5000) << "an integer price reads as dollars";
    EXPECT_TRUE(bare.categoryIds.empty());
    const Json written = bare.toJson();
    // The input named four keys and all 20 come out, so adding or dropping a key in toJson means
    // changing this count.
    EXPECT_EQ(written.size(), 20u) << written.dump();
    EXPECT_EQ(written["categoryIds"], Json::array());
    EXPECT_EQ(written["faceValue"], nullptr);
    EXPECT_EQ(written["price"], 50.0);
    // Most values here are defaults, so this shows that fromJson accepts the nulls and empty lists
    // toJson writes, such as faceValue.
    EXPECT_EQ(ServicePackageDto::fromJson(glimmerpad::test::jsonView(written)).toJson(), written) << "what it writes reads back the same";

    // Each body breaks one rule and is otherwise valid, so a missing throw points to that rule. A
    // totalSessions of 2.5 is refused, not cut to 2.
    const char* refused[] = {
        R"({"name": "x", "price": 1})",                          // no id
        R"({"id": 1, "price": 1})",                              // no name
        R"({"id": 1, "name": "x"})",                             // no price
        R"({"id": 1, "name": "x", "price": 1, "isActive": 1})",  // not a boolean
        R"({"id": 1, "name": "x", "price": 1, "totalSessions": 2.5})",
        R"({"id": 1, "name": "x", "price": 1, "categoryIds": ["4"]})",
    };
    for (const char* body : refused) {
        SCOPED_TRACE(body);
        EXPECT_THROW(ServicePackageDto::fromJson(glimmerpad::test::jsonView(Json::parse(body))), models::JsonDecodeError);
    }
}

TEST(ServicePackageDefinitions, TheRepositoryAsksForOneKindAndKeepsOnlyThatKind) {
    auto primary = test::CatalogueScriptedPrimary::make();
    // One scripted reply serves both list calls below and holds both kinds, so the repository has
    // to filter on isCertificate itself.
    primary->answer("GET /api/service-packages", 200,
                    R"([{"id": 1, "name": "Pack", "price": 10},
                        {"id": 2, "name": "Cert", "price": 20, "isCertificate": true, "serviceId": 5, "totalSessions": 1}])");
    ServicePackageAdminRepository repository([p = primary] { return p->client(); });

    const auto packages = test::waitFor(repository.list(true));
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].name, "Pack");
    // The whole query is compared, so a kind parameter sent along with a package read would fail
    // here.
    EXPECT_EQ(primary->last().queryParameters, Json({{"includeInactive", "true"}}));

    const auto certificates = test::waitFor(repository.list(false, true));
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates[0].name, "Cert");
    // A false includeInactive is left out of the query, not sent as false.
    EXPECT_EQ(primary->last().queryParameters, Json({{"kind", "certificate"}}));

    // A null body in a 200 reply means no definitions, not a decode failure.
    primary->answer("GET /api/service-packages", 200, "null");
    EXPECT_TRUE(test::waitFor(repository.list(false)).empty());

    // The id and the new state both go into the path, which is why no body is sent.
    test::waitFor(repository.setActive(7, false));
    EXPECT_EQ(primary->last().method, "PATCH");
    EXPECT_EQ(primary->last().path, "/api/service-packages/7/deactivate");
    EXPECT_FALSE(primary->last().body.has_value());

    primary->answer("POST /api/service-packages", 200, R"({"id": 41})");
    EXPECT_EQ(test::waitFor(repository.create(Json{{"name", "New"}})), 41);
    EXPECT_EQ(primary->last().body->value("name", ""), "New");

    // The 400 must reach the caller as an exception, since update has no other way here to show
    // that nothing was saved.
    primary->answer("PUT /api/service-packages/9", 400, R"({"error": "validation"})");
    EXPECT_THROW(test::waitFor(repository.update(9, Json::object())), network::ApiError);
}
