// The refund, retry and mark-handled routes of online deposits: bodies refused before anything is
// asked, the refund intent written before the cloud is, what each cloud answer leaves behind, one
// request per deposit at a time, and a deposit that belongs to another booking than the one named.

#include "core/deposits/deposit_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;

// A fresh store for each test holds one completed appointment, bk-1, whose deposit is captured,
// and a scripted cloud that lists the matching dep-1. The local appointment row and the cloud's
// deposit meet through the booking id, so a test that renames one must rename the other.
struct RefundRoutes : ::testing::Test {
    DepositStore s;
    // The initializer calls into s, and members are built in the order they are declared, so s has
    // to stay above this line.
    std::int64_t appointment = s.booking("bk-1", "completed", "captured");

    void SetUp() override { s.cloud->deposits = {cloudDeposit("dep-1", "bk-1", "captured")}; }
    // A NULL amount comes back as nullopt and a stored 0 as 0, so a test can tell an appointment
    // without a refund from one whose refund is zero.
    std::optional<std::int64_t> refundCents() {
        if (s.isNull("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment}))
            return std::nullopt;
        return s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment});
    }
};

// The checks have an order that shows in the table: a body that is no JSON object gives
// invalid_body, then the booking id is judged, then the amount. "no booking" carries a good
// refundCents of 100 and still fails on its booking.
TEST_F(RefundRoutes, BadBodiesAreRefusedBeforeTheCloudIsAsked) {
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        const char* error;
    };
    // The by-booking route takes its booking from the path, so its bodies fail on the amount, even
    // the one of spaces, which counts as a missing amount and not as broken JSON. 10.0 is refused
    // although it is a whole number, because JSON parses it as a floating value and cents must be
    // integers.
    const Case cases[] = {
        {"not json", "/api/online-deposits/dep-1/refund", "{", "invalid_body"},
        {"a list", "/api/online-deposits/dep-1/refund", "[]", "invalid_body"},
        {"no booking", "/api/online-deposits/dep-1/refund", R"({"refundCents": 100})", "invalid_booking_id"},
        {"empty booking", "/api/online-deposits/dep-1/refund", R"({"bookingId": "", "refundCents": 100})",
         "invalid_booking_id"},
        {"booking a number", "/api/online-deposits/dep-1/retry-refund", R"({"bookingId": 7})", "invalid_booking_id"},
        {"cents with a point", "/api/online-deposits/dep-1/refund", R"({"bookingId": "bk-1", "refundCents": 10.0})",
         "invalid_amount"},
        {"cents as text", "/api/online-deposits/dep-1/refund", R"({"bookingId": "bk-1", "refundCents": "10"})",
         "invalid_amount"},
        {"cents below 0", "/api/online-deposits/by-booking/bk-1/refund", R"({"refundCents": -1})", "invalid_amount"},
        {"cents null", "/api/online-deposits/by-booking/bk-1/refund", R"({"refundCents": null})", "invalid_amount"},
        {"only spaces", "/api/online-deposits/by-booking/bk-1/refund", "   ", "invalid_amount"},
        {"mark handled, nested too deep", "/api/online-deposits/dep-1/mark-handled",
         std::string(200, '[') + std::string(200, ']'), "invalid_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.send("POST", c.path, c.body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
    }
    // A status of 400 alone would not show when the body was refused. The empty call records show
    // that neither a lookup nor a refund went out, and the missing intent that nothing was left to
    // block a later refund.
    EXPECT_TRUE(s.cloud->lists.empty());
    EXPECT_TRUE(s.cloud->refunds.empty());
    EXPECT_FALSE(s.intent("bk-1"));
}

