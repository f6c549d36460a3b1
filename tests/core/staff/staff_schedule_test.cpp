// Shifts, time off and time-off types.

#include "core/staff/staff_fixture.h"

using namespace glimmerpad;
using nlohmann::json;

namespace {

// Drives the shift, time-off and time-off-type routes through the request pipeline over an
// in-memory database, and checks the replies as well as the rows they leave behind. The store adds
// a manager and a stylist, Leo, and then signs the manager in; the order matters because sign-in
// looks for a member with that PIN. Each test builds its own store, so ids and rows do not carry
// over and whole tables can be counted. Setup goes through the routes with the manager's token, or
// by direct SQL for rows that other tables' routes would own. Times travel as local ISO text,
// while the tables hold epoch seconds.
struct ScheduleStore : test::StaffStore {
    std::int64_t leo = 0;
    std::string manager;
    ScheduleStore() {
        addStaff("Grace", "3141", "Manager");
        leo = addStaff("Leo", "5926", "Stylist");
        manager = tokenFor("3141");
    }
    std::string staffPath(const std::string& tail) { return "/api/staff/" + std::to_string(leo) + tail; }
};

// Minutes count from local midnight, so 540 to 720 is 09:00 to 12:00. Without a date the shift is
// sent with a null `effectiveDate` and repeats by weekday; with one it belongs to that date alone.
json shift(int weekday, int start, int end, json date = nullptr) {
    return {{"weekday", weekday}, {"startMinute", start}, {"endMinute", end}, {"effectiveDate", date}};
}

// A PUT carries the whole schedule of a member. The first half checks which lists are accepted,
// the second how the rows of an accepted list are matched to stored rows by id.
TEST(StaffSchedule, AShiftListIsCheckedWholeBeforeItReplacesTheSchedule) {
    ScheduleStore store;
    struct Case {
        const char* name;
        json shifts;
        // An empty text marks a list that must be accepted.
        std::string error;
    };
    // Both ends are bounded: 0 is the earliest start and 1440, the midnight that ends the day, the
    // latest end. A shift therefore cannot run past midnight.
    const std::string range = "startMinute must be < endMinute and within 0..1440";
    // "empty" is a shift of no length, not an empty list. 540-721 and 720-1020 share one minute
    // and clash, while 540-720 and 720-1020 only touch, since an end is exclusive. The dated shift
    // covers its whole day and still passes beside them, because overlaps are looked for within
    // one bucket of weekday and date.
    const Case cases[] = {
        {"empty", json::array({shift(1, 0, 0)}), range},
        {"backwards", json::array({shift(1, 600, 540)}), range},
        {"before midnight", json::array({shift(1, -1, 60)}), range},
        {"past midnight", json::array({shift(1, 60, 1441)}), range},
        {"overlap", json::array({shift(1, 540, 721), shift(1, 720, 1020)}), "Overlapping shifts in bucket 1|"},
        {"touching", json::array({shift(1, 540, 720), shift(1, 720, 1020), shift(1, 0, 1440, "2024-03-04"), shift(2, 540, 1440)}), ""},
    };
    // The accepted list has to stay last: its four shifts are what the count after the loop and
    // the id checks build on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = store.call("PUT", store.staffPath("/schedule"), c.shifts.dump(), store.manager);
        if (c.error.empty()) {
            EXPECT_EQ(r.body, R"({"ok":true})");
        } else {
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body, json({{"error", c.error}}).dump());
        }
    }
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_schedules"), 4) << "only the accepted list was written";

    // Sending back an id keeps that row; what is not sent back is deleted; another member's id is not taken.
    const json stored = store.call("GET", store.staffPath("/schedule")).json();
    // Grace gets a shift by SQL so that there is a row of another member whose id Leo's list can
    // try to claim.
    const auto grace = store.db->select("SELECT id FROM staff WHERE name = 'Grace'")[0][0];
    store.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES (?, 3, 0, 60, 0)",
                      {grace});
    const std::int64_t kept = stored[0]["id"];
    // Grace's row was inserted last, so the highest id is hers.
    const std::int64_t others = store.count("SELECT MAX(id) FROM staff_schedules");
    // The first shift carries an id of Leo's own, the second the id of Grace's row.
    json next = json::array({shift(5, 600, 660)});
    next[0]["id"] = kept;
    next.push_back(shift(6, 600, 660));
    next[1]["id"] = others;
    // A foreign id does not fail the request. Its shift is stored for Leo as a new row, which is
    // why two shifts come back below.
    EXPECT_EQ(store.call("PUT", store.staffPath("/schedule"), next.dump(), store.manager).status, 200);
    const json after = store.call("GET", store.staffPath("/schedule")).json();
    ASSERT_EQ(after.size(), 2u);
    // Id and weekday are tested together: the row kept its id and took the new weekday, so it was
    // updated and not deleted and written again.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_schedules WHERE id = " + std::to_string(kept) + " AND weekday = 5"), 1);
    // Still weekday 3, so Grace's row was neither overwritten with weekday 6 nor deleted along
    // with Leo's unsent rows.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_schedules WHERE id = " + std::to_string(others) + " AND weekday = 3"), 1);
    // An empty list is valid and clears the schedule.
    EXPECT_EQ(store.call("PUT", store.staffPath("/schedule"), "[]", store.manager).status, 200);
    EXPECT_EQ(store.call("GET", store.staffPath("/schedule")).json(), json::array());
}

