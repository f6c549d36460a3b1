/*
 * Drives changes to booked appointments through the HTTP routes and checks both the reply and the
 * rows left behind. Each test builds its own ApptStore, books through it, sends a patch, move,
 * preview, delete or series request, then reads the database back. Direct SQL sets up states such
 * as a captured deposit or a finished appointment. Expected times follow from a cut of 30 minutes
 * and a colour of 60, and within a test the steps build on each other, so their order matters.
 */
#include "core/appointments/appointment_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Each body carries keys for two branches, or a value that sits between two, and the reply shows
// which one ran. The losing key often holds something that would give a different answer, such as
// a start that would move the appointment.
TEST(AppointmentDispatch, TheFirstMatchingKeyDecidesTheBranch) {
    ApptStore store;
    struct Case {
        const char* name;
        json body;
        int status;
        const char* marker; // a member only that branch's reply has, or its error
    };
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    const auto lineId = store.lineIds(id).front();
    // The order of the two rows matters: the refused reopen leaves the appointment scheduled, so
    // the check-in after it can still succeed.
    const Case cases[] = {
        // Reopen comes before everything; here the appointment is not finished.
        {"reopen wins over a check-in", {{"reopen", true}, {"status", "checked_in"}}, 409, "invalid_status"},
        {"check-in wins over a guest change", {{"status", "checked_in"}, {"guest", "x"}}, 200, "ticketId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = store.patch(id, c.body, store.managerToken);
        EXPECT_EQ(r.status, c.status) << r.raw;
        // The marker does for both outcomes: a success is known by a member of its reply, a
        // refusal by its error code.
        EXPECT_TRUE(r.body.contains(c.marker) || store.errorOf(r) == c.marker) << r.raw;
    }
    // A fresh appointment is needed, as the first one is checked in by now and the rows below
    // expect a scheduled one.
    const auto second = store.book(store.dan, apptAt(13, 12), {store.line(store.cut, store.ben)});
    const auto secondLine = store.lineIds(second).front();
    // These rows share one appointment and run in order. A start of 16:00 beside a length of 0
    // answers 200, so the start decides; a null start beside 1441 is refused as a length, so null
    // counts as no start. For resources it is the same: null passes the request on to the staff
    // change, while a list is used and the unreadable services beside it are not looked at.
    const Case later[] = {
        {"a guest change wins over a line change", {{"guest", "x"}, {"line", json::object()}}, 400, "invalid_guests"},
        {"a line change wins over a line edit", {{"line", "x"}, {"editLine", json::object()}}, 400, "invalid_edit_line"},
        {"a line edit wins over timing", {{"editLine", {{"lineId", secondLine}}}, {"timing", nullptr}}, 400, "invalid_edit_line"},
        {"timing wins over a reschedule, null included",
         {{"timing", {{{"id", secondLine}, {"startOffsetMin", -1}}}}, {"scheduledAt", apptAt(13, 15)}},
         400,
         "invalid_timing"},
        {"a resize with a start given is a reschedule", {{"scheduledAt", apptAt(13, 16)}, {"overrideMinutes", 0}}, 200, "ok"},
        {"a null start with a length is a resize", {{"scheduledAt", nullptr}, {"overrideMinutes", 1441}}, 400, "invalid_override_minutes"},
        {"resources before staff", {{"resourceIds", {store.room}}, {"services", "x"}}, 200, "resourceIds"},
        {"null resources fall through to staff", {{"resourceIds", nullptr}, {"services", {{{"id", secondLine}, {"staffId", store.ben}}}}}, 200, "services"},
        {"a revive of a scheduled appointment", {{"status", "scheduled"}}, 409, "invalid_status"},
    };
    for (const auto& c : later) {
        SCOPED_TRACE(c.name);
        const Reply r = store.patch(second, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_TRUE(r.body.contains(c.marker) || store.errorOf(r) == c.marker) << r.raw;
    }
    // Only the 16:00 reschedule may have moved the start. Had the refused timing row fallen
    // through to its scheduledAt, or the null start been taken as a time, the trace would show
    // here or in that row's status.
    EXPECT_EQ(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {second}), apptSecs(13, 16));
    (void)lineId;
}

TEST(AppointmentDispatch, AStatusMoveWritesOnlyTheStatusesAnAppointmentEndsIn) {
    ApptStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    // The empty text counts as a status that was given and is refused like an unknown one. Only a
    // body without the key reaches the notes edit further down.
    for (const char* status : {"checked_out", "", "done"}) {
        const Reply r = store.patch(id, {{"status", status}});
        EXPECT_EQ(r.status, 400) << status;
        EXPECT_EQ(store.errorOf(r), "unsupported_status");
    }
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {id}), "scheduled");
    // No status at all edits the notes.
    EXPECT_EQ(store.patch(id, {{"notes", "late"}}).status, 200);
    EXPECT_EQ(store.text("SELECT notes FROM appointments WHERE id = ?", {id}), "late");
    // A new booking starts at version 0, so 1 means that the notes edit counted once and the three
    // refused statuses did not count.
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), 1);
    const Reply done = store.patch(id, {{"status", "no_show"}, {"cancelReason", "did not come"}});
    // Compared as a whole body: this status change answers with ok alone and does not send the
    // appointment back.
    EXPECT_EQ(done.body, json({{"ok", true}}));
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {id}), "no_show");
    EXPECT_EQ(store.text("SELECT cancel_reason FROM appointments WHERE id = ?", {id}), "did not come");
}

