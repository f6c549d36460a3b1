/*
 * Checks booking creation through POST /api/appointments from two sides: the JSON reply and the
 * rows left in the database. Each test builds its own ApptStore, so no booking, customer or
 * setting carries over to the next. A test prepares rows with store.book or direct SQL, sends
 * requests with store.post, then compares the status and body; the refusal tests that must leave
 * nothing behind also compare store.footprint() before and after. A booking answers 201, a
 * malformed request 400 and a busy technician 409. Expected ends and overlaps rest on the
 * fixture's service lengths, so changing those lengths moves them.
 */
#include "core/appointments/appointment_fixture.h"
#include "core/appointments/appointment_refusal.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

TEST(AppointmentCreate, BooksLinesGuestsAndResourcesAndAnswersTheAppointment) {
    ApptStore store;
    // Only the colour is tied to the room, so the one colour line in the party is what puts the
    // room into resourceIds below. The link has to exist before the request, which names no
    // resources itself.
    store.needs(store.colour, store.room);
    const Reply r = store.post("/api/appointments",
                               {{"customerId", store.chloe},
                                {"scheduledAt", apptAt(13, 10)},
                                {"notes", "window seat"},
                                {"services",
                                 {{{"serviceId", store.cut}, {"staffId", store.anna}},
                                  {{"serviceId", store.colour}, {"staffId", store.ben}, {"guestIndex", 1}},
                                  {{"serviceId", store.cut}, {"staffId", store.cara}, {"guestIndex", 2}}}},
                                {"guests",
                                 {{{"guestIndex", 1}, {"customerId", store.dan}},
                                  {{"guestIndex", 2}, {"name", nullptr}, {"phone", nullptr}}}}});
    ASSERT_EQ(r.status, 201) << r.raw;
    const auto id = r.body["id"].get<std::int64_t>();
    EXPECT_EQ(r.body["status"], "scheduled");
    EXPECT_EQ(r.body["scheduledAt"], apptAt(13, 10));
    // A party: every guest starts at 10:00, the longest (a 60-minute colour) sets the end.
    EXPECT_EQ(r.body["endAt"], apptAt(13, 11));
    EXPECT_EQ(r.body["customerName"], "Chloe");
    EXPECT_EQ(r.body["notes"], "window seat");
    EXPECT_EQ(r.body["deviceId"], "dev-secondary");
    // The booker counts as guest 0, so two entries in guests make a party of three. Indexes 0 to 2
    // are taken and the next free one is 3; in the same way the placeholder at index 2 is called
    // "Guest 3".
    EXPECT_EQ(r.body["partySize"], 3);
    EXPECT_EQ(r.body["nextGuestIndex"], 3);
    EXPECT_EQ(r.body["resourceIds"], json::array({store.room}));
    ASSERT_EQ(r.body["services"].size(), 3u);
    EXPECT_EQ(r.body["services"][1]["serviceName"], "Colour");
    EXPECT_EQ(r.body["services"][1]["staffName"], "Ben");
    EXPECT_EQ(r.body["services"][1]["guestIndex"], 1);
    EXPECT_EQ(r.body["guests"][0]["customerName"], "Dan");
    // A guest without a customer gets a placeholder named after its seat.
    EXPECT_EQ(r.body["guests"][1]["customerName"], "Guest 3");
    EXPECT_EQ(r.body["guests"][1]["isGuest"], true);
    // The room holds one booking and nobody else has it, so the reply leaves the key out
    // altogether instead of sending an empty list.
    EXPECT_FALSE(r.body.contains("resourceConflicts"));
    EXPECT_EQ(store.integer("SELECT customer_notify FROM appointments WHERE id = ?", {id}), 1);
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), 0);
}

