// The booking request inbox on the primary, through the whole pipeline in a pinned time zone: the
// pending and closed lists and one request, accepting (a new booking, a reschedule, the customer
// questions, conflicts and force) and rejecting (the reject mark, legacy reschedules).

#include "core/appointments/appointment_fixture.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Requests and clashing appointments are written straight into the tables, and the routes are then
// called through the pipeline with a token that holds manageBookingRequests. The replies and the
// tables are both checked, as a right answer alone does not show what was written.
struct Inbox : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    std::string token;
    std::vector<std::string> kicked;

    Inbox() {
        // The fixture's own desk token lacks this permission; the list test uses it to get a 403.
        token = s.fx.tokens.mint({network::Permission::manageBookingRequests}, true, 8, 43200s).token;
        // Everyone works 09:00 to 18:00 every day.
        for (const std::int64_t staff : {s.anna, s.ben, s.cara})
            for (int day = 1; day <= 7; ++day)
                s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                              "VALUES (?, ?, 540, 1080, 0)",
                              {staff, std::int64_t(day)});
    }
    // The pipeline again, with a reject kick that records what it is told.
    void recordKicks() {
        // The hook is part of what the pipeline is built from, so the pipeline is built again with
        // it. A test has to call this before its first reject, or that kick goes unrecorded.
        network::ServerDeps deps = s.fx.deps();
        deps.onRejectBooking = [this](const std::string& id) { kicked.push_back(id); };
        s.pipeline = network::buildPipeline(deps, s.fx.routes());
    }
    // One entry of services_json as text; the callers add the brackets and commas. Guest 0 and
    // requested false leave their members out entirely, as the tests compare the stored line word
    // for word.
    static std::string line(std::int64_t service, std::int64_t staff, std::int64_t guest = 0, std::int64_t sort = 0,
                            bool requested = false) {
        ordered_json out{{"serviceId", service}, {"staffId", staff}, {"sortOrder", sort}};
        if (guest)
            out["guestIndex"] = guest;
        if (requested)
            out["staffRequested"] = true;
        return out.dump();
    }
    // Writes a request as if it had already been received. A createdAt of 0 means 07:00 on 12
    // March, an hour before the fixture's present. An empty cloudId stands for a request the cloud
    // does not know.
    std::int64_t request(const std::string& cloudId, std::int64_t start, std::int64_t end, const std::string& lines,
                         const std::string& status = "pending", std::int64_t createdAt = 0) {
        return s.insert("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, timezone, "
                        "services_json, customer_name, customer_phone, status, created_at, phone_verified) VALUES (?, ?, ?, "
                        "'America/New_York', ?, 'Ada Lane', '5550109999', ?, ?, 1)",
                        {cloudId, start, end, lines, status, createdAt ? createdAt : apptSecs(12, 7)});
    }
    // A scheduled half-hour cut of the staff member, written straight to the store.
    std::int64_t busy(std::int64_t staff, int day, int hour, const std::string& status = "scheduled") {
        const std::int64_t id = s.insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (?, ?, "
                                         "?, ?)",
                                         {s.dan, apptSecs(day, hour), apptSecs(day, hour, 30), status});
        // The stylist is tied to the time by this line; the appointment row alone names no staff
        // member and would make nobody busy.
        s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) VALUES (?, ?, ?, 0)",
                      {id, s.cut, staff});
        return id;
    }
    // Each call carries the permitted token. To test another one, use s.call directly.
    Reply call(const std::string& method, const std::string& target, const std::string& body = {}) {
        return s.call(method, target, body, token);
    }
    Reply accept(std::int64_t id, const std::string& body = {}) {
        return call("POST", "/api/booking-requests/" + std::to_string(id) + "/accept", body);
    }
    Reply reject(std::int64_t id) { return call("POST", "/api/booking-requests/" + std::to_string(id) + "/reject"); }
    // A missing request gives an empty string, which equals none of the statuses and so fails the
    // comparison.
    std::string status(std::int64_t id) {
        return s.text("SELECT status FROM booking_requests WHERE id = ?", {id}).value_or("");
    }
};

