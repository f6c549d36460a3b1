// Changes of bookings already in the store, applied in a pinned time zone: a customer's reschedule
// of one person or a party (moved, waiting for the desk, declined by the store), redeliveries and
// expired holds, cancellations and expiries, and the reschedule requests the appointment reads show.

#include "core/appointments/appointment_fixture.h"
#include "core/booking/pending_reschedule.h"
#include "core/observability/obs_test_logger.h"
#include "core/online_booking/booking_intent_applier.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::BookingIntentApplier;
using online_booking::BookingOutboxItem;

// An instant of March 2025 in New York (UTC-4 since the 9th), as the cloud writes it.
std::string nyUtc(int day, int hour, int minute = 0) {
    // The fixed four-hour shift holds from the 9th, when daylight time starts, and for hours below
    // 20; a later hour would give an hour of 24 or more instead of rolling into the next day. For
    // example, nyUtc(14, 11) gives 2025-03-14T15:00:00Z.
    char text[32];
    std::snprintf(text, sizeof text, "2025-03-%02dT%02d:%02d:00Z", day, hour + 4, minute);
    return text;
}

// Each test gets a fresh store with the process zone pinned first: members are built in
// declaration order and destroyed in reverse, so the zone is set before the store exists and
// outlives it. The tests write rows directly, send an intent through apply, and read the tables
// back.
struct Changes : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    ObsTestLogger obs;
    // The applier takes its clock as a function, fixed here at kApptNow, so that hold expiry does
    // not depend on the day the tests run. It logs through obs, which must therefore be declared
    // before it.
    BookingIntentApplier applier{"dev-primary", obs.logger,
                                 [] { return db::DateTime::fromMsSinceEpoch(kApptNow.toMSecsSinceEpoch()); }};
    // Automatic sequence numbers start at 101, well above the small ones some tests pass by hand.
    std::int64_t seq = 100;

    // All three staff work every weekday from minute 540 to 1080, that is 09:00 to 18:00. The
    // hours used below lie inside that shift, so an expected conflict comes from another
    // appointment or from the requested window, not from the schedule.
    Changes() {
        for (const std::int64_t staff : {s.anna, s.ben, s.cara})
            for (int day = 1; day <= 7; ++day)
                s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                              "VALUES (?, ?, 540, 1080, 0)",
                              {staff, std::int64_t(day)});
    }
    // A confirmed online booking: a half-hour cut with Anna on the 13th at 10:00 (and a guest's, for a party).
    std::int64_t confirmed(const std::string& bookingId, bool party = false) {
        // The appointment is written without any booking_requests row, so a request found later
        // was made by the applier or by the test itself. The cloud_booking_id is what ties the
        // appointment to the intents.
        const std::int64_t id = s.insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, "
                                         "cloud_booking_id) VALUES (?, ?, ?, 'scheduled', ?)",
                                         {s.chloe, apptSecs(13, 10), apptSecs(13, 10, 30), bookingId});
        s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order, guest_index) "
                      "VALUES (?, ?, ?, 0, 0)",
                      {id, s.cut, s.anna});
        // The guest's line runs beside the customer's in the same half hour, with Ben instead of
        // Anna, so the end time stays as it is. guest_index 1 joins the service line to Dan's row
        // in appointment_guests.
        if (party) {
            s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order, guest_index) "
                          "VALUES (?, ?, ?, 1, 1)",
                          {id, s.cut, s.ben});
            s.db->execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                          {id, s.dan});
        }
        return id;
    }
    // Occupies a staff member for the first half of the given hour. The appointment has no
    // cloud_booking_id, so no intent can match it and it only stands in the way.
    std::int64_t busy(std::int64_t staff, int day, int hour) {
        const std::int64_t id = s.insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (?, ?, "
                                         "?, 'scheduled')",
                                         {s.dan, apptSecs(day, hour), apptSecs(day, hour, 30)});
        s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) VALUES (?, ?, ?, 0)",
                      {id, s.cut, staff});
        return id;
    }
    // Passing 0 for at takes the next number from seq; any other value is used as given and leaves
    // seq untouched. After an automatic call seq is therefore the number just sent, which the
    // tests compare with last_intent_seq.
    void apply(const std::string& intent, const std::string& bookingId, ordered_json payload, std::int64_t at = 0) {
        BookingOutboxItem item;
        item.seq = at ? at : ++seq;
        item.intent = intent;
        item.bookingId = bookingId;
        item.payload = std::move(payload);
        applier.apply(*s.db, item);
    }
    // The end lies in the same hour as the start and minutes is its minute, not a length added to
    // the start: moveTo(14, 11, staff) asks for 11:00 to 11:30, and minutes 0 makes start and end
    // equal, the empty window of the table below.
    static ordered_json moveTo(int day, int hour, std::int64_t staff, int minutes = 30) {
        return {{"requestedStart", nyUtc(day, hour)},
                {"requestedEnd", nyUtc(day, hour, minutes)},
                {"staffId", staff},
                {"timezone", "America/New_York"}};
    }
    // The column name is pasted into the statement and only the booking id is bound, so what must
    // be a literal from the tests. A lookup without a value reads as "-", which equals no expected
    // status and so fails the comparison visibly.
    std::string request(const std::string& bookingId, const std::string& what) {
        return s.text("SELECT " + what + " FROM booking_requests WHERE cloud_booking_id = ?", {bookingId}).value_or("-");
    }
    std::int64_t requestInt(const std::string& bookingId, const std::string& what) {
        return s.integer("SELECT " + what + " FROM booking_requests WHERE cloud_booking_id = ?", {bookingId});
    }
    // Counts over the whole store, not for one booking, so it suits tests that raise few bells;
    // the table tests filter by key or appointment instead.
    std::int64_t bells(const std::string& type) {
        return s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = ?", {type});
    }
};