TEST(AppointmentCreate, RefusesMalformedBookingsAndWritesNothing) {
    ApptStore store;
    // Builds n cuts for one guest. The booker's lines go to Anna and other guests' lines to Ben,
    // so a body that mixes the two does not also put one technician on two guests at once.
    const auto lines = [&](int n, std::int64_t guest = 0) {
        json out = json::array();
        for (int i = 0; i < n; ++i)
            out.push_back({{"serviceId", store.cut}, {"staffId", guest == 0 ? store.anna : store.ben}, {"guestIndex", guest}});
        return out;
    };
    // Joins the booker's lines and the guests' lines in the order given. Passing guest 1 first and
    // guest 0 second is how the "lines out of guest order" case gets its fault at services[1].
    const auto withGuests = [](json booker, json guestLines, json guests) {
        for (auto& l : guestLines)
            booker.push_back(l);
        return json{{"services", booker}, {"guests", guests}};
    };
    struct Case {
        const char* name;
        json body;
        const char* error;
        const char* field = nullptr; // the member a body's fault names; none for a rule of the whole
    };
    const json placeholder1 = json::array({{{"guestIndex", 1}}});
    // Each body is meant to break a single rule at its edge: 51 lines against 50, nine against
    // eight for one guest, four against three in a group, an offset of 1441 minutes against the
    // 1440 of a day. Pinned 30-minute cuts at offsets 0 and 10 occupy Anna for 0-30 and 10-40,
    // hence the overlap. Where two rules could apply, the expected code also fixes which is
    // reported: 51 lines for one guest answer with the list limit, not the per-guest cap.
    const Case cases[] = {
        {"no services", {{"services", json::array()}}, "services must not be empty", "services"},
        {"51 services", {{"services", lines(51)}}, "services must not exceed 50 items", "services"},
        {"timing one short", {{"services", lines(2)}, {"timing", {{{"startOffsetMin", 0}}}}}, "invalid_timing", "timing"},
        {"timing of text", {{"services", lines(1)}, {"timing", {{{"startOffsetMin", "0"}}}}}, "invalid_timing",
         "timing[0].startOffsetMin"},
        {"timing past a day", {{"services", lines(1)}, {"timing", {{{"startOffsetMin", 1441}}}}}, "order_too_long"},
        {"one technician on two pinned lines at once",
         {{"services", lines(2)}, {"timing", {{{"startOffsetMin", 0}}, {{"startOffsetMin", 10}}}}},
         "staff_overlap_in_order"},
        {"nine services for one guest", {{"services", lines(9)}}, "too_many_services_per_guest"},
        {"four services for a guest of a group", withGuests(lines(1), lines(4, 1), placeholder1),
         "too_many_services_per_group_guest"},
        {"a guest with a customer and a name", withGuests(lines(1), lines(1, 1), {{{"guestIndex", 1}, {"customerId", 2}, {"name", "Al"}}}),
         "invalid_guests", "guests[0]"},
        {"a guest with only a phone", withGuests(lines(1), lines(1, 1), {{{"guestIndex", 1}, {"phone", "555 0101"}}}),
         "invalid_guests", "guests[0]"},
        {"a guest whose name is a number", withGuests(lines(1), lines(1, 1), {{{"guestIndex", 1}, {"name", 7}}}),
         "invalid_guests", "guests[0].name"},
        {"a guest without a line", withGuests(lines(1), json::array(), placeholder1), "invalid_guests", "services"},
        {"the booker without a line", withGuests(json::array(), lines(1, 1), placeholder1), "invalid_guests", "services"},
        {"lines out of guest order", withGuests(lines(1, 1), lines(1, 0), placeholder1), "invalid_guests",
         "services[1].guestIndex"},
        {"a line of an unknown guest", {{"services", lines(1, 3)}}, "invalid_guests", "services[0].guestIndex"},
        {"the booker as a guest", withGuests(lines(1), lines(1, 1), {{{"guestIndex", 1}, {"customerId", store.chloe}}}),
         "invalid_guests"},
        {"a placeholder as a guest", withGuests(lines(1), lines(1, 1), {{{"guestIndex", 1}, {"customerId", store.placeholder("Guest 2")}}}),
         "invalid_guests"},
        {"a guest index out of range", withGuests(lines(1), lines(1, 1001), {{{"guestIndex", 1001}}}), "invalid_guests",
         "guests[0].guestIndex"},
    };
    // Taken after the table is built, because store.placeholder() in one of the cases inserts a
    // customer row. Taken any earlier, the final comparison would count that row as a change.
    const auto before = store.footprint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json body = c.body;
        // A valid customer and time are added to every body, so the fault under test is not hidden
        // behind a missing field.
        body["customerId"] = store.chloe;
        body["scheduledAt"] = apptAt(13, 10);
        const Reply r = store.post("/api/appointments", body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(store.errorOf(r), c.error);
        // A case without a field expects the reply to carry none: value() falls back to the empty
        // string when the key is absent, and so does the expected side.
        EXPECT_EQ(r.body.value("field", ""), c.field ? c.field : "") << r.raw;
        // Only codes for which the lookup returns a text have their message compared; for the
        // others the code and field checks stand alone.
        if (const auto message = network::appointmentErrorMessage(c.error)) {
            EXPECT_EQ(r.body.value("message", ""), *message) << "the code keeps its text";
        }
    }
    EXPECT_EQ(store.footprint(), before);
}

