// Online deposits over the in-process primary and the stand-in cloud: a kept deposit listed,
// refunded and shown on its appointment; the refunds the cloud finishes another way; and a deposit
// named with another booking after a restart, refused before anything moves at the cloud.

#include "core/appointments/appointment_fixture.h"
#include "core/online_booking/booking_deposits_client.h"
#include "core/online_booking/deposit_refund_intents.h"
#include "fakes/standin_cloud.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;

// Members are initialised in the order they stand here, so the cloud has to run before a store can
// be created on it, and the test store has to exist before its token service mints. SetUp() then
// builds the pipeline through restart(), which lets a test call restart() again and keep the same
// rows, cloud and token.
struct StandinDeposits : ::testing::Test {
    ApptStore s;
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    std::string token = s.fx.tokens.mint({network::Permission::refundOrder, network::Permission::accessCCtransaction},
                                         true, 9, 43200s)
                            .token;

    void SetUp() override { restart(); }
    // A primary over the same store, as after the program started again.
    void restart() {
        network::ServerDeps deps = s.fx.deps();
        // Each restart gets a new client, so nothing an earlier one held in memory carries over;
        // only the database and the cloud keep their state.
        deps.bookingDeposits =
            std::make_shared<online_booking::BookingDepositsClient>(std::make_shared<network::CloudHttpClient>());
        network::CloudBridgeDeps link;
        // The lambdas hold their own copies of the address, store id and token, so they stay valid
        // however long the pipeline keeps them.
        link.endpoint = [url = cloud.url()] { return std::optional<std::string>(url); };
        link.storeId = [id = store.storeId] { return std::optional<std::string>(id); };
        link.deviceToken = [t = store.deviceToken] { return std::optional<std::string>(t); };
        link.uploadEnabled = [] { return true; };
        deps.cloudBridges = link;
        s.pipeline = network::buildPipeline(deps, s.fx.routes());
    }
    ordered_json standin(const std::string& method, const std::string& path, const ordered_json& body = {}) {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.method = method;
        call.url = cloud.url() + path;
        if (!body.is_null()) {
            call.body = QByteArray::fromStdString(body.dump());
            call.headers.set("Content-Type", "application/json");
        }
        // The status is not looked at; a reply that is not JSON makes parse() throw and so fails
        // the test.
        return ordered_json::parse(test::waitFor(http.send(std::move(call))).body);
    }
    // Entries of extra are added last and replace a default of the same name. With no extra the
    // loop runs over a null value, which has no items.
    void deposit(const std::string& id, const std::string& booking, const std::string& status, ordered_json extra = {}) {
        ordered_json body{{"bookingId", booking}, {"amountCents", 2500}, {"status", status}};
        for (const auto& [k, v] : extra.items())
            body[k] = v;
        standin("POST", "/standin/deposits/" + store.storeId + "/" + id, body);
    }
    // Writes the row straight into the table with the same 2500 cents that deposit() gives the
    // cloud. The two sides are joined only by the booking id, so both helpers must be given the
    // same one.
    std::int64_t noShow(const std::string& booking) {
        return s.insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, cloud_booking_id, "
                        "deposit_amount_cents, deposit_status) VALUES (?, ?, ?, 'no_show', ?, 2500, 'retained')",
                        {s.chloe, apptSecs(11, 10), apptSecs(11, 11), booking});
    }
    Reply refund(const std::string& booking, std::int64_t cents) {
        return s.call("POST", "/api/online-deposits/by-booking/" + booking + "/refund",
                      ordered_json{{"refundCents", cents}}.dump(), token);
    }
};

