/*
 * Tests the HTTP layer in two stages: a bare Router, called directly to pin down how routes are
 * matched, and the full Pipeline from the primary fixture, where CORS headers, the session check
 * and the error frame sit around the routes. Both call helpers block on the returned coroutine, so
 * the tests read as synchronous code. The error-frame tests add failing routes to the fixture
 * before they ask it for the pipeline, then send a session's bearer token, because without one the
 * request would end in a 401 before it reached the handler.
 */
#include "core/network/http/async_route.h"
#include "core/network/http/pipeline.h"
#include "core/network/http/server_errors.h"
#include "core/network/server_fixture.h"
#include "wait.h"

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace glimmerpad;
using namespace glimmerpad::network;

namespace {

// The request is a named local, so it outlives the wait and a handler that suspends can go on
// using its reference.
HttpResponse call(const Router& router, std::string method, std::string path) {
    HttpRequest req;
    req.method = std::move(method);
    req.path = std::move(path);
    return test::waitFor(router.handle(req));
}

// Takes the request by value, so whatever the handlers do to it leaves the caller's object as it
// was.
HttpResponse call(const Pipeline& pipeline, HttpRequest req) { return test::waitFor(pipeline.handle(req)); }

// A write the store refused with SQLite's code, as the table layer throws it.
HttpResponse failedStoreWrite(int code) {
    // The unique-constraint case gets a text of its own because that message is expected in the
    // response body; the storage codes are told apart by the code alone.
    throw SQLite::Exception(code == SQLITE_CONSTRAINT_UNIQUE ? "UNIQUE constraint failed" : "store failure", code);
}

// The throw happens inside a coroutine body, so the exception is kept in the task and comes out
// where the task is awaited, not at the call.
QCoro::Task<HttpResponse> failedStoreWriteAsync(int code) { co_return failedStoreWrite(code); }

HttpRequest request(std::string method, std::string path, std::string body = {}) {
    HttpRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}

} // namespace

TEST(Router, MatchesInRegistrationOrderWithCapturesHeadAndFallThrough) {
    Router router;
    std::vector<std::string> seen;
    // Has to be registered before the <id> pattern, which fits this path too: the other way round
    // the answer would be {"id":"special"}.
    router.get("/api/items/special", [&](HttpRequest&) { return HttpResponse::json(200, {{"route", "special"}}); });
    router.get("/api/items/<id>", [&](HttpRequest& q) {
        if (q.params[0] == "skip")
            return HttpResponse::notFound();
        return HttpResponse::json(200, {{"id", q.params[0]}});
    });
    // Same pattern as the route before it. For id 42 the earlier route answers and this one does
    // not run; it gets its turn only when the earlier one returns not found, as for "skip".
    router.get("/api/items/<id>", [&](HttpRequest&) { return HttpResponse::json(200, {{"route", "second"}}); });
    // Captures are numbered from left to right: /api/items/7/notes/9 gives params[0] = "7" and
    // params[1] = "9".
    router.post("/api/items/<id>/notes/<noteId>", [&](HttpRequest& q) {
        return HttpResponse::json(201, {{"id", q.params[0]}, {"note", q.params[1]}});
    });

    EXPECT_EQ(call(router, "GET", "/api/items/special").body, R"({"route":"special"})");
    EXPECT_EQ(call(router, "GET", "/api/items/42").body, R"({"id":"42"})");
    EXPECT_EQ(call(router, "GET", "/api/items/skip").body, R"({"route":"second"})") << "a not-found answer lets the search go on";
    EXPECT_EQ(call(router, "POST", "/api/items/7/notes/9").body, R"({"id":"7","note":"9"})");

    // No HEAD route is registered, so the GET route answers. The body is dropped, but
    // Content-Length still tells the size a GET would send: {"id":"42"} is 11 characters.
    const HttpResponse head = call(router, "HEAD", "/api/items/42");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(head.headers.value("Content-Length"), "11");

    // Each request misses for another reason: a segment too few, a segment too many, an empty
    // capture, and a path that fits while its method does not. The last one also gets the plain
    // 404, not a 405.
    for (auto [method, path] : std::vector<std::pair<const char*, const char*>>{
             {"GET", "/api/items"}, {"GET", "/api/items/1/extra"}, {"GET", "/api/items/"}, {"DELETE", "/api/items/1"}}) {
        SCOPED_TRACE(std::string(method) + " " + path);
        const HttpResponse r = call(router, method, path);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, "Route not found");
    }

    const std::vector<RouteEntry> listed = router.routes();
    EXPECT_EQ(listed, (std::vector<RouteEntry>{{"GET", "/api/items/special"},
                                               {"GET", "/api/items/<id>"},
                                               {"GET", "/api/items/<id>"},
                                               {"POST", "/api/items/<id>/notes/<noteId>"}}))
        << "every route once, in registration order, without the HEAD answers of GET routes";
}