TEST_F(Inbox, ListsPendingByStartWithLiveFactsAndTheClosedOnesOfTheWeek) {
    // The later request is inserted first, so a list in order of insertion would not pass as one
    // in order of start.
    const std::int64_t later = request("bk-2", apptSecs(14, 10), apptSecs(14, 10, 30), "[" + line(s.cut, s.anna) + "]");
    // Two lines, the second for guest 2, from which the list derives a party of two.
    const std::int64_t sooner = request("bk-1", apptSecs(13, 10), apptSecs(13, 11),
                                        "[" + line(s.cut, s.ben) + "," + line(s.colour, s.cara, 2, 1) + "]");
    // No cloud id, no lines and no length. Without lines there is no stylist to look up, so the
    // flag set below is what the list must show.
    const std::int64_t empty = request("", apptSecs(13, 12), apptSecs(13, 12), "[]");
    s.db->execute("UPDATE booking_requests SET has_conflict = 1 WHERE id = ?", {empty});
    // Anna is busy when bk-2 wants her.
    busy(s.anna, 14, 10);
    // Made on 1 March, eleven days before the fixture's present, so it falls outside the week of
    // closed requests.
    request("bk-old", apptSecs(1, 10), apptSecs(1, 11), "[]", "rejected", apptSecs(1, 9));
    const std::int64_t recent = request("bk-3", apptSecs(11, 10), apptSecs(11, 11), "[]", "accepted");
    const std::int64_t declined = request("bk-4", apptSecs(15, 10), apptSecs(15, 11), "[]", "rejected");
    // The request row itself does not say who declined it. This audit entry is what turns
    // autoDeclined to true.
    s.db->execute("INSERT INTO audit_log (entity_type, entity_id, action, before_json, after_json, created_at) VALUES "
                  "('bookingRequest', ?, 'booking_auto_declined', '{}', '{}', 0)",
                  {declined});

    const Reply pending = call("GET", "/api/booking-requests");
    ASSERT_EQ(pending.status, 200) << pending.raw;
    ASSERT_EQ(pending.body.size(), 3u);
    // By start: the 13th at 10:00, the 13th at 12:00, the 14th at 10:00.
    EXPECT_EQ(pending.body[0]["id"], sooner);
    EXPECT_EQ(pending.body[1]["id"], empty);
    EXPECT_EQ(pending.body[2]["id"], later);
    const auto& first = pending.body[0];
    // ordered_json keeps the members as they were sent, so names and order are both fixed by this
    // comparison. A new member in the reply has to be added here in its place.
    std::vector<std::string> members;
    for (auto it = first.begin(); it != first.end(); ++it)
        members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{
                           "id", "cloudBookingId", "requestedStart", "requestedEnd", "timezone", "services", "partySize",
                           "guests", "customerName", "customerPhone", "customerEmail", "status", "hasConflict",
                           "isReschedule", "appointmentId", "originalStart", "originalEnd", "partyEdited", "staffChanges",
                           "storeChoicesKept", "legacyReschedule", "autoDeclined", "depositAmountCents",
                           "depositTotalCents", "depositStatus"}));
    // 10:00 in New York on 13 March is 14:00 UTC, as daylight time has already begun.
    EXPECT_EQ(first["requestedStart"], "2025-03-13T14:00:00.000Z");
    EXPECT_EQ(first["partySize"], 2);
    // The stored line comes back unchanged, with the two names added at its end.
    EXPECT_EQ(first["services"][1].dump(),
              R"({"serviceId":)" + std::to_string(s.colour) + R"(,"staffId":)" + std::to_string(s.cara) +
                  R"(,"sortOrder":1,"guestIndex":2,"serviceName":"Colour","staffName":"Cara"})");
    EXPECT_EQ(first["hasConflict"], false);
    EXPECT_EQ(first["isReschedule"], false);
    EXPECT_TRUE(first["originalStart"].is_null());
    EXPECT_EQ(pending.body[1]["hasConflict"], true) << "no lines: the stored flag";
    // A request without lines still counts as one person, not zero.
    EXPECT_EQ(pending.body[1]["partySize"], 1);
    // The stored flag of bk-2 was never set, so this true comes from comparing with Anna's
    // appointment at the time of the call.
    EXPECT_EQ(pending.body[2]["hasConflict"], true) << "Anna is booked then";

    const Reply closed = call("GET", "/api/booking-requests?status=closed");
    ASSERT_EQ(closed.status, 200);
    ASSERT_EQ(closed.body.size(), 2u) << "the one of two weeks ago is left out";
    EXPECT_EQ(closed.body[0]["id"], declined);
    EXPECT_EQ(closed.body[0]["autoDeclined"], true);
    EXPECT_EQ(closed.body[1]["id"], recent);
    EXPECT_EQ(closed.body[1]["autoDeclined"], false);

    // A status the list does not serve gives an empty list and no error.
    EXPECT_EQ(call("GET", "/api/booking-requests?status=expired").raw, "[]");
    const Reply one = call("GET", "/api/booking-requests/" + std::to_string(later));
    // A single request is the same object as its entry in the list, live conflict included.
    EXPECT_EQ(one.body, pending.body[2]);
    // An id that is no number is 400, an unknown one 404, and both have an empty body. A missing
    // permission, below, does come with an error code.
    const Reply bad = call("GET", "/api/booking-requests/x1");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.raw, "");
    const Reply unknown = call("GET", "/api/booking-requests/999");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.raw, "");
    const Reply denied = s.call("GET", "/api/booking-requests", {}, s.deskToken);
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(s.errorOf(denied), "permission_denied");
}