TEST(AppointmentDispatch, CancellingDecidesTheDepositRefund) {
    ApptStore store;
    struct Case {
        const char* name;
        json body;
        int status;
        std::int64_t refund; // -1: none written
    };
    // The deposit is 2500 cents. A cancel without an amount refunds all of it and a no-show none;
    // a given amount has to be a whole number no larger than the deposit. 1000.0 passes because
    // its value is whole, while 10.5 does not. An explicit null is refused and does not mean the
    // default.
    const Case cases[] = {
        {"a no-show keeps it", {{"status", "no_show"}}, 200, 0},
        {"a cancel refunds it", {{"status", "cancelled"}}, 200, 2500},
        {"a part of it", {{"status", "cancelled"}, {"depositRefundCents", 1000}}, 200, 1000},
        {"a whole-valued number", {{"status", "cancelled"}, {"depositRefundCents", 1000.0}}, 200, 1000},
        {"too much", {{"status", "cancelled"}, {"depositRefundCents", 3000}}, 400, -1},
        {"a fraction", {{"status", "cancelled"}, {"depositRefundCents", 10.5}}, 400, -1},
        {"null", {{"status", "cancelled"}, {"depositRefundCents", nullptr}}, 400, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
        // Set by SQL after booking, because the refund is worked out from the deposit stored on
        // the row when the status changes.
        store.db->execute("UPDATE appointments SET deposit_amount_cents = 2500, deposit_status = 'captured' WHERE id = ?", {id});
        const Reply r = store.patch(id, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.refund < 0) {
            EXPECT_EQ(store.errorOf(r), "invalid_deposit_refund");
            // A bad refund amount stops the whole cancel, so the status must not have changed
            // either.
            EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {id}), "scheduled");
            // Every row books Anna at 10:00 again. The accepted cases have already ended their
            // appointment, but a refused one still holds the slot and has to be ended by hand
            // before the next row can book.
            store.db->execute("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {id});
        } else {
            EXPECT_EQ(store.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), c.refund);
        }
    }
}

TEST(AppointmentDispatch, CancellingFreesTheSlotsForTheWaitlistAndReleasesResources) {
    ApptStore store;
    store.needs(store.cut, store.room);
    const auto waiting = store.insert("INSERT INTO waitlist (customer_id, created_at) VALUES (?, 0)", {store.dan});
    // Filled by the stub below, which captures it by reference, so the test can compare what was
    // asked and in which order.
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> asked;
    store.useServices = true;
    // Returns the same entry for both freed slots, which is what makes the check for a single
    // offer meaningful. The stub has to be in place before the cancel, since the lookup happens
    // during that request.
    store.services.findWaitlistMatches = [&](db::AppDatabase&, const QDateTime& slot, std::int64_t serviceId,
                                             std::int64_t staffId) {
        asked.emplace_back(slot.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString(), serviceId, staffId);
        return std::vector<std::int64_t>{waiting};
    };
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.colour, store.ben)});
    // Only the cut needs the room, so two lines give one resource row. Checking it before the
    // cancel proves that the zero afterwards comes from a release.
    EXPECT_EQ(store.count("appointment_resources"), 1);
    ASSERT_EQ(store.patch(id, {{"status", "cancelled"}}).status, 200);
    EXPECT_EQ(store.count("appointment_resources"), 0);
    // Each line's start is offered; the one waiting entry is offered once.
    EXPECT_EQ(asked, (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{
                         {apptAt(13, 10), store.cut, store.anna}, {apptAt(13, 10, 30), store.colour, store.ben}}));
    EXPECT_EQ(store.text("SELECT status FROM waitlist WHERE id = ?", {waiting}), "offered");
    // The offer is stamped with the fixture's fixed time, so the value can be compared exactly.
    EXPECT_EQ(store.integer("SELECT offered_at FROM waitlist WHERE id = ?", {waiting}), kApptNow.toSecsSinceEpoch());
}