// Runs each case through the same path: set auto-confirm, place a confirmed booking at 09:00, ask
// for the case's hour, then check the request, the appointment, the audit log and the bells
// together. An outcome is right only if all of these agree.
TEST_F(Changes, AReschedulesOutcomeFollowsTheStoresRules) {
    struct Case {
        const char* name;
        bool group;
        bool party;
        bool autoConfirm;
        int hour;
        int minutes;
        bool staffBusy;
        std::string status;
        bool conflict;
        bool moved;
    };
    // With auto-confirm on, a free request is accepted and a conflicting one rejected; with it off
    // both stay pending and the conflict is only flagged. A party sent with the single-person
    // intent waits even when free, because only the group intent carries every person's services.
    const std::vector<Case> cases = {
        {"free: moved in place", false, false, true, 11, 30, false, "accepted", false, true},
        {"auto-confirm off: waits", false, false, false, 11, 30, false, "pending", false, false},
        {"a party waits, however free", false, true, true, 11, 30, false, "pending", false, false},
        {"the stylist is busy: declined", false, false, true, 11, 30, true, "rejected", true, false},
        {"an empty window: declined", false, false, true, 11, 0, false, "rejected", true, false},
        {"an empty window, auto-confirm off: waits flagged", false, false, false, 11, 0, false, "pending", true, false},
        {"a free party: moved in place", true, true, true, 11, 30, false, "accepted", false, true},
        {"a party over its limits: declined", true, true, true, 11, 0, false, "rejected", true, false},
        {"a party, auto-confirm off: waits", true, true, false, 11, 30, false, "pending", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "bk-" + std::to_string(++n);
        // The cases share one store, so the setting is written every time; otherwise a case would
        // inherit the value of the one before.
        s.db->execute("UPDATE store_settings SET booking_auto_confirm = ?", {std::int64_t(c.autoConfirm ? 1 : 0)});
        // Spreads the cases over the 13th to the 17th: n = 1 gives the 14th and n = 5 the 13th.
        // The day repeats after five cases, so n = 6 is on the 14th again, beside the rows n = 1
        // left there. Keep this in mind when adding a case.
        const int day = 13 + n % 5;
        const std::int64_t appointment = confirmed(id, c.party);
        // Moves the booking from the 13th at 10:00 to 09:00 on the case's own day, so the old time
        // always differs from the requested 11:00 and a move can be told from no move.
        s.db->execute("UPDATE appointments SET scheduled_at = ?, end_at = ? WHERE id = ?",
                      {apptSecs(day, 9), apptSecs(day, 9, 30), appointment});
        if (c.staffBusy)
            busy(s.anna, day, c.hour);
        // Read after the setup's own UPDATE, so that the comparison below counts only what the
        // applier does.
        const std::int64_t version = s.integer("SELECT version FROM appointments WHERE id = ?", {appointment});
        ordered_json payload = moveTo(day, c.hour, s.anna, c.minutes);
        // A group payload names a service line per person. The first has no guestIndex and belongs
        // to the customer, stored with guest_index 0; the second points to guest 1, as confirmed
        // stored it for Ben.
        if (c.group) {
            payload["services"] = ordered_json::array({{{"serviceId", s.cut}, {"staffId", s.anna}, {"sortOrder", 0}},
                                                       {{"serviceId", s.cut}, {"staffId", s.ben}, {"sortOrder", 1}, {"guestIndex", 1}}});
            payload["guests"] = ordered_json::array({{{"guestIndex", 1}, {"name", "Dan"}}});
        }
        apply(c.group ? "group_rescheduled" : "rescheduled", id, payload);
        EXPECT_EQ(request(id, "status"), c.status);
        EXPECT_EQ(requestInt(id, "has_conflict"), c.conflict ? 1 : 0);
        // The request row is new, since confirmed writes none, and it must point back to the
        // appointment it wants to move. That link is present whatever the outcome.
        EXPECT_EQ(requestInt(id, "reschedule_of_appointment_id"), appointment);
        EXPECT_EQ(requestInt(id, "last_intent_seq"), seq);
        EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {appointment}),
                  c.moved ? apptSecs(day, c.hour) : apptSecs(day, 9));
        // A move raises the version by exactly one, and a request that waits or is declined leaves
        // it alone, so nobody sees a change that did not happen.
        EXPECT_EQ(s.integer("SELECT version FROM appointments WHERE id = ?", {appointment}), version + (c.moved ? 1 : 0));
        const bool declined = c.status == "rejected";
        // Only a decline sets this mark; accepted and waiting requests must leave it null.
        EXPECT_EQ(s.isNull("SELECT cloud_reject_pending_since FROM booking_requests WHERE cloud_booking_id = ?", {id}),
                  !declined);
        // The audit entry is filed under the id of the request row, not of the appointment.
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'booking_auto_declined' AND entity_id = ?",
                            {requestInt(id, "id")}),
                  declined ? 1 : 0);
        // The dedup key holds the requested start with milliseconds: the first 19 characters drop
        // the Z and .000Z is added. For n = 1 it is bk-1:rescheduled:2025-03-14T15:00:00.000Z.
        const std::string key = id + ":rescheduled:" + nyUtc(day, c.hour).substr(0, 19) + ".000Z";
        // The same key serves both outcomes and only the type differs: booking_confirmed after a
        // move, booking_request while it waits. A decline raises neither, but the separate bell
        // checked next, which is found by the appointment's id.
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_notifications WHERE dedup_key = ? AND type = ?",
                            {key, std::string(c.moved ? "booking_confirmed" : "booking_request")}),
                  c.status == "rejected" ? 0 : 1);
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = 'booking_reschedule_declined' AND "
                            "related_id = ?",
                            {appointment}),
                  declined ? 1 : 0);
    }
}

