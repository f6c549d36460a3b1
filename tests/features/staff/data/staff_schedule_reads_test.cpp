// Schedule records, the working-staff sets, the time-off conflict read and the shared schedule reads
// (kept per staff member, busy from the active tickets) against a primary in process.

#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"
#include "core/staff/staff_fixture.h"
#include "core/tickets/ticket_edit_fixture.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace glimmerpad;
using namespace glimmerpad::staff;
using nlohmann::json;

namespace {

// 2030-03-05 is a Tuesday.
QDateTime readsAt(int day, int h, int m, int s = 0) {
    // In this month the 4th is a Monday and the 5th a Tuesday. Local time matches how the replies'
    // times without a zone are read.
    return QDateTime(QDate(2030, 3, day), QTime(h, m, s), Qt::LocalTime);
}

// The id is fixed, so two calls with the same arguments give equal records.
WeeklyShift readsShift(int weekday, int start, int end, std::optional<QString> date = std::nullopt) {
    WeeklyShift s;
    s.id = 7;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    s.effectiveDate = std::move(date);
    return s;
}

// The fixed id 3 and the default effect match the JSON texts in the record test, which lets a
// record read from a reply equal one built here.
TimeOff readsTimeOff(QDateTime from, QDateTime to, QString effect = QStringLiteral("unavailable")) {
    TimeOff t;
    t.id = 3;
    t.startAt = std::move(from);
    t.endAt = std::move(to);
    t.type = QStringLiteral("Vacation");
    t.effect = std::move(effect);
    return t;
}

// The appointment rows inserted below store their times in seconds, not milliseconds.
std::int64_t readsEpoch(const QDateTime& t) { return t.toSecsSinceEpoch(); }

TEST(StaffScheduleRecords, EqualityTakesEveryFieldAndTheKindOfTime) {
    const WeeklyShift shift = readsShift(2, 540, 1020);
    WeeklyShift dated = shift;
    dated.effectiveDate = QStringLiteral("2030-03-05");
    EXPECT_EQ(shift, readsShift(2, 540, 1020));
    EXPECT_EQ(std::hash<WeeklyShift>{}(shift), std::hash<WeeklyShift>{}(readsShift(2, 540, 1020)));
    EXPECT_NE(shift, dated) << "only the effective date differs";

    const TimeOff off = readsTimeOff(readsAt(5, 10, 0), readsAt(5, 12, 0));
    TimeOff noted = off;
    noted.note = QStringLiteral("dentist");
    TimeOff utc = off;
    // QDateTime itself compares instants and would call these two equal, so the record's equality
    // has to compare the kind of time as well.
    utc.startAt = off.startAt.toUTC();
    EXPECT_EQ(off, readsTimeOff(readsAt(5, 10, 0), readsAt(5, 12, 0)));
    EXPECT_NE(off, noted) << "only the note differs";
    EXPECT_NE(off, utc) << "the same instant, once in UTC and once in local time";
    const TimeOff utcAgain = readsTimeOff(readsAt(5, 10, 0).toUTC(), readsAt(5, 12, 0));
    EXPECT_EQ(utc, utcAgain) << "built anew with the same UTC start";
    EXPECT_EQ(std::hash<TimeOff>{}(utc), std::hash<TimeOff>{}(utcAgain));

    // Four values go in and three stay: the second equals the first, while the note and the UTC
    // start each make a separate record.
    std::unordered_set<TimeOff> set{off, readsTimeOff(readsAt(5, 10, 0), readsAt(5, 12, 0)), noted, utc};
    EXPECT_EQ(set.size(), 3u);

    // Effect and note are absent from this text and must read as "unavailable" and no note, or the
    // comparison with `off` would fail.
    const TimeOff read = TimeOff::fromJson(glimmerpad::test::jsonView(json::parse(
        R"({"id":3,"startAt":"2030-03-05T10:00:00","endAt":"2030-03-05T12:00:00","type":"Vacation"})")));
    EXPECT_EQ(read, off) << "a local time read from a reply is the local time built here";
    EXPECT_EQ(std::hash<TimeOff>{}(read), std::hash<TimeOff>{}(off));
    // Qt writes a UTC time with a closing Z, and that designator makes the reader keep it as UTC.
    // The end has none and stays local.
    const TimeOff readUtc = TimeOff::fromJson(glimmerpad::test::jsonView(json::parse(
        R"({"id":3,"startAt":")" + readsAt(5, 10, 0).toUTC().toString(Qt::ISODate).toStdString() +
        R"(","endAt":"2030-03-05T12:00:00","type":"Vacation"})")));
    EXPECT_EQ(readUtc, utc);
    EXPECT_NE(readUtc, read) << "a designated instant stays UTC";
}

TEST(StaffScheduleRecords, ConflictReadsDefaultsAndRequiresItsMembers) {
    const auto plain = TimeOffConflict::fromJson(glimmerpad::test::jsonView(
        json::parse(R"({"id":1,"scheduledAt":"2030-03-05T09:00:00.000","endAt":"2030-03-05T10:00:00.000"})")));
    EXPECT_EQ(plain.customerName, "");
    EXPECT_EQ(plain.serviceCount, 0);
    EXPECT_EQ(plain.scheduledAt, readsAt(5, 9, 0));
    // Null counts the same as absent for the name and the number of services. The end may be
    // missing, and a time without seconds is accepted.
    const auto nulls = TimeOffConflict::fromJson(glimmerpad::test::jsonView(
        json::parse(R"({"id":1,"customerName":null,"serviceCount":null,"scheduledAt":"2030-03-05T09:00"})")));
    EXPECT_EQ(nulls.customerName, "");
    EXPECT_EQ(nulls.serviceCount, 0);
    // Only the id and the start are required; the three cases leave out one, mistype the id, then
    // leave out the other.
    EXPECT_THROW(TimeOffConflict::fromJson(glimmerpad::test::jsonView(json::parse(R"({"scheduledAt":"2030-03-05T09:00"})"))),
                 models::JsonDecodeError)
        << "no id";
    EXPECT_THROW(TimeOffConflict::fromJson(glimmerpad::test::jsonView(json::parse(R"({"id":"1","scheduledAt":"2030-03-05T09:00"})"))),
                 models::JsonDecodeError)
        << "an id that is not an integer";
    EXPECT_THROW(TimeOffConflict::fromJson(glimmerpad::test::jsonView(json::parse(R"({"id":1})"))), models::JsonDecodeError) << "no start";
}

TEST(StaffWorkingSets, ShiftEdgesAndTimeOffAcrossTheDayEnd) {
    // Builds one person's schedule; without a third argument there is no time off.
    auto bundle = [](std::int64_t id, std::vector<WeeklyShift> shifts, std::vector<TimeOff> offs = {}) {
        StaffScheduleBundle b;
        b.staffId = id;
        b.shifts = std::move(shifts);
        b.timeOffs = std::move(offs);
        return b;
    };
    // Monday 4th 22:00 to Tuesday 5th 06:00: a night away.
    const TimeOff overnight = readsTimeOff(readsAt(4, 22, 0), readsAt(5, 6, 0));
    const TimeOff extra = readsTimeOff(readsAt(5, 8, 0), readsAt(5, 20, 0), "available");
    // Staff 1 works 9:00 to 17:00. Staff 2 works around the clock on Monday and Tuesday except for
    // the night away. Staff 3 has 10:00 to 11:00 plus extra hours, 4 extra hours only, and 5 a
    // weekly row that a dated 13:00 to 14:00 row replaces.
    const std::vector<StaffScheduleBundle> bundles{
        bundle(1, {readsShift(2, 540, 1020)}),
        bundle(2, {readsShift(2, 0, 1440), readsShift(1, 0, 1440)}, {overnight}),
        bundle(3, {readsShift(2, 600, 660)}, {extra}),
        bundle(4, {}, {extra}),
        bundle(5, {readsShift(2, 540, 1020), readsShift(2, 780, 840, "2030-03-05")}),
    };
    struct Case {
        const char* name;
        QDateTime at;
        std::set<std::int64_t> onTimeOff;
        std::set<std::int64_t> working;
    };
    // At 13:30 (minute 810) staff 5 is inside the dated row 780 to 840. At 9:00 and 16:59:59 staff
    // 5 is missing, though the weekly row would cover both. At 17:00 (minute 1020) only staff 1
    // drops out, as the extra hours of 3 and 4 run until 20:00.
    const Case cases[] = {
        {"shift start counts", readsAt(5, 9, 0), {}, {1, 2, 3, 4}},
        {"last minute of a shift", readsAt(5, 16, 59, 59), {}, {1, 2, 3, 4}},
        {"shift end does not", readsAt(5, 17, 0), {}, {2, 3, 4}},
        {"time off started the day before", readsAt(5, 1, 0), {2}, {}},
        {"time off start counts", readsAt(4, 22, 0), {2}, {}},
        {"time off end does not", readsAt(5, 6, 0), {}, {2}},
        {"extra hours inside a shift", readsAt(5, 10, 30), {}, {1, 2, 3, 4}},
        {"a dated row replaces the weekday", readsAt(5, 13, 30), {}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since the checks share the same lines.
        SCOPED_TRACE(c.name);
        const StaffWorkingSets sets = staffShiftStateAt(c.at, bundles);
        EXPECT_EQ(sets.onTimeOff, c.onTimeOff);
        EXPECT_EQ(sets.working, c.working) << "extra hours work, with or without a shift (3, 4), as the pickers count them";
    }
    // Clocked in without a shift: working, unless on time off.
    EXPECT_EQ(staffShiftStateAt(readsAt(5, 18, 0), bundles, {1}).working, (std::set<std::int64_t>{1, 2, 3, 4}));
    // At 1:00 the night away is still running, and being clocked in does not take staff 2 off the
    // time-off set.
    EXPECT_EQ(staffShiftStateAt(readsAt(5, 1, 0), bundles, {2}).onTimeOff, (std::set<std::int64_t>{2}));
}

// A primary with staff and a client of a second device; writes go through a manager's token.
struct ScheduleReadsStore {
    test::StaffStore store;
    std::shared_ptr<network::ApiClient> client;
    std::string manager;
    std::int64_t leo = 0, ada = 0, gone = 0;
    // The caches read this through their clock, so changing it moves their present moment. It is a
    // Tuesday at 10:00, in line with the shifts for weekday 2.
    QDateTime now = readsAt(5, 10, 0);

    ScheduleReadsStore() {
        // Grace counts among the active staff but gets no schedule, so she does not appear in the
        // on-duty sets.
        store.addStaff("Grace", "3141", "Manager");
        leo = store.addStaff("Leo", "5926", "Stylist");
        ada = store.addStaff("Ada", "2718", "Stylist");
        // Deactivated from the start: part of the full staff list but not of the active one.
        gone = store.addStaff("Gone", "1618", "Stylist", false);
        manager = store.tokenFor("3141");
        network::Headers headers;
        headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
        headers.set("X-Action-Token", manager);
        client = std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint), headers);
    }
    // Writes straight to the primary and past the cache, so a cache learns of it only by reading
    // again. The list given becomes the whole schedule: a later call with two rows leaves two, not
    // three.
    void schedule(std::int64_t id, const json& shifts) {
        const auto r = store.call("PUT", "/api/staff/" + std::to_string(id) + "/schedule", shifts.dump(), manager);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    // Times are local ISO texts without a zone. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    void timeOff(std::int64_t id, const char* from, const char* to, const char* type = "Vacation") {
        const auto r = store.call("POST", "/api/staff/" + std::to_string(id) + "/time-off",
                                  json{{"startAt", from}, {"endAt", to}, {"type", type}}.dump(), manager);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    // The clock holds a pointer to this store, so the store must outlive the cache. Without a bus
    // the cache hears of no domain changes.
    std::unique_ptr<StaffScheduleCache> cache(data::DomainBus* bus = nullptr) {
        StaffScheduleCache::Deps d;
        // The lambda owns a shared pointer, so the client lives as long as the cache may ask for
        // it.
        d.client = [c = client] { return c; };
        d.bus = bus;
        d.clock = [this] { return now; };
        return std::make_unique<StaffScheduleCache>(std::move(d));
    }
};

// No effective date, so the row is a weekly one.
json readsShiftJson(int weekday, int start, int end) {
    return json{{"weekday", weekday}, {"startMinute", start}, {"endMinute", end}};
}

TEST(StaffScheduleRepositoryConflicts, SendsTheWindowAndReadsTheBookingsInOrder) {
    ScheduleReadsStore t;
    // The database is fresh, so customer, category and service each get id 1, which the statements
    // below use directly.
    t.store.db->execute("INSERT INTO customers (name) VALUES ('Bea')");
    t.store.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    t.store.db->execute("INSERT INTO services (name, category_id, price) VALUES ('Cut', 1, 30)");
    // A late booking on the 4th and an early one on the 5th: a time off over the night hits both.
    for (const QDateTime& at : {readsAt(4, 21, 0), readsAt(5, 7, 0)}) {
        // Each booking lasts one hour: 21:00 to 22:00 on the 4th, and 7:00 to 8:00 on the 5th.
        t.store.db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (1, ?, ?, 'scheduled')",
                            {readsEpoch(at), readsEpoch(at.addSecs(3600))});
        // last_insert_rowid() is the appointment just added, so this statement must directly
        // follow that insert; another insert between them would tie the service to the wrong row.
        t.store.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, guest_index) "
                            "VALUES (last_insert_rowid(), 1, ?, 0)",
                            {t.leo});
    }
    StaffScheduleRepository repository(t.client);
    // The window from 20:00 to 8:00 crosses midnight and covers both bookings, which come back by
    // start time.
    const auto night = test::waitFor(repository.getTimeOffConflicts(t.leo, readsAt(4, 20, 0), readsAt(5, 8, 0)));
    ASSERT_EQ(night.size(), 2u);
    EXPECT_EQ(night[0].customerName, "Bea");
    EXPECT_EQ(night[0].scheduledAt, readsAt(4, 21, 0));
    EXPECT_EQ(night[0].serviceCount, 1);
    EXPECT_EQ(night[1].scheduledAt, readsAt(5, 7, 0));

    // The second booking ends at 8:00, exactly where this window begins, and that is no overlap.
    EXPECT_TRUE(test::waitFor(repository.getTimeOffConflicts(t.leo, readsAt(5, 8, 0), readsAt(5, 9, 0))).empty())
        << "touching the end of a booking";
    EXPECT_THROW(test::waitFor(repository.getTimeOffConflicts(t.leo, readsAt(5, 9, 0), readsAt(5, 9, 0))),
                 network::ApiError)
        << "an empty window is refused by the primary";
}