TEST(AppointmentTiming, SetsAndClearsExplicitTimingOfEveryLine) {
    ApptStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.colour, store.ben)});
    const auto lines = store.lineIds(id);
    struct Case {
        const char* name;
        json timing;
        const char* error;
    };
    // A repeated line is refused even though every line is covered, and has a different code from
    // a missing one. The start of 1440 is refused for its end: the cut would finish at 1470
    // minutes, past the day. A length of 4 is too short, though the offsets are fine.
    const Case refused[] = {
        {"empty", json::array(), "invalid_timing"},
        {"a repeated line", {{{"id", lines[0]}, {"startOffsetMin", 0}}, {{"id", lines[0]}, {"startOffsetMin", 0}}, {{"id", lines[1]}, {"startOffsetMin", 0}}}, "invalid_timing"},
        {"one line missing", {{{"id", lines[0]}, {"startOffsetMin", 0}}}, "timing_must_cover_all_lines"},
        {"a start past a day", {{{"id", lines[0]}, {"startOffsetMin", 1441}}, {{"id", lines[1]}, {"startOffsetMin", 0}}}, "order_too_long"},
        {"a day long order", {{{"id", lines[0]}, {"startOffsetMin", 1440}}, {{"id", lines[1]}, {"startOffsetMin", 0}}}, "order_too_long"},
        {"a length too short", {{{"id", lines[0]}, {"startOffsetMin", 0}, {"durationOverrideMin", 4}}, {{"id", lines[1]}, {"startOffsetMin", 0}}}, "invalid_timing"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply r = store.patch(id, {{"timing", c.timing}});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(store.errorOf(r), c.error);
        // Timing refusals carry a text for the user beside the code, unlike the bare
        // invalid_status at the end of this test.
        EXPECT_TRUE(r.body.contains("message"));
    }
    // Different staff may work at once.
    const Reply set = store.patch(id, {{"timing",
                                        {{{"id", lines[0]}, {"startOffsetMin", 15}, {"durationOverrideMin", 480}},
                                         {{"id", lines[1]}, {"startOffsetMin", 0}}}}});
    ASSERT_EQ(set.status, 200) << set.raw;
    // The end is the latest end of any line, not the sum of the lengths: the cut runs from 10:15
    // for 480 minutes to 18:15, while the colour is done at 11:00.
    EXPECT_EQ(set.body["endAt"], apptAt(13, 18, 15));
    // The cut is still first in the reply though the colour now starts before it, so services keep
    // the order of the lines and are not sorted by start.
    EXPECT_EQ(set.body["services"][0]["startOffsetMin"], 15);
    EXPECT_EQ(set.body["services"][0]["durationMin"], 480);
    const Reply cleared = store.patch(id, {{"timing", nullptr}});
    // Without explicit timing the lines run one after the other again with their own lengths, 30
    // and 60 minutes, which ends at 11:30. The 480 minute override is gone together with the
    // offset.
    EXPECT_EQ(cleared.body["endAt"], apptAt(13, 11, 30));
    EXPECT_EQ(cleared.body["services"][0]["startOffsetMin"], nullptr);
    // Read after the first clear, so the second one can be shown to write nothing: it still
    // answers 200, but the version stays the same.
    const auto version = store.integer("SELECT version FROM appointments WHERE id = ?", {id});
    EXPECT_EQ(store.patch(id, {{"timing", nullptr}}).status, 200);
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), version) << "nothing to clear";
    store.db->execute("UPDATE appointments SET status = 'completed' WHERE id = ?", {id});
    const Reply finished = store.patch(id, {{"timing", nullptr}});
    EXPECT_EQ(finished.status, 409);
    EXPECT_EQ(finished.body, json({{"error", "invalid_status"}}));
}

