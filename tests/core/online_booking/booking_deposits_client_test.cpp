// The deposits client against the stand-in cloud: its deposits listed, refunded once per key and
// retried, each cloud answer classified, and a deposit id that always stays one path segment.

#include "core/booking/booking_items.h"
#include "core/models/json_view.h"
#include "core/online_booking/booking_deposits_client.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::BookingDepositsClient;
using online_booking::DepositActionResult;
using online_booking::DepositFailure;
using online_booking::DepositListResult;

// A reply the client can read in full. It leaves voidedAt out and gives updatedAt a fraction of a
// second, and the checks on the written JSON further down rest on both.
constexpr const char* kDeposit = R"({"id":"dep-1","kind":"booking_deposit","bookingId":"bk-1","status":"captured",
"amountCents":2000,"remainingCents":2000,"currency":"USD","createdAt":"2026-03-09T14:30:00Z","updatedAt":"2026-03-09T14:31:00.250Z"})";

// Each test gets its own cloud, store and client, so deposits and queued intents don't carry over
// between tests. The cloud must stay declared before the store, because members are built in order
// and the store is created from it.
struct DepositsCloud : ::testing::Test {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    BookingDepositsClient client{std::make_shared<network::CloudHttpClient>()};

    ordered_json put(const std::string& id, ordered_json body) {
        const auto answer = cloudCall("POST", cloud.url() + "/standin/deposits/" + store.storeId + "/" + id, body.dump());
        EXPECT_EQ(answer.status, 200) << answer.body;
        return ordered_json::parse(answer.body);
    }
    // Reads what the cloud has queued for this store. The element is a reference into a temporary
    // document, so it has to be returned by value.
    ordered_json outbox() {
        return ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/online-booking/" + store.storeId).body)["outbox"];
    }
    // Blocks until the client's answer arrives. The query is filled by position: the second member
    // is the booking, the third the page size and the fourth the cursor.
    DepositListResult list(online_booking::DepositListQuery query = {}) {
        return test::waitFor(client.list(cloud.url(), store.storeId, store.deviceToken, query));
    }
    // The caller passes the key, so a test can repeat a refund under the same key or ask afresh
    // under another.
    DepositActionResult refund(const std::string& id, std::int64_t cents, const std::string& key) {
        return test::waitFor(client.refund(cloud.url(), store.storeId, store.deviceToken, id, cents, key));
    }
};

TEST_F(DepositsCloud, RefundsOncePerKeyAndTellsTheStore) {
    put("dep-1", {{"bookingId", "bk-1"}, {"amountCents", 5000}, {"status", "captured"}});
    // Stored after dep-1, so it heads the list, and it has no booking, which matters for the
    // outbox count below.
    put("dep-2", {{"amountCents", 1000}});
    const DepositListResult all = list();
    ASSERT_FALSE(all.failure);
    ASSERT_EQ(all.items.size(), 2u);
    EXPECT_EQ(all.items[0].id, "dep-2") << "newest first";
    EXPECT_EQ(all.items[1].bookingId, "bk-1");
    // One of two deposits fits the page, so the reply must carry a cursor; following it gives the
    // older dep-1.
    const DepositListResult page = list({std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt});
    ASSERT_EQ(page.items.size(), 1u);
    ASSERT_TRUE(page.nextBefore);
    EXPECT_EQ(list({std::nullopt, std::nullopt, 1, page.nextBefore, std::nullopt}).items.at(0).id, "dep-1");
    // The exact text pins the order of the parameters and shows that unset filters are left out
    // instead of being sent empty.
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/booking/deposits").back().query,
              "storeId=" + store.storeId + "&limit=1&before=" + *page.nextBefore);

    // The key is derived from its parts alone: the same five strings give the same 68 characters,
    // so a repeated request can be recognised as the same refund.
    const std::string key = online_booking::depositRefundIdempotencyKey({"tab", "bk-1", "dep-1", "2000", "1773066600000000"});
    EXPECT_EQ(key.size(), 68u);
    EXPECT_EQ(key, online_booking::depositRefundIdempotencyKey({"tab", "bk-1", "dep-1", "2000", "1773066600000000"}));
    // A partial refund: 2000 of 5000 cents, yet the status already reads refunded while 3000
    // remain.
    const DepositActionResult first = refund("dep-1", 2000, key);
    ASSERT_TRUE(first.deposit) << (first.error ? *first.error : "");
    EXPECT_EQ(first.deposit->status, "refunded");
    EXPECT_EQ(first.deposit->refundedCents, 2000);
    const DepositActionResult again = refund("dep-1", 2000, key);
    ASSERT_TRUE(again.deposit);
    EXPECT_EQ(again.deposit->toJson(), first.deposit->toJson()) << "the first reply again";
    // 5000 less 2000 leaves 3000. Had the repeat moved money again, 1000 would remain.
    EXPECT_EQ(list({std::nullopt, "bk-1", std::nullopt, std::nullopt, std::nullopt}).items.at(0).remainingCents, 3000) << "moved once";
    const ordered_json queued = outbox();
    ASSERT_EQ(queued.size(), 1u) << "one change, one intent; the deposit of no booking tells nobody";
    EXPECT_EQ(queued[0]["intent"], "deposit_updated");
    EXPECT_EQ(queued[0]["payload"]["deposit"]["status"], "refunded");
    // The intent's payload spells this refundCents, while the client's own type calls it
    // refundedCents.
    EXPECT_EQ(queued[0]["payload"]["deposit"]["refundCents"], 2000);

    // 9000 is more than the 3000 left. The new key matters, because under the first one the cloud
    // would give the stored reply again.
    const DepositActionResult over = refund("dep-1", 9000, "other-key");
    EXPECT_EQ(over.failure, DepositFailure::badRequest);
    EXPECT_EQ(over.error, "invalid_amount");
    // There is no failed refund to retry, so the call is refused and the answer carries the
    // deposit's present status.
    const DepositActionResult retry =
        test::waitFor(client.retryRefund(cloud.url(), store.storeId, store.deviceToken, "dep-1"));
    EXPECT_EQ(retry.failure, DepositFailure::wrongState);
    EXPECT_EQ(retry.status, "refunded");
    // Puts the deposit into a state from which the same retry call goes through.
    put("dep-1", {{"status", "refund_failed"}});
    const DepositActionResult retried =
        test::waitFor(client.retryRefund(cloud.url(), store.storeId, store.deviceToken, "dep-1"));
    ASSERT_TRUE(retried.deposit);
    EXPECT_EQ(retried.deposit->status, "refunded");
    // Up from one. Between the two counts lie the refused 9000, the refused retry, the put to
    // refund_failed and the retry that worked.
    EXPECT_EQ(outbox().size(), 3u);
}

