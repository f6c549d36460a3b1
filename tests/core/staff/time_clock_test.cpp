// The time clock: clock-in and the business day's cut-off, the PIN toggle, idempotent repeats, who
// may clock whom, and managers' corrections.

#include "core/database/tables/time_clocks_table.h"
#include "core/staff/staff_fixture.h"
#include "core/staff/time_clock_handler.h"

using namespace glimmerpad;
using nlohmann::json;

namespace {

// Tests the clock routes against a primary whose clock is set by hand, so a test first sets "now"
// and then makes its call. The two helpers pair up: one builds local times in March 2024, the
// other spells them as the replies do. The store adds a stylist, Leo, with a token, and can plant
// an open entry with any start directly in the table. One table of cut-off cases feeds both the
// clock-in and the toggle test, which holds the two routes to the same rule.
QDateTime local(int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second), Qt::LocalTime);
}

// Local time to the millisecond with no zone offset, the form in which the routes answer.
std::string iso(const QDateTime& t) { return t.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString(); }

struct ClockStore : test::StaffStore {
    std::int64_t leo = 0;
    std::string leoToken;
    ClockStore() {
        leo = addStaff("Leo", "5926", "Stylist");
        leoToken = tokenFor("5926");
    }
    // Writes past the route, so that an entry can be open since a chosen moment whatever the clock
    // says. The column holds whole seconds.
    void openEntry(const QDateTime& since) {
        db->execute("INSERT INTO time_clocks (staff_id, clocked_in_at, device_id) VALUES (?, ?, 'x')",
                    {leo, std::int64_t{since.toSecsSinceEpoch()}});
    }
    // Ordered by id, so an older entry comes before the one that a call has just added.
    std::vector<db::TimeClock> entries() { return db->timeClocks().select(db::Where("staff_id = ?", {leo}), "ORDER BY id"); }
    test::StaffReply clockIn() { return call("POST", "/api/staff/clock-in", json{{"staffId", leo}}.dump(), leoToken); }
    // Sends no action token: the PIN in the body says who is clocking.
    test::StaffReply toggle() { return call("POST", "/api/staff/clock-toggle", R"({"pin":"5926"})"); }
};

// (open since, now) -> what clock-in and the toggle do with the cut-off at 04:00.
struct CutoffCase {
    const char* name;
    QDateTime openSince, now;
    bool stale;   // the open entry belongs to an earlier business day
};
// What decides is whether a 04:00 has been reached since the entry was opened. An entry from 22:00
// on the 4th is still current at 02:00 on the 5th. One opened at exactly 04:00 on the 5th lasts
// until 04:00 on the 6th: 03:59:59 is still the same day, 04:00:00 is not.
const CutoffCase kCutoffCases[] = {
    {"same morning", local(5, 8), local(5, 9), false},
    {"forgotten overnight", local(4, 18), local(5, 10), true},
    {"late shift before the cut-off", local(4, 22), local(5, 2), false},
    {"opened exactly at the cut-off", local(5, 4), local(6, 3, 59, 59), false},
    {"a day after opening at the cut-off", local(5, 4), local(6, 4), true},
};

TEST(TimeClock, ClockInAfterTheCutoffClosesTheForgottenEntryAtTheCutoff) {
    ClockStore store;
    for (const auto& c : kCutoffCases) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so each starts by clearing the entries of the one before.
        store.db->execute("DELETE FROM time_clocks");
        store.openEntry(c.openSince);
        store.setLocalNow(c.now);
        const auto r = store.clockIn();
        ASSERT_EQ(r.status, 200) << r.body;
        const auto rows = store.entries();
        // Clocking in twice within a business day starts no second entry and leaves the open one
        // as it was.
        if (!c.stale) {
            EXPECT_EQ(r.json()["clockedInAt"], iso(c.openSince)) << "the open entry is answered";
            EXPECT_EQ(rows.size(), 1u);
            EXPECT_FALSE(rows[0].clockedOutAt);
            continue;
        }
        ASSERT_EQ(rows.size(), 2u);
        // The first cut-off after the start, not the moment of the new clock-in: an entry from
        // 18:00 on the 4th is closed at 04:00 on the 5th, 10 hours long, although the next
        // clock-in is at 10:00.
        const QDateTime cutoff = network::nextCutoffAfter(c.openSince, "04:00");
        EXPECT_EQ(rows[0].clockedOutAt->storedSeconds(), cutoff.toSecsSinceEpoch());
        // Skips the 11 characters of the date and the `T`, leaving the time of day.
        EXPECT_EQ(iso(cutoff).substr(11), "04:00:00.000");
        EXPECT_EQ(rows[1].clockedInAt.storedSeconds(), c.now.toSecsSinceEpoch());
        EXPECT_EQ(r.json(), (json{{"id", rows[1].id}, {"staffId", store.leo}, {"clockedInAt", iso(c.now)}, {"clockedOutAt", nullptr}}));
    }
}