TEST(AppointmentReschedule, MovesResizesAndRefusesWhatDoesNotFit) {
    ApptStore store;
    store.needs(store.colour, store.room);
    const auto busy = store.book(store.dan, apptAt(13, 14), {store.line(store.cut, store.ben)});
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.colour, store.ben)});
    // The clash comes from the second line. From 13:30 the cut by Anna is free, but Ben's colour
    // would run from 14:00 to 15:00 over his cut at 14:00, so every line has to be checked at its
    // own time.
    const Reply conflict = store.patch(id, {{"scheduledAt", apptAt(13, 13, 30)}});
    ASSERT_EQ(conflict.status, 409) << conflict.raw;
    EXPECT_EQ(conflict.body["conflicts"][0]["id"], busy);
    EXPECT_EQ(store.patch(id, {{"scheduledAt", apptAt(13, 15)}}).body, json({{"ok", true}}));
    // The 90 minutes of work move along with the start, from 15:00 to 16:30.
    EXPECT_EQ(store.integer("SELECT end_at FROM appointments WHERE id = ?", {id}), apptSecs(13, 16, 30));
    // The room is held from the start of the appointment, 15:00, although the colour that needs it
    // begins at 15:30. The move has to carry this row along, or the room would stay taken at the
    // old time.
    EXPECT_EQ(store.integer("SELECT start_at FROM appointment_resources WHERE appointment_id = ?", {id}), apptSecs(13, 15));

    EXPECT_EQ(store.patch(id, {{"overrideMinutes", 120}}).status, 200);
    // The override replaces the 90 minutes of the lines: 15:00 plus 120 minutes is 17:00.
    EXPECT_EQ(store.integer("SELECT end_at FROM appointments WHERE id = ?", {id}), apptSecs(13, 17));
    EXPECT_EQ(store.integer("SELECT override_minutes FROM appointments WHERE id = ?", {id}), 120);
    // Both ends of the accepted range, one minute and a whole day; 1441 is refused in the dispatch
    // test.
    for (int minutes : {1, 1440})
        EXPECT_EQ(store.patch(id, {{"overrideMinutes", minutes}}).status, 200) << minutes;
    // Null removes the override, which puts the length back to what the lines need. The room check
    // below counts on that, as its move has to cover 17:30 to 19:00.
    EXPECT_EQ(store.patch(id, {{"overrideMinutes", nullptr}}).status, 200);
    EXPECT_TRUE(store.isNull("SELECT override_minutes FROM appointments WHERE id = ?", {id}));

    // A room taken at the new time refuses the move.
    store.book(store.dan, apptAt(13, 18), {store.line(store.colour, store.cara)});
    // Cara does the colour at 18:00, so neither Anna nor Ben is busy and the staff check passes.
    // The room alone is left to refuse the move.
    const Reply room = store.patch(id, {{"scheduledAt", apptAt(13, 17, 30)}});
    EXPECT_EQ(room.status, 409);
    EXPECT_EQ(room.body, json({{"error", "resource_conflict"}, {"resourceIds", {store.room}}}));

    // A pinned order is resized through its timing, not its length.
    const auto lines = store.lineIds(id);
    // The offsets 0 and 30 are the times the lines would have anyway. What blocks a resize is that
    // they were set, not that they differ.
    ASSERT_EQ(store.patch(id, {{"timing", {{{"id", lines[0]}, {"startOffsetMin", 0}}, {{"id", lines[1]}, {"startOffsetMin", 30}}}}}).status, 200);
    EXPECT_EQ(store.errorOf(store.patch(id, {{"overrideMinutes", 90}})), "explicit_timing");
}

TEST(AppointmentReschedule, APendingCustomerRequestBlocksOnlyChangesThatMoveTheTime) {
    ApptStore store;
    store.useServices = true;
    // Answers yes for every appointment, so the two requests below differ only in whether they
    // change the time.
    store.services.reschedulePending = [](db::AppDatabase&, std::int64_t) { return true; };
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.cut, store.ben)});
    const auto lines = store.lineIds(id);
    // An hour later is a change of time, so the open request blocks it.
    EXPECT_EQ(store.errorOf(store.patch(id, {{"scheduledAt", apptAt(13, 11)}})), "reschedule_request_pending");
    // Giving a side-by-side line to another technician keeps the end where it is.
    const Reply same = store.call("POST", "/api/appointments/" + std::to_string(id) + "/move",
                                  json{{"scheduledAt", apptAt(13, 10)}, {"services", {{{"id", lines[1]}, {"staffId", store.cara}}}}}.dump());
    EXPECT_EQ(same.status, 200) << same.raw;
    EXPECT_EQ(store.integer("SELECT staff_id FROM appointment_services WHERE id = ?", {lines[1]}), store.cara);
    // Also shows that the refused move to 11:00 left no trace.
    EXPECT_EQ(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {id}), apptSecs(13, 10));
}