// An intent is applied only if its seq is higher than the last one recorded for the booking and
// its hold has not run out. The test passes seq by hand to place each delivery before, at or after
// that mark.
TEST_F(Changes, ARedeliveryOrAnExpiredHoldWritesNothing) {
    confirmed("bk-1");
    apply("rescheduled", "bk-1", moveTo(14, 11, s.anna), 10);
    ASSERT_EQ(request("bk-1", "status"), "accepted");
    const auto before = s.footprint();
    const std::int64_t bellCount = s.count("app_notifications");
    // The repeats ask for the 15th rather than the 14th, so that applying one by mistake would
    // show in the appointment's time. One carries the same seq and the other an older one, under
    // the other reschedule intent.
    apply("rescheduled", "bk-1", moveTo(15, 11, s.anna), 10);
    apply("group_rescheduled", "bk-1", moveTo(15, 11, s.anna), 9);
    EXPECT_EQ(s.footprint(), before);
    EXPECT_EQ(s.count("app_notifications"), bellCount);
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE cloud_booking_id = 'bk-1'"), apptSecs(14, 11));

    ordered_json late = moveTo(15, 11, s.anna);
    late["holdExpiresAt"] = "2025-03-12T07:59:00"; // a minute before the store's now, local time
    // Seq 11 is newer than the recorded 10, so here only the expired hold can stop the intent.
    apply("rescheduled", "bk-1", late, 11);
    EXPECT_EQ(s.footprint(), before);
    // A dropped intent does not advance the recorded seq.
    EXPECT_EQ(requestInt("bk-1", "last_intent_seq"), 10);
    // Exactly one event is expected although three intents wrote nothing: the two redeliveries are
    // skipped without a booking_intent_dropped event, and only the expired hold logs one.
    int dropped = 0;
    for (const auto& event : obs.events())
        if (event.value("type", "") == "booking_intent_dropped") {
            ++dropped;
            EXPECT_EQ(event["context"].value("reason", ""), "hold_expired");
        }
    EXPECT_EQ(dropped, 1);

    // 12:01 UTC is 08:01 in New York, a minute after the store's now, so the otherwise identical
    // request goes through.
    late["holdExpiresAt"] = "2025-03-12T12:01:00Z";
    apply("rescheduled", "bk-1", late, 12);
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE cloud_booking_id = 'bk-1'"), apptSecs(15, 11))
        << "a hold still running";
}

