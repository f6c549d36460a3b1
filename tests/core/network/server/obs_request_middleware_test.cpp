#include "core/network/server/obs_request_middleware.h"

#include "core/network/server/action_tokens.h"
#include "core/network/server/session_takeover.h"

#include "core/network/http/async_route.h"
#include "core/network/http/server_errors.h"
#include "core/observability/obs_test_logger.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace glimmerpad;
using namespace glimmerpad::network;
using nlohmann::ordered_json;

namespace {

class CardLookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ObservedServer {
    explicit ObservedServer(test::ObsTestLogger& log) : log(log) {
        auto router = std::make_shared<Router>();
        router->get("/api/boom", [](HttpRequest&) -> HttpResponse {
            throw std::runtime_error("no such table: tickets (code 1) SQL logic error\nat step 3");
        });
        router->post("/api/egift/redeem", [](HttpRequest& r) {
            return guarded(r, []() -> HttpResponse { throw CardLookupError("card 4111111111111111 unknown"); });
        });
        router->post("/api/tickets/<id>/checkout",
                     [](HttpRequest&) { return HttpResponse::json(409, {{"error", "ticket_locked"}, {"ticketId", 7}}); });
        router->get("/api/reports/busy", [](HttpRequest&) { return HttpResponse::error(503, "busy"); });
        router->get("/api/tickets/<id>", [](HttpRequest&) { return HttpResponse::json(200, {{"ok", true}}); });
        router->get("/api/notifications", [](HttpRequest&) { return HttpResponse::json(200, ordered_json::array()); });
        pipeline = std::make_shared<Pipeline>(std::vector<Middleware>{obsRequestMiddleware(log.logger, "dev-self", log.clock())},
                                              router);
    }

    HttpResponse call(const std::string& method, const std::string& path, const std::string& device = "dev-2") {
        HttpRequest request;
        request.method = method;
        request.path = path;
        if (!device.empty())
            request.headers.set("x-device-id", device);
        log.advance(3);
        return test::waitFor(pipeline->handle(request));
    }

    test::ObsTestLogger& log;
    std::shared_ptr<Pipeline> pipeline;
};

// Holds the routes that wait on it until the test opens it.
struct RouteGate {
    std::vector<std::coroutine_handle<>> waiting;
    void open() {
        auto now = std::move(waiting);
        waiting.clear();
        for (auto h : now)
            h.resume();
    }
};
struct RouteGateWait {
    RouteGate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
    void await_resume() const noexcept {}
};
QCoro::Task<HttpResponse> answerOnceOpen(RouteGate* gate) {
    RouteGateWait wait{gate};
    co_await wait;
    co_return HttpResponse::json(201, ordered_json::object());
}

std::vector<std::string> texts(const std::vector<ordered_json>& crumbs) {
    std::vector<std::string> out;
    for (const auto& c : crumbs)
        out.push_back(c.value("text", ""));
    return out;
}

TEST(ObsRequestStage, EscapingErrorBecomesSanitised500AndOneReport) {
    test::ObsTestLogger log;
    ObservedServer server(log);
    const HttpResponse first = server.call("GET", "/api/boom");
    EXPECT_EQ(first.status, 500);
    EXPECT_EQ(first.body, R"({"error":"no such table: tickets"})");
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    EXPECT_EQ(first.headers.value("x-obs-reported"), "1");
    server.call("GET", "/api/boom");

    EXPECT_EQ(texts(log.crumbs("server")).size(), 2u);
    EXPECT_EQ(log.crumbs("server")[0]["text"],
              "Device dev-2 GET /api/boom \u2192 500 failed: no such table: tickets (code 1) SQL logic error (0ms)");
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u) << "one report per method, path and status in 600 s";
    EXPECT_EQ(events[0]["type"], "error");
    EXPECT_EQ(events[0]["message"], "server GET /api/boom -> 500: no such table: tickets (code 1) SQL logic error");
    EXPECT_EQ(events[0]["context"]["deviceId"], "dev-2");
    EXPECT_EQ(events[0]["context"]["path"], "/api/boom");
}

TEST(ObsRequestStage, GiftCardErrorsAreNamedByTypeOnly) {
    test::ObsTestLogger log;
    ObservedServer server(log);
    const HttpResponse answer = server.call("POST", "/api/egift/redeem", "");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.headers.value("x-obs-reported"), "1");
    const auto crumbs = log.crumbs("server");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0]["data"]["deviceId"], "unknown");
    EXPECT_EQ(crumbs[0]["data"]["err"], "CardLookupError");
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["message"], "server POST /api/egift/redeem -> 500: CardLookupError");
    EXPECT_EQ(events[0].dump().find("4111"), std::string::npos);
}