TEST(AppointmentMove, ReassignsStaffAndRefusesMalformedMoves) {
    ApptStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    const auto other = store.book(store.dan, apptAt(13, 12), {store.line(store.cut, store.ben)});
    const auto lineId = store.lineIds(id).front();
    const std::string path = "/api/appointments/" + std::to_string(id) + "/move";
    // Valid on its own, so each body below that contains it is refused for something else in it.
    const json good{{"id", lineId}, {"staffId", store.ben}};
    // The route accepts just the members it knows: an extra one is refused at the top level and
    // inside a service line. So are an empty list, a line named twice, a line that belongs to
    // another appointment, an unknown staff id and an unreadable time. All share one code.
    const json cases[] = {
        json{{"scheduledAt", apptAt(13, 11)}, {"services", {good}}, {"notes", "x"}},
        json{{"scheduledAt", apptAt(13, 11)}, {"services", json::array()}},
        json{{"scheduledAt", apptAt(13, 11)}, {"services", {{{"id", lineId}, {"staffId", store.ben}, {"x", 1}}}}},
        json{{"scheduledAt", apptAt(13, 11)}, {"services", {good, good}}},
        json{{"scheduledAt", apptAt(13, 11)}, {"services", {{{"id", store.lineIds(other).front()}, {"staffId", store.ben}}}}},
        json{{"scheduledAt", apptAt(13, 11)}, {"services", {{{"id", lineId}, {"staffId", 999}}}}},
        json{{"scheduledAt", "not a time"}, {"services", {good}}},
    };
    for (const auto& body : cases) {
        const Reply r = store.call("POST", path, body.dump());
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_EQ(store.errorOf(r), "invalid_move");
    }
    // Ben has the other cut at 12:00, so this well-formed body gets past the checks above and
    // fails on his calendar. At 11:00 he is free until then, and the same line is accepted.
    const Reply clash = store.call("POST", path, json{{"scheduledAt", apptAt(13, 12)}, {"services", {good}}}.dump());
    EXPECT_EQ(store.errorOf(clash), "staff_conflict");
    const Reply moved = store.call("POST", path, json{{"scheduledAt", apptAt(13, 11)}, {"services", {good}}}.dump());
    ASSERT_EQ(moved.status, 200) << moved.raw;
    EXPECT_EQ(moved.body["scheduledAt"], apptAt(13, 11));
    EXPECT_EQ(moved.body["services"][0]["staffName"], "Ben");
    store.db->execute("UPDATE appointments SET status = 'completed' WHERE id = ?", {id});
    // The body is the one just accepted, so only the status can be the reason for the refusal.
    EXPECT_EQ(store.call("POST", path, json{{"scheduledAt", apptAt(13, 11)}, {"services", {good}}}.dump()).body,
              json({{"error", "invalid_status"}}));
}

TEST(AppointmentResources, ReplacesTheBookingsUnlessTheyAreFull) {
    ApptStore store;
    const auto holder = store.book(store.dan, apptAt(13, 10), {store.line(store.cut, store.ben)});
    // Sets up the clash: the reply is not checked here, but the 409 below depends on the room
    // being taken at 10:00.
    store.patch(holder, {{"resourceIds", {store.room}}});
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    const Reply full = store.patch(id, {{"resourceIds", {store.chairs, store.room}}});
    EXPECT_EQ(full.status, 409);
    // Only the room is named, not the chairs asked for with it, so a client can tell which one to
    // drop.
    EXPECT_EQ(full.body, json({{"error", "resource_conflict"}, {"resourceIds", {store.room}}}));
    // The same resource given twice is booked once.
    const Reply booked = store.patch(id, {{"resourceIds", {store.chairs, store.chairs}}});
    EXPECT_EQ(booked.body["resourceIds"], json::array({store.chairs}));
    // An empty list gives up all resources, while null in the dispatch test means that resources
    // are not part of the request.
    EXPECT_EQ(store.patch(id, {{"resourceIds", json::array()}}).body["resourceIds"], json::array());
}

TEST(AppointmentReassign, KeepsTheEndUnlessTheTimelineChangesAndRefusesBusyStaff) {
    ApptStore store;
    // Two cuts side by side by Anna and Ben: 30 minutes. Both to Anna: one after the other, 60.
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.cut, store.ben)});
    const auto lines = store.lineIds(id);
    // Keeps Cara busy over the same half hour, so giving her the second cut has to fail.
    store.book(store.dan, apptAt(13, 10), {store.line(store.cut, store.cara)});
    const Reply busy = store.patch(id, {{"services", {{{"id", lines[1]}, {"staffId", store.cara}}}}});
    EXPECT_EQ(store.errorOf(busy), "staff_conflict");
    // Ben already has this line. The two cuts stay side by side, and the end stays at 10:30.
    const Reply same = store.patch(id, {{"services", {{{"id", lines[1]}, {"staffId", store.ben}}}}});
    EXPECT_EQ(same.body["endAt"], apptAt(13, 10, 30));
    EXPECT_EQ(same.body["customerId"], store.chloe);
    const Reply serial = store.patch(id, {{"services", {{{"id", lines[1]}, {"staffId", store.anna}}}}});
    ASSERT_EQ(serial.status, 200) << serial.raw;
    EXPECT_EQ(serial.body["endAt"], apptAt(13, 11));
    // Each write raised the version: once for the staff, once more for the end.
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), 3);
}

