// Each request the cloud relays is answered once: the handler's writes, the log row and the receipt
// commit together, a redelivery (also after a restart) is answered from the log without running
// anything, and a handler that fails leaves only its refusal behind.

#include "core/appointments/appointment_fixture.h"
#include "core/online_booking/merchant_answer_log.h"
#include "core/online_booking/merchant_request_applier.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using online_booking::MerchantRequest;
using online_booking::MerchantRequestApplier;
using online_booking::MerchantRequestResult;

// The requests run against a real database. Appliers built by `applier()` share `s`, `runs` and
// `failures`, so a second one stands for a restarted process: it has fresh memory but finds the
// rows its predecessor committed.
struct MerchantApplier : ::testing::Test {
    ApptStore s;
    // Counts entries into the handler, including those that end in a deferral or a throw, so an
    // unchanged value proves an answer came from stored rows.
    int runs = 0;
    std::vector<std::string> failures;

    // Expiry is counted from `kApptNow` rather than the wall clock, so 0 means "expires at this
    // very moment" and -5 means five seconds ago. Kinds other than "create" name appointment 7,
    // which is the 7 that the expected log strings end in.
    MerchantRequest request(const std::string& id, const std::string& kind = "create", int expiresInSecs = 3600) {
        MerchantRequest r;
        r.requestId = id;
        r.kind = kind;
        if (kind != "create")
            r.appointmentId = 7;
        r.expiresAt = QDateTime::fromMSecsSinceEpoch(kApptNow.toMSecsSinceEpoch()).addSecs(expiresInSecs);
        return r;
    }
    // A create that books Chloe's appointment, then, when `fail` is set, throws.
    online_booking::MerchantHandlerTable table(bool fail = false, std::string status = "applied") {
        // Captures the fixture by pointer, so an applier holding this table must not outlive the
        // test; `fail` and `status` are copied.
        return {{"create", [this, fail, status](const MerchantRequest&) {
                     ++runs;
                     // Leaves before the insert, so a deferral has no write of its own to undo.
                     if (status == "deferred")
                         return MerchantRequestResult::deferred();
                     const std::int64_t id = s.insert("INSERT INTO appointments (customer_id, scheduled_at, status) VALUES "
                                                      "(?, ?, 'scheduled')",
                                                      {s.chloe, apptSecs(13, 10)});
                     // Thrown after the insert on purpose: an empty appointments table afterwards
                     // shows that the write was rolled back, not that it was never made.
                     if (fail)
                         throw std::runtime_error("the book is on fire");
                     return MerchantRequestResult::applied(id);
                 }}};
    }
    // Of the `status` values only "deferred" changes the handler; anything else falls through to
    // the booking. The callback turns each reported exception into "id: message" in `failures`.
    MerchantRequestApplier applier(bool fail = false, std::string status = "applied") {
        return MerchantRequestApplier(
            *s.db, table(fail, std::move(status)),
            [this](const MerchantRequest& r, const std::exception& e) { failures.push_back(r.requestId + ": " + e.what()); },
            s.fx.clock.clock());
    }
    std::string log(const std::string& id) {
        // COALESCE keeps one NULL column from turning the whole concatenation into NULL, and the
        // concatenation yields text even for a numeric appointment id, which
        // `std::get<std::string>` relies on.
        const auto rows = s.db->select(
            "SELECT kind || '/' || outcome || '/' || COALESCE(code, '-') || '/' || COALESCE(appointment_id, '-') FROM "
            "merchant_request_log WHERE request_id = ?",
            {id});
        return rows.empty() ? "none" : std::get<std::string>(rows[0][0]);
    }
};

