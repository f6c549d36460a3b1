// A coupon code typed at the checkout, looked up on the primary.

#include "core/catalogue/catalog_fixture.h"
#include "core/observability/obs_test_logger.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using ojson = nlohmann::ordered_json;

// The rows are one active coupon, one inactive, and one active coupon with a blank in its code, so
// each refusal below has its own cause.
TEST(CouponLookup, OnlyAnActiveCouponOfExactlyThatCodeIsFoundAndTheTrailHidesTheCode) {
    ObsTestLogger log("dev-primary");
    CatalogServer s([&](network::ServerDeps& deps) { deps.obsLogger = log.logger; });
    s.db->execute("INSERT INTO coupons (code, discount_type, value, active) VALUES ('WELCOME', 'percent', 10, 1), "
                  "('OLDTIMER', 'fixed', 5, 0), ('SPRING SALE', 'fixed', 7.5, 1)");

    const Reply found = s.get("/api/coupons/WELCOME");
    EXPECT_EQ(found.status, 200);
    // The raw text pins the member order and shows the value as 10.0, although the row was
    // inserted with a plain 10.
    EXPECT_EQ(found.raw, R"({"code":"WELCOME","discountType":"percent","value":10.0,"active":true})");
    EXPECT_EQ(found.headers.get("content-type"), std::optional<std::string>("application/json"));

    struct Case {
        const char* name;
        const char* path;
    };
    // All four get the same 404 and empty object, so the reply does not tell an inactive coupon
    // from one that does not exist.
    const Case unknown[] = {
        {"other letter case", "/api/coupons/welcome"},
        {"inactive", "/api/coupons/OLDTIMER"},
        {"a blank that the path encodes", "/api/coupons/SPRING%20SALE"},
        {"no such code", "/api/coupons/NOPE"},
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.name);
        const Reply r = s.get(c.path);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.raw, "{}");
    }

    const auto trail = log.crumbs("server");
    ASSERT_GE(trail.size(), 2u) << "the found coupon and the refusals are in the request trail";
    for (const auto& crumb : trail) {
        EXPECT_EQ(crumb["data"]["p"], "/api/coupons/***");
        // The whole crumb is searched, not just its path, so a code that turned up in another
        // field would fail too. SPRING alone matches both the encoded and the plain form.
        const std::string text = crumb.dump();
        for (const char* code : {"WELCOME", "welcome", "OLDTIMER", "SPRING", "NOPE"})
            EXPECT_EQ(text.find(code), std::string::npos) << text;
    }
}
