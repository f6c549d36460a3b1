// The booking outbox client against the stand-in cloud: its own outbox, and scripted answers for
// each way an answer is classified.

#include "core/models/json_read.h"
#include "core/online_booking/booking_outbox_client.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::BookingOutboxClient;
using online_booking::BookingOutboxPage;
using online_booking::BookingRejectResult;

// Gives an address where a connection is refused at once, for testing network errors without a
// timeout. Port 0 lets the system choose a free port, which is released again before use.
std::string closedPortAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close, because a server that no longer listens reports port 0.
    const auto port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port);
}

struct OutboxCloud : ::testing::Test {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    BookingOutboxClient client;

    // The default payload is a JSON null, which leaves the member out of the body altogether. The
    // result is the seq the cloud gave the intent.
    std::int64_t queue(const std::string& intent, const std::string& bookingId, ordered_json payload = {}) {
        ordered_json body{{"intent", intent}, {"bookingId", bookingId}};
        if (!payload.is_null())
            body["payload"] = payload;
        const auto answer = cloudCall("POST", cloud.url() + "/standin/online-booking/" + store.storeId + "/intents", body.dump());
        EXPECT_EQ(answer.status, 201) << answer.body;
        return ordered_json::parse(answer.body)["seq"].get<std::int64_t>();
    }
    // Without a cursor, the cloud decides where the page starts; waitFor turns the client's
    // asynchronous answer into a plain value.
    BookingOutboxPage fetch(std::optional<std::int64_t> cursor = std::nullopt) {
        return test::waitFor(client.fetchOutbox(cloud.url(), store.storeId, cursor, store.deviceToken));
    }
    bool ack(std::int64_t cursor) { return test::waitFor(client.ackOutbox(cloud.url(), store.storeId, cursor, store.deviceToken)); }
    ordered_json inspect() {
        return ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/online-booking/" + store.storeId).body);
    }
};

// 53 intents are one full page of 50 and a rest of 3, enough to show both a page that has a
// successor and one that has none.
TEST_F(OutboxCloud, PagesAfterTheCursorAndAcknowledges) {
    for (int i = 1; i <= 53; ++i)
        queue("created", "bk-" + std::to_string(i), ordered_json{{"n", i}});
    const BookingOutboxPage first = fetch();
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(first.items.size(), 50u);
    EXPECT_EQ(first.items.front().seq, 1);
    EXPECT_EQ(first.items.front().bookingId, "bk-1");
    EXPECT_EQ(first.items.front().payload, (ordered_json{{"n", 1}}));
    // The next cursor is the seq of the last item delivered, so passing it back continues with 51.
    EXPECT_EQ(first.nextCursor, 50);
    const auto sent = cloud.requestsTo("GET", "/v1/booking/outbox");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "storeId=" + store.storeId) << "no cursor is sent without one";
    // The recorded request shows that a bearer token was sent, with its value masked.
    EXPECT_EQ(sent[0].headers.value("Authorization", ""), "Bearer ***");

    const BookingOutboxPage second = fetch(50);
    ASSERT_TRUE(second.ok);
    ASSERT_EQ(second.items.size(), 3u);
    EXPECT_EQ(second.items.back().seq, 53);
    // A page that reaches the end has no next cursor, which is how a caller knows to stop.
    EXPECT_FALSE(second.nextCursor);

    EXPECT_TRUE(ack(53));
    EXPECT_TRUE(fetch().items.empty()) << "without a cursor the page starts after the acknowledged seq";
    EXPECT_EQ(fetch(52).items.size(), 1u) << "a cursor given still reaches back";
    const ordered_json state = inspect();
    EXPECT_EQ(state["cursor"], 53);
    // Acknowledging moves the cursor but removes nothing: all 53 intents stay, the last one, at
    // index 52, marked as acknowledged.
    EXPECT_EQ(state["outbox"].size(), 53u);
    EXPECT_EQ(state["outbox"][52]["acknowledged"], true);
}