// The stylist's token is Leo's own and the paths are his too, so the test also shows that members
// may not edit their own schedule or time off.
TEST(StaffSchedule, ChangesNeedAManagersLiveToken) {
    ScheduleStore store;
    const std::string stylist = store.tokenFor("5926", test::kFrontDesk);
    // Gives the table one row to start with, so that the count at the end can show that the
    // refused POST and DELETE changed nothing.
    const auto timeOff = store.db->execute(
        "INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) VALUES (?, 0, 3600, 'leave', 0)", {store.leo});
    (void)timeOff;
    struct Case {
        std::string method, path, body;
    };
    // The bodies are well formed, so a refusal can only come from the token check.
    const Case writes[] = {
        {"PUT", store.staffPath("/schedule"), "[]"},
        {"POST", store.staffPath("/time-off"), R"({"startAt":"2024-03-05T09:00","endAt":"2024-03-05T10:00","type":"leave"})"},
        {"DELETE", store.staffPath("/time-off/1"), ""},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.method + " " + w.path);
        // This call still carries the device's LAN session; a signed-in device alone is not enough
        // for a write.
        EXPECT_EQ(store.call(w.method, w.path, w.body).error(), "missing_action_token");
        const auto own = store.call(w.method, w.path, w.body, stylist, test::kFrontDesk);
        EXPECT_EQ(own.status, 403);
        // The reply names the permission that was lacking in a header, beside the 403.
        EXPECT_EQ(own.headers.value("x-required-permission"), "manageStaff");
    }
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_time_off"), 1);
    EXPECT_EQ(store.call("GET", store.staffPath("/time-off")).json().size(), 1u) << "reads are open";
}