// An id that would leave its segment goes percent-encoded; one that names no deposit never goes.
TEST_F(DepositsCloud, TheDepositIdIsOneSegment) {
    // Encoded by hand because put does not do it; the cloud stores the id as a/b. The refund below
    // passes the plain id and leaves the encoding to the client.
    put("a%2Fb", {{"amountCents", 500}, {"status", "captured"}});
    const DepositActionResult slashed = refund("a/b", 100, "k1");
    ASSERT_TRUE(slashed.deposit) << (slashed.error ? *slashed.error : "");
    EXPECT_EQ(slashed.deposit->id, "a/b");
    // The pattern has one segment for the id. A bare slash would have made two, and the request
    // would not be counted here.
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/booking/deposits/<id>/refund").size(), 1u);
    const auto before = cloud.requests().size();
    // Encoding cannot rescue these: an empty id leaves no segment at all, and dot segments are
    // dropped when a URL is normalised, even if written as %2E. The client has to refuse them
    // before sending.
    for (const char* id : {"", ".", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(refund(id, 100, "k2").failure, DepositFailure::badRequest);
        EXPECT_EQ(test::waitFor(client.retryRefund(cloud.url(), store.storeId, store.deviceToken, id)).failure,
                  DepositFailure::badRequest);
    }
    EXPECT_EQ(cloud.requests().size(), before) << "nothing was sent";
    // Unencoded, the question mark would begin the query and cut /refund off the path.
    EXPECT_EQ(refund("x?y#z", 100, "k3").failure, DepositFailure::notFound) << "asked about x?y#z itself";
}

TEST_F(DepositsCloud, AnswersAreClassified) {
    // No failure means the call succeeded. The state is compared with the result's status, which
    // is the deposit's own state from the body and not the HTTP code.
    struct Case {
        int status;
        std::string body;
        std::optional<DepositFailure> failure;
        std::optional<std::string> error, state;
    };
    // A 409 is sorted by its error word first and is wrongState when the word is unknown or
    // unreadable. The body's status is passed on for wrongState but not for invalid_amount. A 200
    // without the needed fields counts as a server failure, as do 403 and 503.
    const Case cases[] = {
        {200, kDeposit, std::nullopt, std::nullopt, std::nullopt},
        {200, R"({"id":"dep-1"})", DepositFailure::server, std::nullopt, std::nullopt},
        {400, "{}", DepositFailure::badRequest, std::nullopt, std::nullopt},
        {401, R"({"error":"unauthorized"})", DepositFailure::unauthorized, "unauthorized", std::nullopt},
        {404, "not json", DepositFailure::notFound, std::nullopt, std::nullopt},
        {409, R"({"error":"deposit_not_found"})", DepositFailure::notFound, "deposit_not_found", std::nullopt},
        {409, R"({"error":"invalid_amount","status":"captured"})", DepositFailure::badRequest, "invalid_amount", std::nullopt},
        {409, R"({"error":"unauthorized"})", DepositFailure::unauthorized, "unauthorized", std::nullopt},
        {409, R"({"error":"refund_in_progress","status":"refunding"})", DepositFailure::wrongState, "refund_in_progress",
         "refunding"},
        {409, "[1]", DepositFailure::wrongState, std::nullopt, std::nullopt},
        {403, "{}", DepositFailure::server, std::nullopt, std::nullopt},
        {503, R"({"error":"down"})", DepositFailure::server, "down", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        cloud.script("POST", "/v1/booking/deposits/<id>/refund", c.status, c.body);
        const DepositActionResult r = refund("dep-1", 100, "k");
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.status, c.state);
        // Exactly one of the two is set, so a caller may test either.
        EXPECT_EQ(r.deposit.has_value(), !c.failure);
    }
    // Three entries, the middle one without a currency. The outer two are the same deposit.
    cloud.script("GET", "/v1/booking/deposits", 200,
                 std::string(R"({"items":[)") + kDeposit + R"(,{"id":"x","kind":"k","status":"held","amountCents":1,
"remainingCents":1,"createdAt":"2026-03-09T14:30:00Z","updatedAt":"2026-03-09T14:30:00Z"},)" + kDeposit +
                     R"(],"nextBefore":"c2"})");
    const DepositListResult listed = list();
    EXPECT_FALSE(listed.failure);
    // One bad entry costs just itself, and the two equal ids are both kept: the client does not
    // remove duplicates.
    EXPECT_EQ(listed.items.size(), 2u);
    EXPECT_EQ(listed.skipped, 1) << "the one without a currency";
    EXPECT_EQ(listed.nextBefore, "c2");
    ASSERT_FALSE(listed.items.empty());
    const ordered_json written = listed.items[0].toJson();
    EXPECT_EQ(written["updatedAt"], "2026-03-09T14:31:00.250Z");
    EXPECT_TRUE(written["voidedAt"].is_null());
    // ordered_json keeps the order of insertion, so this is the order toJson writes. The source
    // had nine keys; the fields it lacked are still written, which makes 17.
    std::vector<std::string> order;
    for (const auto& [key, value] : written.items())
        order.push_back(key);
    EXPECT_EQ(order.front(), "id");
    EXPECT_EQ(order.back(), "voidedAt");
    EXPECT_EQ(order.size(), 17u);
    // A list that is no array fails the whole reply, unlike a single bad entry, which is skipped.
    cloud.script("GET", "/v1/booking/deposits", 200, R"({"items":{}})");
    EXPECT_EQ(list().failure, DepositFailure::server);
    cloud.script("GET", "/v1/booking/deposits", 401, R"({"error":"unauthorized"})");
    EXPECT_EQ(list().failure, DepositFailure::unauthorized);

    // Port 0 lets the system pick a free port. Its number must be read before closing, and after
    // that nothing listens there, so the calls below get no HTTP answer.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const std::string closed = "http://127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    EXPECT_EQ(test::waitFor(client.list(closed, store.storeId, "t")).failure, DepositFailure::network);
    EXPECT_EQ(test::waitFor(client.refund(closed, store.storeId, "t", "dep-1", 1, "k")).failure, DepositFailure::network);
}

