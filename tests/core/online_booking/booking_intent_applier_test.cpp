// New online bookings applied to the store in a pinned time zone: what becomes an appointment, what
// waits as a request (flagged or not), what is refused as unreadable, and who serves each line.

#include "core/appointments/appointment_fixture.h"
#include "core/booking/booking_staff_rules.h"
#include "core/models/json_read.h"
#include "core/online_booking/booking_intent_applier.h"
#include "core/online_booking/booking_staff_resolver.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::BookingIntentApplier;
using online_booking::BookingOutboxItem;

// Thursday 13 March 2025 in New York (UTC-4 since the 9th).
std::string utc(int hour, int minute = 0, int day = 13) {
    char text[32];
    // The hour is New York time: 10 is written as 14:00Z. The fixed four hours would be wrong for
    // a day before the 9th, when the offset was five.
    std::snprintf(text, sizeof text, "2025-03-%02dT%02d:%02d:00Z", day, hour + 4, minute);
    return text;
}

// The zone is declared first so that the store and the applier are built, and later destroyed,
// while New York time is in force.
struct Intake : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    // The device id given here ends up on the appointments the applier writes. The clock stands
    // still at kApptNow, so the fixed March dates mean the same on whatever day the tests run.
    BookingIntentApplier applier{"dev-primary", nullptr,
                                 [] { return db::DateTime::fromMsSinceEpoch(kApptNow.toMSecsSinceEpoch()); }};
    std::int64_t seq = 0;

    // Without these rows nobody would be on shift and no booking could be placed. Minutes count
    // from midnight: 540 is 09:00 and 1080 is 18:00.
    Intake() {
        // Everyone works 09:00 to 18:00 every day.
        for (const std::int64_t staff : {s.anna, s.ben, s.cara})
            for (int day = 1; day <= 7; ++day)
                s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                              "VALUES (?, ?, 540, 1080, 0)",
                              {staff, std::int64_t(day)});
    }
    // Staff 0 asks for nobody in particular. Guest 0 is the booking customer, and for that the key
    // is left out of the payload altogether.
    static ordered_json line(std::int64_t service, std::int64_t staff, std::int64_t guest = 0, std::int64_t sort = 0) {
        ordered_json out{{"serviceId", service}, {"staffId", staff}, {"sortOrder", sort}};
        if (guest)
            out["guestIndex"] = guest;
        return out;
    }
    // The default consumer is untidy on purpose, with spaces round the name and punctuation in the
    // phone, so that tests can see both cleaned on the way into the customer row.
    ordered_json booking(std::string start, std::string end, std::vector<ordered_json> services,
                         ordered_json consumer = {{"name", " Ada Lane "}, {"phone", "(555) 010-9999"}}) {
        ordered_json out = ordered_json::object();
        out["requestedStart"] = start;
        out["requestedEnd"] = end;
        out["services"] = ordered_json::array();
        for (auto& line : services)
            out["services"].push_back(std::move(line));
        out["consumer"] = std::move(consumer);
        return out;
    }
    // Every call takes a new seq, so a repeat looks like a new outbox item and has to be
    // recognised by its booking id.
    void apply(const std::string& intent, const std::string& bookingId, ordered_json payload) {
        BookingOutboxItem item;
        item.seq = ++seq;
        item.intent = intent;
        item.bookingId = bookingId;
        item.payload = std::move(payload);
        applier.apply(*s.db, item);
    }
    // Counts instead of fetching, so the same helper proves both a single booking and none.
    std::int64_t appointments(const std::string& bookingId) {
        return s.integer("SELECT COUNT(*) FROM appointments WHERE cloud_booking_id = ?", {bookingId});
    }
    // Looks at pending requests alone; a declined one is not found here.
    std::int64_t requestConflict(const std::string& bookingId) {
        return s.integer("SELECT has_conflict FROM booking_requests WHERE cloud_booking_id = ? AND status = 'pending'",
                         {bookingId});
    }
};

