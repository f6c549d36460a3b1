// The refund records whose outcome is unknown: resolved against the cloud (a proof or a booking's
// intent), listed beside the cloud's deposits, and discarded when they can no longer be read.

#include "core/deposits/deposit_fixture.h"
#include "core/deposits/deposit_enricher.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/utils/json_sink.h"
#include "statement_trace.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::DepositRefundIntents;

// Starts with a completed appointment for bk-1, its captured deposit of 5000 cents, and one ticket
// that is not completed. The order of the members matters: appointment needs s, and ticket needs
// appointment.
struct Records : ::testing::Test {
    DepositStore s;
    std::int64_t appointment = s.booking("bk-1", "completed", "captured");
    std::int64_t ticket = s.insert("INSERT INTO tickets (appointment_id, status, created_at) VALUES (?, 'ready', 0)",
                                   {appointment});

    // Reads the store's own clock, the one the handler is given, so a record's age does not depend
    // on when the test runs.
    QDateTime now() const {
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(s.fx.clock.clock()().time_since_epoch()).count(),
            QTimeZone::utc());
    }
    // A proof of the ticket, `ageMs` old.
    void proof(std::int64_t cents, std::int64_t ageMs, std::optional<std::string> depositId = std::string("dep-1")) {
        deposits::DepositRefundProof p;
        p.ticketId = ticket;
        p.proofId = "proof-1";
        p.holdKey = "hold-1";
        p.bookingId = "bk-1";
        p.depositId = std::move(depositId);
        p.amountCents = cents;
        p.createdAt = now().addMSecs(-ageMs);
        // The key is made from the ticket id, so a test that wants another proof for the same
        // ticket deletes the first one.
        s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)",
                      {"deposit_ticket_refund:" + std::to_string(ticket), p.encoded()});
    }
    // Stores the text as it is, which lets a test plant a record that cannot be parsed.
    void rawSetting(const std::string& key, const std::string& value) {
        s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)", {key, value});
    }
    Reply resolveProof() { return s.send("POST", "/api/online-deposits/ticket-refund/" + std::to_string(ticket) + "/resolve"); }
};

// Covers the ways out for a proof: too young to clear, old enough with no refund in the cloud, a
// refund of another amount, and a refund of the same amount.
TEST_F(Records, AProofIsResolvedByTheCloudsRefundOfItsAmountAndClearedOnlyOnceOldEnough) {
    // A proof must be 180000 ms old before it can be cleared, so this one is 800 ms short.
    proof(2500, 179200);
    s.cloud->deposits = {cloudDeposit("dep-1", "bk-1", "captured")};
    const Reply young = resolveProof();
    EXPECT_EQ(young.status, 409);
    // The missing 800 ms are rounded up to one second, so a client is never told to retry after 0
    // seconds here.
    EXPECT_EQ(young.body, ordered_json({{"error", "deposit_proof_too_recent"}, {"retryAfterSeconds", 1}}));
    *s.fx.clock.now += 800ms;
    // 179200 + 800 is exactly 180000 ms, so the limit itself counts as old enough.
    const Reply cleared = resolveProof();
    EXPECT_EQ(cleared.body, ordered_json({{"resolved", "cleared"}}));
    EXPECT_FALSE(deposits::DepositRefundProofs::read(*s.db, ticket));

    // 2500 has to come last: the check after the loop relies on the done proof that this round
    // leaves behind.
    for (const std::int64_t cloudCents : {2000, 2500}) {
        SCOPED_TRACE(cloudCents);
        s.db->execute("DELETE FROM app_settings WHERE key LIKE 'deposit_ticket_refund:%'");
        // Only one second old, which shows that a matching refund settles a proof without the
        // waiting time.
        proof(2500, 1000);
        s.cloud->deposits = {cloudDeposit("dep-1", "bk-1", "refunded")};
        s.cloud->deposits[0].refundCents = cloudCents;
        const Reply r = resolveProof();
        const auto stored = deposits::DepositRefundProofs::read(*s.db, ticket);
        ASSERT_TRUE(stored);
        // Only 2000 of the 2500 cents shows up in the cloud, so the proof stays pending and the
        // answer gives both figures for staff to compare.
        if (cloudCents == 2000) {
            EXPECT_EQ(r.status, 409);
            EXPECT_EQ(r.body, ordered_json({{"error", "deposit_proof_unresolved"},
                                            {"status", "refunded"},
                                            {"refundCents", 2000},
                                            {"amountCents", 2500}}));
            EXPECT_EQ(stored->state, deposits::DepositProofState::pending);
        } else {
            ASSERT_EQ(r.status, 200) << r.raw;
            EXPECT_EQ(r.body["resolved"], "done");
            EXPECT_EQ(r.body["proof"]["cloudStatus"], "refunded");
            EXPECT_EQ(stored->state, deposits::DepositProofState::done);
            // Settling the proof also brings the appointment up to date with the cloud's status
            // and refund, not just the record.
            EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {appointment}), "refunded");
            EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment}), 2500);
        }
    }
    const Reply done = resolveProof();
    EXPECT_EQ(done.body["resolved"], "done") << "a done proof answers at once";
}