// Time off is a half-open span: two entries of a member may touch but not overlap. The rows made
// here are counted later, so an added or removed `add` call shifts the numbers below.
TEST(StaffTimeOff, OverlapsAreRefusedAndADeleteMustNameTheRightMember) {
    ScheduleStore store;
    auto add = [&](const char* from, const char* to, const char* type = "sick") {
        return store.call("POST", store.staffPath("/time-off"), json{{"startAt", from}, {"endAt", to}, {"type", type}}.dump(),
                          store.manager);
    };
    const auto first = add("2024-03-05T12:00:00", "2024-03-05T14:00:00");
    ASSERT_EQ(first.status, 200) << first.body;
    const json row = first.json();
    // Seconds come back with milliseconds, a note that was not sent is null, and the effect is
    // looked up from the type, as the request never names it.
    EXPECT_EQ(row, (json{{"id", row["id"]}, {"staffId", store.leo}, {"startAt", "2024-03-05T12:00:00.000"},
                         {"endAt", "2024-03-05T14:00:00.000"}, {"type", "sick"}, {"note", nullptr}, {"effect", "unavailable"}}));
    // 09:00-12:00 ends at the minute the first entry starts.
    EXPECT_EQ(add("2024-03-05T09:00", "2024-03-05T12:00", "extra").json()["effect"], "available") << "touching is fine";
    // 11:00-13:00 cuts into both stored entries.
    const auto overlap = add("2024-03-05T11:00", "2024-03-05T13:00");
    EXPECT_EQ(overlap.status, 409);
    EXPECT_EQ(overlap.error(), "time_off_overlap");
    EXPECT_EQ(add("2024-03-06T10:00", "2024-03-06T10:00").body, R"({"error":"endAt must be after startAt"})");
    // A type name that is not in the table is accepted, and its effect falls back to
    // "unavailable".
    EXPECT_EQ(add("2024-03-07T10:00", "2024-03-07T11:00", "no such type").json()["effect"], "unavailable");

    const json list = store.call("GET", store.staffPath("/time-off")).json();
    // Three were accepted: the first, the touching one and the one of unknown type. The 409 and
    // the refused empty span left no row.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["startAt"], "2024-03-07T10:00:00.000") << "latest first";

    // Joins the id of Leo's row to the path of member 1. The reply is the same ok as for a real
    // delete, so only the row count tells the two apart.
    const std::string wrongMember = "/api/staff/1/time-off/" + std::to_string(row["id"].get<std::int64_t>());
    EXPECT_EQ(store.call("DELETE", wrongMember, {}, store.manager).body, R"({"ok":true})");
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_time_off"), 3) << "another member's path deletes nothing";
    EXPECT_EQ(store.call("DELETE", store.staffPath("/time-off/" + std::to_string(row["id"].get<std::int64_t>())), {}, store.manager).status, 200);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_time_off"), 2);
}