TEST(AppointmentCreate, CapsAllowEightForOneGuestAndThreeEachInAGroup) {
    ApptStore store;
    // Eight lines is the last accepted count, the counterpart of the nine refused above. book()
    // itself expects a 201 and returns -1 when it gets no id, so a positive value means the
    // booking went through.
    json eight = json::array();
    for (int i = 0; i < 8; ++i)
        eight.push_back({{"serviceId", store.cut}, {"staffId", store.anna}});
    EXPECT_GT(store.book(store.chloe, apptAt(13, 9), eight), 0);
    json party = json::array();
    // The outer loop runs over guests, so all lines of guest 0 come before those of guest 1, as
    // the route requires. Ben and Cara take the party because Anna is already busy from 9:00, and
    // each guest needs their own technician since both start at the same time. Chloe's two
    // bookings at 9:00 do not count as a conflict; only staff time does.
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 3; ++i)
            party.push_back({{"serviceId", store.cut}, {"staffId", g == 0 ? store.ben : store.cara}, {"guestIndex", g}});
    EXPECT_GT(store.book(store.chloe, apptAt(13, 9), party, {{"guests", {{{"guestIndex", 1}}}}}), 0);
}

TEST(AppointmentCreate, StaffOccupancyDecidesWhoIsFree) {
    ApptStore store;
    // Occupies Anna from 10:00 to 10:30, the window the next attempts are measured against.
    store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    const auto tryBook = [&](const std::string& start, std::int64_t serviceId, std::int64_t staffId) {
        return store.post("/api/appointments",
                          {{"customerId", store.dan}, {"scheduledAt", start}, {"services", {store.line(serviceId, staffId)}}});
    };
    // Touching windows do not conflict; a minute of overlap does.
    EXPECT_EQ(tryBook(apptAt(13, 10, 30), store.cut, store.anna).status, 201);
    // A 30-minute cut from 9:31 ends at 10:01, one minute into Chloe's booking. It stays clear of
    // the cut just booked from 10:30, so the first conflict listed is Chloe's.
    const Reply overlap = tryBook(apptAt(13, 9, 31), store.cut, store.anna);
    ASSERT_EQ(overlap.status, 409) << overlap.raw;
    // Compares the keys with their order, so an extra, missing or moved key in the refusal fails
    // here.
    EXPECT_EQ(keysOf(overlap.body), (std::vector<std::string>{"error", "conflicts"}));
    const json& conflict = overlap.body["conflicts"][0];
    EXPECT_EQ(conflict["customerName"], "Chloe");
    EXPECT_EQ(conflict["staffId"], store.anna);
    EXPECT_EQ(conflict["staffName"], "Anna");
    EXPECT_EQ(conflict["scheduledAt"], apptAt(13, 10));
    EXPECT_EQ(conflict["endAt"], apptAt(13, 10, 30));

    // A perm's 15 minutes of processing keep its technician busy unless the store books during processing.
    store.book(store.chloe, apptAt(13, 14), {store.line(store.perm, store.ben)});
    // The perm is 30 minutes of work and 15 of processing, so Ben is taken from 14:00 to 14:45 and
    // a 14:30 cut collides with the processing part.
    EXPECT_EQ(tryBook(apptAt(13, 14, 30), store.cut, store.ben).status, 409);
    store.db->execute("UPDATE store_settings SET allow_booking_during_processing = 1");
    // With the setting on, only the working part 14:00-14:30 holds Ben, and a cut from 14:30 just
    // touches it. The setting is changed by SQL between requests and applies to the very next one.
    EXPECT_EQ(tryBook(apptAt(13, 14, 30), store.cut, store.ben).status, 201);
    // A start at 14:29 reaches into the perm's last working minute, and into the cut just booked
    // from 14:30.
    EXPECT_EQ(tryBook(apptAt(13, 14, 29), store.cut, store.ben).status, 409);

    // Booking anyway is the desk's choice.
    const Reply forced = store.post("/api/appointments", {{"customerId", store.dan},
                                                          {"scheduledAt", apptAt(13, 10)},
                                                          {"ignoreStaffConflict", true},
                                                          {"services", {store.line(store.cut, store.anna)}}});
    EXPECT_EQ(forced.status, 201);
    EXPECT_FALSE(forced.body.contains("conflicts"));
}