TEST(StaffScheduleCacheReads, KeepsEachMembersScheduleUntilTheScheduleDomainChanges) {
    ScheduleReadsStore t;
    data::DomainBus bus;
    auto cache = t.cache(&bus);
    t.schedule(t.leo, json::array({readsShiftJson(2, 540, 1020)}));

    // The kept reads answer at once from what is held and do not load; an empty optional means not
    // loaded, which differs from a loaded schedule without rows.
    EXPECT_FALSE(cache->keptWeeklySchedule(t.leo).has_value()) << "nothing before the first load";
    ASSERT_EQ(test::waitFor(cache->weeklySchedule(t.leo)).size(), 1u);
    // The primary now holds two rows while the cache still holds one. That difference shows below
    // whether an answer was kept or read anew.
    t.schedule(t.leo, json::array({readsShiftJson(2, 540, 720), readsShiftJson(2, 780, 1020)}));
    EXPECT_EQ(test::waitFor(cache->weeklySchedule(t.leo)).size(), 1u) << "kept, not read again";
    EXPECT_EQ(cache->keptWeeklySchedule(t.leo)->size(), 1u);

    bus.invalidateDomains({models::DataDomain::tickets});
    EXPECT_EQ(cache->keptWeeklySchedule(t.leo)->size(), 1u) << "another domain keeps it";
    // The change only drops what was kept. The new rows arrive with the next load, not by
    // themselves.
    bus.invalidateDomains({models::DataDomain::staffSchedule});
    EXPECT_FALSE(cache->keptWeeklySchedule(t.leo).has_value());
    EXPECT_EQ(test::waitFor(cache->weeklySchedule(t.leo)).size(), 2u);

    // Written before the first time-off read, so no invalidation is needed for it to be seen.
    t.timeOff(t.leo, "2030-03-05T09:00:00", "2030-03-05T11:00:00");
    EXPECT_EQ(test::waitFor(cache->timeOff(t.leo)).size(), 1u);
    EXPECT_EQ(cache->keptTimeOff(t.leo)->front().type, "Vacation");
}