TEST_F(Inbox, AcceptBooksTheRequestOnceAndARacingRejectFindsItDecided) {
    const std::int64_t id = request("bk-1", apptSecs(13, 10), apptSecs(13, 10, 30), "[" + line(s.cut, s.ben) + "]");
    // The start the client had on its screen, sent back so that the server can refuse if the
    // request has changed since. It equals the stored 10:00 New York time, so the request is
    // accepted.
    const Reply accepted = accept(id, R"({"expectedStart":"2025-03-13T14:00:00.000Z"})");
    ASSERT_EQ(accepted.status, 200) << accepted.raw;
    const std::int64_t appointment = accepted.body["appointmentId"];
    // The cloud's id moves on to the appointment. Later requests for the same booking find it by
    // this id.
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ? AND cloud_booking_id = 'bk-1'", {appointment}),
              apptSecs(13, 10));
    EXPECT_EQ(s.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ?", {appointment}), s.ben);
    // The booker is filed under the name given in the request.
    EXPECT_EQ(s.text("SELECT name FROM customers WHERE id = (SELECT customer_id FROM appointments WHERE id = ?)",
                     {appointment}),
              "Ada Lane");
    EXPECT_EQ(status(id), "accepted");
    // The log holds the status before and after, under the id of the request and not of the
    // appointment.
    EXPECT_EQ(s.text("SELECT action || ' ' || before_json || ' ' || after_json FROM audit_log WHERE entity_id = ? AND "
                     "entity_type = 'bookingRequest'",
                     {id}),
              R"(booking_accepted {"status":"pending"} {"status":"accepted"})");

    // Both calls come after the acceptance, first the reject and then a second accept. Each must
    // be told that the request is decided, and the count below shows that no second appointment
    // was made.
    for (const Reply& late : {reject(id), accept(id)}) {
        EXPECT_EQ(late.status, 409);
        EXPECT_EQ(s.errorOf(late), "not_pending");
    }
    EXPECT_EQ(s.count("appointments"), 1);
}

