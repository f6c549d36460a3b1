/*
 * Drives ObsInterceptor through a real ApiClient and checks what it leaves in the logger's
 * breadcrumbs and event queue. Client::call sends a request through the interceptor to
 * ScriptedTransport, which moves the fake clock by 12 ms and then answers or throws. The
 * interceptor and the logger read that same clock, so the expected durations are exact. A test
 * sets the transport's answer before it calls, then reads the "api" crumbs and the filed events.
 */
#include "core/observability/obs_interceptor.h"

#include "core/observability/obs_test_logger.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad;
using namespace glimmerpad::obs;
using network::ApiClient;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;
using nlohmann::ordered_json;

namespace {

// Answers each request with what the test scripts, after letting the fake clock run.
class ScriptedTransport : public network::HttpTransport {
public:
    std::function<ApiReply(const ApiRequest&)> answer;
    std::function<void()> elapse;
    // The clock moves before the answer is asked for, so a request whose answer throws has also
    // taken 12 ms. The connection failure test relies on this.
    QCoro::Task<ApiReply> send(const ApiRequest& request) override {
        if (elapse)
            elapse();
        co_return answer(request);
    }
};

ApiReply reply(int status, std::string body = {}, network::Headers headers = {}) {
    ApiReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

struct Client {
    // The log must outlive this object, because elapse keeps a reference to it. Any clock set in
    // options is overwritten with the log's, so durations and record times agree. Unless a test
    // replaces the answer, each request gets a 200 with an empty object.
    Client(test::ObsTestLogger& log, std::set<std::string> quiet, ObsInterceptorOptions options = {}) {
        options.clock = log.clock();
        transport = std::make_shared<ScriptedTransport>();
        transport->answer = [](const ApiRequest&) { return reply(200, "{}"); };
        transport->elapse = [&log] { log.advance(12); };
        client = std::make_unique<ApiClient>(transport);
        client->addInterceptor(std::make_shared<ObsInterceptor>(log.logger, std::move(quiet), options));
    }
    // The reply the caller sees, or the error's status (or kind) when it failed.
    std::string call(const std::string& method, const std::string& path,
                     std::optional<ordered_json> body = std::nullopt, bool obsQuiet = false) {
        ApiRequest request = ApiClient::make(method, path, std::move(body));
        if (obsQuiet)
            request.setFlag("obsQuiet");
        // A status gives the same text whether the client returns the reply or throws an error
        // that carries it, for example "503 {"error":"busy"}". Only an error without a reply falls
        // back to the name of its kind.
        try {
            ApiReply r = test::waitFor(client->send(std::move(request)));
            return std::to_string(r.status) + " " + r.body;
        } catch (const ApiError& e) {
            return e.reply ? std::to_string(e.reply->status) + " " + e.reply->body : apiErrorKindName(e.kind);
        }
    }
    std::shared_ptr<ScriptedTransport> transport;
    std::unique_ptr<ApiClient> client;
};

// A crumb without text becomes an empty string, so positions in the result still match those in
// the input.
std::vector<std::string> texts(const std::vector<ordered_json>& crumbs) {
    std::vector<std::string> out;
    for (const auto& c : crumbs)
        out.push_back(c.value("text", ""));
    return out;
}

const std::set<std::string> kLanQuiet{"/api/notifications", "/api/lan/presence"};

TEST(ObsInterceptor, RoutineAnswersAreDeduplicatedAndQuietPathsSkipped) {
    test::ObsTestLogger log;
    Client lan(log, kLanQuiet);
    lan.transport->answer = [](const ApiRequest& r) {
        // The method has to be checked too: "notifications" occurs in both the GET and the POST
        // path, and the GET must succeed to show that a quiet path leaves no crumb.
        return r.path.find("notifications") != std::string::npos && r.method == "POST" ? reply(404, R"({"error":"not_found"})")
                                                                                       : reply(200, R"({"ok":true})");
    };
    // Tickets 7 and 8 differ only in the id, so the second 200 counts as a repeat and leaves no
    // crumb. Ticket 9 comes more than 5 s later and is recorded again. The caller still receives
    // each reply in full, recorded or not.
    EXPECT_EQ(lan.call("GET", "/api/tickets/7"), R"(200 {"ok":true})");
    EXPECT_EQ(lan.call("GET", "/api/tickets/8"), R"(200 {"ok":true})");
    lan.call("GET", "/api/notifications");
    // This path is not in the quiet set; the flag on the request is what keeps it out of the
    // crumbs.
    lan.call("GET", "/api/settings", std::nullopt, /*obsQuiet=*/true);
    EXPECT_EQ(lan.call("POST", "/api/notifications/read"), R"(404 {"error":"not_found"})");
    log.advance(5000);
    lan.call("GET", "/api/tickets/9");

    EXPECT_EQ(texts(log.crumbs("api")),
              (std::vector<std::string>{"GET /api/tickets/7 \u2192 200 (12ms)",
                                        "POST /api/notifications/read \u2192 404 rejected: not_found (12ms)",
                                        "GET /api/tickets/9 \u2192 200 (12ms)"}));
    const auto first = log.crumbs("api").front()["data"];
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(first.dump(), R"({"m":"GET","p":"/api/tickets/7","dst":"lan","status":200,"ms":12})");
    EXPECT_TRUE(log.events().empty());
}

TEST(ObsInterceptor, VerboseRecordsEverythingWithTheRedactedBody) {
    test::ObsTestLogger log;
    log.setVerbose();
    Client lan(log, kLanQuiet);
    // In normal mode this quiet path would be skipped, and the second of the two equal POSTs below
    // would be dropped as a repeat. Verbose mode keeps all three, hence the size of 3.
    lan.call("GET", "/api/notifications");
    lan.call("POST", "/api/gift-cards/AB12CD34/redeem", ordered_json{{"pin", "4321"}, {"amount", 500}});
    lan.call("POST", "/api/gift-cards/AB12CD34/redeem", ordered_json{{"pin", "4321"}, {"amount", 500}});

    const auto crumbs = log.crumbs("api");
    ASSERT_EQ(crumbs.size(), 3u);
    // The card code is masked in the text and in the path, and the pin in the body, while the
    // amount stays readable. Index 1 is the first POST, after the GET.
    EXPECT_EQ(crumbs[1]["text"], "POST /api/gift-cards/***/redeem \u2192 200 (12ms)");
    EXPECT_EQ(crumbs[1]["data"]["p"], "/api/gift-cards/***/redeem");
    EXPECT_EQ(crumbs[1]["data"]["body"], R"({"pin":"***","amount":500})");
}

TEST(ObsInterceptor, TransportFailuresLeaveABreadcrumbButNoEvent) {
    test::ObsTestLogger log;
    Client lan(log, kLanQuiet);
    lan.transport->answer = [](const ApiRequest& r) -> ApiReply {
        // The error carries no reply, so there is no status number, and the crumb's status field
        // holds the name of the error kind instead.
        throw ApiError(ApiErrorKind::connectionTimeout, r, std::nullopt, "connect time-out");
    };
    EXPECT_EQ(lan.call("GET", "/api/tickets"), "connectionTimeout");
    const auto crumbs = log.crumbs("api");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0]["text"], "GET /api/tickets \u2192 no response (connectionTimeout) (12ms)");
    EXPECT_EQ(crumbs[0]["data"]["status"], "connectionTimeout");
    EXPECT_TRUE(log.events().empty());
}