TEST(AppointmentLineEdit, ChangesStaffOrTimingOfOneLineAndCanPullTheStartForward) {
    ApptStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.colour, store.ben)});
    const auto lines = store.lineIds(id);
    struct Case {
        const char* name;
        json edit;
        int status;
        const char* error;
        // Rows that leave this out expect no field in the reply, which the loop compares as an
        // empty text.
        const char* field = nullptr; // the member a body's fault names
    };
    // The code depends on what is wrong: line, staff and start-guard problems give
    // invalid_edit_line, while a bad offset or length gives invalid_timing. A field is named when
    // one member is missing or malformed, but not for an unknown line or a length out of range.
    // The last row is well formed and gets 409, as the start is 10:00 and the caller saw 10:01.
    const Case refused[] = {
        {"no line", {{"staffId", store.ben}}, 400, "invalid_edit_line", "editLine.lineId"},
        {"staff 0", {{"lineId", lines[0]}, {"staffId", 0}}, 400, "invalid_edit_line", "editLine.staffId"},
        {"staff null", {{"lineId", lines[0]}, {"staffId", nullptr}}, 400, "invalid_edit_line", "editLine.staffId"},
        {"nothing to change", {{"lineId", lines[0]}}, 400, "invalid_edit_line"},
        {"a line of nobody", {{"lineId", 99999}, {"staffId", store.ben}}, 400, "invalid_edit_line"},
        {"a flag without the start seen", {{"lineId", lines[0]}, {"startOffsetMin", 5}, {"moveStartToFirstService", true}}, 400, "invalid_edit_line", "editLine.expectedStart"},
        {"an offset of text", {{"lineId", lines[0]}, {"startOffsetMin", "5"}}, 400, "invalid_timing", "editLine.startOffsetMin"},
        {"a length of 481", {{"lineId", lines[0]}, {"durationOverrideMin", 481}}, 400, "invalid_timing"},
        {"a start moved meanwhile",
         {{"lineId", lines[0]}, {"startOffsetMin", 5}, {"moveStartToFirstService", true}, {"expectedStart", apptAt(13, 10, 1)}},
         409,
         "appointment_time_changed"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply r = store.patch(id, {{"editLine", c.edit}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(store.errorOf(r), c.error);
        EXPECT_EQ(r.body.value("field", ""), c.field ? c.field : "") << r.raw;
    }
    const Reply noop = store.patch(id, {{"editLine", {{"lineId", lines[0]}, {"staffId", store.anna}}}});
    EXPECT_EQ(noop.status, 200);
    // Giving Anna the line she already has writes nothing. The zero also covers the refused edits
    // above, none of which may have raised the version.
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), 0);

    // The cut at 15 and the colour at 40: the start moves 15 minutes later and the lines keep their times.
    ASSERT_EQ(store.patch(id, {{"editLine", {{"lineId", lines[1]}, {"startOffsetMin", 40}}}}).status, 200);
    // The caller has to send the start it saw, because the move shifts the base that all offsets
    // count from. If the start had changed meanwhile, the lines would land at other times than the
    // user chose.
    const Reply pulled = store.patch(id, {{"editLine",
                                           {{"lineId", lines[0]},
                                            {"startOffsetMin", 15},
                                            {"moveStartToFirstService", true},
                                            {"expectedStart", apptAt(13, 10)}}}});
    ASSERT_EQ(pulled.status, 200) << pulled.raw;
    EXPECT_EQ(pulled.body["startMovedMin"], 15);
    EXPECT_EQ(pulled.body["scheduledAt"], apptAt(13, 10, 15));
    // With the start 15 minutes later each offset drops by 15: the cut goes from 15 to 0 and the
    // colour from 40 to 25. On the clock they stay at 10:15 and 10:40.
    EXPECT_EQ(pulled.body["services"][0]["startOffsetMin"], 0);
    EXPECT_EQ(pulled.body["services"][1]["startOffsetMin"], 25);
    // The colour is still the last to finish, at 10:40 plus 60 minutes.
    EXPECT_EQ(pulled.body["endAt"], apptAt(13, 11, 40));

    // A checked-in line keeps its technician; its timing may still change.
    store.db->execute("UPDATE appointments SET status = 'checked_in' WHERE id = ?", {id});
    EXPECT_EQ(store.errorOf(store.patch(id, {{"editLine", {{"lineId", lines[0]}, {"staffId", store.cara}}}})), "invalid_status");
    // Null takes the length override off and is accepted, unlike a null staffId, which is refused
    // above.
    EXPECT_EQ(store.patch(id, {{"editLine", {{"lineId", lines[0]}, {"durationOverrideMin", nullptr}}}}).status, 200);
}