TEST(StaffScheduleCacheReads, OnDutyPickerSourceAndWorkingSetsComeFromTheActiveStaff) {
    ScheduleReadsStore t;
    auto cache = t.cache();
    t.schedule(t.leo, json::array({readsShiftJson(2, 540, 1020)}));
    t.schedule(t.ada, json::array({readsShiftJson(2, 780, 1020)}));
    // An all-day row on the tested weekday: if deactivated staff were not left out, this member
    // would turn up in each of the shift sets below.
    t.schedule(t.gone, json::array({readsShiftJson(2, 0, 1440)}));
    t.timeOff(t.ada, "2030-03-05T15:00:00", "2030-03-05T16:00:00");

    // The store's clock says 10:00. Leo's shift runs from 9:00; Ada's starts at 13:00 (minute
    // 780), so she is only scheduled.
    const OnDutyStaffIds now = test::waitFor(cache->onDutyStaffIds());
    EXPECT_EQ(now.inShiftNow, (std::set<std::int64_t>{t.leo})) << "deactivated staff are not on duty";
    EXPECT_EQ(now.scheduledToday, (std::set<std::int64_t>{t.leo, t.ada}));
    EXPECT_TRUE(now.onLeaveNow.empty());

    // At 15:00 both shifts are running, but Ada's leave starts at that minute and takes her out of
    // the shift set.
    const OnDutyStaffIds later = test::waitFor(cache->onDutyStaffIdsAt("2030-03-05T15:00:00.000"));
    EXPECT_EQ(later.onLeaveNow, (std::set<std::int64_t>{t.ada})) << "a time off that starts at the moment";
    EXPECT_EQ(later.inShiftNow, (std::set<std::int64_t>{t.leo}));

    // The key carries the moment as text. At 14:00 Ada's shift has begun and her leave has not, so
    // both are in shift.
    const StaffPickerSource source = test::waitFor(cache->staffPickerSource(staffPickerSourceKey(readsAt(5, 14, 0))));
    EXPECT_EQ(source.active.size(), 3u);
    EXPECT_EQ(source.all.size(), 4u) << "the deactivated member too";
    EXPECT_EQ(source.onDuty.inShiftNow, (std::set<std::int64_t>{t.leo, t.ada}));

    // 15:30 falls inside Ada's leave. Leo works by shift; the key is accepted without
    // milliseconds.
    const StaffWorkingSets working = test::waitFor(cache->staffWorkingAt("2030-03-05T15:30:00"));
    EXPECT_EQ(working.onTimeOff, (std::set<std::int64_t>{t.ada}));
    EXPECT_EQ(working.working, (std::set<std::int64_t>{t.leo}));

    // A moment that cannot be read is an error for the caller, not an empty result that would look
    // like nobody working.
    EXPECT_THROW(test::waitFor(cache->staffWorkingAt("yesterday")), std::invalid_argument);
    // The key joins a staff id and a moment with a bar; here the moment is valid and the id is not
    // a number.
    EXPECT_THROW(test::waitFor(cache->availabilityAt("x|2030-03-05T10:00:00")), std::invalid_argument);
}