TEST_F(RefundRoutes, WithoutADeviceTokenEveryActionIsNotOnboarded) {
    // The store loses its device token while the user's session stays valid, so the 409s below
    // speak of the store and not of the caller.
    s.deviceToken.reset();
    const Reply refund = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 0}});
    const Reply byBooking = s.post("/api/online-deposits/by-booking/bk-1/refund", {{"refundCents", 100}});
    const Reply retry = s.post("/api/online-deposits/dep-1/retry-refund", {{"bookingId", "bk-1"}});
    const Reply handled = s.post("/api/online-deposits/dep-1/mark-handled", {{"bookingId", "bk-1"}});
    for (const Reply* r : {&refund, &byBooking, &retry, &handled}) {
        EXPECT_EQ(r->status, 409) << r->raw;
        EXPECT_EQ(r->body.value("error", ""), "not_onboarded");
    }
    // The device token is still missing here, yet the answer is 401: the caller's session is
    // judged before the store's onboarding.
    const Reply unsigned_ = s.send("POST", "/api/online-deposits/dep-1/refund", R"({"bookingId": "bk-1"})", "no-such-token");
    EXPECT_EQ(unsigned_.status, 401);
}

TEST_F(RefundRoutes, ARefundWritesItsIntentFirstAndTheCloudsAnswerSettlesIt) {
    const Reply r = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 2000}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["id"], "dep-1");
    EXPECT_EQ(r.body["status"], "refunded");
    EXPECT_EQ(r.body["refundCents"], 2000);
    EXPECT_EQ(r.body["appointmentId"], appointment);
    EXPECT_EQ(r.body["customerName"], "Chloe");
    // The status is already refunded, but 2000 of the 5000 captured cents leave 3000, so a partial
    // refund keeps the refund action open.
    EXPECT_EQ(r.body["allowedActions"], ordered_json({"refund"})) << "3000 cents are left to refund";
    EXPECT_EQ(s.cloud->refunds, (std::vector<std::pair<std::string, std::int64_t>>{{"dep-1", 2000}}));
    EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {appointment}), "refunded");
    EXPECT_EQ(refundCents(), 2000);
    EXPECT_FALSE(s.intent("bk-1")) << "the refunded status carried the intent out";
}

TEST_F(RefundRoutes, AnUnknownOutcomeKeepsTheIntentAndADefiniteRefusalTakesItBack) {
    // A network failure says nothing about whether the cloud made the refund. The intent must
    // therefore outlive the call, or the same money could be refunded or credited a second time.
    s.cloud->onRefund = [](const std::string&, std::int64_t) { return ScriptedDepositsClient::failed(DepositFailure::network); };
    const Reply lost = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 2000}});
    EXPECT_EQ(lost.status, 502);
    EXPECT_EQ(lost.body, ordered_json({{"code", "offline"}}));
    EXPECT_TRUE(s.intent("bk-1"));
    EXPECT_EQ(refundCents(), 2000) << "the appointment shows the refund while its outcome is unknown";
    // The smaller amount makes this a new request and not a repeat of the first. It is held back
    // all the same, since the intent blocks by booking and not by amount.
    const Reply again = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 500}});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body.value("error", ""), "deposit_refund_in_progress");
    EXPECT_EQ(s.cloud->refunds.size(), 1u) << "a refund under way holds the next one back before the cloud";

    // Clears the intent by hand so that the second half reaches the cloud. Without it the next
    // request would end at deposit_refund_in_progress and the scripted refusal would not be tried.
    online_booking::DepositRefundIntents::cancel(*s.db, "bk-1");
    s.cloud->onRefund = [](const std::string&, std::int64_t) {
        // A bad request is a definite answer: no money moved, so the intent and the amount written
        // ahead of the call can both be taken back.
        return ScriptedDepositsClient::failed(DepositFailure::badRequest, std::string("invalid_amount"));
    };
    const Reply refused = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 2000}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, ordered_json({{"error", "invalid_amount"}}));
    EXPECT_FALSE(s.intent("bk-1"));
    // The amount goes back to NULL and not to 0, so the appointment shows no trace of a refund
    // that did not happen.
    EXPECT_EQ(refundCents(), std::nullopt);
}