TEST_F(MerchantApplier, AnAppliedRequestChangesTheBookOnceAcrossRedeliveriesAndRestarts) {
    MerchantRequestApplier first = applier();
    const MerchantRequestResult answer = first.handle(request("r1"), std::string("demo-store"));
    ASSERT_EQ(answer.status, "applied");
    ASSERT_TRUE(answer.appointmentId);
    EXPECT_EQ(first.appliedCount(), 1);
    EXPECT_EQ(log("r1"), "create/applied/-/" + std::to_string(*answer.appointmentId));
    EXPECT_EQ(s.text("SELECT response_json FROM idempotency_keys WHERE key = 'merchant_request:r1'"),
              R"({"status":"applied","code":null,"appointmentId":)" + std::to_string(*answer.appointmentId) + "}");
    EXPECT_EQ(s.text("SELECT store_id FROM idempotency_keys WHERE key = 'merchant_request:r1'"), "demo-store");

    // Taken after the first answer is committed, so both redeliveries below must leave the
    // database as it is here.
    const auto before = s.footprint();
    EXPECT_EQ(first.handle(request("r1"), std::string("demo-store")), answer);
    // With nothing in memory, this applier can know the answer only from the database.
    MerchantRequestApplier restarted = applier();
    EXPECT_EQ(restarted.handle(request("r1"), std::string("demo-store")), answer);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(s.footprint(), before);
    EXPECT_EQ(s.count("merchant_request_log"), 1);
    // The count belongs to the object and replays do not raise it: `first` stays the one that
    // applied something.
    EXPECT_EQ(restarted.appliedCount(), 0);

    // The log row pruned away, the receipt still answers; an emptied receipt names no appointment.
    s.db->execute("DELETE FROM merchant_request_log");
    EXPECT_EQ(restarted.handle(request("r1"), std::nullopt), answer);
    // Cleared again so that no log row, even one put back by the call above, can answer in place
    // of the receipt.
    s.db->execute("DELETE FROM merchant_request_log");
    s.db->execute("UPDATE idempotency_keys SET response_json = NULL");
    EXPECT_EQ(restarted.handle(request("r1"), std::nullopt), MerchantRequestResult::applied(std::nullopt));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(s.count("appointments"), 1);
}

// The refusal has to be written outside the work that is rolled back. No receipt is kept for it,
// so the log row is the lasting record, and the exception's text goes to the callback while the
// cloud sees just "internal_error".
TEST_F(MerchantApplier, AHandlerThatThrowsLeavesOnlyItsRefusal) {
    MerchantRequestApplier failing = applier(true);
    EXPECT_EQ(failing.handle(request("r2"), std::nullopt), MerchantRequestResult::rejected("internal_error"));
    EXPECT_EQ(s.count("appointments"), 0);
    EXPECT_EQ(log("r2"), "create/rejected/internal_error/-");
    EXPECT_EQ(s.count("idempotency_keys"), 0);
    EXPECT_EQ(failures, (std::vector<std::string>{"r2: the book is on fire"}));
    EXPECT_EQ(failing.appliedCount(), 0);
}

TEST_F(MerchantApplier, ExpiryUnknownKindsAndDeferralsAreAnsweredWithoutTheHandler) {
    MerchantRequestApplier a = applier();
    struct Case {
        const char* name;
        MerchantRequest request;
        MerchantRequestResult answer;
        const char* log;
    };
    // Differs from the "u1" case in its origin (and id) alone, which is enough to turn the code
    // from "unsupported_kind" into "internal_error".
    MerchantRequest customerKind = request("c1", "teleport");
    customerKind.params = {{"origin", "customer"}};
    // "e1" has a handler and expires exactly now, so the boundary already counts as expired. "e2"
    // is both late and unknown and is answered as expired, so expiry is tested before the kind.
    const Case cases[] = {
        {"expires now", request("e1", "create", 0), MerchantRequestResult::expired(), "create/expired/-/-"},
        {"expired, unknown kind", request("e2", "teleport", -5), MerchantRequestResult::expired(), "teleport/expired/-/7"},
        {"unknown kind", request("u1", "teleport"), MerchantRequestResult::rejected("unsupported_kind"),
         "teleport/rejected/unsupported_kind/7"},
        {"a customer's unknown kind", customerKind, MerchantRequestResult::rejected("internal_error"),
         "teleport/rejected/internal_error/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.handle(c.request, std::nullopt), c.answer);
        EXPECT_EQ(log(c.request.requestId), c.log);
    }
    EXPECT_EQ(runs, 0);

    // Here the handler does run, but its deferral is not recorded: with no log row, nothing stored
    // stands in the way of a later delivery being handled.
    MerchantRequestApplier parking = applier(false, "deferred");
    EXPECT_EQ(parking.handle(request("d1"), std::nullopt), MerchantRequestResult::deferred());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log("d1"), "none");
    EXPECT_EQ(parking.appliedCount(), 0);
    EXPECT_EQ(s.count("appointments"), 0);

    // A malformed item is refused once, "unknown" without a kind.
    online_booking::InvalidMerchantRequest bad{"m1", std::nullopt, "kind is missing"};
    a.rejectMalformed(bad);
    a.rejectMalformed(bad);
    EXPECT_EQ(log("m1"), "unknown/rejected/internal_error/-");
    // Four table cases and one row for "m1": the second refusal added none, and neither did the
    // deferred "d1".
    EXPECT_EQ(s.count("merchant_request_log"), 5);
}

} // namespace
} // namespace glimmerpad::test