// A primary with a ticket whose service Anna is doing.
struct BusyStore : test::TicketEditStore {
    std::shared_ptr<network::ApiClient> client;
    // A cache made here sees this as the present; the times near it that the test asks about fall
    // on the same day.
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::LocalTime);
    std::int64_t line = 0;

    BusyStore() {
        network::Headers headers;
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", managerToken);
        client = std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint), headers);
        // Both get an all-day shift on the weekday of `now`, so a change between available and
        // busy can come only from the ticket.
        for (auto id : {anna, ben})
            db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                        "VALUES (?, ?, 0, 1440, 0)",
                        {id, std::int64_t{now.date().dayOfWeek()}});
        // The ticket has one service line, and no staff member is named when it is created.
        const test::Reply r = post("/api/tickets", json{{"services", json::array({json{{"serviceId", cutId}}})}}, managerToken);
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(r.status, 201) << r.raw;
        ticket = r.body["id"].get<std::int64_t>();
        line = r.body["serviceLineIds"][0].get<std::int64_t>();
    }
    // Member initialisers run before the constructor's body, so this zero does not overwrite the
    // id stored there, although it is written further down.
    std::int64_t ticket = 0;
    // The verb is the last part of the path, such as start-service. Each call names Anna on the
    // ticket's only line and returns the HTTP status alone.
    int status(const std::string& verb) {
        return call("PATCH", "/api/tickets/" + std::to_string(ticket) + "/" + verb,
                    json{{"ticketServiceId", line}, {"staffId", anna}}.dump(), managerToken)
            .status;
    }
    std::unique_ptr<StaffScheduleCache> cache() {
        StaffScheduleCache::Deps d;
        d.client = [c = client] { return c; };
        d.clock = [this] { return now; };
        return std::make_unique<StaffScheduleCache>(std::move(d));
    }
    // Passes id and moment as one key, the form that availabilityAt expects.
    AvailabilityState at(StaffScheduleCache& c, std::int64_t id, const QDateTime& moment) {
        return test::waitFor(c.availabilityAt(staffAvailabilityKey(id, moment)));
    }
};