TEST(TimeClock, TheToggleAppliesTheSameCutoff) {
    ClockStore store;
    for (const auto& c : kCutoffCases) {
        SCOPED_TRACE(c.name);
        store.db->execute("DELETE FROM time_clocks");
        store.openEntry(c.openSince);
        store.setLocalNow(c.now);
        const json r = store.toggle().json();
        const auto rows = store.entries();
        EXPECT_EQ(r["staffName"], "Leo");
        EXPECT_EQ(r["role"], "Stylist");
        // Within the same business day the toggle closes the open entry, where clock-in would only
        // have answered it.
        if (!c.stale) {
            EXPECT_EQ(r["action"], "out");
            EXPECT_EQ(r["clockedInAt"], iso(c.openSince));
            EXPECT_EQ(r["clockedOutAt"], iso(c.now));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].clockedOutAt->storedSeconds(), c.now.toSecsSinceEpoch());
            continue;
        }
        // With a stale entry one toggle does two things: it closes the old entry at the cut-off
        // and opens a new one now.
        EXPECT_EQ(r["action"], "in") << "not a day-long clock-out";
        EXPECT_EQ(r["clockedInAt"], iso(c.now));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].clockedOutAt->storedSeconds(), network::nextCutoffAfter(c.openSince, "04:00").toSecsSinceEpoch());
        EXPECT_FALSE(rows[1].clockedOutAt);
    }
}

TEST(TimeClock, ToggleInThenOutAndItsRefusals) {
    ClockStore store;
    store.setLocalNow(local(5, 9));
    EXPECT_EQ(store.toggle().json()["action"], "in");
    store.setLocalNow(local(5, 17));
    EXPECT_EQ(store.toggle().json()["action"], "out");
    // An inactive member's PIN gets the general "Invalid PIN" answer, with no hint that the member
    // exists.
    store.addStaff("Gone", "1111", "Stylist", false);
    EXPECT_EQ(store.call("POST", "/api/staff/clock-toggle", R"({"pin":"1111"})").body, R"({"error":"Invalid PIN"})");
    // An empty PIN, a number instead of text and a missing field are all reported against the
    // `pin` field.
    for (const char* body : {R"({"pin":""})", R"({"pin":5926})", R"({})"})
        EXPECT_EQ(store.call("POST", "/api/staff/clock-toggle", body).body,
                  R"({"error":"Missing or invalid pin","field":"pin"})")
            << body;
    EXPECT_EQ(store.syncs, 0) << "the clock routes start no cloud push";
}

// The same request is sent twice with one key; the second reply must match the first to the letter
// and add no entry.
TEST(TimeClock, ARepeatedKeyAnswersTheFirstReplyAndWritesOnce) {
    ClockStore store;
    store.setLocalNow(local(5, 9));
    const std::vector<std::pair<std::string, std::string>> key{{"Idempotency-Key", "clock-key-1"}};
    const auto first = store.call("POST", "/api/staff/clock-in", json{{"staffId", store.leo}}.dump(), store.leoToken,
                                  test::kSecondDevice, key);
    store.setLocalNow(local(5, 9, 5));
    const auto again = store.call("POST", "/api/staff/clock-in", json{{"staffId", store.leo}}.dump(), store.leoToken,
                                  test::kSecondDevice, key);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(store.entries().size(), 1u);
    // Sent without a key, so it is carried out at the clock's current 09:05 and closes the entry.
    const auto out = store.call("POST", "/api/staff/clock-out", json{{"staffId", store.leo}}.dump(), store.leoToken);
    EXPECT_EQ(out.json()["clockedOutAt"], iso(local(5, 9, 5)));
    // Nothing is open any more, so a second clock-out is an error and not a silent repeat.
    EXPECT_EQ(store.call("POST", "/api/staff/clock-out", json{{"staffId", store.leo}}.dump(), store.leoToken).body,
              R"({"error":"No open clock-in for staffId )" + std::to_string(store.leo) + R"("})");
}

// Hana is a colleague without the manager's permission, Grace a manager; both try to clock Leo.
TEST(TimeClock, OnlyTheMemberOrAManagerClocksAMemberInOrOut) {
    ClockStore store;
    store.addStaff("Hana", "3344", "Stylist");
    store.addStaff("Grace", "3141", "Manager");
    const std::string hana = store.tokenFor("3344", test::kFrontDesk);
    const std::string manager = store.tokenFor("3141", test::kFrontDesk);
    const std::string body = json{{"staffId", store.leo}}.dump();

    EXPECT_EQ(store.call("POST", "/api/staff/clock-in", body).error(), "missing_action_token");
    const auto other = store.call("POST", "/api/staff/clock-in", body, hana, test::kFrontDesk);
    EXPECT_EQ(other.status, 403);
    EXPECT_EQ(other.headers.value("x-required-permission"), "manageStaff");
    EXPECT_EQ(store.call("POST", "/api/staff/clock-out", body, hana, test::kFrontDesk).status, 403);
    // Has to stand before the manager's clock-in, as it proves that the refused calls wrote
    // nothing.
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.call("POST", "/api/staff/clock-in", body, manager, test::kFrontDesk).status, 200);
    EXPECT_EQ(store.call("POST", "/api/staff/clock-out", body, store.leoToken).status, 200);
    // A number sent as text is refused, not converted.
    EXPECT_EQ(store.call("POST", "/api/staff/clock-in", R"({"staffId":"7"})", manager).body,
              R"({"error":"staffId must be an integer","field":"staffId"})");
}