TEST_F(StandinDeposits, AKeptDepositIsListedRefundedAndShownOnItsAppointment) {
    const auto appointment = noShow("bk-kept");
    deposit("dep-kept", "bk-kept", "retained");
    const Reply list = s.call("GET", "/api/online-deposits", "", token);
    ASSERT_EQ(list.status, 200) << list.raw;
    ASSERT_EQ(list.body["items"].size(), 1u);
    EXPECT_EQ(list.body["items"][0]["id"], "dep-kept");
    // The cloud was told only the booking id, so the appointment and the customer's name have to
    // come from the local row with that cloud_booking_id.
    EXPECT_EQ(list.body["items"][0]["appointmentId"], appointment);
    EXPECT_EQ(list.body["items"][0]["customerName"], "Chloe");
    EXPECT_EQ(list.body["items"][0]["allowedActions"], ordered_json({"refund"}));

    const Reply refunded = refund("bk-kept", 2500);
    ASSERT_EQ(refunded.status, 200) << refunded.raw;
    EXPECT_EQ(refunded.body["status"], "refunded");
    // An explicit empty array, because a default JSON value is null and would not compare equal to
    // it.
    EXPECT_EQ(refunded.body["allowedActions"], ordered_json::array());
    EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {appointment}), "refunded");
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment}), 2500);
    // Once the refund has gone through, no intent may remain for the booking.
    EXPECT_FALSE(online_booking::DepositRefundIntents::read(*s.db, "bk-kept"));
    const auto held = standin("GET", "/standin/deposits/" + store.storeId)["deposits"];
    EXPECT_EQ(held[0]["status"], "refunded");
    EXPECT_EQ(held[0]["refundedCents"], 2500);
}

TEST_F(StandinDeposits, TheCloudsOwnOutcomeOfARefundIsWhatTheAppointmentShows) {
    struct Case {
        const char* name;
        ordered_json outcome;
        std::string status;
        std::int64_t refundCents;
        bool intentKept;
    };
    // Each case asks for 2500. If the cloud gives back 1000, the appointment records 1000; while
    // it is still refunding or has failed, the requested 2500 stays. In all three the cloud has
    // answered, so no intent is kept.
    const std::vector<Case> cases{
        {"a smaller amount", {{"refundOutcome", "refunded"}, {"refundOutcomeCents", 1000}}, "refunded", 1000, false},
        {"still refunding", {{"refundOutcome", "none"}}, "refunding", 2500, false},
        {"failed", {{"refundOutcome", "refund_failed"}}, "refund_failed", 2500, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one store, so each takes its own booking: bk-1, bk-2,
        // bk-3.
        const std::string booking = "bk-" + std::to_string(++n);
        const auto appointment = noShow(booking);
        deposit("dep-" + booking, booking, "retained", c.outcome);
        const Reply r = refund(booking, 2500);
        // A failed refund is still answered with 200; the outcome is told by the status field in
        // the body.
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(r.body["status"], c.status);
        EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {appointment}), c.status);
        EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment}), c.refundCents);
        EXPECT_EQ(online_booking::DepositRefundIntents::read(*s.db, booking).has_value(), c.intentKept);
    }
}

TEST_F(StandinDeposits, AfterARestartADepositNamedWithAnotherBookingMovesNothing) {
    // Both bookings exist locally, so the refusal cannot come from an unknown booking.
    noShow("bk-own");
    noShow("bk-other");
    deposit("dep-own", "bk-own", "retained");
    // The client made here has listed nothing yet, so it has no earlier list that ties dep-own to
    // bk-own.
    restart();
    const Reply r = s.call("POST", "/api/online-deposits/dep-own/refund",
                           ordered_json{{"bookingId", "bk-other"}, {"refundCents", 2500}}.dump(), token);
    EXPECT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), "booking_mismatch");
    // The primary may ask the cloud about the deposit, but no refund request may reach it.
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/booking/deposits/<id>/refund").empty());
    EXPECT_FALSE(online_booking::DepositRefundIntents::read(*s.db, "bk-other"));
    EXPECT_EQ(standin("GET", "/standin/deposits/" + store.storeId)["deposits"][0]["status"], "retained");
}

} // namespace
} // namespace glimmerpad::test
