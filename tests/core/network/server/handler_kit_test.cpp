// What every handler is built from: the registry over the server's dependencies, the body reader and
// the refusal of rows the table layer will not write.

#include "core/database/ops/mutation_epoch.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/async_route.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server_fixture.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using json = nlohmann::json;

namespace {

struct KitReply {
    int status;
    json body;
};

// Sends one request straight into the pipeline and waits for the reply. An empty token leaves the
// Authorization header out, which is how the health calls below go unauthenticated.
KitReply kitCall(Pipeline& pipeline, const std::string& method, const std::string& path, const std::string& token,
           std::string body = {}) {
    HttpRequest req;
    req.method = method;
    req.path = path;
    req.body = std::move(body);
    if (!token.empty())
        req.headers.set("Authorization", "Bearer " + token);
    const HttpResponse r = test::waitFor(pipeline.handle(req));
    // With exceptions switched off, a body that is not JSON becomes a discarded value, so a bad
    // reply fails the caller's comparison and does not abort the test with a parse error.
    return {r.status, json::parse(r.body, nullptr, false)};
}

} // namespace

TEST(HandlerKit, ATableRefusalAnswers400WithTheFieldAndNoRowText) {
    auto store = db::AppDatabase::inMemory(false);
    test::PrimaryFixture fx;
    fx.database = store.get();
    // A customer row the table layer refuses: its creation time is a present null.
    const auto refusedRow = [&] {
        db::CustomersCompanion row;
        row.name = "Alice Wong";
        row.phone = "0912345678";
        row.createdAt = db::Value<db::DateTime>::null();
        store->customers().insert(row);
    };
    fx.extraMounts.push_back([&](Router& r) {
        // The same refused insert is served twice, through guarded() here and guardedAsync()
        // below, since each wrapper has to turn the table layer's exception into a reply itself.
        r.post("/api/kit/customers", [&](HttpRequest& q) { return guarded(q, [&] {
            refusedRow();
            return HttpResponse::json(201, {});
        }); });
        postAsync(r, "/api/kit/customers-later", [&](HttpRequest& q) -> QCoro::Task<HttpResponse> {
            // The inner lambda is no coroutine: the insert throws out of the call itself, before
            // any task exists to carry the exception. guardedAsync() has to cover the call as well
            // as the awaiting.
            return guardedAsync(q, [&]() -> QCoro::Task<HttpResponse> {
                refusedRow();
                return test::ready<HttpResponse>(HttpResponse::json(201, {}));
            });
        });
    });
    auto pipeline = fx.pipeline();
    const std::string token = fx.sessionFor("dev-secondary").token;
    for (const char* path : {"/api/kit/customers", "/api/kit/customers-later"}) {
        SCOPED_TRACE(path);
        HttpRequest req;
        req.method = "POST";
        req.path = path;
        req.headers.set("Authorization", "Bearer " + token);
        const HttpResponse r = test::waitFor(pipeline->handle(req));
        EXPECT_EQ(r.status, 400);
        // The whole body is compared, so the name and phone of the refused row cannot slip into
        // the reply unnoticed.
        EXPECT_EQ(r.body, R"({"error":"invalid_data","field":"createdAt"})");
        EXPECT_FALSE(r.headers.has("x-obs-reported")) << "a refusal of the input is no server failure";
    }
    // Neither route left a row behind, so the refusal came before anything was stored.
    EXPECT_EQ(std::get<std::int64_t>(*store->selectValue("SELECT COUNT(*) FROM customers")), 0);
}