// The entries are chosen around midnight of 1 March to test the day filter; "now" is noon on 5
// March and limits how late a start may be.
TEST(TimeClock, ManagersListCorrectAndDeleteEntries) {
    ClockStore store;
    store.addStaff("Grace", "3141", "Manager");
    const std::string manager = store.tokenFor("3141");
    store.setLocalNow(local(5, 12));
    const std::string entries = "/api/staff/" + std::to_string(store.leo) + "/time-clocks";
    auto add = [&](const char* in, json out) {
        return store.call("POST", entries, json{{"clockedInAt", in}, {"clockedOutAt", out}}.dump(), manager);
    };
    EXPECT_EQ(add("2024-02-29T23:00", "2024-03-01T01:00").json()["manual"], true);
    // Has no end, so it counts as running on into 1 March.
    add("2024-02-28T09:00", nullptr);
    // Ends exactly when 1 March begins and so does not belong to that day.
    add("2024-02-29T20:00", "2024-03-01T00:00");
    EXPECT_EQ(add("2024-03-05T10:00", "2024-03-05T09:59").body, R"({"error":"clockedOutAt must be after clockedInAt"})");
    EXPECT_EQ(add("2024-03-05T10:00", "2024-03-05T10:00").status, 400);
    // 12:01:40 is 100 s past the set clock and passes, 12:03 is 180 s past and does not, so a
    // small lead is tolerated.
    EXPECT_EQ(add("2024-03-05T12:01:40", nullptr).status, 200) << "100 s ahead is allowed";
    EXPECT_EQ(add("2024-03-05T12:03", nullptr).body, R"({"error":"clockedInAt cannot be in the future"})");
    // Leo may not list entries through this route, even his own.
    EXPECT_EQ(store.call("GET", entries + "?from=2024-03-01&to=2024-03-01", {}, store.leoToken).status, 403);

    // With `from` and `to` on the same date the whole day is covered. An entry belongs to it if
    // any part falls inside, so the one from 23:00 to 01:00 is listed; the newest start comes
    // first.
    const json listed = store.call("GET", entries + "?from=2024-03-01&to=2024-03-01", {}, manager).json();
    ASSERT_EQ(listed.size(), 2u) << listed.dump();
    EXPECT_EQ(listed[0]["clockedInAt"], "2024-02-29T23:00:00.000");
    EXPECT_EQ(listed[1]["clockedOutAt"], nullptr) << "still open since the 28th";

    const std::int64_t id = listed[0]["id"];
    // A PATCH without `clockedOutAt` clears the stored end, which puts the entry back on the
    // clock. To keep an end, a caller has to send it again.
    const auto reopened = store.call("PATCH", "/api/staff/time-clocks/" + std::to_string(id),
                                     R"({"clockedInAt":"2024-02-29T23:30"})", manager);
    EXPECT_EQ(reopened.json()["clockedOutAt"], nullptr);
    EXPECT_EQ(reopened.json()["editedAt"], iso(local(5, 12)));
    bool active = false;
    // Other entries are open as well, so the reopened one is looked up by its id.
    for (const auto& a : store.call("GET", "/api/staff/active-clocks").json())
        active = active || a["timeClockId"] == id;
    EXPECT_TRUE(active) << "the reopened entry is on the clock";
    EXPECT_EQ(store.call("PATCH", "/api/staff/time-clocks/999", R"({"clockedInAt":"2024-02-29T23:30"})", manager).body,
              R"({"error":"No time-clock entry 999"})");
    // Deleting an unknown entry succeeds, while correcting one is an error.
    EXPECT_EQ(store.call("DELETE", "/api/staff/time-clocks/999", {}, manager).body, R"({"deleted":999})");
    // Corrections do start a sync, unlike the clock routes. Four adds and one PATCH were accepted
    // before this, and the check asks for at least four.
    EXPECT_GE(store.syncs, 4);
}

// Member 99 does not exist. The entry was inserted second, so its id is 2, but it started at 08:00
// and is listed before Leo's from 09:00.
TEST(TimeClock, ActiveClocksNameWhoIsOnTheClock) {
    ClockStore store;
    store.openEntry(local(5, 9));
    store.db->execute("INSERT INTO time_clocks (staff_id, clocked_in_at, device_id) VALUES (99, ?, 'x')",
                      {std::int64_t{local(5, 8).toSecsSinceEpoch()}});
    const json active = store.call("GET", "/api/staff/active-clocks").json();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0], (json{{"timeClockId", 2}, {"staffId", 99}, {"staffName", "Unknown"}, {"role", ""},
                               {"clockedInAt", iso(local(5, 8))}}));
    EXPECT_EQ(active[1]["staffName"], "Leo");
    EXPECT_EQ(active[1]["role"], "Stylist");
}

} // namespace