// A refund the cloud made, answered without the booking it belongs to, is no refund taken back: the
// intent stays until the deposit's next status settles it, so checkout cannot credit the money again.
TEST_F(RefundRoutes, ARefundAnsweredWithoutItsBookingKeepsItsIntent) {
    // The fake carries out the refund as usual and then drops the booking id from its answer. The
    // status still says refunded, but there is nothing in the answer that ties it to bk-1's
    // intent.
    s.cloud->onRefund = [this](const std::string& id, std::int64_t cents) {
        DepositActionResult out = s.cloud->refundedOf(id, cents);
        out.deposit->bookingId.reset();
        return out;
    };
    const Reply r = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 2000}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(s.intent("bk-1"));
    EXPECT_EQ(refundCents(), 2000);
    // The kept intent has to work as well as exist: a second refund is still refused although the
    // first was answered with 200.
    const Reply again = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 500}});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body.value("error", ""), "deposit_refund_in_progress");
}

TEST_F(RefundRoutes, OneRequestPerDepositAtATimeAndTheDepositIsFreeAgainAfterAFailure) {
    // While hold is set, the scripted cloud waits on this promise before it answers, which keeps a
    // request open for as long as the test needs.
    s.cloud->hold = std::make_shared<QPromise<int>>();
    s.cloud->hold->start();
    network::HttpRequest first = s.request("POST", "/api/online-deposits/dep-1/refund",
                                           R"({"bookingId": "bk-1", "refundCents": 1000})");
    // A QCoro task starts running as soon as it is called, so handle() has already come as far as
    // the cloud when it returns. The request is a named local because the suspended task may still
    // read it.
    QCoro::Task<network::HttpResponse> running = s.router->handle(first);
    ASSERT_EQ(s.cloud->refunds.size(), 1u) << "the first refund waits on the cloud";
    // A retry is refused while a refund runs, so the guard is per deposit and not per route. Its
    // error, in_progress, speaks of a request still running; deposit_refund_in_progress further
    // down comes from the stored intent.
    const Reply second = s.post("/api/online-deposits/dep-1/retry-refund", {{"bookingId", "bk-1"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.body, ordered_json({{"error", "in_progress"}}));
    s.cloud->hold->addResult(1); // the connection breaks: the first request ends by an exception
    s.cloud->hold->finish();
    // The exception does not reach the caller: the router turns it into a 500, and the deposit's
    // guard has to be released on that path too, or dep-1 would stay locked.
    const network::HttpResponse ended = test::waitFor(std::move(running));
    EXPECT_EQ(ended.status, 500);
    s.cloud->hold.reset();
    const Reply third = s.post("/api/online-deposits/dep-1/retry-refund", {{"bookingId", "bk-1"}});
    EXPECT_EQ(third.status, 409);
    EXPECT_EQ(third.body.value("error", ""), "deposit_refund_in_progress")
        << "the deposit is free again; the intent the broken call left still holds its refunds back";
}

TEST_F(RefundRoutes, ADepositOfAnotherBookingIsRefusedAlsoAfterARestart) {
    // bk-2 is a booking without a credit; dep-1 belongs to bk-1, whose deposit a checkout credited.
    s.booking("bk-2", "completed", "captured");
    // The credit of 50.0 covers all 5000 cents of dep-1. Judged by bk-2 alone, which has no
    // credit, the refund would look allowed, and money already used at a checkout would go out
    // again.
    s.credit(appointment, 50.0);
    // The order of the rounds matters. First a list has just shown which booking dep-1 belongs to;
    // after the restart the handler has to refuse without having served that list.
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "seen in a list");
        if (restarted) {
            s.restart();
        } else {
            ASSERT_EQ(s.send("GET", "/api/online-deposits").status, 200) << "the list shows dep-1 under bk-1";
        }
        const Reply r = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-2"}, {"refundCents", 5000}});
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), "booking_mismatch");
        const Reply retry = s.post("/api/online-deposits/dep-1/retry-refund", {{"bookingId", "bk-2"}});
        EXPECT_EQ(retry.body.value("error", ""), "booking_mismatch");
        EXPECT_TRUE(s.cloud->refunds.empty()) << "no money moved at the cloud";
        EXPECT_TRUE(s.cloud->retries.empty());
        EXPECT_FALSE(s.intent("bk-2"));
    }
    // Under its own booking the mismatch is gone and the credit is what refuses. The earlier
    // refusals therefore came from the comparison of bookings and not from the credit.
    const Reply own = s.post("/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 100}});
    EXPECT_EQ(own.status, 409);
    EXPECT_EQ(own.body.value("error", ""), "deposit_credited_at_checkout");
}

