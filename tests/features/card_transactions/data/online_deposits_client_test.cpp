// The device's client of the primary's online deposits: the failures staff are told for each
// answer, the pages of several statuses merged, an id from the cloud kept inside its own path
// segment, and the demonstration store's deposits listed, refunded and marked handled over the
// in-process primary and the stand-in cloud.

#include "core/network/client/api_client.h"
#include "features/card_transactions/data/demo_deposits_fixture.h"
#include "features/card_transactions/data/online_deposits_repository.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <map>

using namespace glimmerpad;
using card_transactions::DepositBillRefundError;
using card_transactions::OnlineDepositException;
using card_transactions::OnlineDepositsRepository;
using E = glimmerpad::OnlineDepositError;

namespace {

// Answers each request by its method, path and status query, else with `fallback` (status 0: no
// answer in time), and keeps what was sent.
class ScriptedDeposits : public network::HttpTransport {
public:
    // Since this is a coroutine, the exception thrown for a missing answer reaches the caller when
    // the task is awaited, as a real timeout would.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Recorded before any answer is chosen, so that a request which then fails still counts in
        // the tests that check how many were sent.
        sent.push_back(request);
        // The key for a filtered list is the method, the path and the bare status value, for
        // example "GET /api/online-deposits?refunded". Other query members, such as the paging
        // cursor, are not part of it, so every page of one status gets the same reply.
        std::string key = request.method + " " + request.path;
        if (request.queryParameters.contains("status"))
            key += "?" + request.queryParameters["status"].get<std::string>();
        const auto it = replies.find(key);
        const network::ApiReply reply = it == replies.end() ? fallback : it->second;
        // Status 0 throws with no reply attached, which is how the client tells "no answer" from
        // an error the primary sent.
        if (reply.status == 0)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no reply");
        co_return reply;
    }
    std::map<std::string, network::ApiReply> replies;
    // An empty object with status 200 answers whatever has no scripted reply, so a mistyped key
    // shows up as an empty result and not as an error.
    network::ApiReply fallback{200, {}, "{}", {}};
    std::vector<network::ApiRequest> sent;
};

// transport comes before repo, whose client is built from it. The tests keep using it afterwards
// to change replies and to read what was sent.
struct Scripted {
    std::shared_ptr<ScriptedDeposits> transport = std::make_shared<ScriptedDeposits>();
    OnlineDepositsRepository repo{std::make_shared<network::ApiClient>(transport)};
    // Without a key the reply becomes the fallback. With a key, as below, it is tied to one
    // request and takes precedence over the fallback, and it stays until it is replaced.
    void answer(int status, std::string body) { transport->fallback = network::ApiReply{status, {}, std::move(body), {}}; }
    void answer(const std::string& key, int status, std::string body) {
        transport->replies[key] = network::ApiReply{status, {}, std::move(body), {}};
    }
};

// The booking id is derived from the deposit id, so "d1" belongs to "bk-d1". The extra text must
// start with its own comma, as it is placed just before the closing brace.
std::string deposit(const std::string& id, const std::string& status, const std::string& createdAt,
                    const std::string& extra = "") {
    return R"({"id":")" + id + R"(","kind":"deposit","bookingId":"bk-)" + id + R"(","status":")" + status +
           R"(","amountCents":2500,"remainingCents":2500,"createdAt":")" + createdAt + "\"" + extra + "}";
}

// Only the deposit exception is turned into a value. Any other exception leaves this function and
// fails the test, so an unexpected kind of error cannot pass for "no failure".
template <class Call>
std::optional<E> failureOf(Call call) {
    try {
        call();
    } catch (const OnlineDepositException& e) {
        return e.error;
    }
    return std::nullopt;
}

// Comparing by name lets a failed check print a readable word, and gives the case without any
// failure a text of its own.
std::string errorName(std::optional<E> e) { return e ? onlineDepositErrorCode(*e) : "no failure"; }

// Keeps the page's order, since the order of the merged items is part of what is tested.
std::vector<std::string> pageIdsOf(const card_transactions::OnlineDepositPage& page) {
    std::vector<std::string> ids;
    for (const auto& item : page.items)
        ids.push_back(item.id.toStdString());
    return ids;
}

} // namespace