// Here the booking is still a request and has no appointment, so the reschedule rewrites the
// waiting row itself instead of moving anything.
TEST_F(Changes, ARequestNotYetBookedTakesTheNewTimeAndKeepsItsServices) {
    // The row differs from the coming payload in zone, service and staff, and has a guest the
    // payload lacks, so each check below shows which side won.
    s.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, timezone, services_json, "
             "guests_json, status, created_at) VALUES ('bk-r', ?, ?, 'Europe/Paris', ?, ?, 'pending', 0)",
             {apptSecs(13, 10), apptSecs(13, 11),
              R"([{"serviceId":)" + std::to_string(s.colour) + R"(,"staffId":)" + std::to_string(s.anna) + R"(,"sortOrder":0}])",
              std::string(R"([{"guestIndex":1,"name":"Bo"}])")});
    busy(s.cara, 14, 12);
    ordered_json payload = moveTo(14, 12, s.cara);
    // These services must be ignored. If they were taken over, the request would turn from a
    // colour into a cut with Ben.
    payload["services"] = ordered_json::array({{{"serviceId", s.cut}, {"staffId", s.ben}, {"sortOrder", 0}}});
    apply("rescheduled", "bk-r", payload);
    EXPECT_EQ(request("bk-r", "status"), "pending");
    EXPECT_EQ(requestInt("bk-r", "requested_start"), apptSecs(14, 12));
    // The service and its order are kept, while the staff member becomes Cara from the payload's
    // top-level staffId. The text is compared exactly, so the order of the members counts too.
    EXPECT_EQ(request("bk-r", "services_json"),
              R"([{"serviceId":)" + std::to_string(s.colour) + R"(,"staffId":)" + std::to_string(s.cara) + R"(,"sortOrder":0}])");
    EXPECT_EQ(requestInt("bk-r", "has_conflict"), 1) << "Cara is busy then";
    // The payload says America/New_York, yet the zone stored with the request stays.
    EXPECT_EQ(request("bk-r", "timezone"), "Europe/Paris");
    EXPECT_EQ(request("bk-r", "guests_json"), R"([{"guestIndex":1,"name":"Bo"}])");
    EXPECT_EQ(bells("booking_request"), 1);
}

