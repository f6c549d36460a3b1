/*
 * Voids tickets that belong to a booking with a 20.00 online deposit and checks where the deposit
 * ends up. For a checked-in booking with a held deposit, the void cancels the appointment and
 * records the decided refund on it. For a completed one with a captured deposit, the void calls
 * the store's depositRefund hook and puts the outcome in the reply. Tests that need the hook set
 * it before they send the void. The rest cover a repeated request, decisions that no longer fit,
 * and the part of a deposit that no guest used.
 */
#include "core/online_booking/deposit_refund_intents.h"
#include "core/reversals/void_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace glimmerpad;
namespace glimmerpad::test {
using DepositJson = nlohmann::ordered_json;

namespace {

// Turns a plain outcome into the task that the refund hook has to return. The parameter is taken
// by value so that the coroutine's frame owns it and doesn't depend on the caller's temporary.
QCoro::Task<network::VoidDepositRefundOutcome> readyOutcome(network::VoidDepositRefundOutcome outcome) {
    co_return outcome;
}

// An open ticket checked in from a booking that took a 20.00 online deposit.
struct DepositBooking {
    // Members are initialized in the order they are declared, and the two below call into s, so it
    // has to stay first. The store must outlive the booking.
    VoidStore& s;
    std::int64_t open = s.session("open");
    std::int64_t mia = s.customer();
    std::int64_t appointment = 0;
    std::int64_t ticket = 0;
    // Counts the tickets of the booking and supplies guest_index: 1 for the first guest, 2 for the
    // next.
    std::int64_t guests = 0;

    DepositBooking(VoidStore& store, const std::string& status, const std::string& depositStatus,
                   const std::string& booking = "BK-1")
        : s(store) {
        // An empty booking id is stored as NULL, not as an empty text. The version starts at 1, so
        // the tests can tell whether a void touched the row.
        appointment = s.exec("INSERT INTO appointments (customer_id, scheduled_at, status, cloud_booking_id, "
                             "deposit_amount_cents, deposit_status, version) VALUES (?, 100, ?, ?, 2000, ?, 1)",
                             {mia, status, booking.empty() ? db::SqlValue(nullptr) : db::SqlValue(booking),
                              depositStatus});
        ticket = guest("ready");
    }
    // Adds one more ticket to the same appointment, with a 40.00 service line and no session, and
    // returns its id. Calling it again builds a party whose tickets share the one deposit.
    std::int64_t guest(const std::string& status) {
        const auto t = s.ticket(0, 0, std::nullopt, status);
        s.exec("UPDATE tickets SET appointment_id = ?, guest_index = ? WHERE id = ?", {appointment, ++guests, t});
        s.serviceLine(t, 40, {});
        return t;
    }
    std::string status() { return s.text("SELECT status FROM appointments WHERE id = ?", {appointment}); }
    std::int64_t refundCents() {
        return s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {appointment});
    }
};

} // namespace

// Keeping the deposit is recorded as a refund of 0 cents, so both decisions end in the same
// column. No refund hook is set here: the void only notes the amount on the cancelled appointment.
TEST(TicketVoidDeposit, CancellingTheBookingRecordsTheDecidedRefund) {
    for (const auto& [decision, cents] :
         std::vector<std::pair<DepositJson, std::int64_t>>{{{{"action", "keep"}}, 0},
                                                           {{{"action", "refund"}, {"refundCents", 1500}}, 1500}}) {
        SCOPED_TRACE(cents);
        VoidStore s;
        DepositBooking b(s, "checked_in", "held");
        const Reply r = s.voidTicket(b.ticket, {{"reason", "no show"}, {"depositDecision", decision}});
        ASSERT_EQ(r.status, 200) << r.raw;
        // The reply has no depositRefund member, since no refund was run during the request.
        EXPECT_EQ(r.body, DepositJson({{"ok", true}}));
        EXPECT_EQ(b.status(), "cancelled");
        EXPECT_EQ(b.refundCents(), cents);
        EXPECT_EQ(s.text("SELECT cancel_reason FROM appointments WHERE id = ?", {b.appointment}), "no show");
        // From 1 to 2: the status, the reason and the refund cents all go in under a single
        // version step.
        EXPECT_EQ(s.integer("SELECT version FROM appointments WHERE id = ?", {b.appointment}), 2);
        EXPECT_EQ(s.count("deposit_forfeits"), 0);
        const auto audit = s.db->select("SELECT after_json, before_json FROM audit_log WHERE action = "
                                        "'void_deposit_decision'");
        ASSERT_EQ(audit.size(), 1u);
        EXPECT_EQ(DepositJson::parse(std::get<std::string>(audit[0][0])),
                  DepositJson({{"mode", "cancel"}, {"refundCents", cents}, {"bookingId", "BK-1"}}));
        // The facts as they stood before the decision: nothing of the 2000 cents was credited to a
        // ticket, so all 2000 remained to decide on.
        EXPECT_EQ(DepositJson::parse(std::get<std::string>(audit[0][1])),
                  DepositJson({{"depositStatus", "held"},
                               {"depositCents", 2000},
                               {"creditedCents", 0},
                               {"remainingCents", 2000}}));
    }
}