TEST(ObsInterceptor, ServerFailuresAreReportedOncePerPathUnlessAlreadyReported) {
    test::ObsTestLogger log;
    Client lan(log, kLanQuiet);
    network::Headers reported;
    // A reply with this header marks the failure as already reported: it still leaves a crumb, but
    // no event is filed for it.
    reported.set("x-obs-reported", "1");
    lan.transport->answer = [&](const ApiRequest& r) {
        // The error text of 300 characters is longer than a crumb keeps; the checks below expect
        // its first 120.
        return r.path == "/api/reports/daily" ? reply(503, R"({"error":"busy"})", reported)
                                              : reply(503, R"({"error":")" + std::string(300, 'e') + R"("})");
    };
    EXPECT_EQ(lan.call("GET", "/api/reports/daily"), R"(503 {"error":"busy"})");
    // The two checkouts differ only in the ticket id and count as one path for reporting. Both
    // leave a crumb, but only ticket 5, the first, becomes an event. With the daily report that
    // makes three crumbs and one event.
    lan.call("POST", "/api/tickets/5/checkout");
    lan.call("POST", "/api/tickets/6/checkout");

    const auto crumbs = log.crumbs("api");
    ASSERT_EQ(crumbs.size(), 3u) << "failures are never deduplicated";
    EXPECT_EQ(crumbs[0]["text"], "GET /api/reports/daily \u2192 503 failed: busy (12ms)");
    EXPECT_EQ(crumbs[1]["data"]["err"], std::string(120, 'e'));
    EXPECT_EQ(crumbs[1]["text"], "POST /api/tickets/5/checkout \u2192 503 failed: " + std::string(120, 'e') + " (12ms)");

    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "error");
    EXPECT_EQ(events[0]["message"], "internal API POST /api/tickets/5/checkout -> 503");
    EXPECT_EQ(events[0]["context"].dump(), R"({"method":"POST","path":"/api/tickets/5/checkout","status":503})");
}

TEST(ObsInterceptor, CloudTargetReportsApiFailuresAndCanStayQuiet) {
    test::ObsTestLogger log;
    // The second entry is a pattern anchored at both ends: it silences /v1/stores/s1/devices but
    // not /v1/stores/s1/devices/d1, which has one more segment.
    Client cloud(log, {"/v1/heartbeat", "^/v1/stores/[^/]+/devices$"}, {.target = ObsTarget::cloud});
    cloud.transport->answer = [](const ApiRequest& r) {
        return r.path.rfind("/v1/logs", 0) == 0 ? reply(500, "oops") : reply(200, "{}");
    };
    cloud.call("POST", "/v1/heartbeat");
    cloud.call("GET", "/v1/stores/s1/devices");
    cloud.call("GET", "/v1/stores/s1/devices/d1");
    // The query is cut off before the path is recorded, so "?part=1" shows up neither in the crumb
    // nor in the event.
    cloud.call("POST", "/v1/logs/bundle?part=1");
    const auto crumbs = log.crumbs("api");
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]["data"]["dst"], "cloud");
    EXPECT_EQ(crumbs[0]["data"]["p"], "/v1/stores/s1/devices/d1");
    EXPECT_EQ(crumbs[1]["data"]["p"], "/v1/logs/bundle");
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "api_failure");
    EXPECT_EQ(events[0]["message"], "cloud API POST /v1/logs/bundle -> 500");
    EXPECT_EQ(events[0]["context"].dump(), R"({"endpoint":"POST /v1/logs/bundle","status":500})");

    test::ObsTestLogger quietLog;
    // With captureErrors off the same kind of 500 still leaves its crumb, but nothing is queued
    // for upload.
    Client uncaptured(quietLog, {}, {.target = ObsTarget::cloud, .captureErrors = false});
    uncaptured.transport->answer = [](const ApiRequest&) { return reply(500, "oops"); };
    uncaptured.call("POST", "/v1/logs/events");
    EXPECT_EQ(quietLog.crumbs("api").size(), 1u);
    EXPECT_TRUE(quietLog.events().empty());
}

} // namespace