TEST_F(Intake, AFreeSlotBooksAtOnceWithItsBellAndDeposit) {
    // Ben is asked for by name on the cut, and the colour leaves the choice open.
    ordered_json payload = booking(utc(10), utc(11), {line(s.cut, s.ben), line(s.colour, 0, 0, 1)});
    payload["deposit"] = {{"amountCents", 2000}, {"totalCents", 12000}, {"status", "held"}};
    apply("created", "bk-1", payload);
    ASSERT_EQ(appointments("bk-1"), 1);
    const std::int64_t id = s.integer("SELECT id FROM appointments WHERE cloud_booking_id = 'bk-1'");
    // The UTC texts are stored as epoch seconds of the same instants: 14:00Z is 10:00 on the 13th
    // in the store.
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {id}), apptSecs(13, 10));
    EXPECT_EQ(s.integer("SELECT end_at FROM appointments WHERE id = ?", {id}), apptSecs(13, 11));
    EXPECT_EQ(s.text("SELECT status FROM appointments WHERE id = ?", {id}), "scheduled");
    EXPECT_EQ(s.text("SELECT device_id FROM appointments WHERE id = ?", {id}), "dev-primary");
    EXPECT_EQ(s.integer("SELECT deposit_amount_cents FROM appointments WHERE id = ?", {id}), 2000);
    EXPECT_EQ(s.integer("SELECT deposit_total_cents FROM appointments WHERE id = ?", {id}), 12000);
    EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {id}), "held");
    EXPECT_TRUE(s.isNull("SELECT booked_name FROM appointments WHERE id = ?", {id})) << "the name is the customer's own";
    const auto customer = s.integer("SELECT customer_id FROM appointments WHERE id = ?", {id});
    EXPECT_EQ(s.text("SELECT name FROM customers WHERE id = ?", {customer}), "Ada Lane");
    // The phone is reduced to its digits, and the name above has lost its outer spaces.
    EXPECT_EQ(s.text("SELECT phone FROM customers WHERE id = ?", {customer}), "5550109999");
    // The customer row carries a fixed origin of its own and not the applier's device id, which
    // the appointment has.
    EXPECT_EQ(s.text("SELECT device_id FROM customers WHERE id = ?", {customer}), "cloud-booking");
    // Ben was asked for; the colour goes to whoever is free and least booked that day.
    EXPECT_EQ(s.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ? AND sort_order = 0", {id}), s.ben);
    EXPECT_EQ(s.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ? AND sort_order = 1", {id}), s.anna);
    // The time in the bell is local, 10:00 AM for 14:00Z, and the booking id serves as the key
    // against duplicates.
    EXPECT_EQ(s.text("SELECT type || '|' || title || '|' || body || '|' || dedup_key FROM app_notifications"),
              "booking_confirmed|Online booking confirmed|Ada Lane \u00b7 Mar 13, 2025 10:00 AM|bk-1");

    // Taken after the first apply, so any row the second one wrote would show. The bell and the
    // requests are also counted by themselves.
    const auto before = s.footprint();
    apply("created", "bk-1", payload);
    EXPECT_EQ(s.footprint(), before) << "a repeated created writes nothing";
    EXPECT_EQ(s.count("app_notifications"), 1);
    EXPECT_EQ(s.count("booking_requests"), 0);
}

TEST_F(Intake, ConflictsAndDoubtsWaitAsRequests) {
    // Two customers share a phone, so a verified number cannot say which of them is booking.
    const std::int64_t twin1 = s.insert("INSERT INTO customers (name, phone) VALUES ('Twin A', '5550107777')");
    const std::int64_t twin2 = s.insert("INSERT INTO customers (name, phone) VALUES ('Twin B', '5550107777')");
    (void)twin1;
    (void)twin2;
    // The perm needs the room, which the rows below occupy from 14:00 to 15:00. That appointment
    // has no service line and so ties up no staff: Ben stays free, and the room alone causes the
    // conflict.
    s.needs(s.perm, s.room);
    const std::int64_t held = s.insert("INSERT INTO appointments (customer_id, scheduled_at, status, end_at) VALUES (?, ?, "
                                       "'scheduled', ?)",
                                       {s.dan, apptSecs(13, 14), apptSecs(13, 15)});
    s.db->execute("INSERT INTO appointment_resources (device_id, appointment_id, resource_id, start_at, end_at) VALUES "
                  "('x', ?, ?, ?, ?)",
                  {held, s.room, apptSecs(13, 14), apptSecs(13, 15)});
    // The lines differ just in their sort order, from 0 to 8, and all belong to the booking
    // customer.
    std::vector<ordered_json> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(line(s.cut, 0, 0, i));
    // A flag of 0 marks a booking that waits for a reason other than its time, such as doubt about
    // who the customer is.
    struct Case {
        const char* name;
        ordered_json payload;
        std::int64_t conflict; // the pending request's flag
    };
    // 09:00 to 17:01 is 8 times 60 plus 1, or 481 minutes. It ends before the shift does at 18:00,
    // so its length alone gets it flagged. The window from 19:00 to 20:00 has an ordinary length
    // but lies after every shift.
    const Case cases[] = {
        {"a verified phone of two customers", booking(utc(10), utc(11), {line(s.cut, s.ben)},
                                                      {{"name", "Twin"}, {"phone", "555-010-7777"}, {"phoneVerified", true}}),
         0},
        {"an empty window", booking(utc(10), utc(10), {line(s.cut, s.ben)}), 1},
        {"481 minutes", booking(utc(9), utc(17, 1), {line(s.cut, s.ben)}), 1},
        {"nine services for one guest", booking(utc(10), utc(15), nine), 1},
        {"nobody works then", booking(utc(19), utc(20), {line(s.cut, s.ben)}), 1},
        {"the room is taken", booking(utc(14), utc(15), {line(s.perm, s.ben)}), 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids follow the order of the table, and the checks after the loop read bk-c1, so the case
        // of the shared phone has to stay first.
        const std::string id = "bk-c" + std::to_string(++n);
        apply("created", id, c.payload);
        EXPECT_EQ(appointments(id), 0);
        EXPECT_EQ(requestConflict(id), c.conflict);
    }
    // The twins and the two customers the store starts with make four.
    EXPECT_EQ(s.count("customers"), 4) << "an undecided booking creates no customer";
    // A request keeps the phone as it was typed, unlike a customer row, which gets digits. The
    // services are kept as asked, including the wish for Ben, so whoever decides later still sees
    // them.
    EXPECT_EQ(s.text("SELECT customer_name || '|' || customer_phone || '|' || phone_verified || '|' || services_json FROM "
                     "booking_requests WHERE cloud_booking_id = 'bk-c1'"),
              "Twin|555-010-7777|1|[{\"serviceId\":" + std::to_string(s.cut) + ",\"staffId\":" + std::to_string(s.ben) +
                  ",\"sortOrder\":0}]");
    // The body has the same form as that of a confirmed booking; the type and the title tell the
    // two apart.
    EXPECT_EQ(s.text("SELECT type || '|' || title || '|' || body FROM app_notifications WHERE dedup_key = 'bk-c1'"),
              "booking_request|New online booking request|Twin \u00b7 Mar 13, 2025 10:00 AM");

    // With auto-confirm off a free slot waits unflagged.
    s.db->execute("UPDATE store_settings SET booking_auto_confirm = 0");
    apply("created", "bk-off", booking(utc(10), utc(11), {line(s.cut, s.ben)}));
    // Nothing is wrong with the slot, so the flag stays 0 and only the setting holds the booking
    // back.
    EXPECT_EQ(requestConflict("bk-off"), 0);
    EXPECT_EQ(appointments("bk-off"), 0);
    // A later created for a request already declined writes nothing.
    s.db->execute("UPDATE booking_requests SET status = 'rejected' WHERE cloud_booking_id = 'bk-off'");
    // Switched on again so that the next created would book at once if the declined request were
    // overlooked. With it off, the check would prove nothing.
    s.db->execute("UPDATE store_settings SET booking_auto_confirm = 1");
    apply("created", "bk-off", booking(utc(10), utc(11), {line(s.cut, s.ben)}));
    EXPECT_EQ(appointments("bk-off"), 0);
}

TEST_F(Intake, APartyBooksItsGuests) {
    // The guest indexes are 0, 1 and 3. The gap is deliberate: indexes need not be consecutive.
    // The last line names nobody, and with Anna and Ben taken for that hour it falls to Cara.
    ordered_json payload = booking(utc(10), utc(11), {line(s.cut, s.anna), line(s.cut, s.ben, 1), line(s.cut, 0, 3)});
    payload["guests"] = ordered_json::array();
    // These are the digits of the booking customer's own phone. Matching by phone would merge Bea
    // into Ada Lane.
    payload["guests"].push_back(ordered_json{{"guestIndex", 1}, {"name", "Bea"}, {"phone", "5550109999"}});
    // An entry that is no object is passed over without failing the party.
    payload["guests"].push_back(7);
    apply("group_created", "bk-party", payload);
    ASSERT_EQ(appointments("bk-party"), 1);
    const std::int64_t id = s.integer("SELECT id FROM appointments WHERE cloud_booking_id = 'bk-party'");
    // The inner select fixes the order by id before the rows are joined into one text.
    EXPECT_EQ(s.text("SELECT group_concat(guest_index || ':' || staff_id, ',') FROM (SELECT guest_index, staff_id FROM "
                     "appointment_services WHERE appointment_id = ? ORDER BY id)",
                     {id}),
              "0:" + std::to_string(s.anna) + ",1:" + std::to_string(s.ben) + ",3:" + std::to_string(s.cara));
    // Index 3 has a service but no details, so it gets a placeholder named after the index plus
    // one, Guest 4, since the booking customer counts as the first.
    EXPECT_EQ(s.text("SELECT group_concat(g.guest_index || ':' || c.name || ':' || c.is_guest, ',') FROM (SELECT * FROM "
                     "appointment_guests ORDER BY guest_index) g JOIN customers c ON c.id = g.customer_id"),
              "1:Bea:0,3:Guest 4:1")
        << "a guest with details is a customer of their own even when the phone is known; one without is a placeholder";
    // Three people, the booking customer included: the distinct indexes are counted, not the
    // highest one.
    EXPECT_EQ(s.text("SELECT body FROM app_notifications"), "Ada Lane \u00b7 Mar 13, 2025 10:00 AM \u00b7 3 guests");

    // A single booking's lines all belong to its customer.
    apply("created", "bk-single", booking(utc(12), utc(13), {line(s.cut, s.anna, 2)}));
    // The line was sent with guestIndex 2, which a plain created ignores and stores as 0.
    EXPECT_EQ(s.integer("SELECT MAX(guest_index) FROM appointment_services aps JOIN appointments a ON a.id = "
                        "aps.appointment_id WHERE a.cloud_booking_id = 'bk-single'"),
              0);
}

TEST_F(Intake, UnreadableIntentsThrowAndLaterKindsWait) {
    // Everything up to the matching comparison below must leave the store as it was, whether it
    // throws or is passed over.
    const auto before = s.footprint();
    struct Case {
        const char* name;
        ordered_json payload;
        std::string message;
    };
    // Without a zone the time could be read as local or as UTC, so it is refused instead of
    // guessed. The message quotes the text and the booking id.
    const Case cases[] = {
        {"no zone", booking("2025-03-13T10:00:00", utc(11), {line(s.cut, 0)}),
         "booking intent has a non-UTC timestamp for bk-x: 2025-03-13T10:00:00"},
        {"no services", booking(utc(10), utc(11), {}), "created intent has no services: bk-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is compared as well as the type, which EXPECT_THROW cannot do by itself.
        try {
            apply("created", "bk-x", c.payload);
            ADD_FAILURE() << "no error";
        } catch (const online_booking::BookingPayloadError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // With no id to name, the message differs from those in the table, which end in or mention the
    // booking.
    try {
        apply("created", "", booking(utc(10), utc(11), {line(s.cut, 0)}));
        ADD_FAILURE() << "a booking without its id was taken";
    } catch (const online_booking::BookingPayloadError& e) {
        EXPECT_STREQ(e.what(), "created intent has no booking id");
    }
    // The list starts empty and gets one line whose service id is text. A value of the wrong type
    // raises the decoder's own error and not BookingPayloadError, so a caller has to expect both.
    ordered_json textService = booking(utc(10), utc(11), {});
    textService["services"].push_back(ordered_json{{"serviceId", "3"}, {"staffId", 1}});
    EXPECT_THROW(apply("created", "bk-x", textService), models::JsonDecodeError);
    ordered_json noList = booking(utc(10), utc(11), {});
    noList["services"] = "x";
    EXPECT_THROW(apply("created", "bk-x", noList), models::JsonDecodeError);
    for (const char* change : {"cancelled", "expired", "reschedule_expired"})
        apply(change, "bk-x", ordered_json::object()); // a booking this store never had: nothing to change
    // A move with an empty payload throws, while the three changes above pass quietly for the same
    // unknown booking.
    for (const char* move : {"rescheduled", "group_rescheduled"})
        EXPECT_THROW(apply(move, "bk-x", ordered_json::object()), online_booking::BookingPayloadError) << move;
    // The payload would book if the kind were recognised. Kinds are compared with case, so this
    // one is as unknown as something_new and both are passed over without an error.
    apply("Created", "bk-x", booking(utc(10), utc(11), {line(s.cut, 0)}));
    apply("something_new", "bk-x", ordered_json::object());
    EXPECT_EQ(s.footprint(), before);
    EXPECT_EQ(s.count("booking_requests"), 0);

    // An unreadable deposit block is left out; the booking goes on.
    ordered_json payload = booking(utc(10), utc(11), {line(s.cut, 0)});
    // The deposit is an extra: text in place of an object leaves the columns null, and the
    // appointment is still made.
    payload["deposit"] = "x";
    apply("created", "bk-d", payload);
    EXPECT_TRUE(s.isNull("SELECT deposit_amount_cents FROM appointments WHERE cloud_booking_id = 'bk-d'"));
}

// The rule is tested on plain values here, with neither a store nor a pinned zone.
TEST(BookingStaffRules, WorkingWindows) {
    const QDate thursday(2025, 3, 13);
    const auto at = [&](int h, int m = 0, QDate d = QDate(2025, 3, 13)) { return QDateTime(d, QTime(h, m)); };
    // Weekday 4 is Thursday, and 540 to 1020 is 09:00 to 17:00, an hour shorter than the shifts
    // the fixture writes.
    const std::vector<booking::ShiftWindow> weekly{{4, 540, 1020, std::nullopt}};
    // The second row holds for the 13th alone, from 12:00 to 14:00. On that date it takes the
    // place of the weekly row and is not added to it, so 10:00 is no longer working time.
    const std::vector<booking::ShiftWindow> dated{{4, 540, 1020, std::nullopt}, {4, 720, 840, "2025-03-13"}};
    using TimeOff = std::vector<utils::TimeOffWindow>;
    struct Case {
        const char* name;
        QDateTime start, end;
        std::vector<booking::ShiftWindow> shifts;
        TimeOff off;
        bool working;
    };
    // A window may fill the shift to the minute. Available time off opens hours that no shift
    // covers, but must cover the whole window: 18:00 to 21:00 allows 19:00 to 20:00, not 19:00 to
    // 22:00. Leave ending at 10:00 does not block a window starting then; leave until 10:01 does.
    const Case cases[] = {
        {"exactly the shift", at(9), at(17), weekly, {}, true},
        {"past its end", at(16, 30), at(17, 1), weekly, {}, false},
        {"another weekday", at(10, 0, thursday.addDays(1)), at(11, 0, thursday.addDays(1)), weekly, {}, false},
        {"a dated row replaces the week", at(10), at(11), dated, {}, false},
        {"inside the dated row", at(12), at(13), dated, {}, true},
        {"available time off over the whole window", at(19), at(20), {}, {{at(18), at(21), QStringLiteral("available")}}, true},
        {"available time off over part of it", at(19), at(22), {}, {{at(18), at(21), QStringLiteral("available")}}, false},
        {"leave touching the window", at(10), at(11), weekly, {{at(9), at(10), QStringLiteral("unavailable")}}, true},
        {"leave overlapping a minute", at(10), at(11), weekly, {{at(9), at(10, 1), QStringLiteral("unavailable")}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(booking::isStaffWorkingWindow(c.start, c.end, c.shifts, c.off), c.working);
    }
}

TEST_F(Intake, TheResolverPicksWhoServes) {
    using online_booking::resolveBookingLinesStaff;
    using online_booking::resolveBookingStaff;
    // Hours are local on the 13th, the same day as the bookings made by utc.
    const auto at = [](int h) { return db::DateTime::fromSecsSinceEpoch(apptSecs(13, h)); };
    // Anna has a booking that day; Ben and Cara none: the lower id of the two wins.
    const std::int64_t busy = s.insert("INSERT INTO appointments (customer_id, scheduled_at, status, end_at) VALUES (?, ?, "
                                       "'scheduled', ?)",
                                       {s.dan, apptSecs(13, 15), apptSecs(13, 16)});
    // An appointment row names no staff. This line is what makes Anna count as booked, both for
    // the hour and for the day's load.
    s.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id) VALUES (?, ?, ?)",
                  {busy, s.cut, s.anna});
    // Anna is free at 10:00 too, but her 15:00 booking makes hers the fuller day.
    EXPECT_EQ(resolveBookingStaff(*s.db, at(10), at(11), 0, s.cut), s.ben);
    // A wish that cannot be met gives a colleague instead of no answer.
    EXPECT_EQ(resolveBookingStaff(*s.db, at(15), at(16), s.anna, s.cut), s.ben) << "Anna is booked then";
    // Passing the appointment's own id leaves it out of the check; otherwise a booking being moved
    // would collide with itself.
    EXPECT_EQ(resolveBookingStaff(*s.db, at(15), at(16), s.anna, s.cut, {}, busy), s.anna) << "unless that is the one moving";
    EXPECT_EQ(resolveBookingStaff(*s.db, at(10), at(11), 0, 9999), std::nullopt) << "an unknown service";
    // Ben serves colour only.
    const std::int64_t colours = s.insert("INSERT INTO categories (name, type) VALUES ('Colour', 'service')");
    s.db->execute("UPDATE services SET category_id = ? WHERE id = ?", {colours, s.colour});
    // Having a category row limits Ben to that category. Cara has none and is not limited, so the
    // cut he was asked for goes to her.
    s.db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, ?)", {s.ben, colours});
    EXPECT_EQ(resolveBookingStaff(*s.db, at(10), at(11), s.ben, s.cut), s.cara);

    // Two guests at once cannot share Cara; unresolved lines without the fallback end the walk.
    const std::vector<booking::BookingServiceItem> lines{{s.cut, s.cara, 0, 0, true}, {s.cut, s.cara, 0, 1, true}};
    // Windows pair with lines by position. Both are 10:00 to 11:00, so one person cannot take the
    // two.
    const std::vector<network::LineWindow> windows{{at(10), at(11)}, {at(10), at(11)}};
    const auto resolved = resolveBookingLinesStaff(*s.db, lines, windows);
    ASSERT_EQ(resolved.lines.size(), 2u);
    EXPECT_EQ(resolved.lines[0].staffId, s.cara);
    // The walk gives Cara the first line and then treats her as taken. Ben does no cuts by now,
    // which leaves Anna in spite of her fuller day.
    EXPECT_EQ(resolved.lines[1].staffId, s.anna);
    // The mark that somebody was asked for stays, even though a substitute serves the line.
    EXPECT_EQ(resolved.lines[1].staffRequested, true);
    EXPECT_FALSE(resolved.unresolved);
    // 20:00 is past the 18:00 end of everyone's shift, so no line can be resolved properly.
    const std::vector<network::LineWindow> late{{at(20), at(21)}, {at(20), at(21)}};
    // The last argument turns the fallback off, and the result then holds no lines at all, not a
    // partial list.
    const auto nobody = resolveBookingLinesStaff(*s.db, lines, late, std::nullopt, false);
    EXPECT_TRUE(nobody.unresolved);
    EXPECT_TRUE(nobody.lines.empty());
    // The fallback is on by default. It fills the lines but still reports unresolved, so a caller
    // has to look at the flag and not at whether lines came back.
    const auto fallback = resolveBookingLinesStaff(*s.db, lines, late);
    EXPECT_TRUE(fallback.unresolved);
    EXPECT_EQ(fallback.lines[0].staffId, s.cara);
    EXPECT_EQ(fallback.lines[1].staffId, s.anna) << "the fallback takes the first free colleague";
}

} // namespace
} // namespace glimmerpad::test