// A block that cannot be read gives no deposit at all, not one with gaps.
TEST(BookingDepositBlock, WholeCentsOnly) {
    // 2500.0 passes because its value is whole, while 2500.5 and the text "2500" do not. The
    // amount must be above zero, the total may not be negative, and paid is not an accepted
    // status.
    const struct {
        const char* block;
        bool read;
    } cases[] = {
        {R"({"amountCents":2500.0,"totalCents":10000,"status":"held"})", true},
        {R"({"amountCents":0,"totalCents":10000,"status":"held"})", false},
        {R"({"amountCents":2500,"totalCents":-1,"status":"held"})", false},
        {R"({"amountCents":2500,"totalCents":10000,"status":"paid"})", false},
        {R"({"amountCents":"2500","totalCents":10000,"status":"held"})", false},
        {R"({"amountCents":2500.5,"totalCents":10000,"status":"held"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const models::JsonDocument document(c.block, "deposit");
        const auto deposit = booking::BookingDeposit::fromPayload(document.root());
        EXPECT_EQ(deposit.has_value(), c.read);
        if (deposit) {
            // The expected value belongs to the single readable row; another readable row with
            // other amounts would need its own.
            EXPECT_EQ(*deposit, (booking::BookingDeposit{2500, 10000, "held"}));
        }
    }
}

} // namespace
} // namespace glimmerpad::test