TEST(OnlineDepositsClient, EachAnswerIsTheFailureStaffAreToldOf) {
    struct Case {
        const char* name;
        std::string call; // "refund", "retry", "markHandled", "byBooking" or "list"
        int status;       // 0: no answer in time
        const char* body;
        E error;
    };
    // The dividing line is whether money may have moved. A refund or retry without an answer, or
    // with a failure that leaves this open, is ResultUnknown, so that staff look before trying
    // again. The list and marking handled move none, so the same silence is only Offline. When the
    // cloud says unauthorized, nothing was done and even a refund is plainly Refused. A 404
    // without an error code means a primary lacking the route, and one with a code means a missing
    // deposit.
    const Case cases[] = {
        {"a refund without an answer may have gone through", "refund", 0, "", E::ResultUnknown},
        {"a retry without an answer", "retry", 0, "", E::ResultUnknown},
        {"a refund by booking without an answer", "byBooking", 0, "", E::ResultUnknown},
        {"marking handled moves no money", "markHandled", 0, "", E::Offline},
        {"the list without an answer", "list", 0, "", E::Offline},
        {"a refund the cloud did not answer", "refund", 502, R"({"code":"offline"})", E::ResultUnknown},
        {"a refund the cloud refused to authorise", "refund", 502, R"({"code":"unauthorized"})", E::Refused},
        {"mark handled, cloud unauthorised", "markHandled", 502, R"({"code":"unauthorized"})", E::Refused},
        {"mark handled, cloud offline", "markHandled", 502, R"({"code":"offline"})", E::Offline},
        {"mark handled, another cloud failure", "markHandled", 502, R"({"code":"boom"})", E::Refused},
        {"a refund answered 500", "refund", 500, "{}", E::ResultUnknown},
        {"the list answered 503", "list", 503, "{}", E::Refused},
        {"an older primary", "refund", 404, "", E::OldPrimary},
        {"an unknown deposit", "refund", 404, R"({"error":"deposit_not_found"})", E::NotFound},
        {"no permission", "refund", 403, R"({"error":"permission_denied"})", E::NoAccess},
        {"no session", "list", 401, "{}", E::NoAccess},
        {"another booking's deposit", "refund", 409, R"({"error":"booking_mismatch"})", E::BookingMismatch},
        {"already running", "refund", 409, R"({"error":"in_progress"})", E::InProgress},
        {"a booking refund running", "refund", 409, R"({"error":"deposit_refund_in_progress"})", E::RefundInProgress},
        {"paid toward a bill", "refund", 409, R"({"error":"deposit_credited_at_checkout"})", E::CreditedAtCheckout},
        {"kept as income", "refund", 409, R"({"error":"deposit_surplus_booked"})", E::SurplusBooked},
        {"not onboarded", "list", 409, R"({"error":"not_onboarded"})", E::NotOnboarded},
        {"handled on the terminal", "retry", 409, R"({"error":"handled_externally"})", E::HandledExternally},
        {"a conflict not known here", "refund", 409, R"({"error":"something_new"})", E::Refused},
        {"a bad request", "refund", 400, R"({"error":"invalid_amount"})", E::Refused},
        {"a reply that is no deposit", "refund", 200, R"({"ok":true})", E::ResultUnknown},
        {"a reply that is no JSON", "markHandled", 200, "<html>", E::ResultUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client per case keeps the count of sent requests below at exactly one.
        Scripted s;
        s.answer(c.status, c.body);
        // The last branch takes whatever name is not matched above it, so a new kind of call needs
        // its own branch here or it would run as a list.
        const auto error = failureOf([&] {
            if (c.call == "refund")
                test::waitFor(s.repo.refund(QStringLiteral("bk-1"), QStringLiteral("dep-1"), 2500));
            else if (c.call == "retry")
                test::waitFor(s.repo.retryRefund(QStringLiteral("bk-1"), QStringLiteral("dep-1")));
            else if (c.call == "markHandled")
                test::waitFor(s.repo.markHandled(QStringLiteral("bk-1"), QStringLiteral("dep-1")));
            else if (c.call == "byBooking")
                test::waitFor(s.repo.byBookingRefund(QStringLiteral("bk-1"), 2500));
            else
                test::waitFor(s.repo.list(QString()));
        });
        EXPECT_EQ(errorName(error), errorName(c.error));
        // One request for each call, also after a timeout or a 502: the client does not repeat a
        // refund by itself, which could pay it out twice.
        ASSERT_EQ(s.transport->sent.size(), 1u);
        EXPECT_TRUE(s.transport->sent[0].flag("noEmergencyBuffer")) << "a deposit call is never held for later";
    }

    Scripted s;
    // For wrong_state the deposit's actual status is carried along, so the caller can say what
    // state stood in the way. It also appears in the exception's text.
    s.answer(409, R"({"error":"wrong_state","status":"refunded"})");
    try {
        test::waitFor(s.repo.refund(QStringLiteral("bk-1"), QStringLiteral("dep-1"), 100));
        ADD_FAILURE() << "refused";
    } catch (const OnlineDepositException& e) {
        EXPECT_EQ(e.error, E::WrongState);
        EXPECT_EQ(e.status, QStringLiteral("refunded"));
        EXPECT_STREQ(e.what(), "OnlineDepositException(wrongState, refunded)");
    }
}

TEST(OnlineDepositsClient, BillRefundRefusalsCarryTheirKindAndDetails) {
    struct Case {
        const char* body;
        DepositBillRefundError kind;
    };
    // All of these arrive with status 409, so only the error code tells them apart. Some bring one
    // extra detail: the wait in seconds, the deposit's status or the amount expected. A body
    // without a code becomes the general refusal.
    const Case cases[] = {
        {R"({"error":"deposit_proof_too_recent","retryAfterSeconds":95})", DepositBillRefundError::proofTooRecent},
        {R"({"error":"deposit_proof_unresolved","status":"refunding"})", DepositBillRefundError::proofUnresolved},
        {R"({"error":"deposit_refund_requires_cloud"})", DepositBillRefundError::oldPrimary},
        {R"({"error":"not_corrupt"})", DepositBillRefundError::notCorrupt},
        {R"({"error":"deposit_share_unavailable"})", DepositBillRefundError::shareUnavailable},
        {R"({"error":"deposit_partial_slice_unsupported"})", DepositBillRefundError::partialSliceUnsupported},
        {R"({"error":"deposit_reversal_amount_mismatch","amountCents":1200})", DepositBillRefundError::amountMismatch},
        {R"({"error":"deposit_reversal_required"})", DepositBillRefundError::reversalRequired},
        {R"({"error":"deposit_refund_in_progress"})", DepositBillRefundError::refundInProgress},
        {R"({"error":"deposit_refund_result_unknown"})", DepositBillRefundError::refundResultUnknown},
        {"{}", DepositBillRefundError::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Scripted s;
        s.answer(409, c.body);
        try {
            test::waitFor(s.repo.resolveTicketRefund(41));
            ADD_FAILURE() << "resolved";
        } catch (const card_transactions::DepositBillRefundException& e) {
            // The names are compared instead of the enum values, so that a mismatch prints as
            // words.
            EXPECT_STREQ(card_transactions::depositBillRefundErrorName(e.kind), card_transactions::depositBillRefundErrorName(c.kind));
            EXPECT_TRUE(e.cause) << "the failed call comes along";
            // Each detail is checked only for the kind whose reply carries it; for the other kinds
            // the test makes no statement about these fields.
            if (c.kind == DepositBillRefundError::proofTooRecent) {
                EXPECT_EQ(e.retryAfterSeconds, 95);
            }
            if (c.kind == DepositBillRefundError::proofUnresolved) {
                EXPECT_EQ(e.depositStatus, QStringLiteral("refunding"));
            }
            if (c.kind == DepositBillRefundError::amountMismatch) {
                EXPECT_EQ(e.amountCents, 1200);
            }
            // Reading the kind back from the failed call finds nothing when the body has no code.
            // "refused" is thus what the exception falls back to, not something the primary said.
            EXPECT_EQ(card_transactions::depositBillRefundErrorOf(e.cause),
                      c.kind == DepositBillRefundError::refused ? std::nullopt : std::optional(c.kind));
        }
    }
}

TEST(OnlineDepositsClient, AnIdFromTheCloudStaysOneSegmentAndAnEmptyOneAsksNothing) {
    Scripted s;
    // One readable deposit serves the first four calls, which each expect a deposit back. The
    // discard preview reads another shape and gets its own reply further down.
    s.answer(200, deposit("x", "refunded", "2026-03-02T10:00:00Z"));
    // The id contains a slash, a question mark and a hash, which would otherwise split the path,
    // start the query or cut off the rest. They must arrive as %2F, %3F and %23.
    test::waitFor(s.repo.refund(QStringLiteral("bk/1"), QStringLiteral("a/b?c#d"), 500));
    test::waitFor(s.repo.retryRefund(QStringLiteral("bk"), QStringLiteral("a/b?c#d")));
    test::waitFor(s.repo.markHandled(QStringLiteral("bk"), QStringLiteral("a/b?c#d")));
    test::waitFor(s.repo.byBookingRefund(QStringLiteral("a/b?c#d"), 0));
    s.answer(200, R"({"corrupt":true,"cloudChecked":false})");
    test::waitFor(s.repo.previewDiscard(QStringLiteral("a/b?c#d"), std::nullopt));
    ASSERT_EQ(s.transport->sent.size(), 5u);
    EXPECT_EQ(s.transport->sent[0].path, "/api/online-deposits/a%2Fb%3Fc%23d/refund");
    // The booking id travels in the body, where "bk/1" needs no escaping and must stay as it is.
    EXPECT_EQ(s.transport->sent[0].body->dump(), R"({"refundCents":500,"bookingId":"bk/1"})");
    EXPECT_EQ(s.transport->sent[1].path, "/api/online-deposits/a%2Fb%3Fc%23d/retry-refund");
    EXPECT_EQ(s.transport->sent[2].path, "/api/online-deposits/a%2Fb%3Fc%23d/mark-handled");
    EXPECT_EQ(s.transport->sent[2].body->dump(), R"({"bookingId":"bk"})");
    EXPECT_EQ(s.transport->sent[3].path, "/api/online-deposits/by-booking/a%2Fb%3Fc%23d/refund");
    // A refund of 0 is sent as 0 and not left out of the body.
    EXPECT_EQ(s.transport->sent[3].body->dump(), R"({"refundCents":0})");
    EXPECT_EQ(s.transport->sent[4].path, "/api/online-deposits/by-booking/a%2Fb%3Fc%23d/discard");
    // This call waits up to 65 seconds for its reply, longer than the 40 seconds given to the
    // list.
    EXPECT_EQ(s.transport->sent[4].receiveTimeout, std::chrono::milliseconds(65000));

    // Cleared so that the final check can show that none of the calls after this point sent
    // anything.
    s.transport->sent.clear();
    // An empty id would leave an empty path segment and so address a different route. The call is
    // therefore refused on the device, before a request is built.
    EXPECT_EQ(errorName(failureOf([&] { test::waitFor(s.repo.refund(QStringLiteral("bk"), QString(), 500)); })), "refused");
    EXPECT_EQ(errorName(failureOf([&] {
                  test::waitFor(s.repo.refund(QStringLiteral("bk"), QStringLiteral("pending:bk-9"), 500));
              })),
              "refused")
        << "a refund the cloud has not confirmed is not refunded again";
    EXPECT_EQ(errorName(failureOf([&] { test::waitFor(s.repo.byBookingRefund(QString(), 500)); })), "refused");
    // Calls about a bill's deposit refuse with their own exception type, so failureOf would not
    // serve here. Discard is refused when it has neither of its two arguments.
    EXPECT_THROW(test::waitFor(s.repo.resolveByBooking(QString())), card_transactions::DepositBillRefundException);
    EXPECT_THROW(test::waitFor(s.repo.discard(std::nullopt, std::nullopt)), card_transactions::DepositBillRefundException);
    EXPECT_TRUE(s.transport->sent.empty()) << "nothing is asked without an id";
}

TEST(OnlineDepositsClient, APageOfSeveralStatusesListsEachDepositOnceWithPendingRefundsFirst) {
    Scripted s;
    // d1 is in this page and in the next one with a different status. The item without createdAt
    // cannot be placed in time and is counted as skipped: 1 here plus the 2 reported by the
    // primary makes 3.
    s.answer("GET /api/online-deposits?refunding", 200,
             R"({"items":[)" + deposit("d1", "refunding", "2026-03-02T10:00:00Z") + "," +
                 deposit("d2", "refunding", "2026-03-01T10:00:00Z") + R"(, {"id":"no-date","kind":"deposit","status":"refunded",
                 "amountCents":1,"remainingCents":0}],"skipped":2,"nextBefore":"c-refunding","pendingCount":1})");
    // The pending refund has the oldest date of all and no amounts, so its place at the top can
    // only come from its kind, not from its time.
    s.answer("GET /api/online-deposits?refunded", 200,
             R"({"items":[)" + deposit("d1", "refunded", "2026-03-02T10:00:00Z", R"(,"refundCents":2500)") + "," +
                 R"({"id":"pending:bk-7","kind":"pending_refund","status":"refunding","createdAt":"2026-02-01T09:00:00Z"}],
                 "truncated":true})");
    s.answer("GET /api/online-deposits?refunded_externally", 200,
             R"({"items":[)" + deposit("d3", "refunded_externally", "2026-03-01T10:00:00Z") +
                 R"(],"cloudUnavailable":{"reason":"offline"}})");
    // The comma-separated statuses are split into one request each, and the replies are merged in
    // the order given, which is why d1 ends with the value from "refunded".
    const auto page = test::waitFor(s.repo.list(QStringLiteral("refunding,refunded,refunded_externally")));
    EXPECT_EQ(s.transport->sent.size(), 3u) << "one request per status";
    // d2 and d3 share the instant 2026-03-01T10:00:00Z, so the greater id puts d3 before d2.
    // Without this second rule their order could change from one load to the next.
    EXPECT_EQ(pageIdsOf(page), (std::vector<std::string>{"pending:bk-7", "d1", "d3", "d2"}))
        << "the refund not yet confirmed first, then newest, the same instant by the greater id";
    EXPECT_EQ(page.items[1].status, "refunded") << "a deposit two statuses return has the later reply's value";
    EXPECT_EQ(page.items[1].furtherRefundAlreadyCents(), 2500);
    EXPECT_EQ(page.items[0].amountCents, 0) << "a pending refund without amounts reads 0";
    EXPECT_EQ(page.skipped, 3) << "one unreadable item and the two the primary left out";
    // A warning in any one of the replies marks the merged page: truncated came only with the
    // second and cloudUnavailable only with the third.
    EXPECT_TRUE(page.truncated);
    EXPECT_TRUE(page.cloudUnavailable);
    // Only a status whose reply had a nextBefore gets a cursor, so a status missing from this map
    // has been read to its end.
    EXPECT_EQ(page.cursors, (std::map<QString, QString>{{QStringLiteral("refunding"), QStringLiteral("c-refunding")}}));

    // "Load more" asks only the statuses with a cursor, from it.
    s.transport->sent.clear();
    test::waitFor(s.repo.list(QStringLiteral("refunding,refunded"), page.cursors));
    // "refunded" is named in the call but has no cursor, so it is not asked again.
    ASSERT_EQ(s.transport->sent.size(), 1u);
    EXPECT_EQ(s.transport->sent[0].queryParameters.value("before", ""), "c-refunding");
    EXPECT_EQ(s.transport->sent[0].receiveTimeout, std::chrono::milliseconds(40000));

    // Every status: no status query at all.
    s.transport->sent.clear();
    // Without a status the scripted keys do not match and the fallback answers. Its empty object
    // still reads as a page.
    test::waitFor(s.repo.list(QString()));
    ASSERT_EQ(s.transport->sent.size(), 1u);
    EXPECT_FALSE(s.transport->sent[0].queryParameters.contains("status"));

    // One status the cloud did not answer fails the whole call.
    s.answer("GET /api/online-deposits?refunded", 502, R"({"code":"offline"})");
    // The "refunding" reply is still scripted and good, but it is not returned alone, as a list
    // missing one status would look complete to staff.
    EXPECT_EQ(errorName(failureOf([&] { test::waitFor(s.repo.list(QStringLiteral("refunding,refunded"))); })), "offline");
}