// The outcome depends on the appointment's status and on the request row together, so each case
// sets up both, sends an intent with an empty payload and checks both afterwards, along with the
// room and the bells.
TEST_F(Changes, CancellationsAndExpiriesFollowTheBookingsState) {
    struct Case {
        const char* name;
        std::string intent;
        std::string appointment; // its status, "" for none
        std::string requestStatus; // the booking's request row before, "" for none
        bool tiedPending;          // the pending row records a reschedule of the appointment
        std::string appointmentAfter;
        std::string requestAfter;
        std::string bell;
    };
    // A cancellation closes the request and cancels the appointment unless the customer is already
    // checked in. An expiry ends a waiting request and leaves the appointment; without a request
    // it cancels the appointment. Once the store has accepted the reschedule, an expiry changes
    // neither and only raises a bell.
    const std::vector<Case> cases = {
        {"cancelled, scheduled", "cancelled", "scheduled", "pending", true, "cancelled", "cancelled", "booking_cancelled"},
        {"cancelled, checked in", "cancelled", "checked_in", "pending", true, "checked_in", "cancelled", ""},
        {"cancelled, no appointment", "cancelled", "", "pending", false, "", "cancelled", ""},
        {"expired with a reschedule waiting", "expired", "scheduled", "pending", true, "scheduled", "expired", ""},
        {"expired after an accepted reschedule", "expired", "scheduled", "accepted", true, "scheduled", "accepted",
         "booking_reschedule_expired_after_accept"},
        {"expired, nothing else", "expired", "scheduled", "", false, "cancelled", "", "booking_cancelled"},
        {"expired, no appointment", "expired", "", "pending", false, "", "expired", ""},
        {"a reschedule's hold ran out", "reschedule_expired", "scheduled", "pending", true, "scheduled", "expired", ""},
        {"a reschedule's hold ran out after the store accepted it", "reschedule_expired", "scheduled", "accepted", true,
         "scheduled", "accepted", "booking_reschedule_expired_after_accept"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "bk-c" + std::to_string(++n);
        std::int64_t appointment = 0;
        if (!c.appointment.empty()) {
            appointment = confirmed(id);
            s.db->execute("UPDATE appointments SET status = ? WHERE id = ?", {c.appointment, appointment});
            // Gives the appointment a room, so the test can see whether a cancellation frees it.
            s.db->execute("INSERT INTO appointment_resources (device_id, appointment_id, resource_id, start_at, end_at) "
                          "VALUES ('x', ?, ?, ?, ?)",
                          {appointment, s.room, apptSecs(13, 10), apptSecs(13, 10, 30)});
        }
        // The link to the appointment is null when the case has no appointment, since an id of 0
        // would point to no row.
        if (!c.requestStatus.empty())
            s.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, status, "
                     "created_at, reschedule_of_appointment_id) VALUES (?, ?, ?, '[]', ?, 0, ?)",
                     {id, apptSecs(14, 10), apptSecs(14, 11), c.requestStatus,
                      c.tiedPending && appointment ? db::SqlValue(appointment) : db::SqlValue(nullptr)});
        const std::int64_t bellsBefore = s.count("app_notifications");
        apply(c.intent, id, ordered_json::object());
        if (appointment) {
            EXPECT_EQ(s.text("SELECT status FROM appointments WHERE id = ?", {appointment}), c.appointmentAfter);
            // The room is released only when the appointment ends up cancelled; a checked-in
            // customer keeps it.
            EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", {appointment}),
                      c.appointmentAfter == "cancelled" ? 0 : 1);
        }
        if (!c.requestStatus.empty()) {
            EXPECT_EQ(request(id, "status"), c.requestAfter);
        }
        // Compared as a difference because bells from earlier cases remain in the shared store.
        EXPECT_EQ(s.count("app_notifications") - bellsBefore, c.bell.empty() ? 0 : 1);
        if (!c.bell.empty()) {
            EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = ? AND related_id = ?", {c.bell, appointment}),
                      1);
        }
        if (!c.bell.empty()) {
            // The repeat gets a new, higher seq, so it cannot be dismissed as an old delivery; the
            // state left by the first one has to prevent the second bell.
            apply(c.intent, id, ordered_json::object());
            EXPECT_EQ(s.count("app_notifications") - bellsBefore, 1) << "a repeat raises no second bell";
        }
    }
}