TEST_F(Inbox, AcceptRefusesWhatNoLongerHoldsAndWritesNothing) {
    const std::int64_t plain = request("bk-1", apptSecs(13, 10), apptSecs(13, 10, 30), "[" + line(s.cut, s.ben) + "]");
    // Start and end are equal, so there is no time to book.
    const std::int64_t zero = request("bk-2", apptSecs(13, 10), apptSecs(13, 10), "[" + line(s.cut, s.ben) + "]");
    const std::int64_t none = request("bk-3", apptSecs(13, 10), apptSecs(13, 11), "[]");
    const std::int64_t served = request("bk-4", apptSecs(13, 10), apptSecs(13, 11), "[" + line(s.cut, s.ben) + "]");
    // The appointment is linked by the cloud id bk-4 and already completed, so a request for that
    // booking may no longer change it.
    const std::int64_t servedAppt = busy(s.cara, 12, 9, "completed");
    s.db->execute("UPDATE appointments SET cloud_booking_id = 'bk-4' WHERE id = ?", {servedAppt});
    // 20:00 is two hours after everyone's shift has ended.
    const std::int64_t evening = request("bk-5", apptSecs(13, 20), apptSecs(13, 20, 30), "[" + line(s.cut, s.ben) + "]");
    struct Case {
        const char* name;
        std::int64_t id;
        std::string body;
        int status;
        std::string error;
    };
    // Taken after the set-up and compared after all the cases, so one write by any refusal would
    // show.
    const auto before = s.footprint();
    // A request that cannot be read or has no lines is 400; one that clashes with the state of the
    // store is 409. In the third case the client sends 15:00 UTC while the request stands at
    // 14:00. In the last, force is a string and not the boolean the other tests send, and the
    // answer is still no_staff.
    for (const Case& c : std::vector<Case>{
             {"a body that is no JSON", plain, "{force:", 400, "bad_request"},
             {"a list", plain, "[]", 400, "bad_request"},
             {"the client saw another start", plain, R"({"expectedStart":"2025-03-13T15:00:00.000Z"})", 409,
              "request_changed"},
             {"an empty window", zero, "", 409, "invalid_window"},
             {"no lines", none, "{}", 400, "no_services"},
             {"the booking is being served", served, "", 409, "appointment_not_scheduled"},
             {"nobody works then", evening, R"({"force":"true"})", 409, "no_staff"},
         }) {
        SCOPED_TRACE(c.name);
        const Reply r = accept(c.id, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(s.errorOf(r), c.error);
    }
    EXPECT_EQ(s.footprint(), before);
    EXPECT_EQ(accept(999).status, 404);
    EXPECT_EQ(accept(999).raw, "");
    EXPECT_EQ(call("POST", "/api/booking-requests/abc/accept").status, 400);
    // A refusal leaves the request open, so the desk can try again.
    EXPECT_EQ(status(plain), "pending");
}

TEST_F(Inbox, AnAmbiguousBookerIsAskedAboutAndABusyStylistNeedsForce) {
    // Both customers have the phone number that request() writes, so the number alone cannot tell
    // who is booking.
    const std::int64_t twinA = s.insert("INSERT INTO customers (name, phone) VALUES ('Twin A', '5550109999')");
    const std::int64_t twinB = s.insert("INSERT INTO customers (name, phone) VALUES ('Twin B', '5550109999')");
    // The last argument marks Ben as asked for by the customer, which matters once the booking is
    // forced.
    const std::int64_t id = request("bk-1", apptSecs(13, 10), apptSecs(13, 10, 30), "[" + line(s.cut, s.ben, 0, 0, true) + "]");
    // Every stylist is booked then.
    for (const std::int64_t staff : {s.anna, s.ben, s.cara})
        busy(staff, 13, 10);
    const auto before = s.footprint();
    // From here on busy is this reply and hides the helper of the same name. The stylists are
    // looked at before the customer: the answer is no_staff, although the booker is ambiguous as
    // well.
    const Reply busy = accept(id);
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(s.errorOf(busy), "no_staff");

    // With force the missing stylist no longer stops it, and the question about the customer comes
    // up. Force does not answer that one.
    const Reply ambiguous = accept(id, R"({"force":true})");
    ASSERT_EQ(ambiguous.status, 409) << ambiguous.raw;
    // The candidates carry what the desk needs to choose between them, and an empty email is sent
    // as null.
    EXPECT_EQ(ambiguous.body.dump(), R"({"error":"customer_ambiguous","candidates":[{"id":)" + std::to_string(twinA) +
                                         R"(,"name":"Twin A","phone":"5550109999","email":null},{"id":)" +
                                         std::to_string(twinB) + R"(,"name":"Twin B","phone":"5550109999","email":null}]})");
    EXPECT_EQ(s.footprint(), before);

    // The same call again, now with the customer chosen. The id is Twin B's, so simply taking the
    // first match would fail the check below.
    const Reply chosen = accept(id, R"({"force":true,"customerId":)" + std::to_string(twinB) + "}");
    ASSERT_EQ(chosen.status, 200) << chosen.raw;
    const std::int64_t appointment = chosen.body["appointmentId"];
    EXPECT_EQ(s.integer("SELECT customer_id FROM appointments WHERE id = ?", {appointment}), twinB);
    // Ben keeps the cut though he has another appointment at that time.
    EXPECT_EQ(s.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ?", {appointment}), s.ben)
        << "forced: the stylist asked for";
}

TEST_F(Inbox, AResourceTakenIsNamedUnlessForced) {
    // The cut now needs the room, so two cuts at the same time compete for it even with different
    // stylists.
    s.needs(s.cut, s.room);
    const std::int64_t holder = busy(s.anna, 13, 10);
    // busy() writes no resource row, so the hold on the room is added by hand, for the same half
    // hour.
    s.db->execute("INSERT INTO appointment_resources (device_id, appointment_id, resource_id, start_at, end_at) VALUES "
                  "('x', ?, ?, ?, ?)",
                  {holder, s.room, apptSecs(13, 10), apptSecs(13, 10, 30)});
    // Ben is free then, which leaves the room as the sole conflict.
    const std::int64_t id = request("bk-1", apptSecs(13, 10), apptSecs(13, 10, 30), "[" + line(s.cut, s.ben) + "]");
    const Reply taken = accept(id);
    EXPECT_EQ(taken.status, 409);
    // The ids are listed so that the client can say what is taken.
    EXPECT_EQ(taken.body.dump(), R"({"error":"resource_conflict","resourceIds":[)" + std::to_string(s.room) + "]}");
    const Reply forced = accept(id, R"({"force":true})");
    ASSERT_EQ(forced.status, 200) << forced.raw;
    // A forced booking still records the room, so it is now held twice for that half hour.
    EXPECT_EQ(s.integer("SELECT resource_id FROM appointment_resources WHERE appointment_id = ?",
                        {std::int64_t(forced.body["appointmentId"])}),
              s.room);
}

TEST_F(Inbox, AcceptingARescheduleMovesTheAppointmentInPlace) {
    // The appointment to be moved: Chloe with Anna on the 13th at 10:00.
    const std::int64_t appointment = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
    s.db->execute("UPDATE appointments SET cloud_booking_id = 'bk-9' WHERE id = ?", {appointment});
    // The customer asks for the 14th at 11:00 and, in the line, for Ben. The store has given the
    // cut to Anna, and its choice is to win.
    const std::int64_t id = request("bk-9", apptSecs(14, 11), apptSecs(14, 11, 30), "[" + line(s.cut, s.ben) + "]");
    // The explicit link to the appointment; the legacy test further down leaves it out.
    s.db->execute("UPDATE booking_requests SET reschedule_of_appointment_id = ? WHERE id = ?", {appointment, id});

    const Reply listed = call("GET", "/api/booking-requests/" + std::to_string(id));
    EXPECT_EQ(listed.body["isReschedule"], true);
    EXPECT_EQ(listed.body["appointmentId"], appointment);
    // The original times are read from the appointment, while requestedStart remains the new wish.
    EXPECT_EQ(listed.body["originalStart"], "2025-03-13T14:00:00.000Z");
    EXPECT_EQ(listed.body["storeChoicesKept"], true) << "the store gave the cut to Anna";
    // Anna stays, so accepting would not change the stylist, even though the line names Ben.
    EXPECT_EQ(listed.body["staffChanges"], false);

    // The other half of the check for changes: expectedStart guards the request,
    // expectedOriginalStart the appointment. 15:00 UTC does not match the present 14:00, so
    // nothing is moved.
    const Reply stale = accept(id, R"({"expectedOriginalStart":"2025-03-13T15:00:00.000Z"})");
    EXPECT_EQ(s.errorOf(stale), "request_changed");
    const Reply moved = accept(id, R"({"expectedOriginalStart":"2025-03-13T14:00:00.000Z"})");
    ASSERT_EQ(moved.status, 200) << moved.raw;
    EXPECT_EQ(moved.body["appointmentId"], appointment);
    // Still one appointment under the same id: it was changed, not cancelled and booked anew.
    EXPECT_EQ(s.count("appointments"), 1);
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {appointment}), apptSecs(14, 11));
    EXPECT_EQ(s.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ?", {appointment}), s.anna)
        << "the store's stylist stays";
    // The request names Ada Lane, yet the appointment remains Chloe's. A reschedule does not
    // change the customer.
    EXPECT_EQ(s.integer("SELECT customer_id FROM appointments WHERE id = ?", {appointment}), s.chloe);
}

TEST_F(Inbox, RejectMarksTheRequestForTheCloudAndKicksTheQueue) {
    recordKicks();
    const std::int64_t cloud = request("bk-1", apptSecs(13, 10), apptSecs(13, 11), "[" + line(s.cut, s.ben) + "]");
    // Without a cloud id there is nobody to tell, which the second half of the test relies on.
    const std::int64_t local = request("", apptSecs(13, 12), apptSecs(13, 13), "[" + line(s.cut, s.ben) + "]");
    // The reject route takes no options, so a body is no reason to refuse.
    const Reply r = call("POST", "/api/booking-requests/" + std::to_string(cloud) + "/reject", R"({"ignored":true})");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.raw, R"({"ok":true})");
    EXPECT_EQ(status(cloud), "rejected");
    // The mark is the present time of the fixture, 08:00 on 12 March. The reject queue finds the
    // rows it has to send by this column.
    EXPECT_EQ(s.integer("SELECT cloud_reject_pending_since FROM booking_requests WHERE id = ?", {cloud}), apptSecs(12, 8));
    EXPECT_EQ(s.text("SELECT action || ' ' || before_json || ' ' || after_json FROM audit_log WHERE entity_id = ?", {cloud}),
              R"(booking_rejected {"status":"pending"} {"status":"rejected"})");
    // The kick is given the cloud's id and not the number of the row.
    EXPECT_EQ(kicked, (std::vector<std::string>{"bk-1"}));

    ASSERT_EQ(reject(local).status, 200);
    EXPECT_TRUE(s.isNull("SELECT cloud_reject_pending_since FROM booking_requests WHERE id = ?", {local}));
    EXPECT_EQ(kicked.size(), 1u) << "a request without a cloud booking is declined here only";
    // The second reject of the same request is refused like any other decision on a closed one.
    EXPECT_EQ(s.errorOf(reject(cloud)), "not_pending");
    EXPECT_EQ(reject(999).status, 404);
}