TEST(OnlineDepositsClient, ADepositReadsAsTheListGivesIt) {
    Scripted s;
    // One item gathers the lenient rules: unknown status and action names, a fraction in a cent
    // amount, an empty booking id, a number among the service names, a line without a name and a 1
    // where true is meant.
    s.answer(200, R"({"items":[{"id":"g1","kind":"deposit","bookingId":"","status":"some_new_status","amountCents":2550.9,
        "remainingCents":0,"createdAt":"2026-03-02T10:00:00Z","cardBrand":"visa","cardLast4":"4242","isGroup":true,
        "guestCount":2,"allowedActions":["void","markHandled","refund"],"creditedAtCheckout":1,"handledExternally":true,
        "serviceNames":["Cut",7,"Colour"],"serviceLines":[{"guestIndex":1,"name":"Colour","priceCents":4500},
        {"guestIndex":0,"name":""},{"guestIndex":0,"name":"Cut","staffName":"Mia"}],"failedRefundCents":2550}]})");
    const auto page = test::waitFor(s.repo.list(QString()));
    ASSERT_EQ(page.items.size(), 1u);
    const auto& d = page.items[0];
    EXPECT_EQ(d.status, "some_new_status") << "a status not known here is kept";
    EXPECT_EQ(d.amountCents, 2550) << "the fraction is cut off";
    EXPECT_FALSE(d.bookingId) << "an empty booking id is none";
    // The 7 between the two names is passed over, and the text entries around it keep their order.
    EXPECT_EQ(d.serviceNames, (QStringList{QStringLiteral("Cut"), QStringLiteral("Colour")}));
    ASSERT_EQ(d.serviceLines.size(), 2u) << "a line without a name is dropped";
    EXPECT_EQ(d.serviceLines[1].staffName, QStringLiteral("Mia"));
    EXPECT_FALSE(d.creditedAtCheckout) << "only true counts";
    EXPECT_TRUE(d.handledExternally);
    EXPECT_EQ(d.failedRefundCents, 2550);
    // The unknown action "void" is dropped while the two known ones stay, so a newer primary can
    // add actions without breaking this client.
    EXPECT_EQ(card_transactions::onlineDepositActions(d),
              (std::set<card_transactions::OnlineDepositAction>{card_transactions::OnlineDepositAction::refund,
                                                      card_transactions::OnlineDepositAction::markHandled}));

    // A money member of another kind makes the whole reply unreadable, not only its item.
    s.answer(200, R"({"items":[)" + deposit("d1", "captured", "2026-03-02T10:00:00Z", R"(,"refundCents":"5")") + "]}");
    // This differs from the item without a date above, which was only skipped: a wrongly typed
    // amount raises a decode error for the whole call, so an amount in doubt is not quietly left
    // out of the list.
    EXPECT_THROW(test::waitFor(s.repo.list(QString())), models::JsonDecodeError);
}