TEST(TicketVoidDeposit, ALocalRefundRunsAfterTheCommitAndReportsItsFailureInTheReply) {
    struct Case {
        const char* name;
        // Gets the booking id and the cents, and either returns the outcome or throws.
        std::function<network::VoidDepositRefundOutcome(const std::string&, std::int64_t)> refund;
        DepositJson outcome;
    };
    const std::vector<Case> cases{
        {"refunded", [](const std::string&, std::int64_t) { return network::VoidDepositRefundOutcome{"refunded", {}}; },
         {{"state", "refunded"}}},
        {"cloud refusal",
         [](const std::string&, std::int64_t) {
             return network::VoidDepositRefundOutcome{"failed", std::string("cloud_declined")};
         },
         {{"state", "failed"}, {"code", "cloud_declined"}}},
        {"throws",
         [](const std::string&, std::int64_t) -> network::VoidDepositRefundOutcome {
             // The text of the exception must not reach the reply: the case expects the general
             // code server_error.
             throw std::runtime_error("cloud unreachable");
         },
         {{"state", "failed"}, {"code", "server_error"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoidStore s;
        std::vector<std::pair<std::string, std::int64_t>> calls;
        // The call is noted before the refund runs, so a refund that throws is counted as well.
        // The exception then leaves the hook itself, not the task, because no task has been made
        // yet.
        s.services.depositRefund = [&calls, &c](const std::string& booking, std::int64_t cents) {
            calls.emplace_back(booking, cents);
            return readyOutcome(c.refund(booking, cents));
        };
        // A completed appointment with a captured deposit is what sends the refund through the
        // hook instead of just recording it.
        DepositBooking b(s, "completed", "captured");
        const Reply r =
            s.voidTicket(b.ticket, {{"depositDecision", {{"action", "refund"}, {"refundCents", 1000}}}});
        ASSERT_EQ(r.status, 200) << r.raw;
        // An exact comparison, so a refund that worked must carry no code at all.
        EXPECT_EQ(r.body["depositRefund"], c.outcome);
        EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::int64_t>>{{"BK-1", 1000}}));
        // The ticket is voided in all three cases: a failed refund neither undoes the void nor
        // changes its status of 200.
        EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {b.ticket}), "voided");
    }
}