TEST(HandlerKit, BodyReaderToldAbsentNullAndWrongTypeApartWithThePath) {
    test::PrimaryFixture fx;
    // A handler reading every kind the reader offers; it answers what it read.
    fx.extraMounts.push_back([](Router& r) {
        r.post("/api/kit/order", [](HttpRequest& q) {
            return guarded(q, [&] {
                const JsonBody body = JsonBody::parseObject(q.body);
                json out;
                // The second argument is the code this handler wants for a bad name; absent, null
                // and wrong type all give it. Optional members have no such code and answer
                // invalid_body when their type is wrong.
                out["name"] = body.requiredText("name", "name_required");
                out["note"] = body.optionalText("note").value_or("-");
                // The text reader gives no value for a null note, so the state is sent along as a
                // number to show what the body really held.
                out["noteState"] = static_cast<int>(body.state("note"));
                out["priceCents"] = body.money("price").cents();
                out["tipCents"] = body.optionalMoney("tip").value_or(Money::fromCents(-1)).cents();
                // A figure may be a sum and so has a wider range than a single amount: 1e13 passes
                // here, while money() already refuses 10000000. 1e17 fails, as 1e19 cents do not
                // fit in 64 bits. Without a total the reply has no totalCents at all.
                if (const auto total = body.optionalFigure("total"))
                    out["totalCents"] = total->cents();
                out["vip"] = body.optionalBool("vip").value_or(false);
                if (auto customer = body.optionalObject("customer"))
                    out["customerId"] = customer->requiredInt("id");
                const JsonList lines = body.requiredArray("lines");
                json qtys = json::array();
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const std::int64_t qty = lines.object(i).requiredInt("qty");
                    if (qty <= 0)
                        lines.object(i).refuse("qty", "qty_not_positive");
                    qtys.push_back(qty);
                }
                out["qtys"] = qtys;
                return HttpResponse::json(200, out);
            });
        });
    });
    auto pipeline = fx.pipeline();
    const std::string token = fx.sessionFor("dev-secondary").token;

    const json good = kitCall(*pipeline, "POST", "/api/kit/order", token,
                           R"({"name":"Cut","note":null,"price":12.345,"tip":1,"customer":{"id":7},)"
                           R"("lines":[{"qty":1},{"qty":2}]})")
                          .body;
    // The price 12.345 is rounded to 1235 cents and the tip 1 becomes 100. The null note shows as
    // a dash with state 1, the absent vip as false, and the absent total leaves no member.
    EXPECT_EQ(good, (json{{"name", "Cut"}, {"note", "-"}, {"noteState", 1}, {"priceCents", 1235}, {"tipCents", 100},
                          {"vip", false}, {"customerId", 7}, {"qtys", {1, 2}}}));

    // An empty error means the body must be accepted with 200. An empty field means the reply must
    // have no field member, as when the body as a whole cannot be read.
    struct Case {
        const char* name;
        std::string body;
        std::string error;
        std::string field;
    };
    // A valid list to append to the bodies, so that the member under test is the only thing wrong
    // with them.
    const std::string lines = R"("lines":[{"qty":1}])";
    // The limits are tested from both sides: 9999999.99 passes with either sign and one cent more
    // is refused. An id of 2.0 is not taken as an integer, and 18446744073709551615 is beyond the
    // signed 64-bit range.
    const Case cases[] = {
        {"not json", "{", "invalid_json", ""},
        {"a list, not an object", "[1]", "invalid_json", ""},
        {"required text missing, the caller's code", R"({"price":1,)" + lines + "}", "name_required", "name"},
        {"required text null", R"({"name":null,"price":1,)" + lines + "}", "name_required", "name"},
        {"required text a number", R"({"name":5,"price":1,)" + lines + "}", "name_required", "name"},
        {"optional text of the wrong type", R"({"name":"a","note":false,"price":1,)" + lines + "}", "invalid_body", "note"},
        {"money as text", R"({"name":"a","price":"12",)" + lines + "}", "invalid_body", "price"},
        {"money beyond cents", R"({"name":"a","price":1e300,)" + lines + "}", "invalid_body", "price"},
        {"the largest single amount", R"({"name":"a","price":9999999.99,"tip":-9999999.99,)" + lines + "}", "", ""},
        {"a cent beyond it", R"({"name":"a","price":10000000,)" + lines + "}", "invalid_body", "price"},
        {"a cent beyond it, negative", R"({"name":"a","price":1,"tip":-10000000,)" + lines + "}", "invalid_body", "tip"},
        {"a figure, a sum, beyond it", R"({"name":"a","price":1,"total":1e13,)" + lines + "}", "", ""},
        {"a figure beyond cents", R"({"name":"a","price":1,"total":1e17,)" + lines + "}", "invalid_body", "total"},
        {"optional money null is none", R"({"name":"a","price":1,"tip":null,)" + lines + "}", "", ""},
        {"flag as text", R"({"name":"a","price":1,"vip":"true",)" + lines + "}", "invalid_body", "vip"},
        {"nested object of the wrong type", R"({"name":"a","price":1,"customer":[],)" + lines + "}", "invalid_body",
         "customer"},
        {"nested integer as 2.0", R"({"name":"a","price":1,"customer":{"id":2.0},)" + lines + "}", "invalid_body",
         "customer.id"},
        {"nested integer beyond 64 bits", R"({"name":"a","price":1,"customer":{"id":18446744073709551615},)" + lines + "}",
         "invalid_body", "customer.id"},
        {"list missing", R"({"name":"a","price":1})", "invalid_body", "lines"},
        {"element not an object", R"({"name":"a","price":1,"lines":[{"qty":1},3]})", "invalid_body", "lines[1]"},
        {"element member null", R"({"name":"a","price":1,"lines":[{"qty":1},{"qty":1},{"qty":null}]})", "invalid_body",
         "lines[2].qty"},
        {"the handler's own check, same shape", R"({"name":"a","price":1,"lines":[{"qty":0}]})", "qty_not_positive",
         "lines[0].qty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KitReply r = kitCall(*pipeline, "POST", "/api/kit/order", token, c.body);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 200) << r.body;
            continue;
        }
        EXPECT_EQ(r.status, 400);
        // The expected object is built whole and compared whole, so a missing field and an
        // unexpected one both fail.
        json expected{{"error", c.error}};
        if (!c.field.empty())
            expected["field"] = c.field;
        EXPECT_EQ(r.body, expected);
    }
}