TEST(OnlineDepositsClient, TheDemonstrationStoresDepositsAreListedRefundedAndMarkedHandled) {
    test::DemoDepositsPrimary demo;
    // Filled in by the callback while the client is being built, so it may be used only after repo
    // exists. It shares ownership of the transport, and the test later flips its switch while the
    // client holds the same object.
    std::shared_ptr<test::DroppedAnswers> front;
    OnlineDepositsRepository repo(demo.client([&](std::shared_ptr<network::HttpTransport> inner) {
        front = std::make_shared<test::DroppedAnswers>(std::move(inner));
        return front;
    }));
    const auto page = test::waitFor(repo.list(QString()));
    // The map points into page.items, so page has to stay alive and unchanged while the entries
    // are used. Items without a booking id share the empty key.
    std::map<std::string, const card_transactions::OnlineDepositItem*> byBooking;
    for (const auto& item : page.items)
        byBooking[item.bookingId.value_or(QString()).toStdString()] = &item;
    // Each booking is asserted before it is looked up with [], which would otherwise add a null
    // pointer that the next line follows.
    ASSERT_TRUE(byBooking.count("demo-bk-3f9a61c2")) << page.items.size();
    const auto& kept = *byBooking["demo-bk-3f9a61c2"];
    EXPECT_EQ(kept.status, "retained");
    EXPECT_EQ(kept.amountCents, 2500);
    EXPECT_EQ(kept.cardLast4, QStringLiteral("1881"));
    // A kept deposit can still be given back but offers nothing to retry or mark as handled, in
    // contrast to the failed refund below.
    EXPECT_EQ(card_transactions::onlineDepositActions(kept), std::set{card_transactions::OnlineDepositAction::refund});
    ASSERT_TRUE(byBooking.count("demo-bk-e7c2054d"));
    const auto& failed = *byBooking["demo-bk-e7c2054d"];
    EXPECT_EQ(failed.status, "refund_failed");
    // A failed refund leaves two ways out: try it again, or record that it was settled by other
    // means. A fresh refund is not offered beside them.
    EXPECT_EQ(card_transactions::onlineDepositActions(failed),
              (std::set{card_transactions::OnlineDepositAction::retry, card_transactions::OnlineDepositAction::markHandled}));
    ASSERT_TRUE(byBooking.count("demo-online-1001"));
    EXPECT_EQ(byBooking["demo-online-1001"]->status, "captured");

    // An id no deposit has reaches the refund route as one segment, and is not found there.
    EXPECT_EQ(errorName(failureOf([&] {
                  // The failure expected is the booking mismatch and not NotFound, so a caller
                  // cannot count on NotFound for an id that does not exist.
                  test::waitFor(repo.refund(QStringLiteral("demo-bk-3f9a61c2"), QStringLiteral("a/b?c#d"), 100));
              })),
              "bookingMismatch");

    // Part of the kept deposit back, then the failed refund marked as done on the terminal.
    const QString keptId = kept.id;
    const QString failedId = failed.id;
    // 1000 of the 2500 cents go back, and the status becomes "refunded" although part of the
    // deposit remains. The amount has to be read from the cents, not from the status.
    const auto refunded = test::waitFor(repo.refund(QStringLiteral("demo-bk-3f9a61c2"), keptId, 1000));
    EXPECT_EQ(refunded.status, "refunded");
    // The reply may give the amount under either of two members, so the second is tried when the
    // first is absent, and 0 makes the check fail if both are.
    EXPECT_EQ(refunded.refundCents.value_or(refunded.refundedCents.value_or(0)), 1000);
    const auto handled = test::waitFor(repo.markHandled(QStringLiteral("demo-bk-e7c2054d"), failedId));
    EXPECT_TRUE(handled.handledExternally);
    // Once it is marked as handled no action is left, which keeps staff from refunding the same
    // money a second time.
    EXPECT_TRUE(card_transactions::onlineDepositActions(handled).empty());
    const auto held = demo.standinDeposits();
    for (const auto& d : held) {
        if (d["bookingId"] == "demo-bk-3f9a61c2") {
            EXPECT_EQ(d["status"], "refunded");
            EXPECT_EQ(d["refundedCents"], 1000);
        }
    }

    // A refund whose answer never comes may have gone through: the outcome is unknown.
    front->drop = true;
    // The request does reach the primary and only its answer is lost on the way back. The device
    // cannot tell this from a request that never arrived, so it must not report the refund as
    // failed.
    EXPECT_EQ(errorName(failureOf([&] { test::waitFor(repo.byBookingRefund(QStringLiteral("demo-bk-3f9a61c2"), 500)); })),
              "resultUnknown");
}