TEST(Router, CoroutineRoutesMatchInTheSameOrderAsTheOthers) {
    Router router;
    getAsync(router, "/api/items/<id>", [](HttpRequest& q) -> QCoro::Task<HttpResponse> {
        if (q.params[0] == "skip")
            co_return HttpResponse::notFound();
        co_return HttpResponse::json(200, {{"later", q.params[0]}});
    });
    // Registered after the coroutine route with the same pattern, so id 4 never gets here; only
    // "skip" does.
    router.get("/api/items/<id>", [](HttpRequest& q) { return HttpResponse::json(200, {{"now", q.params[0]}}); });
    postAsync(router, "/api/items", [](HttpRequest&) -> QCoro::Task<HttpResponse> {
        throw std::runtime_error("store gone");
        // Control does not get this far, but the co_return makes the lambda a coroutine. Without
        // it the exception would leave at the call instead of travelling through the task.
        co_return HttpResponse::json(201, {});
    });

    EXPECT_EQ(call(router, "GET", "/api/items/4").body, R"({"later":"4"})");
    EXPECT_EQ(call(router, "GET", "/api/items/skip").body, R"({"now":"skip"})") << "a coroutine's not-found lets the search go on";
    const HttpResponse head = call(router, "HEAD", "/api/items/4");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(head.headers.value("Content-Length"), "13");
    HttpRequest post = request("POST", "/api/items");
    EXPECT_THROW(test::waitFor(router.handle(post)), std::runtime_error) << "the pipeline's error frame answers it";
    EXPECT_EQ(router.routes(), (std::vector<RouteEntry>{{"GET", "/api/items/<id>"}, {"GET", "/api/items/<id>"},
                                                        {"POST", "/api/items"}}));
}