TEST(HandlerKit, TwoStoresAndServersInOneProcessEachAnswerForTheirOwn) {
    auto storeA = db::AppDatabase::inMemory(false);
    auto storeB = db::AppDatabase::inMemory(false);
    test::PrimaryFixture a, b;
    a.database = storeA.get();
    b.database = storeB.get();
    // The fixture's dependencies are changed before the pipeline is built from them, so that the
    // second server has a device id of its own; the first keeps the fixture's.
    ServerDeps depsB = b.deps();
    depsB.deviceId = "dev-tour";
    auto pipelineA = a.pipeline();
    auto pipelineB = buildPipeline(depsB);

    const KitReply healthA = kitCall(*pipelineA, "GET", "/health", {});
    const KitReply healthB = kitCall(*pipelineB, "GET", "/health", {});
    EXPECT_EQ(healthA.body["deviceId"], "dev-primary");
    EXPECT_EQ(healthB.body["deviceId"], "dev-tour");
    EXPECT_EQ(healthA.body["mutationEpoch"], db::currentMutationEpoch(*storeA, "local"));
    EXPECT_EQ(healthB.body["mutationEpoch"], db::currentMutationEpoch(*storeB, "local"));
    EXPECT_NE(healthA.body["mutationEpoch"], healthB.body["mutationEpoch"]);

    // Each server trusts the sessions of its own LAN service only; both serve the LAN routes.
    EXPECT_EQ(kitCall(*pipelineB, "POST", "/api/lan/presence", a.sessionFor("dev-secondary").token).status, 401);
    EXPECT_EQ(kitCall(*pipelineB, "POST", "/api/lan/presence", b.sessionFor("dev-secondary").token).status, 200);
    EXPECT_EQ(kitCall(*pipelineA, "GET", "/api/lan/roster", a.sessionFor("dev-secondary").token).body["rosterVersion"], 3);
}