// The type is used by a time-off entry before it is deleted, so the bundle has to find the look of
// a type that is no longer offered.
TEST(StaffSchedule, BulkReadKeepsTheAskedOrderAndRetiredTypesKeepTheirLook) {
    ScheduleStore store;
    store.call("PUT", store.staffPath("/schedule"), json::array({shift(1, 540, 1020)}).dump(), store.manager);
    store.call("POST", "/api/time-off-types", R"({"name":"Training","color":"#112233","effect":"available"})", store.manager);
    store.call("POST", store.staffPath("/time-off"), R"({"startAt":"2024-03-05T09:00","endAt":"2024-03-05T10:00","type":"Training"})",
               store.manager);
    const auto typeId = store.count("SELECT id FROM time_off_types WHERE name = 'Training'");
    store.call("DELETE", "/api/time-off-types/" + std::to_string(typeId), {}, store.manager);

    const std::string leo = std::to_string(store.leo);
    // Entries that are not numbers, here `x` and the empty one, are dropped without an error. The
    // remaining ids are answered in the order asked and a repeated id is answered again, which
    // makes Leo, 1, Leo.
    const json bundles = store.call("GET", "/api/staff/schedule-bulk?ids=" + leo + ",x,,1," + leo).json();
    ASSERT_EQ(bundles.size(), 3u);
    EXPECT_EQ(bundles[0]["staffId"], store.leo);
    EXPECT_EQ(bundles[1]["staffId"], 1);
    EXPECT_EQ(bundles[2], bundles[0]);
    // The bundle itself carries the member's id, so its shifts leave it out.
    EXPECT_EQ(bundles[0]["shifts"][0].contains("staffId"), false);
    EXPECT_EQ(bundles[0]["timeOffs"][0]["color"], "#112233");
    // An unknown type name would give "unavailable", so this value proves that the retired row was
    // read.
    EXPECT_EQ(bundles[0]["timeOffs"][0]["effect"], "available");
    EXPECT_EQ(store.call("GET", "/api/staff/schedule-bulk?ids=x").json(), json::array());
}

// Three bookings surround 10:00 on one day: 1 runs 10:00-11:00, 2 runs 09:00-10:00, and 3 is a
// cancelled one in the hour of 1.
TEST(StaffTimeOff, ConflictsNameTheBookingAndCountTheMembersLiveLines) {
    ScheduleStore store;
    // The first rows of the fresh tables get id 1, and the inserts below refer to customer,
    // category and service by that number.
    store.db->execute("INSERT INTO customers (name) VALUES ('Ada')");
    store.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    store.db->execute("INSERT INTO services (name, category_id, price) VALUES ('Cut', 1, 30)");
    const QDateTime ten(QDate(2030, 3, 5), QTime(10, 0), Qt::LocalTime);
    auto secs = [](const QDateTime& t) { return std::int64_t{t.toSecsSinceEpoch()}; };
    // The name stored with the booking differs from the customer's, to show that "Bea" is
    // preferred to "Ada".
    store.db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, booked_name) VALUES (1, ?, ?, 'scheduled', 'Bea')",
                      {secs(ten), secs(ten.addSecs(3600))});
    store.db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (1, ?, ?, 'checked_in')",
                      {secs(ten.addSecs(-3600)), secs(ten)});
    store.db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (1, ?, ?, 'cancelled')",
                      {secs(ten), secs(ten.addSecs(3600))});
    // Pairs of booking and guest index. Booking 1 gets three lines, two for guest 0 and one for
    // guest 1; the others get one each.
    for (auto [appointment, guest] : {std::pair{1, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}})
        store.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, guest_index) VALUES (?, 1, ?, ?)",
                          {std::int64_t{appointment}, store.leo, std::int64_t{guest}});
    // A set `removed_at` takes guest 1 out of booking 1, so two of its three lines still count.
    store.db->execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id, removed_at) VALUES (1, 1, 1, 5)");

    // 09:30-10:30 covers the second half of booking 2 and the first half of booking 1. The
    // cancelled booking overlaps too but must stay out.
    const auto conflicts = store.call("GET", store.staffPath("/time-off/conflicts?startAt=2030-03-05T09:30&endAt=2030-03-05T10:30"));
    ASSERT_EQ(conflicts.status, 200) << conflicts.body;
    const json list = conflicts.json();
    ASSERT_EQ(list.size(), 2u) << list.dump();
    // Sorted by start, so booking 2 comes first; it has no booked name and shows the customer's.
    EXPECT_EQ(list[0], (json{{"id", 2}, {"customerName", "Ada"}, {"scheduledAt", "2030-03-05T09:00:00.000"},
                             {"endAt", "2030-03-05T10:00:00.000"}, {"serviceCount", 1}}));
    EXPECT_EQ(list[1]["customerName"], "Bea");
    EXPECT_EQ(list[1]["serviceCount"], 2) << "the removed guest's line does not count";
    EXPECT_EQ(store.call("GET", store.staffPath("/time-off/conflicts?startAt=2030-03-05T10:00&endAt=2030-03-05T10:00")).body,
              R"({"error":"endAt must be after startAt"})");
    // A missing bound is answered like one that cannot be parsed.
    EXPECT_EQ(store.call("GET", store.staffPath("/time-off/conflicts?endAt=2030-03-05T10:00")).body,
              R"({"error":"startAt/endAt must be ISO-8601: Invalid date format"})");
    EXPECT_EQ(store.call("GET", store.staffPath("/time-off/conflicts?startAt=2030-03-05T11:00&endAt=2030-03-05T12:00")).json(),
              json::array()) << "touching the end does not conflict";
}