TEST(StaffBusyFromTickets, AMemberOnALineInServiceIsBusyNearNowOnly) {
    BusyStore t;
    auto cache = t.cache();
    EXPECT_EQ(t.at(*cache, t.anna, t.now), AvailabilityState::available) << "the line waits, nobody works on it";

    ASSERT_EQ(t.status("start-service"), 200);
    EXPECT_EQ(t.at(*cache, t.anna, t.now), AvailabilityState::busy);
    EXPECT_EQ(t.at(*cache, t.ben, t.now), AvailabilityState::available) << "not on the line";
    // Tickets tell only about the present, so they count for moments less than 5 minutes from the
    // clock: 299 seconds ahead is still busy, 300 seconds either way is not, and then the shift
    // alone decides.
    EXPECT_EQ(t.at(*cache, t.anna, t.now.addSecs(4 * 60 + 59)), AvailabilityState::busy);
    EXPECT_EQ(t.at(*cache, t.anna, t.now.addSecs(5 * 60)), AvailabilityState::available) << "5 minutes ahead";
    EXPECT_EQ(t.at(*cache, t.anna, t.now.addSecs(-5 * 60)), AvailabilityState::available) << "5 minutes ago";

    // Takes its moment from the cache's clock, which does not move between this call and the one
    // after the service is completed.
    EXPECT_EQ(test::waitFor(cache->availability(t.anna)), AvailabilityState::busy);
    ASSERT_EQ(t.status("complete-service"), 200);
    EXPECT_EQ(test::waitFor(cache->availability(t.anna)), AvailabilityState::available)
        << "the kept moment reads the tickets again";
}

} // namespace
