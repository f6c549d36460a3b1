// The merchant request client against scripted answers of the stand-in cloud: how each listing and
// each report is classified, and what a report sends.

#include "core/online_booking/merchant_request_client.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using online_booking::MerchantReportResult;
using online_booking::MerchantRequestClient;
using online_booking::MerchantRequestPage;

struct MerchantCloud : ::testing::Test {
    StandinCloud cloud;
    MerchantRequestClient client{std::make_shared<network::CloudHttpClient>()};

    // Waits for the asynchronous call to finish, so a test can look at the page, and at the
    // requests the cloud received, straight away.
    MerchantRequestPage fetch() { return test::waitFor(client.fetchPending(cloud.url(), "store-1", std::string("tok"))); }
    MerchantReportResult report(const std::string& id, std::optional<std::string> code, const std::string& status) {
        return test::waitFor(client.report(cloud.url(), id, std::move(code), status, "store-1", std::string("tok")));
    }
};

TEST_F(MerchantCloud, ListingsAreClassifiedAndTheirItemsSorted) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool fetched, protocolError, unauthorized;
    };
    // Four entries for three outcomes. "r1" is complete. "r2" has an id but no kind, so it can
    // still be refused by name and lands in `invalid`. The bare array and the empty id give
    // nothing to answer to, so they are just counted in `skipped`.
    const std::string items =
        R"({"items":[{"requestId":"r1","kind":"cancel","appointmentId":4,"createdAt":"2025-03-12T10:00:00Z",)"
        R"("expiresAt":"2025-03-13T10:00:00Z","params":{},"preconditions":{"version":1,"status":"scheduled",)"
        R"("scheduledAt":"2025-03-14T10:00:00-04:00","lines":[]}},{"requestId":"r2"},[1],{"requestId":""}]})";
    // A protocol error means a 200 whose body has the wrong shape. Other statuses are not judged
    // by their body, and of these 401 alone marks the page as unauthorized; 403 and 503 leave all
    // three flags false.
    const Case cases[] = {
        {"items", 200, items, true, false, false},
        {"a list", 200, "[]", false, true, false},
        {"no items", 200, "{}", false, true, false},
        {"not JSON", 200, "<html>", false, true, false},
        {"401", 401, R"({"error":"unauthorized"})", false, false, true},
        {"403", 403, "{}", false, false, false},
        {"503", 503, "{}", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.script("GET", "/v1/booking/merchant-requests", c.status, c.body);
        const MerchantRequestPage page = fetch();
        EXPECT_EQ(page.fetched, c.fetched);
        EXPECT_EQ(page.protocolError, c.protocolError);
        EXPECT_EQ(page.unauthorized, c.unauthorized);
        // Any HTTP answer, even a 503, means the cloud was reached; the flag is kept for the case
        // at the end, where nobody answers.
        EXPECT_FALSE(page.networkError);
        if (c.fetched) {
            ASSERT_EQ(page.requests.size(), 1u);
            EXPECT_EQ(page.requests[0].requestId, "r1");
            ASSERT_EQ(page.invalid.size(), 1u);
            EXPECT_EQ(page.invalid[0].reason, "kind is missing");
            EXPECT_EQ(page.skipped, 2);
        } else {
            EXPECT_TRUE(page.requests.empty());
            EXPECT_EQ(page.skipped, 0);
        }
    }
    const auto sent = cloud.requestsTo("GET", "/v1/booking/merchant-requests");
    ASSERT_FALSE(sent.empty());
    // The whole query is compared, so it also shows that the token does not travel in the URL.
    EXPECT_EQ(sent[0].query, "storeId=store-1");

    // Borrows a free port from the system (port 0) and gives it back, which leaves an address
    // where the connection is refused. The port has to be read before `close()`, as the server no
    // longer knows it afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const std::string closed = "http://127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    const MerchantRequestPage offline = test::waitFor(client.fetchPending(closed, "store-1", std::nullopt));
    EXPECT_TRUE(offline.networkError);
    EXPECT_FALSE(offline.fetched);
}

TEST_F(MerchantCloud, ReportsSendTheAnswerUnderTheEncodedIdAndReadTheRefusals) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool alreadyResolved, notFound;
    };
    // Status and error text must agree: "already_resolved" counts with a 409 but not with a 503,
    // and a 404 means "not found" only with "request_not_found", so a wrong route is not mistaken
    // for a vanished request.
    const Case cases[] = {
        {"taken", 200, "{}", false, false},
        {"already resolved", 409, R"({"error":"already_resolved"})", true, false},
        {"another 409", 409, R"({"error":"busy"})", false, false},
        {"not found", 404, R"({"error":"request_not_found"})", false, true},
        {"a 404 of another kind", 404, R"({"error":"route"})", false, false},
        {"503", 503, R"({"error":"already_resolved"})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", c.status, c.body);
        const MerchantReportResult r = report("r1", std::string("stale"), "rejected");
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.alreadyResolved, c.alreadyResolved);
        EXPECT_EQ(r.notFound, c.notFound);
    }
    // Drops the 503 left over from the last case before the next answer is scripted.
    cloud.clearScripts();
    cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", 200, "{}");
    // The id holds a slash and a question mark, which unescaped would split the path and start a
    // query. The code is passed along with "expired" to show that it is left out of the body.
    report("a/b?c", std::string("stale"), "expired");
    const auto sent = cloud.requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().path, "/v1/booking/merchant-requests/a%2Fb%3Fc/result") << "one segment, nothing more";
    EXPECT_EQ(sent.back().body, R"({"storeId":"store-1","status":"expired"})") << "no code but for a refusal";

    // An id that is no path segment is never sent.
    const auto before = cloud.requests().size();
    // Escaping cannot help here: an empty segment or a dot segment would change which path is
    // addressed. The missing status code tells the caller that no answer was received.
    for (const char* id : {"", ".", ".."})
        EXPECT_FALSE(report(id, std::nullopt, "applied").statusCode.has_value()) << id;
    EXPECT_EQ(cloud.requests().size(), before);

    // A cloud that refuses "fully_booked" is told "staff_conflict" once.
    cloud.script("POST", "/v1/booking/merchant-requests/<id>/result", 400, R"({"error":"invalid_report"})", 2);
    const MerchantReportResult retried = report("r9", std::string("fully_booked"), "rejected");
    EXPECT_EQ(retried.statusCode, 400);
    const auto both = cloud.requests();
    // Guards the index below: with fewer than two requests, `size() - 2` would wrap around.
    ASSERT_GE(both.size(), 2u);
    // The last two requests are the first try and its retry. A third try would push "fully_booked"
    // out of this place, so the pair also shows that the client stops after one retry, though that
    // was refused with a 400 as well.
    EXPECT_EQ(both[both.size() - 2].body, R"({"storeId":"store-1","status":"rejected","resultCode":"fully_booked"})");
    EXPECT_EQ(both.back().body, R"({"storeId":"store-1","status":"rejected","resultCode":"staff_conflict"})");
}

} // namespace
} // namespace glimmerpad::test