// Follows one type through creation, deletion and return, then tries the limits on the seeded
// types. Sort orders depend on how many creates succeed before them.
TEST(TimeOffTypes, CreateReviveAndTheSystemTypesRules) {
    ScheduleStore store;
    const std::string m = store.manager;
    auto create = [&](json body) { return store.call("POST", "/api/time-off-types", body.dump(), m); };
    const auto training = create({{"name", "  Training  "}});
    // The body is compared as text, so key order counts; plain `json` would sort the keys by name.
    // The reply also shows the trimmed name and the defaults for colour and effect.
    EXPECT_EQ(training.body, nlohmann::ordered_json({{"id", training.json()["id"]}, {"name", "Training"}, {"color", "#A8B2C0"},
                                                     {"sortOrder", 3}, {"isSystem", false}, {"effect", "unavailable"}})
                                 .dump());
    // Names are compared without regard to case.
    EXPECT_EQ(create({{"name", "training"}}).error(), "name_exists");
    // This accepted type takes sort order 4, which matters for the revived one below.
    EXPECT_EQ(create({{"name", std::string(50, 'x')}}).status, 200);
    EXPECT_EQ(create({{"name", std::string(51, 'y')}}).body, R"({"error":"name must be <= 50 chars"})");
    EXPECT_EQ(create({{"name", "   "}}).body, R"({"error":"name must be non-empty"})");
    EXPECT_EQ(create({{"name", "Other"}, {"effect", "AVAILABLE"}}).body,
              R"({"error":"effect must be 'unavailable' or 'available'","field":"effect"})");

    const std::int64_t id = training.json()["id"];
    EXPECT_EQ(store.call("DELETE", "/api/time-off-types/" + std::to_string(id), {}, m).body, R"({"ok":true})");
    const json revived = create({{"name", "training"}, {"effect", "available"}}).json();
    EXPECT_EQ(revived["id"], id) << "the retired row comes back";
    EXPECT_EQ(revived["name"], "training");
    // A revived type goes to the end of the list instead of back to its old place: 3 was its own,
    // 4 went to the 50-character name, so it gets 5.
    EXPECT_EQ(revived["sortOrder"], 5);
    EXPECT_EQ(store.count("SELECT version FROM time_off_types WHERE id = " + std::to_string(id)), 2);

    const auto leave = store.count("SELECT id FROM time_off_types WHERE name = 'leave'");
    const auto sick = store.count("SELECT id FROM time_off_types WHERE name = 'sick'");
    // A system type may change its colour, but not its effect, and it cannot be deleted.
    EXPECT_EQ(store.call("PATCH", "/api/time-off-types/" + std::to_string(leave), R"({"color":"#000000"})", m).status, 200);
    EXPECT_EQ(store.call("PATCH", "/api/time-off-types/" + std::to_string(leave), R"({"effect":"available"})", m).error(),
              "system_time_off_type");
    // Leaving the effect out of a PATCH is fine, as the colour change shows; sending it as null is
    // not.
    EXPECT_EQ(store.call("PATCH", "/api/time-off-types/" + std::to_string(id), R"({"effect":null})", m).status, 400);
    // An unknown id is answered ok by PATCH but with 404 by DELETE.
    EXPECT_EQ(store.call("PATCH", "/api/time-off-types/999", R"({"color":"#000000"})", m).body, R"({"ok":true})");
    EXPECT_EQ(store.call("DELETE", "/api/time-off-types/" + std::to_string(sick), {}, m).error(), "system_time_off_type");
    const auto missing = store.call("DELETE", "/api/time-off-types/999", {}, m);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{}");
    EXPECT_EQ(store.call("GET", "/api/time-off-types").json()[0]["color"], "#000000");
    EXPECT_EQ(store.syncs, 0) << "time-off types start no cloud push";
}

TEST(TimeOffTypes, OnlyATokenThatManagesStaffChangesThem) {
    ScheduleStore store;
    const std::string stylist = store.tokenFor("5926");
    // A system type is chosen on purpose: its DELETE must fail with "permission_denied", which
    // shows that the permission is checked before the rule for system types.
    const auto leave = std::to_string(store.count("SELECT id FROM time_off_types WHERE name = 'leave'"));
    struct Case { const char* method; std::string path; const char* body; };
    const Case writes[] = {{"POST", "/api/time-off-types", R"({"name":"Study"})"},
                           {"PATCH", "/api/time-off-types/" + leave, R"({"sortOrder":9})"},
                           {"DELETE", "/api/time-off-types/" + leave, ""}};
    for (const Case& c : writes) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // No token gives 401, a token without the permission 403.
        const auto anonymous = store.call(c.method, c.path, c.body);
        EXPECT_EQ(anonymous.status, 401);
        EXPECT_EQ(anonymous.error(), "missing_action_token");
        const auto refused = store.call(c.method, c.path, c.body, stylist);
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.error(), "permission_denied");
    }
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM time_off_types WHERE name = 'Study'"), 0);
    EXPECT_NE(store.count("SELECT sort_order FROM time_off_types WHERE name = 'leave'"), 9);
    EXPECT_EQ(store.call("GET", "/api/time-off-types").json().size(), 3u) << "every device still lists them";
}

} // namespace