// An intent differs from a proof in that a refund of another amount still settles it, and in that
// it remembers what had been refunded earlier.
TEST_F(Records, AnIntentIsSettledByWhatTheCloudShows) {
    struct Case {
        const char* name;
        std::int64_t cents;
        // What had been refunded before this request; empty when there was nothing.
        std::optional<std::int64_t> prior;
        std::string cloudStatus;
        std::optional<std::int64_t> cloudRefund;
        std::int64_t ageMs;
        ordered_json reply;
    };
    // First, 2800 in the cloud settles an intent of 3000. Next, the cloud's 1000 equals the
    // earlier 1000, so nothing new was refunded, and at 200 seconds the intent may be cleared. An
    // intent of 0 cents on a retained deposit is done at once, whereas 500 cents at 60 seconds
    // must wait 180 - 60 = 120 more. The held deposit stays unresolved even at 200 seconds, so age
    // alone does not clear an intent.
    const std::vector<Case> cases{
        {"refund of another amount", 3000, std::nullopt, "refunded", 2800, 1000,
         {{"resolved", "done"}, {"status", "refunded"}}},
        {"only the earlier refund", 500, 1000, "refunded", 1000, 200000,
         {{"resolved", "cleared"}, {"status", "refunded"}}},
        {"kept, nothing asked", 0, std::nullopt, "retained", std::nullopt, 1000,
         {{"resolved", "done"}, {"status", "retained"}}},
        {"kept, too recent", 500, std::nullopt, "retained", std::nullopt, 60000,
         {{"error", "deposit_proof_too_recent"}, {"retryAfterSeconds", 120}}},
        {"not listed", 500, std::nullopt, "held", std::nullopt, 200000,
         {{"error", "deposit_proof_unresolved"}, {"status", nullptr}, {"refundCents", nullptr}, {"amountCents", 500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own for each case, as they all use bk-1 and would otherwise find the
        // previous case's intent.
        DepositStore st;
        // With an earlier refund the appointment starts as refunded, with that amount on it, as it
        // would after the first refund went through.
        const auto appt = st.booking("bk-1", "completed", c.prior ? "refunded" : "captured");
        if (c.prior)
            st.db->execute("UPDATE appointments SET deposit_refund_cents = ? WHERE id = ?", {*c.prior, appt});
        // Takes the time from this case's store; now() would read the fixture's clock instead.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(st.fx.clock.clock()().time_since_epoch()).count() - c.ageMs,
            QTimeZone::utc());
        ASSERT_TRUE(DepositRefundIntents::put(*st.db, "bk-1", c.cents, c.prior, std::string("dep-1"), at).written);
        st.cloud->deposits = {cloudDeposit("dep-1", "bk-1", c.cloudStatus)};
        st.cloud->deposits[0].refundCents = c.cloudRefund;
        const Reply r = st.send("POST", "/api/online-deposits/by-booking/bk-1/resolve");
        EXPECT_EQ(r.body, c.reply) << r.raw;
        const bool settled = r.status == 200;
        // Done and cleared both remove the intent, while an error must leave it in place so that
        // it can be resolved later.
        EXPECT_EQ(st.intent("bk-1"), !settled);
        // The case is picked by its name, so this text and the one in the table have to stay
        // equal.
        if (std::string(c.name) == "refund of another amount") {
            // The appointment takes the cloud's 2800, not the 3000 asked for, and the difference
            // is logged as an event.
            EXPECT_EQ(st.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appt}), 2800);
            const auto events = st.events();
            EXPECT_NE(std::find(events.begin(), events.end(), "online_deposit_intent_amount_differs"), events.end());
        }
    }
}