// After an accepted reschedule the cloud may report the start it went back to. The test sends
// three such starts against an appointment on the 13th at 10:00: the same instant, a different one
// and an unreadable one.
TEST_F(Changes, TheCloudsRestoredStartDecidesTheBellAfterAnAcceptedReschedule) {
    const std::int64_t appointment = confirmed("bk-x");
    s.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, status, "
             "created_at, reschedule_of_appointment_id) VALUES ('bk-x', ?, ?, '[]', 'accepted', 0, ?)",
             {apptSecs(13, 10), apptSecs(13, 10, 30), appointment});
    // 10:00 at offset -04:00 is 14:00 UTC, the appointment's own start, so store and cloud agree
    // and no bell is needed. The comparison has to be between instants, not texts.
    apply("reschedule_expired", "bk-x", {{"restoredStart", "2025-03-13T10:00:00-04:00"}});
    EXPECT_EQ(s.count("app_notifications"), 0) << "the same instant";
    // The 12th at 09:00 differs from the appointment's start, so the staff are told that the cloud
    // restored another time.
    apply("reschedule_expired", "bk-x", {{"restoredStart", nyUtc(12, 9)}});
    EXPECT_EQ(bells("booking_reschedule_restored_after_accept"), 1);
    // A number is not a time, so it counts as no restored start and gives the general bell, as the
    // empty payload does in the table above.
    apply("reschedule_expired", "bk-x", {{"restoredStart", 5}});
    EXPECT_EQ(bells("booking_reschedule_expired_after_accept"), 1);
}

// A pending request is found for an appointment either through reschedule_of_appointment_id or, if
// that is null, through the shared cloud booking id. The three bookings cover both ways and the
// case of no request.
TEST_F(Changes, TheAppointmentReadsShowAPendingReschedule) {
    const std::int64_t tied = confirmed("bk-t");
    const std::int64_t legacy = confirmed("bk-l");
    const std::int64_t none = confirmed("bk-n");
    s.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, status, "
             "created_at, reschedule_of_appointment_id) VALUES ('bk-t', ?, ?, '[]', 'pending', 0, ?)",
             {apptSecs(14, 10), apptSecs(14, 11), tied});
    // Leaves reschedule_of_appointment_id null, so only the booking id bk-l can lead to the
    // appointment.
    s.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, status, "
             "created_at) VALUES ('bk-l', ?, ?, '[]', 'pending', 0)",
             {apptSecs(15, 10), apptSecs(15, 11)});
    const auto rows = s.db->appointments().select(db::Where("id IN (?, ?, ?)", {tied, legacy, none}), "ORDER BY id");
    const auto found = booking::rescheduleRequestsOf(*s.db, rows);
    // The result is keyed by appointment id and has no entry for an appointment without a request,
    // so callers must look before using at().
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(tied).pending->cloudBookingId, "bk-t");
    EXPECT_EQ(found.at(legacy).pending->cloudBookingId, "bk-l");
    // With a single request, the last one and the pending one are the same row.
    EXPECT_EQ(found.at(legacy).last->id, found.at(legacy).pending->id);
    EXPECT_FALSE(found.count(none));
    // Through the appointment routes, which the device reads.
    const auto shown = s.appointment(tied);
    EXPECT_EQ(shown["pendingRescheduleRequestId"], found.at(tied).pending->id);
    // The 14th at 10:00 in New York is 14:00 UTC, and the route writes it with milliseconds.
    EXPECT_EQ(shown["pendingRescheduleStart"], "2025-03-14T14:00:00.000Z");
    EXPECT_TRUE(s.appointment(none)["pendingRescheduleRequestId"].is_null());
}

} // namespace
} // namespace glimmerpad::test