TEST(ObsRequestStage, RejectsKeepTheirBodyAndAreCollapsed) {
    test::ObsTestLogger log;
    ObservedServer server(log);
    const HttpResponse locked = server.call("POST", "/api/tickets/7/checkout");
    EXPECT_EQ(locked.status, 409);
    EXPECT_EQ(locked.body, R"({"error":"ticket_locked","ticketId":7})");
    EXPECT_FALSE(locked.headers.has("x-obs-reported"));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server.call("GET", "/api/missing/" + std::to_string(i)).status, 404);
    log.advance(60000);
    server.call("GET", "/api/missing/9");

    EXPECT_EQ(texts(log.crumbs("server")),
              (std::vector<std::string>{"Device dev-2 POST /api/tickets/7/checkout \u2192 409 rejected: ticket_locked (0ms)",
                                        "Device dev-2 GET /api/missing/0 \u2192 404 rejected (0ms)",
                                        "Device dev-2 GET /api/missing/9 \u2192 404 rejected (0ms) (2 similar rejects collapsed)"}));
    EXPECT_EQ(log.crumbs("server")[2]["data"]["suppressed"], 2);
    EXPECT_TRUE(log.events().empty());
}

TEST(ObsRequestStage, FailureWithoutErrorObjectIsMarkedButNotReported) {
    test::ObsTestLogger log;
    ObservedServer server(log);
    const HttpResponse busy = server.call("GET", "/api/reports/busy");
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.headers.value("x-obs-reported"), "1");
    EXPECT_EQ(texts(log.crumbs("server")),
              (std::vector<std::string>{"Device dev-2 GET /api/reports/busy \u2192 503 failed: busy (0ms)"}));
    EXPECT_TRUE(log.events().empty());
}

TEST(ObsRequestStage, SuccessesAreThinnedOutUnlessVerbose) {
    test::ObsTestLogger log;
    ObservedServer server(log);
    server.call("GET", "/api/tickets/1", "dev-self");
    server.call("GET", "/api/tickets/1");
    server.call("GET", "/api/tickets/2");
    server.call("GET", "/api/notifications");
    log.advance(5000);
    server.call("GET", "/api/tickets/3");
    EXPECT_EQ(texts(log.crumbs("server")),
              (std::vector<std::string>{"Device dev-2 GET /api/tickets/1 \u2192 200 (0ms)",
                                        "Device dev-2 GET /api/tickets/3 \u2192 200 (0ms)"}));

    test::ObsTestLogger verbose;
    verbose.setVerbose();
    ObservedServer loud(verbose);
    loud.call("GET", "/api/notifications");
    loud.call("GET", "/api/notifications");
    loud.call("GET", "/api/tickets/1", "dev-self");
    EXPECT_EQ(verbose.crumbs("server").size(), 2u) << "verbose records polling paths, never the own device";
}

} // namespace

TEST(ObsRequestStage, ARequestInFlightIsAnsweredLoggedAndSyncedAfterItsServerIsGone) {
    test::ObsTestLogger log;
    RouteGate gate;
    int syncs = 0;
    auto tokens = std::make_shared<ActionTokenService>();
    const std::string token = tokens->mint(PermissionSet::all(), true, 9, std::chrono::hours(12)).token;
    auto router = std::make_shared<Router>();
    postAsync(*router, "/api/slow", synced([g = &gate](HttpRequest&) { return answerOnceOpen(g); }, [&syncs] { ++syncs; }));
    auto pipeline = std::make_shared<Pipeline>(
        std::vector<Middleware>{obsRequestMiddleware(log.logger, "dev-self", log.clock()),
                                sessionTakeoverMiddleware([tokens]() -> ActionTokenService& { return *tokens; })},
        std::move(router));
    HttpRequest request;
    request.method = "POST";
    request.path = "/api/slow";
    request.headers.set("x-device-id", "dev-2");
    request.headers.set("X-Action-Token", token);
    auto answer = pipeline->handle(request);
    ASSERT_EQ(gate.waiting.size(), 1u);

    // The server is rebuilt while the route waits: its stages and routes go, the request goes on.
    // Meanwhile the same staff signs in on another device.
    pipeline.reset();
    tokens->revokeAllForStaff(9);
    log.advance(4);
    gate.open();
    const HttpResponse response = test::waitFor(std::move(answer));
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.headers.value("X-Session-Taken-Over"), "true") << "the caller learns its session was taken over";
    EXPECT_EQ(syncs, 1) << "the write is synced as if the server were still there";
    const auto crumbs = texts(log.crumbs("server"));
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0], "Device dev-2 POST /api/slow \u2192 201 (4ms)");
}