// Pending refunds come from the store's own records and the other items from the cloud, so the
// first kind can still be listed when the cloud fails.
TEST_F(Records, TheListMergesTheCloudsListsAndKeepsPendingRefundsWhenTheCloudIsDown) {
    // dep-1 is not among the cloud's deposits below; its item can only come from this record.
    ASSERT_TRUE(DepositRefundIntents::put(*s.db, "bk-1", 1200, std::nullopt, std::string("dep-1"), now()).written);
    s.booking("bk-2", "scheduled", "decision_pending");
    s.booking("bk-3", "no_show", "refund_failed");
    auto decision = cloudDeposit("dep-2", "bk-2", "decision_pending");
    auto failed = cloudDeposit("dep-3", "bk-3", "refund_failed");
    // One minute newer than dep-2. The two have different statuses, so the order of the result
    // shows that the lists are sorted together after they are fetched.
    failed.createdAt = decision.createdAt.addSecs(60);
    s.cloud->deposits = {decision, failed, cloudDeposit("dep-4", "bk-4", "refund_failed")};
    // Two deposits are refund_failed, so a page of one leaves dep-4 behind and that list reports a
    // further page.
    s.cloud->pageSize = 1;
    const Reply attention = s.send("GET", "/api/online-deposits?status=needs_attention&limit=1");
    ASSERT_EQ(attention.status, 200) << attention.raw;
    std::vector<std::string> ids;
    for (const auto& item : attention.body["items"])
        ids.push_back(item["id"]);
    // Three items despite limit=1: the limit holds for each status asked of the cloud, not for the
    // merged result or the pending refunds.
    EXPECT_EQ(ids, (std::vector<std::string>{"dep-1", "dep-3", "dep-2"})) << "the pending refund first, then newest first";
    EXPECT_EQ(attention.body["items"][0]["kind"], "pending_refund");
    EXPECT_EQ(attention.body["items"][0]["refundCents"], 1200);
    // While the outcome of a refund is unknown nothing may be done to the deposit, or it could be
    // refunded twice.
    EXPECT_EQ(attention.body["items"][0]["allowedActions"], ordered_json::array());
    EXPECT_EQ(attention.body["items"][1]["allowedActions"], ordered_json({"retry", "markHandled"}));
    EXPECT_EQ(attention.body["truncated"], true) << "the failed refunds have a second page";
    // The merged list gives no cursor even though it was cut short; truncated is the only sign of
    // that.
    EXPECT_EQ(attention.body["nextBefore"], nullptr);
    EXPECT_EQ(attention.body["pendingCount"], 1);

    // Applies to all the requests below.
    s.cloud->listFailure = DepositFailure::network;
    const Reply down = s.send("GET", "/api/online-deposits");
    ASSERT_EQ(down.status, 200) << down.raw;
    EXPECT_EQ(down.body["items"].size(), 1u);
    // The request succeeds with the local item alone and carries the cloud's failure inside the
    // body.
    EXPECT_EQ(down.body["cloudUnavailable"], ordered_json({{"status", 502}, {"body", {{"code", "offline"}}}}));
    const Reply filtered = s.send("GET", "/api/online-deposits?status=refunded");
    EXPECT_EQ(filtered.status, 502) << "a filtered page lists no pending refunds";

    // The cloud is still down here, yet the answer names the bad parameter, so a wrong status or
    // limit is reported ahead of the cloud's failure.
    const Reply badStatus = s.send("GET", "/api/online-deposits?status=lost");
    EXPECT_EQ(badStatus.body, ordered_json({{"error", "invalid_status"}}));
    const Reply badLimit = s.send("GET", "/api/online-deposits?limit=0");
    EXPECT_EQ(badLimit.body, ordered_json({{"error", "invalid_limit"}}));
}