TEST_F(RefundRoutes, TheLookupStopsAfterFivePagesOfAStatusAndAtItsBudget) {
    // dep-9 comes after 500 other failed refunds of its booking: on the sixth page of its status.
    for (int i = 0; i < 500; ++i)
        s.cloud->deposits.push_back(cloudDeposit("other-" + std::to_string(i), "bk-9", "refund_failed"));
    // With 100 deposits to a page, the 500 others fill pages one to five, and this one would open
    // the sixth, which the lookup does not ask for.
    s.cloud->deposits.push_back(cloudDeposit("dep-9", "bk-9", "refund_failed"));
    const Reply r = s.post("/api/online-deposits/dep-9/mark-handled", {{"bookingId", "bk-9"}});
    EXPECT_EQ(r.status, 404) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), "deposit_not_found");
    std::vector<std::string> asked;
    for (const auto& q : s.cloud->lists)
        asked.push_back(q.status.value_or("") + (q.before ? " after " + *q.before : ""));
    // Eleven requests in all: five for refund_failed and one for each of the six statuses after
    // it, whose lists fit on a single page. The fake's cursor is the number of entries already
    // passed, so "after 400" is the fifth page.
    EXPECT_EQ(asked, (std::vector<std::string>{"refund_failed", "refund_failed after 100", "refund_failed after 200",
                                               "refund_failed after 300", "refund_failed after 400", "refunding",
                                               "refunded", "refunded_externally", "captured", "retained",
                                               "decision_pending"}))
        << "five pages of one status, then the next status";

    s.cloud->lists.clear();
    // Leaves dep-1 and other-0 to other-2. The new dep-9 is then the fourth failed refund, and
    // with one deposit per page it sits on page four, well inside the five-page limit, so that
    // time alone can stop the lookup.
    s.cloud->deposits.resize(4);
    s.cloud->deposits.push_back(cloudDeposit("dep-9", "bk-9", "refund_failed"));
    s.cloud->pageSize = 1;
    // Each page costs 7 s on the test's own clock, without real waiting. Pages start at 0, 7 and
    // 14 s; the next would start at 21 s, past the budget of 20 s.
    s.cloud->onList = [&](const DepositListQuery&) { s.elapsed += std::chrono::milliseconds(7000); };
    const Reply slow = s.post("/api/online-deposits/dep-9/mark-handled", {{"bookingId", "bk-9"}});
    // Running out of time is reported as offline and not as deposit_not_found, because the pages
    // not yet read may still hold the deposit.
    EXPECT_EQ(slow.status, 502);
    EXPECT_EQ(slow.body, ordered_json({{"code", "offline"}}));
    ASSERT_EQ(s.cloud->lists.size(), 3u) << "the fourth page would start after 21 s";
    // The second page starts after 7 s, so 20000 - 7000 = 13000 ms are left for it.
    EXPECT_EQ(s.cloud->lists[1].timeLimit, std::chrono::milliseconds(13000)) << "each page gets the time left";
    EXPECT_EQ(s.count("audit_log"), 0);
}