TEST(Pipeline, CorsAnswersOptionsAndWrapsRefusals) {
    test::PrimaryFixture fx;
    auto pipeline = fx.pipeline();

    // Neither a route nor a token exists for this request, yet it gets a 200: OPTIONS is answered
    // ahead of the session check and the routing. Browsers send their preflight without the
    // Authorization header, so a 401 here would block cross-origin calls.
    const HttpResponse options = call(*pipeline, request("OPTIONS", "/no/such/path"));
    EXPECT_EQ(options.status, 200);
    EXPECT_TRUE(options.body.empty());
    EXPECT_EQ(options.headers.value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(options.headers.value("Access-Control-Allow-Methods"), "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    EXPECT_EQ(options.headers.value("Access-Control-Allow-Headers"), "Content-Type, Authorization");

    const HttpResponse refused = call(*pipeline, request("GET", "/api/tickets"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, R"({"error":"lan_auth_required"})");
    // The refusal has to carry the header as well, or a browser would hide the 401 and its body
    // from the calling script.
    EXPECT_EQ(refused.headers.value("access-control-allow-origin"), "*");
}

TEST(Pipeline, HealthAnswersWithoutSession) {
    test::PrimaryFixture fx;
    const HttpResponse r = call(*fx.pipeline(), request("GET", "/health"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    // Compared as text, so the order of the keys is part of the expectation, not just their
    // values.
    EXPECT_EQ(r.body, R"({"status":"ok","storeId":null,"deviceId":"dev-primary","role":"primary",)"
                      R"("mutationEpoch":"epoch-of-local","unbookedCardCharges":1})");
}

TEST(ErrorFrame, UnexpectedErrorsBecomeSanitised500) {
    test::PrimaryFixture fx;
    fx.extraMounts.push_back([](Router& r) {
        r.get("/api/boom", [](HttpRequest& q) {
            return guarded(q, [&]() -> HttpResponse {
                throw std::runtime_error("UNIQUE failed (code 19) parameters: secret-pin 1234");
            });
        });
        // Throws straight out of the handler, so the pipeline has to catch it, whereas the route
        // above has guarded catch it first.
        r.get("/api/escape", [](HttpRequest&) -> HttpResponse { throw std::runtime_error("SQL logic error near x"); });
    });
    auto pipeline = fx.pipeline();
    const std::string token = fx.sessionFor("dev-secondary").token;
    for (const char* path : {"/api/boom", "/api/escape"}) {
        SCOPED_TRACE(path);
        HttpRequest req = request("GET", path);
        req.headers.set("Authorization", "Bearer " + token);
        const HttpResponse r = call(*pipeline, req);
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.headers.value("x-obs-reported"), "1");
        const auto body = nlohmann::json::parse(r.body);
        // The guarded route's message is cut before "(code", which keeps the parameters behind it
        // out of the answer.
        EXPECT_EQ(body["error"], std::string(path) == "/api/boom" ? "UNIQUE failed" : "");
    }
}

TEST(ErrorFrame, AStoreThatCannotWriteAnswersItsOwnRefusalWhereverTheErrorIsCaught) {
    struct Case {
        int sqliteCode;
        int status;
        nlohmann::json body;
    };
    // Extended SQLite codes must be treated like their base code, which is the low byte:
    // SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff is 8, SQLITE_READONLY. A broken constraint
    // is no storage fault, so it stays an ordinary 500.
    const Case cases[] = {
        {SQLITE_FULL, 507, {{"error", "storage_full"}}},
        {SQLITE_READONLY, 503, {{"error", "storage_unavailable"}}},
        {SQLITE_READONLY_DBMOVED, 503, {{"error", "storage_unavailable"}}},
        {SQLITE_IOERR_WRITE, 503, {{"error", "storage_unavailable"}}},
        {SQLITE_CANTOPEN, 503, {{"error", "storage_unavailable"}}},
        {SQLITE_CONSTRAINT_UNIQUE, 500, {{"error", "UNIQUE constraint failed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sqliteCode);
        test::PrimaryFixture fx;
        const int code = c.sqliteCode;
        fx.extraMounts.push_back([code](Router& r) {
            r.get("/api/guarded-write", [code](HttpRequest& q) { return guarded(q, [code] { return failedStoreWrite(code); }); });
            r.get("/api/escaping-write", [code](HttpRequest&) { return failedStoreWrite(code); });
            getAsync(r, "/api/async-write", [code](HttpRequest& q) {
                // This lambda is no coroutine itself. It hands the code by value to one that keeps
                // its own copy, so the running task does not depend on the lambda.
                return guardedAsync(q, [code] { return failedStoreWriteAsync(code); });
            });
        });
        auto pipeline = fx.pipeline();
        const std::string token = fx.sessionFor("dev-secondary").token;
        for (const char* path : {"/api/guarded-write", "/api/escaping-write", "/api/async-write"}) {
            SCOPED_TRACE(path);
            HttpRequest req = request("GET", path);
            req.headers.set("Authorization", "Bearer " + token);
            const HttpResponse r = call(*pipeline, req);
            EXPECT_EQ(r.status, c.status);
            // Parsing without exceptions turns a body that is not JSON into a discarded value,
            // which fails the comparison and lets the remaining paths run.
            EXPECT_EQ(nlohmann::json::parse(r.body, nullptr, false), c.body);
        }
    }
}

// Text is cut at the first marker and then trimmed at its end: "bad thing;, : " loses its
// punctuation as well as the space. Long text stops at 200 characters. A mail address keeps its
// first letter and its domain, while a card number is replaced whole, spaces included.
TEST(ErrorFrame, SafeErrorTextCutsMarkersAndLength) {
    EXPECT_EQ(safeErrorText("constraint failed (code 1555) on x"), "constraint failed");
    EXPECT_EQ(safeErrorText("bad thing;, : Causing statement: INSERT"), "bad thing");
    EXPECT_EQ(safeErrorText(std::string(300, 'a')).size(), 200u);
    EXPECT_EQ(safeErrorText("mail jane@example.com now"), "mail j***@example.com now");
    EXPECT_EQ(safeErrorText("card 4111 1111 1111 1111 declined"), "card *** declined");
}