TEST(AppointmentPreview, SuggestsFreeStartsAndNamesBusyStaffWithoutWriting) {
    ApptStore store;
    // Sets the step in which free starts are searched, so the suggestions below can be worked out
    // exactly.
    store.db->execute("UPDATE store_settings SET appt_slot_interval_minutes = 30");
    const auto id = store.book(store.chloe, apptAt(13, 9), {store.line(store.cut, store.anna)});
    store.book(store.dan, apptAt(13, 10), {store.line(store.colour, store.anna)});
    // Taken after the settings and both bookings are in place, so the comparison at the end covers
    // the previews alone.
    const auto before = store.footprint();
    const std::string path = "/api/appointments/" + std::to_string(id) + "/preview";
    const Reply r = store.call("POST", path, json{{"reschedule", {{"scheduledAt", apptAt(13, 10, 30)}}}}.dump());
    // The preview itself succeeds, so the status is 200 even when the change would be refused. The
    // answer is in ok and refusal.
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["ok"], false);
    EXPECT_EQ(r.body["refusal"]["code"], "staff_conflict");
    EXPECT_EQ(r.body["refusal"]["conflicts"][0]["staffName"], "Anna");
    // Outward from 10:30 in 30-minute steps: 11:00, 10:00 (busy), 11:30, 09:30, ...; 09:00 is the current start.
    EXPECT_EQ(r.body["suggestions"][0], apptAt(13, 11));
    EXPECT_EQ(r.body["suggestions"][1], apptAt(13, 11, 30));
    EXPECT_EQ(r.body["suggestions"][2], apptAt(13, 9, 30));
    // The search goes on past the three checked here until it has six free starts.
    EXPECT_EQ(r.body["suggestions"].size(), 6u);

    const auto lineId = store.lineIds(id).front();
    // The offset of 60 puts Anna's cut at 10:00, the start of her colour for Dan. Ben is asked
    // about twice and is free, so he must not be listed; Anna is busy and must appear once.
    const Reply edit = store.call("POST", path,
                                  json{{"editLine", {{"lineId", lineId}, {"startOffsetMin", 60}}},
                                       {"alsoStaffIds", {store.ben, store.anna, store.ben}}}
                                      .dump());
    ASSERT_EQ(edit.status, 200) << edit.raw;
    EXPECT_EQ(edit.body["ok"], false);
    EXPECT_EQ(edit.body["refusal"]["code"], "staff_conflict");
    EXPECT_EQ(edit.body["busyStaff"].size(), 1u);
    EXPECT_EQ(edit.body["busyStaff"][0]["staffId"], store.anna);
    // An unknown member or a body that is not an object gives the code alone. A member of the
    // wrong kind is also named, with its index inside a list: the text "1" is not taken as an id.
    const std::pair<json, json> unsupported[] = {
        {json{{"reschedule", {{"scheduledAt", apptAt(13, 9)}}}, {"x", 1}}, json{{"error", "unsupported_preview"}}},
        {json{{"editLine", json::object()}, {"alsoStaffIds", {"1"}}},
         json{{"error", "unsupported_preview"}, {"field", "alsoStaffIds[0]"}}},
        {json{{"reschedule", {{"scheduledAt", "13 March"}}}},
         json{{"error", "unsupported_preview"}, {"field", "reschedule.scheduledAt"}}},
        {json::array(), json{{"error", "unsupported_preview"}}},
    };
    for (const auto& [body, reply] : unsupported)
        EXPECT_EQ(store.call("POST", path, body.dump()).body, reply) << body.dump();
    EXPECT_EQ(store.footprint(), before);
}