TEST_F(RefundRoutes, MarkHandledOnlyAFailedRefundAndOnlyOnce) {
    s.cloud->deposits = {cloudDeposit("dep-1", "bk-1", "refunded")};
    const Reply refunded = s.post("/api/online-deposits/dep-1/mark-handled", {{"bookingId", "bk-1"}});
    EXPECT_EQ(refunded.status, 409);
    // The refusal names the state the cloud reported, so the caller can see why the deposit cannot
    // be marked.
    EXPECT_EQ(refunded.body, ordered_json({{"error", "wrong_state"}, {"status", "refunded"}}));

    s.cloud->deposits = {cloudDeposit("dep-1", "bk-1", "refund_failed")};
    s.cloud->deposits[0].refundCents = 5000;
    const Reply first = s.post("/api/online-deposits/dep-1/mark-handled", {{"bookingId", "bk-1"}});
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["handledExternally"], true);
    EXPECT_EQ(first.body["allowedActions"], ordered_json::array());
    // The test leaves the cloud's status at refund_failed, so this refusal rests on the mark the
    // first call left. The same mark also closes the retry below, since staff have already settled
    // the money elsewhere.
    const Reply second = s.post("/api/online-deposits/dep-1/mark-handled", {{"bookingId", "bk-1"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.body, ordered_json({{"error", "handled_externally"}}));
    const Reply retry = s.post("/api/online-deposits/dep-1/retry-refund", {{"bookingId", "bk-1"}});
    EXPECT_EQ(retry.body.value("error", ""), "handled_externally");
    const auto audit = s.db->select("SELECT entity_type, entity_id, after_json FROM audit_log WHERE action = "
                                    "'deposit_refund_handled_externally'");
    // Two mark-handled calls and a retry leave one audit row: the refused calls write nothing.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::string>(audit[0][0]), "appointment");
    EXPECT_EQ(std::get<std::int64_t>(audit[0][1]), appointment);
    EXPECT_EQ(ordered_json::parse(std::get<std::string>(audit[0][2])),
              ordered_json({{"depositId", "dep-1"},
                            {"bookingId", "bk-1"},
                            {"cloudStatus", "refund_failed"},
                            {"refundCents", 5000},
                            {"capturedAmountCents", 5000},
                            {"handledExternally", true}}));
    EXPECT_EQ(s.count("app_settings WHERE key LIKE 'deposit_tab_refund:%'"), 0) << "no intent and no money row";
}

// Calls the handler directly, as the void does, and not through a route. Pending means that the
// cloud may have made the refund; failed means that none was asked for, so nothing is outstanding.
TEST_F(RefundRoutes, TheVoidsRefundTellsRefundedPendingOrFailed) {
    struct Case {
        const char* name;
        std::string cloudStatus;
        std::function<void(DepositStore&)> script;
        std::string state;
        std::optional<std::string> code;
    };
    // Two cases lose the network and end differently. A lost refund call comes after the intent
    // and stays pending, while a lost lookup ends before any intent and is failed. A deposit that
    // is only held is not found, as held is not among the statuses searched.
    const std::vector<Case> cases{
        {"refunded", "captured", [](DepositStore&) {}, "refunded", std::nullopt},
        {"only held in the cloud", "held", [](DepositStore&) {}, "failed", std::string("deposit_not_found")},
        {"refund lost after the intent", "captured",
         [](DepositStore& st) {
             st.cloud->onRefund = [](const std::string&, std::int64_t) {
                 return ScriptedDepositsClient::failed(DepositFailure::network);
             };
         },
         "pending", std::string("offline")},
        {"lookup lost", "captured", [](DepositStore& st) { st.cloud->listFailure = DepositFailure::network; }, "failed",
         std::string("offline")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own for each case, so that an intent left by the pending one cannot hold
        // back the next.
        DepositStore st;
        st.booking("bk-1", "completed", "captured");
        st.cloud->deposits = {cloudDeposit("dep-1", "bk-1", c.cloudStatus)};
        c.script(st);
        const deposits::DepositVoidRefund outcome = test::waitFor(st.handler->refundForVoid("bk-1", 1500));
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.code, c.code);
        // The rule that ties state to storage: the intent remains exactly when the outcome is
        // pending.
        EXPECT_EQ(st.intent("bk-1"), c.state == "pending");
    }
}

} // namespace
} // namespace glimmerpad::test