TEST(AppointmentCreate, CancelledAndFinishedAppointmentsFreeTheirStaff) {
    ApptStore store;
    for (const char* status : {"completed", "cancelled", "no_show", "checked_in"}) {
        SCOPED_TRACE(status);
        const auto id = store.book(store.chloe, apptAt(14, 10), {store.line(store.cut, store.anna)});
        // The status is written straight to the row, so the check that follows depends on the
        // stored status alone and not on the steps a real check-in or cancellation would take.
        store.db->execute("UPDATE appointments SET status = ? WHERE id = ?", {std::string(status), id});
        const Reply r = store.post("/api/appointments", {{"customerId", store.dan},
                                                         {"scheduledAt", apptAt(14, 10)},
                                                         {"services", {store.line(store.cut, store.anna)}}});
        EXPECT_EQ(r.status, std::string(status) == "checked_in" ? 409 : 201);
        // Clears the slot for the next round. Without it Dan's new booking, or the checked-in one,
        // would still hold Anna at 10:00 and the next book() would be refused.
        store.db->execute("UPDATE appointments SET status = 'cancelled'");
    }
}

TEST(AppointmentCreate, AFullResourceIsLeftOutAndReportedWhileTheRestIsBooked) {
    ApptStore store;
    store.needs(store.colour, store.room);
    store.needs(store.colour, store.chairs);
    store.book(store.chloe, apptAt(13, 10), {store.line(store.colour, store.anna)});
    // The two colours overlap from 10:30 to 11:00. The room has capacity 1 and is used up by
    // Chloe, while the chairs have capacity 2 and one place left, so Dan gets the chairs only.
    // Unlike a staff conflict, a full resource does not refuse the booking.
    const Reply r = store.post("/api/appointments", {{"customerId", store.dan},
                                                     {"scheduledAt", apptAt(13, 10, 30)},
                                                     {"services", {store.line(store.colour, store.ben)}}});
    ASSERT_EQ(r.status, 201) << r.raw;
    EXPECT_EQ(r.body["resourceIds"], json::array({store.chairs}));
    EXPECT_EQ(r.body["resourceConflicts"], json::array({store.room}));
    // Named resources replace the ones the services need; an empty list books none.
    const Reply none = store.post("/api/appointments", {{"customerId", store.dan},
                                                        {"scheduledAt", apptAt(13, 15)},
                                                        {"resourceIds", json::array()},
                                                        {"services", {store.line(store.colour, store.cara)}}});
    EXPECT_EQ(none.body["resourceIds"], json::array());
}