// Checks a missing token and the token of another store, which is genuine but does not open this
// store's outbox.
TEST_F(OutboxCloud, TheStoresDeviceTokenIsRequired) {
    queue("created", "bk-1");
    const BookingOutboxPage page = test::waitFor(client.fetchOutbox(cloud.url(), store.storeId, std::nullopt, std::nullopt));
    EXPECT_TRUE(page.unauthorized);
    const StandinCloud::Store other = cloud.createStore("Other Salon");
    EXPECT_TRUE(test::waitFor(client.fetchOutbox(cloud.url(), store.storeId, std::nullopt, other.deviceToken)).unauthorized);
    EXPECT_FALSE(test::waitFor(client.ackOutbox(cloud.url(), store.storeId, 1, other.deviceToken)));
    // The refused acknowledgement must not have moved the cursor.
    EXPECT_EQ(inspect()["cursor"], 0);
}

// The result separates what a caller handles differently: a usable page, a refused token, a bad
// request and, with no flag set, any other failure.
TEST_F(OutboxCloud, FetchAnswersAreClassified) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool ok, unauthorized, badRequest;
        std::size_t items;
        std::optional<std::int64_t> next;
    };
    // A missing or null items member counts as an empty page, not as an error. 404, 503 and a body
    // that is not JSON set none of the flags and only leave ok false.
    const Case cases[] = {
        {"no items member", 200, R"({})", true, false, false, 0, std::nullopt},
        {"a fractional next cursor", 200, R"({"items":[],"nextCursor":12.0})", true, false, false, 0, 12},
        {"null items and cursor", 200, R"({"items":null,"nextCursor":null})", true, false, false, 0, std::nullopt},
        {"an item with a null payload", 200, R"({"items":[{"seq":4.7,"intent":"created","bookingId":"b","payload":null}]})",
         true, false, false, 1, std::nullopt},
        {"401", 401, R"({"error":"unauthorized"})", false, true, false, 0, std::nullopt},
        {"400", 400, R"({})", false, false, true, 0, std::nullopt},
        {"404", 404, R"({})", false, false, false, 0, std::nullopt},
        {"503", 503, R"({})", false, false, false, 0, std::nullopt},
        {"a body that is no JSON", 200, "<html>", false, false, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.script("GET", "/v1/booking/outbox", c.status, c.body);
        const BookingOutboxPage page = fetch();
        EXPECT_EQ(page.ok, c.ok);
        EXPECT_EQ(page.unauthorized, c.unauthorized);
        EXPECT_EQ(page.badRequest, c.badRequest);
        // Any HTTP answer, whatever its status, means the cloud was reached, so this flag stays
        // false until the unreachable address below.
        EXPECT_FALSE(page.networkError);
        EXPECT_EQ(page.items.size(), c.items);
        EXPECT_EQ(page.nextCursor, c.next);
        // Only the null-payload case has an item. Its seq of 4.7 is cut to 4, and the null payload
        // becomes an empty object, so callers can look up members without a null check.
        if (c.items) {
            EXPECT_EQ(page.items[0].seq, 4);
            EXPECT_EQ(page.items[0].payload, ordered_json::object());
        }
    }
    const BookingOutboxPage unreachable =
        test::waitFor(client.fetchOutbox(closedPortAddress(), store.storeId, 3, store.deviceToken));
    EXPECT_TRUE(unreachable.networkError);
    EXPECT_FALSE(unreachable.ok);
}

// These bodies are valid JSON of the wrong shape: a missing seq, a numeric intent, items as an
// object, a payload as text, an array at the top. Unlike the HTML body above, they end in an
// exception, so the caller of fetchOutbox must be ready to catch it.
TEST_F(OutboxCloud, MalformedPagesReachTheCaller) {
    for (const char* body : {R"({"items":[{"intent":"created","bookingId":"b"}]})",
                             R"({"items":[{"seq":1,"intent":7,"bookingId":"b"}]})", R"({"items":{"seq":1}})",
                             R"({"items":[{"seq":1,"intent":"created","bookingId":"b","payload":"x"}]})", R"([1,2])"}) {
        SCOPED_TRACE(body);
        cloud.script("GET", "/v1/booking/outbox", 200, body);
        EXPECT_THROW(fetch(), models::JsonDecodeError);
    }
}