// A void sent again under its key after a lost answer runs no second refund and still tells staff
// where the refund it decided stands.
TEST(TicketVoidDeposit, AVoidSentAgainUnderItsKeyTellsWhereItsRefundStands) {
    struct Case {
        const char* name;
        const char* state;   // as the refund ended the first time
        std::function<void(VoidStore&)> leave;
    };
    // The repeated answer has to come from what the store holds by then: a deposit marked
    // refunded, an intent still waiting, or neither of them, which reads as failed.
    const std::vector<Case> cases{
        {"refunded", "refunded",
         [](VoidStore& s) { s.exec("UPDATE appointments SET deposit_status = 'refunded' WHERE cloud_booking_id = 'BK-1'"); }},
        {"pending", "pending",
         [](VoidStore& s) {
             // ASSERT_TRUE returns from the function it stands in, which must return void. Here
             // that is the lambda, so a failure doesn't stop the test around it.
             ASSERT_TRUE(online_booking::DepositRefundIntents::put(*s.db, "BK-1", 1000, std::nullopt, std::nullopt,
                                                                   QDateTime::currentDateTime())
                             .written);
         }},
        {"failed", "failed", [](VoidStore&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoidStore s;
        int calls = 0;
        // Leaves its trace in the store before it answers, as the second request can learn the
        // state only from there.
        s.services.depositRefund = [&](const std::string&, std::int64_t) {
            ++calls;
            c.leave(s);
            return readyOutcome(network::VoidDepositRefundOutcome{c.state, {}});
        };
        DepositBooking b(s, "completed", "captured");
        const DepositJson body{{"depositDecision", {{"action", "refund"}, {"refundCents", 1000}}}};
        const Reply first = s.voidTicket(b.ticket, body, {{"Idempotency-Key", "void-1"}});
        ASSERT_EQ(first.status, 200) << first.raw;
        EXPECT_EQ(first.body, DepositJson({{"ok", true}, {"depositRefund", {{"state", c.state}}}}));
        // Same key and same body as before. The reply must match the first one in full, including
        // the state of the refund.
        const Reply again = s.voidTicket(b.ticket, body, {{"Idempotency-Key", "void-1"}});
        ASSERT_EQ(again.status, 200) << again.raw;
        EXPECT_EQ(again.body, first.body);
        EXPECT_EQ(calls, 1) << "the refund is not asked twice";
    }

    // A void that decided no refund answers none again.
    VoidStore s;
    // The booking is checked in, so keeping the deposit cancels it without any call for a refund.
    DepositBooking b(s, "checked_in", "held");
    const DepositJson keep{{"depositDecision", {{"action", "keep"}}}};
    ASSERT_EQ(s.voidTicket(b.ticket, keep, {{"Idempotency-Key", "void-2"}}).status, 200);
    EXPECT_EQ(s.voidTicket(b.ticket, keep, {{"Idempotency-Key", "void-2"}}).body, DepositJson({{"ok", true}}));
}

TEST(TicketVoidDeposit, DecisionsThatNoLongerFitAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::string status, depositStatus;
        DepositJson decision;
        std::function<void(VoidStore&, DepositBooking&)> prepare;
        const char* error;
    };
    const auto none = [](VoidStore&, DepositBooking&) {};
    // Each case has one reason to be refused. 500 cents is well within the deposit, so the first
    // fails for want of a refund hook; 2001 is one cent over the 2000 that remain; and a deposit
    // already refunded turns down even a decision to keep it.
    const std::vector<Case> cases{
        {"local refund without cloud refunds", "completed", "captured", {{"action", "refund"}, {"refundCents", 500}},
         none, "deposit_refund_unavailable"},
        {"more than remains", "checked_in", "held", {{"action", "refund"}, {"refundCents", 2001}}, none,
         "deposit_refund_over_remaining"},
        {"credited to another ticket", "completed", "captured", {{"action", "refund"}, {"refundCents", 500}},
         [](VoidStore& s, DepositBooking& b) {
             // The hook is set so that the refusal can't come from its absence, as it does in the
             // first case.
             s.services.depositRefund = [](const std::string&, std::int64_t) {
                 return readyOutcome(network::VoidDepositRefundOutcome{"refunded", {}});
             };
             // A second guest of the same booking who has already paid 5.00 out of the deposit.
             const auto other = b.guest("completed");
             s.payment(other, "online_deposit", 5, 1000, b.open);
         },
         "deposit_credited_at_checkout"},
        {"no deposit facts any more", "checked_in", "refunded", {{"action", "keep"}}, none,
         "void_deposit_decision_changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoidStore s;
        DepositBooking b(s, c.status, c.depositStatus);
        c.prepare(s, b);
        // Taken after prepare, which may have added a guest and a payment.
        const std::string before = s.snapshot();
        const Reply r = s.voidTicket(b.ticket, {{"depositDecision", c.decision}});
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
        EXPECT_EQ(s.snapshot(), before);
    }
}

TEST(TicketVoidDeposit, AGuestsVoidCompletesThePartyAndBooksTheSurplusOnce) {
    VoidStore s;
    DepositBooking b(s, "checked_in", "captured");
    // The other guest is done and used 5.00 of the deposit, so the ticket about to be voided is
    // the last open one of the party.
    const auto other = b.guest("completed");
    s.payment(other, "online_deposit", 5, 1000, b.open);
    ASSERT_EQ(s.voidTicket(b.ticket, {}).status, 200);
    // Completed, not cancelled, because one guest's ticket was finished.
    EXPECT_EQ(b.status(), "completed");
    const auto rows = s.db->select("SELECT cloud_booking_id, appointment_id, kind, source_key, amount_cents FROM "
                                   "deposit_forfeits");
    ASSERT_EQ(rows.size(), 1u);
    // 2000 cents less the 500 used leaves 1500 as surplus. The source key is built from the voided
    // ticket's id.
    EXPECT_EQ(rows[0], (std::vector<db::SqlValue>{std::string("BK-1"), b.appointment, std::string("surplus"),
                                                  "void:" + std::to_string(b.ticket), std::int64_t{1500}}));
    // Voiding a voided ticket still answers 200, but it must not book the 1500 a second time.
    ASSERT_EQ(s.voidTicket(b.ticket, {}).status, 200);
    EXPECT_EQ(s.count("deposit_forfeits"), 1);
}

// The void itself goes through with no deposit decision, although the deposit is held. The
// appointment keeps its status and the version of 1 it was inserted with.
TEST(TicketVoidDeposit, AScheduledAppointmentIsNeverChanged) {
    VoidStore s;
    DepositBooking b(s, "scheduled", "held");
    ASSERT_EQ(s.voidTicket(b.ticket, {}).status, 200);
    EXPECT_EQ(b.status(), "scheduled");
    EXPECT_EQ(s.integer("SELECT version FROM appointments WHERE id = ?", {b.appointment}), 1);
}

} // namespace glimmerpad::test