TEST_F(Inbox, RejectingALegacyRescheduleKeepsOrRevivesItsAppointmentOrRaisesTheBell) {
    // bk-live: still booked; bk-gone: cancelled by the customer, in the future; bk-past: in the past;
    // bk-store: the store cancelled it with a reason.
    struct Case {
        // restored means that the customer still has an appointment after the reject, kept or
        // revived. It also says that no notification is expected.
        const char* name;
        std::string cloudId;
        int day;
        std::optional<std::string> reason;
        std::string status;
        bool restored;
        std::string after;
    };
    // The present is 12 March. The 14th is still booked and stays; the 15th lies ahead and is
    // revived; the 11th is over and cannot be. The 16th lies ahead too, but its cancel reason
    // shows that the store called it off, so it is not brought back.
    std::vector<Case> cases = {
        {"still scheduled", "bk-live", 14, std::nullopt, "scheduled", true, "scheduled"},
        {"cancelled ahead", "bk-gone", 15, std::nullopt, "cancelled", true, "scheduled"},
        {"cancelled in the past", "bk-past", 11, std::nullopt, "cancelled", false, "cancelled"},
        {"cancelled by the store", "bk-store", 16, std::string("Closed"), "cancelled", false, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t appt = s.insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, "
                                           "cloud_booking_id, cancel_reason) VALUES (?, ?, ?, ?, ?, ?)",
                                           {s.chloe, apptSecs(c.day, 10), apptSecs(c.day, 10, 30), c.status, c.cloudId,
                                            c.reason ? db::SqlValue(*c.reason) : db::SqlValue(nullptr)});
        // The appointment keeps its service line through the cancellation, so a revived one has a
        // stylist and a service again.
        s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) VALUES (?, ?, ?, 0)",
                      {appt, s.cut, s.anna});
        // No link to the appointment is written. The shared cloud id is all that makes this a
        // reschedule, which the legacyReschedule flag confirms.
        const std::int64_t id = request(c.cloudId, apptSecs(c.day, 12), apptSecs(c.day, 13), "[" + line(s.cut, s.anna) + "]");
        EXPECT_EQ(call("GET", "/api/booking-requests/" + std::to_string(id)).body["legacyReschedule"], true);
        ASSERT_EQ(reject(id).status, 200);
        EXPECT_EQ(s.text("SELECT status FROM appointments WHERE id = ?", {appt}), c.after);
        // The key is made of the cloud id, a fixed word and the id of the request, such as
        // bk-past:restore_failed:3 for request 3, so each request has its own.
        const std::int64_t bells = s.integer(
            "SELECT COUNT(*) FROM app_notifications WHERE type = 'booking_restore_failed' AND related_id = ? AND dedup_key = ?",
            {appt, c.cloudId + ":restore_failed:" + std::to_string(id)});
        EXPECT_EQ(bells, c.restored ? 0 : 1);
        // If the appointment lives on, the reject also fills in the missing link. If not, the
        // notification names the customer and the appointment's own start at 10:00, not the 12:00
        // that was asked for.
        if (c.restored)
            EXPECT_EQ(s.integer("SELECT reschedule_of_appointment_id FROM booking_requests WHERE id = ?", {id}), appt);
        else
            EXPECT_EQ(s.text("SELECT title || '|' || body FROM app_notifications WHERE related_id = ?", {appt}),
                      "Could not restore the original appointment; contact the customer|Chloe \u00b7 Mar " +
                          std::to_string(c.day) + ", 2025 10:00 AM");
    }
}

} // namespace
} // namespace glimmerpad::test