// An acknowledgement counts only with status 200 and the boolean true. The text "true", an empty
// body, or ok true under another status all give false.
TEST_F(OutboxCloud, AcknowledgementsAreTrueOnlyForOkTrue) {
    const struct {
        int status;
        const char* body;
        bool acked;
    } cases[] = {{200, R"({"ok":true})", true}, {200, R"({"ok":"true"})", false}, {200, "", false},
                 {409, R"({"ok":true})", false}, {500, R"({"ok":true})", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        cloud.script("POST", "/v1/booking/outbox/ack", c.status, c.body);
        EXPECT_EQ(ack(9), c.acked);
    }
    // An unreachable cloud gives the same false, not an exception.
    EXPECT_FALSE(test::waitFor(client.ackOutbox(closedPortAddress(), store.storeId, 9, store.deviceToken)));
}

// First checks what the client sends, with and without the optional values, then how it reads
// scripted answers.
TEST_F(OutboxCloud, RejectsAreRecordedAndClassified) {
    const BookingRejectResult plain =
        test::waitFor(client.reject(cloud.url(), store.storeId, "bk-9", std::nullopt, std::nullopt, store.deviceToken));
    EXPECT_TRUE(plain.ok);
    EXPECT_EQ(plain.statusCode, 200);
    const auto sent = cloud.requestsTo("POST", "/v1/booking/reject");
    ASSERT_EQ(sent.size(), 1u);
    // Scope and start were not given, so they are left out of the body rather than sent as null.
    EXPECT_EQ(ordered_json::parse(sent[0].body), (ordered_json{{"storeId", store.storeId}, {"cloudBookingId", "bk-9"}}));
    // 2026-03-09T14:30:00.250Z
    test::waitFor(client.reject(cloud.url(), store.storeId, "bk-10", "reschedule", 1773066600250, store.deviceToken));
    const ordered_json rejects = inspect()["rejects"];
    ASSERT_EQ(rejects.size(), 2u);
    // The start goes in as milliseconds since the epoch and arrives as UTC text with the 250
    // milliseconds kept.
    EXPECT_EQ(rejects[1]["scope"], "reschedule");
    EXPECT_EQ(rejects[1]["requestedStart"], "2026-03-09T14:30:00.250Z");

    // ok needs both status 200 and ok true in the body, so a 409 that claims ok true is still a
    // failure. Among these answers only the 409 asks for a slow retry; the outcome is empty unless
    // the body names one.
    const struct {
        int status;
        const char* body;
        bool ok;
        std::optional<std::string> outcome;
        bool slow;
    } cases[] = {{200, R"({"ok":false,"outcome":"noop"})", false, "noop", false},
                 {409, R"({"ok":true})", false, std::nullopt, true},
                 {400, R"({})", false, std::nullopt, false},
                 {503, "oops", false, std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        cloud.script("POST", "/v1/booking/reject", c.status, c.body);
        const BookingRejectResult r =
            test::waitFor(client.reject(cloud.url(), store.storeId, "bk-1", std::nullopt, std::nullopt, store.deviceToken));
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.slowRetry(), c.slow);
        EXPECT_FALSE(r.networkError);
    }
    const BookingRejectResult down =
        test::waitFor(client.reject(closedPortAddress(), store.storeId, "bk-1", std::nullopt, std::nullopt, store.deviceToken));
    EXPECT_TRUE(down.networkError);
    // Without an answer there is no status code, which sets this apart from a failure the cloud
    // reported.
    EXPECT_FALSE(down.statusCode);
}

} // namespace
} // namespace glimmerpad::test