TEST(AppointmentCreate, AStaffConflictInsideAPartyRollsBackTheNewCustomersToo) {
    ApptStore store;
    store.book(store.dan, apptAt(13, 10), {store.line(store.cut, store.cara)});
    const auto before = store.footprint();
    // Anna is free for the booker, but Cara is busy for guest 1, and that one line refuses the
    // whole party. Eve would be a new customer, and the footprint counts customers, so a leftover
    // row for her would show up.
    const Reply r = store.post("/api/appointments",
                               {{"customerId", store.chloe},
                                {"scheduledAt", apptAt(13, 10)},
                                {"services",
                                 {{{"serviceId", store.cut}, {"staffId", store.anna}},
                                  {{"serviceId", store.cut}, {"staffId", store.cara}, {"guestIndex", 1}}}},
                                {"guests", {{{"guestIndex", 1}, {"name", "Eve"}, {"phone", "+1 (555) 010-2000"}}}}});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body["conflicts"][0]["staffId"], store.cara);
    EXPECT_EQ(store.footprint(), before);
}

TEST(AppointmentCreate, ANamedNewcomerBecomesARealCustomerWithANormalisedPhone) {
    ApptStore store;
    const Reply r = store.post("/api/appointments",
                               {{"customerId", store.chloe},
                                {"scheduledAt", apptAt(13, 10)},
                                {"services",
                                 {{{"serviceId", store.cut}, {"staffId", store.anna}},
                                  {{"serviceId", store.cut}, {"staffId", store.ben}, {"guestIndex", 1}}}},
                                {"guests", {{{"guestIndex", 1}, {"name", "  Eve  "}, {"phone", "+1 (555) 010-2000"}}}}},
                               {{"X-Device-Id", "front-desk-2"}});
    ASSERT_EQ(r.status, 201) << r.raw;
    const auto eve = r.body["guests"][0]["customerId"].get<std::int64_t>();
    EXPECT_EQ(store.text("SELECT name FROM customers WHERE id = ?", {eve}), "Eve");
    // The phone is kept as digits without the leading country code: "+1 (555) 010-2000" has the
    // digits 15550102000, and dropping the first 1 leaves 5550102000. The name loses its outer
    // spaces.
    EXPECT_EQ(store.text("SELECT phone FROM customers WHERE id = ?", {eve}), "5550102000");
    EXPECT_EQ(store.integer("SELECT is_guest FROM customers WHERE id = ?", {eve}), 0);
}

TEST(AppointmentCreate, ARepeatedIdempotencyKeyGetsTheStoredReply) {
    ApptStore store;
    const json body{{"customerId", store.chloe}, {"scheduledAt", apptAt(13, 10)}, {"services", {store.line(store.cut, store.anna)}}};
    const Reply first = store.post("/api/appointments", body, {{"Idempotency-Key", "create-1"}});
    ASSERT_EQ(first.status, 201) << first.raw;
    // Handled afresh, this request would meet Anna's own 10:00 booking and answer 409. A 201 with
    // identical raw text, and still one appointment row, shows that the first reply was replayed.
    const Reply again = store.post("/api/appointments", body, {{"Idempotency-Key", "create-1"}});
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.raw, first.raw);
    EXPECT_EQ(store.count("appointments"), 1);
    // Without a key the same request books again (and conflicts with the first).
    EXPECT_EQ(store.post("/api/appointments", body).status, 409);
}

} // namespace
} // namespace glimmerpad::test