// GET previews what would be removed and POST removes it. Both target a single record, by ticket
// for a proof and by booking for an intent.
TEST_F(Records, DiscardTouchesOnlyAnUnreadableRecordAndLeavesItsTrail) {
    // This is the key an intent is stored under, with text that is not JSON.
    rawSetting("deposit_tab_refund:bk-1", "{not json");
    proof(2500, 1000);
    // The proof can be read, so even the preview is refused: a readable record has to be resolved,
    // not discarded.
    const Reply readable = s.send("GET", "/api/online-deposits/ticket-refund/" + std::to_string(ticket) + "/discard");
    EXPECT_EQ(readable.body, ordered_json({{"error", "not_corrupt"}}));
    EXPECT_EQ(s.send("GET", "/api/online-deposits/ticket-refund/x1/discard").body,
              ordered_json({{"error", "invalid_ticket_id"}}));

    s.cloud->listFailure = DepositFailure::network;
    const Reply preview = s.send("GET", "/api/online-deposits/by-booking/bk-1/discard");
    // An unreachable cloud does not stop the preview. cloudChecked is false, which tells these
    // nulls apart from a cloud that was asked and had nothing to show.
    EXPECT_EQ(preview.body, ordered_json({{"corrupt", true},
                                          {"kind", "intent"},
                                          {"ticketId", nullptr},
                                          {"bookingId", "bk-1"},
                                          {"cloudChecked", false},
                                          {"cloudStatus", nullptr},
                                          {"cloudRefundCents", nullptr},
                                          {"depositId", nullptr}}));
    // The failure would otherwise persist and the discard would report no cloud status.
    s.cloud->listFailure.reset();
    s.cloud->deposits = {cloudDeposit("dep-1", "bk-1", "captured")};
    const Reply done = s.send("POST", "/api/online-deposits/by-booking/bk-1/discard");
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["discarded"], true);
    EXPECT_EQ(done.body["cloudStatus"], "captured");
    EXPECT_FALSE(s.intent("bk-1"));
    EXPECT_TRUE(deposits::DepositRefundProofs::read(*s.db, ticket)) << "the readable proof stays";
    // The audit entry keeps the only copy of the unreadable text once the record is gone.
    const auto audit = s.db->select("SELECT entity_type, entity_id, before_json, after_json FROM audit_log WHERE action = "
                                    "'deposit_refund_record_discarded'");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::string>(audit[0][0]), "appointment");
    // The entry hangs on the appointment, found through the booking id, since the record itself
    // can't be read.
    EXPECT_EQ(std::get<std::int64_t>(audit[0][1]), appointment);
    EXPECT_EQ(ordered_json::parse(std::get<std::string>(audit[0][2]))["raw"], "{not json");
    EXPECT_EQ(ordered_json::parse(std::get<std::string>(audit[0][3]))["removedBy"], "discard");
    const auto events = s.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "online_deposit_refund_record_discarded"), events.end());
    // A repeat finds no record and gets an error instead of a second success.
    const Reply gone = s.send("POST", "/api/online-deposits/by-booking/bk-1/discard");
    EXPECT_EQ(gone.body, ordered_json({{"error", "intent_not_found"}}));
}

