/*
 * Requests a customer's loyalty balance through the server pipeline and compares the status and
 * the exact JSON. SetUp stores one customer, id 5 with 250 points, in an in-memory database and
 * keeps a session token; get() sends a request with that token and waits for the reply.
 */
#include "core/database/app_database.h"
#include "core/network/server_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;

// Outside an unnamed namespace: the tests derive from it and may share a unit with other files.
struct LoyaltyRoute : testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    test::PrimaryFixture fx;
    std::shared_ptr<Pipeline> pipeline;
    std::string lanToken;

    void SetUp() override {
        // The fixture gets a plain pointer; db is declared before fx and so is destroyed after it.
        fx.database = db.get();
        pipeline = fx.pipeline();
        lanToken = fx.sessionFor("dev-secondary").token;
        db->execute("INSERT INTO customers (id, name, points_balance) VALUES (?, ?, ?)",
                    {std::int64_t{5}, std::string("Mei"), std::int64_t{250}});
    }

    HttpResponse get(const std::string& path) {
        HttpRequest req;
        req.method = "GET";
        req.path = path;
        req.headers.set("Authorization", "Bearer " + lanToken);
        return test::waitFor(pipeline->handle(req));
    }
};

TEST_F(LoyaltyRoute, TellsWhatTheCustomersPointsAreWorth) {
    HttpResponse reply = get("/api/customers/5/loyalty");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"pointsBalance":250,"pointsBalanceValue":2.5})");
    EXPECT_EQ(reply.headers.get("Content-Type").value_or(""), "application/json");

    // 2.5 for 250 points means 100 per dollar. A rate of 0 cannot be divided by, so the worth is
    // 0.0.
    db->execute("UPDATE store_settings SET loyalty_redeem_points_per_dollar = 0");
    EXPECT_EQ(get("/api/customers/5/loyalty").body, R"({"pointsBalance":250,"pointsBalanceValue":0.0})");
}

TEST_F(LoyaltyRoute, UnknownCustomerAndBadId) {
    const HttpResponse missing = get("/api/customers/6/loyalty");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{}");
    // "5x" and "5.0" begin with the id of a stored customer: leading digits alone are no id.
    for (const char* id : {"abc", "5x", "5.0", "-5"}) {
        SCOPED_TRACE(id);
        const HttpResponse bad = get(std::string("/api/customers/") + id + "/loyalty");
        EXPECT_EQ(bad.status, 400);
        EXPECT_EQ(bad.body, R"({"error":"invalid_id","field":"id"})");
    }
}