TEST(AppointmentDelete, ErasesALocalAppointmentButNotOneAVisitTicketStillHolds) {
    ApptStore store;
    store.needs(store.cut, store.room);
    // The second line belongs to guest 1, for whom booking creates a customer row of its own.
    const auto id = store.book(store.chloe, apptAt(13, 10),
                               {store.line(store.cut, store.anna), {{"serviceId", store.cut}, {"staffId", store.ben}, {"guestIndex", 1}}},
                               {{"guests", {{{"guestIndex", 1}}}}});
    // Has to be read before the delete, since the guest row that leads to this customer goes away
    // with the appointment.
    const auto guest = store.integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {id});
    const auto ticket = store.insert("INSERT INTO tickets (status, appointment_id, created_at) VALUES ('waiting', ?, 0)", {id});
    const Reply held = store.call("DELETE", "/api/appointments/" + std::to_string(id));
    EXPECT_EQ(held.status, 409);
    EXPECT_EQ(store.errorOf(held), "appointment_has_live_ticket");
    EXPECT_EQ(store.count("appointments"), 1);

    // A voided ticket no longer blocks the delete, although it still points to the appointment.
    store.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {ticket});
    EXPECT_EQ(store.call("DELETE", "/api/appointments/" + std::to_string(id)).body, json({{"ok", true}}));
    for (const char* table : {"appointments", "appointment_services", "appointment_guests", "appointment_resources"})
        EXPECT_EQ(store.count(table), 0) << table;
    // The customer row itself stays and is only marked, so the id can still be looked up after the
    // appointment is gone.
    EXPECT_FALSE(store.isNull("SELECT deleted_at FROM customers WHERE id = ?", {guest})) << "the unused placeholder retires";
    EXPECT_EQ(store.text("SELECT action FROM audit_log WHERE entity_type = 'appointment' AND entity_id = ?", {id}), "delete");
    // Deleting what is already gone answers the same as the first time, so a client may repeat the
    // request.
    EXPECT_EQ(store.call("DELETE", "/api/appointments/" + std::to_string(id)).body, json({{"ok", true}}));

    // An online booking stays on record, cancelled, its held deposit refunded in full.
    const auto online = store.book(store.chloe, apptAt(13, 12), {store.line(store.cut, store.anna)});
    // The booking id is what makes this an online booking here; it was made like the local one
    // above. The deposit is still held rather than captured, and the whole 1500 cents are written
    // as the refund.
    store.db->execute("UPDATE appointments SET cloud_booking_id = 'bk-9', deposit_amount_cents = 1500, deposit_status = 'held' "
                      "WHERE id = ?",
                      {online});
    EXPECT_EQ(store.call("DELETE", "/api/appointments/" + std::to_string(online)).status, 200);
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {online}), "cancelled");
    EXPECT_EQ(store.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {online}), 1500);
}

TEST(AppointmentSeries, ScopeChangesTheChosenOccurrences) {
    ApptStore store;
    const Reply series = store.post("/api/appointments/recurring", {{"customerId", store.chloe},
                                                                    {"scheduledAt", apptAt(13, 10)},
                                                                    {"recurrence", "weekly"},
                                                                    {"occurrences", 5},
                                                                    {"services", {store.line(store.cut, store.anna)}}});
    ASSERT_EQ(series.status, 201) << series.raw;
    std::vector<std::int64_t> ids;
    for (const auto& o : series.body["occurrences"])
        ids.push_back(o["appointmentId"].get<std::int64_t>());
    // Puts an occurrence in the middle of the range that the cancel below must step over.
    store.db->execute("UPDATE appointments SET status = 'checked_in' WHERE id = ?", {ids[3]});
    const auto scope = [&](std::int64_t id, const json& body) {
        return store.call("PATCH", "/api/appointments/" + std::to_string(id) + "/series-scope", body.dump());
    };
    // Both refusals ask for every occurrence, so if one were applied in part, the statuses
    // compared at the end would differ.
    EXPECT_EQ(scope(ids[1], {{"scope", "all"}, {"updates", {{"status", "scheduled"}}}}).body,
              json({{"error", "use_update_endpoint_to_revive"}}));
    EXPECT_EQ(store.errorOf(scope(ids[1], {{"scope", "all"}, {"updates", {{"status", "checked_in"}}}})), "unsupported_status");
    const Reply r = scope(ids[2], {{"scope", "this_and_following"}, {"updates", {{"status", "cancelled"}, {"cancelReason", "moved"}}}});
    EXPECT_EQ(r.status, 200);
    // The reply is empty even though one occurrence was passed over, so a caller has to read the
    // series again to see what changed.
    EXPECT_EQ(r.body, json::object());
    std::vector<std::string> statuses;
    for (const auto id : ids)
        statuses.push_back(*store.text("SELECT status FROM appointments WHERE id = ?", {id}));
    // Counted from the third occurrence: the two before it are out of scope, the third and fifth
    // are cancelled, and the fourth keeps its check-in.
    EXPECT_EQ(statuses, (std::vector<std::string>{"scheduled", "scheduled", "cancelled", "checked_in", "cancelled"}));
    // An unknown appointment is answered with 404 even when the body has no updates.
    EXPECT_EQ(scope(99999, {{"scope", "all"}}).status, 404);
}

} // namespace
} // namespace glimmerpad::test