// Three deposits cover the sources of the details: an appointment, a booking request without an
// appointment, and neither.
TEST_F(Records, AnEnrichedDepositShowsWhoBookedWhatAndItsCreditInTextAsInItsObject) {
    s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) VALUES (?, ?, ?, 0), "
                  "(?, ?, ?, 1)",
                  {appointment, s.cut, s.anna, appointment, s.styling, s.ben});
    // The customer who booked is guest 0, so one row with index 1 makes a group of two.
    s.db->execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                  {appointment, s.dan});
    const std::int64_t paid = ticket;
    // The ticket's status is still 'ready', which shows that the deposit payment makes the credit,
    // not a completed ticket.
    s.db->execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'online_deposit', 25, 0)", {paid});
    s.db->execute("UPDATE tickets SET order_number = 'A-17' WHERE id = ?", {paid});
    // The name is a single space and the phone is NULL, so both have to come from the first guest
    // in guests_json.
    s.db->execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                  "guests_json, customer_name, customer_phone, created_at) VALUES ('bk-request', 0, 1800, ?, ?, ' ', NULL, 0)",
                  {std::string(R"([{"serviceId":)" + std::to_string(s.colour) + R"(,"staffId":)" + std::to_string(s.ben) + "}]"),
                   std::string(R"([{"guestIndex":0,"name":"Eve","phone":"5550199"}])")});
    const std::vector<OnlineDeposit> list{cloudDeposit("dep-1", "bk-1", "captured"),
                                          cloudDeposit("dep-request", "bk-request", "held"),
                                          cloudDeposit("dep-lost", "bk-unknown", "retained")};
    deposits::DepositEnricher enricher(s.handler->gateway());
    const auto enriched = enricher.enrich(list);
    ASSERT_EQ(enriched.size(), 3u);

    const ordered_json& booked = enriched[0];
    EXPECT_EQ(booked["appointmentId"], appointment);
    EXPECT_EQ(booked["customerName"], "Chloe");
    EXPECT_EQ(booked["customerPhone"], "5550100");
    EXPECT_EQ(booked["serviceNames"], ordered_json({"Cut", "Styling"}));
    // Lines follow sort_order, and prices are in cents; a service without a fixed price shows
    // null, not 0.
    EXPECT_EQ(booked["serviceLines"],
              ordered_json::parse(R"([{"guestIndex":0,"name":"Cut","priceCents":4000,"staffName":"Anna"},
                                      {"guestIndex":0,"name":"Styling","priceCents":null,"staffName":"Ben"}])"));
    EXPECT_EQ(booked["guestCount"], 2);
    EXPECT_EQ(booked["isGroup"], true);
    EXPECT_EQ(booked["appointmentStatus"], "completed");
    EXPECT_EQ(booked["creditedAtCheckout"], true);
    EXPECT_EQ(booked["creditedTicketId"], paid);
    EXPECT_EQ(booked["creditedTicketNumber"], "A-17");

    const ordered_json& requested = enriched[1];
    EXPECT_EQ(requested["appointmentId"], nullptr);
    EXPECT_EQ(requested["customerName"], "Eve") << "a blank name falls back to the first guest's";
    EXPECT_EQ(requested["customerPhone"], "5550199");
    EXPECT_EQ(requested["serviceLines"],
              ordered_json::parse(R"([{"guestIndex":0,"name":"Colour","priceCents":8000,"staffName":"Ben"}])"));
    // The one guest listed has index 0, the person who booked, and so is not counted a second
    // time.
    EXPECT_EQ(requested["guestCount"], 1);
    EXPECT_EQ(requested["isGroup"], false);
    EXPECT_EQ(requested["creditedTicketNumber"], nullptr);

    const ordered_json& unknown = enriched[2];
    // The keys must be present with a null value: reading a missing key through a const JSON
    // reference is undefined.
    for (const char* key : {"appointmentId", "customerName", "serviceNames", "serviceLines", "scheduledAt", "guestCount"})
        EXPECT_EQ(unknown[key], nullptr) << key;

    // A ticket without a number shows its id.
    s.db->execute("UPDATE tickets SET order_number = NULL WHERE id = ?", {paid});
    // The id is given as a JSON number, whereas an order number such as A-17 is text.
    EXPECT_EQ(enricher.enrich({list[0]})[0]["creditedTicketNumber"], paid);

    utils::JsonTextSink text;
    enricher.enrichInto(text, list);
    // Both ways of writing the result must agree down to the order of the keys, because comparing
    // ordered_json objects compares that too.
    EXPECT_EQ(ordered_json::parse(text.take()), ordered_json(enricher.enrich(list)));
}

// Guards against a query per deposit: the count for 100 must equal the count for 2.
TEST_F(Records, EnrichingAnyNumberOfDepositsCostsTheSameStatements) {
    const auto count = [&](int deposits) {
        std::vector<OnlineDeposit> list;
        for (int i = 0; i < deposits; ++i) {
            const std::string booking = "bk-n" + std::to_string(i);
            // Two bookings already give one of each kind, the first a failed refund without credit
            // and the second a captured deposit with credit. The small run therefore takes the
            // same lookups as the large one.
            const auto appt = s.booking(booking, "completed", "captured");
            if (i % 2)
                s.credit(appt, 25.0);
            list.push_back(cloudDeposit("dep-n" + std::to_string(i), booking, i % 3 ? "captured" : "refund_failed"));
        }
        list.push_back(cloudDeposit("dep-request", "bk-request", "held"));
        // The second run finds this request already there, so the insert has to tolerate the
        // conflict.
        s.db->execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                      "customer_name, created_at) VALUES ('bk-request', 0, 1800, ?, 'Dana', 0) ON CONFLICT DO NOTHING",
                      {std::string(R"([{"serviceId":)" + std::to_string(s.cut) + R"(,"staffId":)" + std::to_string(s.anna) + "}]")});
        rawSetting("deposit_tab_refund:bk-n0", "{}");
        deposits::DepositEnricher enricher(s.handler->gateway());
        // Starts after the setup, whose inserts grow with the number of deposits and would spoil
        // the comparison.
        StatementTrace trace(*s.db);
        const auto enriched = enricher.enrich(list);
        EXPECT_EQ(enriched.size(), list.size());
        EXPECT_EQ(enriched.back()["customerName"], "Dana") << "a booking without an appointment shows its request";
        // Makes room for the same key in the next run. It runs while the trace is alive, but once
        // per run, so it can't make the two counts differ.
        s.db->execute("DELETE FROM app_settings WHERE key LIKE 'deposit_tab_refund:%'");
        return trace.statements().size();
    };
    const std::size_t few = count(2);
    EXPECT_EQ(count(100), few);
}

} // namespace
} // namespace glimmerpad::test
