// Who a new service line goes to, and which lines start by themselves.

#include "core/database/app_database.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/staff/staff_auto_assignment.h"

#include "statement_trace.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

using Id = std::int64_t;

// Tuesday 5 March 2024, 10:00 local time.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime);

// Each Salon holds its own in-memory database with one open session, one category and two
// services. The helpers insert rows with plain SQL and hand back the new id, so a test controls
// exactly which shifts, lines and assignments the staff code reads.
struct Salon {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    Id session = 0;
    Id hair = 0;     // category
    Id cut = 0;      // service: 30 minutes, no extra time
    Id color = 0;    // service: 30 minutes, then blocked 10, processing 20, extra servicing 5

    Salon() {
        // The time-off rows name their type by text, and a type that is not known counts as
        // blocking. The default types have to be there for "extra" to be told apart from an
        // unknown one.
        db::seedDefaultTimeOffTypesIfEmpty(*db);
        db->execute("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) VALUES ('open', '2024-03-05', 0, 'x')");
        session = last();
        db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
        hair = last();
        db->execute("INSERT INTO services (name, category_id, price, estimated_minutes) VALUES ('Cut', ?, 30, 30)", {hair});
        cut = last();
        db->execute("INSERT INTO services (name, category_id, price, estimated_minutes, extra_times_json) VALUES ('Color', ?, 80, 30, ?)",
                    {hair, std::string(R"([{"kind":"blocked","durationMinutes":10},{"kind":"processing","durationMinutes":20},)"
                                       R"({"kind":"extraServicing","durationMinutes":5}])")});
        color = last();
    }
    // SQLite keeps one last row id per connection, so this has to be called straight after the
    // insert it belongs to. Another insert in between would hand back the wrong id.
    Id last() { return std::get<Id>(*db->selectValue("SELECT last_insert_rowid()")); }

    // A member who works the whole of Tuesday unless told otherwise.
    Id staff(const std::string& name, bool weekly = true) {
        // The pin column only gets a text that differs by name, as nobody signs in during these
        // tests.
        db->execute("INSERT INTO staff (name, pin) VALUES (?, ?)", {name, "digest-of-" + name});
        const Id id = last();
        if (weekly)
            shift(id, 2, 0, 1440);
        return id;
    }
    // Minutes count from midnight, so 540 is 9:00 and 1020 is 17:00, and weekday 2 is Tuesday.
    // Without a date the row stores NULL and repeats weekly; with one it applies to that day only.
    void shift(Id staff, int weekday, int start, int end, std::optional<std::string> date = std::nullopt) {
        db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, effective_date, created_at) "
                    "VALUES (?, ?, ?, ?, ?, 0)",
                    {staff, std::int64_t{weekday}, std::int64_t{start}, std::int64_t{end},
                     date ? db::SqlValue(*date) : db::SqlValue(nullptr)});
    }
    void timeOff(Id staff, const QDateTime& from, const QDateTime& to, const std::string& type) {
        db->execute("INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) VALUES (?, ?, ?, ?, 0)",
                    {staff, std::int64_t{from.toSecsSinceEpoch()}, std::int64_t{to.toSecsSinceEpoch()}, type});
    }
    // Without a session id the ticket joins the salon's open session. Passing another id, such as
    // 999, places the work outside the session that context() asks about.
    Id ticket(const std::string& status = "waiting", std::optional<Id> sessionId = std::nullopt) {
        db->execute("INSERT INTO tickets (status, session_id) VALUES (?, ?)", {status, db::SqlValue(sessionId.value_or(session))});
        return last();
    }
    // An optional argument left out is stored as NULL, which is not the same as zero: a
    // pre-redemption price of NULL leaves the line's own price to count.
    Id line(Id ticketId, Id service, double price, const std::string& status = "pending", std::optional<double> preRedeem = {},
            std::optional<Id> addOnOf = {}, std::optional<QDateTime> startedAt = {}) {
        db->execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status, pre_redeem_price, "
                    "add_on_of_line_id, started_at) VALUES (?, ?, 'x', ?, ?, ?, ?, ?)",
                    {ticketId, service, price, status, preRedeem ? db::SqlValue(*preRedeem) : db::SqlValue(nullptr),
                     addOnOf ? db::SqlValue(*addOnOf) : db::SqlValue(nullptr),
                     startedAt ? db::SqlValue(std::int64_t{startedAt->toSecsSinceEpoch()}) : db::SqlValue(nullptr)});
        return last();
    }
    // The ratio is this member's share of the line's revenue, so 0.5 credits half of the price.
    void assign(Id lineId, Id staffId, double ratio = 1.0) {
        db->execute("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio) VALUES (?, ?, ?)", {lineId, staffId, ratio});
    }
    // Loads from the database on every call, so rows added or changed between two calls show up in
    // the second.
    staff::StaffAssignContext context(const QDateTime& at = kNow) { return staff::StaffAssignRepository(*db).loadContext(at, session); }
    // Joins the caller's exclusions with the busy members before asking for someone for the hair
    // category. The result is empty when no candidate is left who is on duty and not excluded.
    std::optional<Id> pick(const QDateTime& at = kNow, QSet<Id> excluded = {}) {
        const auto c = context(at);
        return utils::pickStaffForService(excluded + c.busyIds, c.candidates, hair, c.onDutyIds);
    }
};

TEST(StaffAutoAssignment, TheLeastRevenueThenFewestLinesThenLowestIdIsPicked) {
    Salon s;
    // Ids rise in the order of insertion, so Ann has the lowest. All three work the whole Tuesday,
    // which leaves revenue, line count and id to decide.
    const Id ann = s.staff("Ann"), bob = s.staff("Bob"), cai = s.staff("Cai");
    EXPECT_EQ(s.pick(), ann) << "all equal: the lowest id";

    // Completed work earlier in the session: Ann 10 dollars in one line, Bob two free add-on lines.
    const Id done = s.ticket("completed");
    // The earlier work has to be completed: an open line would make its member busy and take them
    // out of the choice altogether.
    s.assign(s.line(done, s.cut, 10, "completed"), ann);
    s.assign(s.line(done, s.cut, 0, "completed"), bob);
    s.assign(s.line(done, s.cut, 0, "completed"), bob);
    s.assign(s.line(done, s.cut, 4, "completed"), cai);
    // The totals are now Ann 10 in one line, Bob 0 in two and Cai 4 in one. Revenue is compared
    // before the line count, so Bob's extra line does not hold him back.
    EXPECT_EQ(s.pick(), bob) << "revenue 0 with two lines beats revenue 4 and 10";
    // With Bob excluded, Cai's 4 is the lowest revenue left, against Ann's 10.
    EXPECT_EQ(s.pick(kNow, {bob}), cai);

    // A package redemption counts its price before redemption; half a line counts half.
    const auto weights = [&] {
        // Maps each candidate to revenue and line count from a freshly loaded context, so every
        // call reflects the lines added so far.
        std::map<Id, std::pair<double, Id>> out;
        for (const auto& c : s.context().candidates)
            out[c.staffId] = {c.sessionRevenue, c.lineCount};
        return out;
    };
    const Id main = s.line(done, s.cut, 0, "completed", 25.0);
    s.assign(main, cai, 0.5);
    // Cai had 4 from one line; half of the 25 before redemption adds 12.5, which makes 16.5. The
    // ratio scales only the revenue: the shared line still counts as one whole line, hence 2.
    EXPECT_EQ(weights()[cai], (std::pair<double, Id>{16.5, 2}));
    // An add-on by the main line's staff member adds revenue, not a line; by someone else, both.
    const Id mainLine = s.line(done, s.cut, 20, "completed");
    s.assign(mainLine, ann);
    s.assign(s.line(done, s.cut, 5, "completed", {}, mainLine), ann);
    s.assign(s.line(done, s.cut, 5, "completed", {}, mainLine), bob);
    // Ann's 10 grows by 20 for the main line and 5 for her own add-on. The add-on is not a line of
    // its own for her, so her count goes from 1 to 2, not 3.
    EXPECT_EQ(weights()[ann], (std::pair<double, Id>{35.0, 2}));
    // Bob did not do the main line, so the add-on gives him both its 5 of revenue and a third
    // line.
    EXPECT_EQ(weights()[bob], (std::pair<double, Id>{5.0, 3}));
    // Another session's work does not count.
    const Id yesterday = s.ticket("completed", 999);
    s.assign(s.line(yesterday, s.cut, 500, "completed"), cai);
    EXPECT_EQ(weights()[cai], (std::pair<double, Id>{16.5, 2}));
}

TEST(StaffAutoAssignment, ADatedShiftReplacesTheWeeklyOneForItsDay) {
    Salon s;
    // Neither gets the whole-day shift, so only the rows added below decide who is on duty.
    const Id ann = s.staff("Ann", false), bob = s.staff("Bob", false);
    s.shift(ann, 2, 540, 1020);
    s.shift(bob, 2, 540, 1020);
    s.shift(ann, 2, 780, 1020, "2024-03-05");   // today: afternoon only
    EXPECT_EQ(s.pick(), bob) << "Ann's weekly shift covers 10:00, but today's dated one does not";
    // 13:00 is minute 780, the first minute of Ann's dated shift. Both are on duty again and equal
    // in work, so the lower id wins.
    EXPECT_EQ(s.pick(QDateTime(QDate(2024, 3, 5), QTime(13, 0), Qt::LocalTime)), ann);
    EXPECT_EQ(s.pick(QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::LocalTime)), ann) << "next Tuesday is weekly again";

    struct Case {
        QTime at;
        bool onDuty;
    };
    // A shift includes its start and excludes its end. For 540 to 1020 that means 9:00 (540) and
    // 16:59 (1019) are on duty, while 8:59 (539) and 17:00 (1020) are not.
    for (const auto& c : {Case{QTime(9, 0), true}, Case{QTime(8, 59), false}, Case{QTime(16, 59), true}, Case{QTime(17, 0), false}}) {
        SCOPED_TRACE(c.at.toString().toStdString());
        EXPECT_EQ(s.context(QDateTime(QDate(2024, 3, 12), c.at, Qt::LocalTime)).onDutyIds.contains(bob), c.onDuty);
    }
}

TEST(StaffAutoAssignment, TimeOffTakesPeopleOutByItsTypesEffect) {
    Salon s;
    const Id ann = s.staff("Ann"), bob = s.staff("Bob"), cai = s.staff("Cai"), dee = s.staff("Dee");
    s.timeOff(ann, kNow.addSecs(-3600), kNow, "leave");          // ended exactly now
    s.timeOff(bob, kNow, kNow.addSecs(3600), "sick");            // starts exactly now
    s.timeOff(cai, kNow.addSecs(-60), kNow.addSecs(60), "extra");  // extra hours block nobody
    s.timeOff(dee, kNow.addSecs(-60), kNow.addSecs(60), "no such type");
    // All four have a shift covering the whole day, so only time off can remove them. A time-off
    // span includes its start and excludes its end: at the shared instant Ann's has ended and
    // Bob's has begun.
    const auto onDuty = s.context().onDutyIds;
    EXPECT_TRUE(onDuty.contains(ann));
    EXPECT_FALSE(onDuty.contains(bob));
    EXPECT_TRUE(onDuty.contains(cai));
    EXPECT_FALSE(onDuty.contains(dee)) << "an unknown type blocks";
}

TEST(StaffAutoAssignment, ExtraHoursAndAnOpenTimeClockPutAMemberOnDutyAsTheDesksStaffViewsDo) {
    Salon s;
    // These members have no shift, so anything that puts them on duty must come from the rows
    // added below.
    const Id extra = s.staff("Extra", false), clocked = s.staff("Clocked", false), gone = s.staff("Gone", false);
    const Id away = s.staff("Away"), early = s.staff("Early", false), blank = s.staff("Blank", false);
    s.timeOff(extra, kNow.addSecs(-3600), kNow.addSecs(3600), "extra");
    // Leaving out the second time stores NULL, which is what marks the clock entry as still open.
    const auto clock = [&](Id staff, const QDateTime& in, std::optional<QDateTime> out = std::nullopt) {
        s.db->execute("INSERT INTO time_clocks (staff_id, clocked_in_at, clocked_out_at) VALUES (?, ?, ?)",
                      {staff, std::int64_t{in.toSecsSinceEpoch()},
                       out ? db::SqlValue(std::int64_t{out->toSecsSinceEpoch()}) : db::SqlValue(nullptr)});
    };
    clock(clocked, kNow.addSecs(-3600));
    clock(gone, kNow.addSecs(-3600), kNow.addSecs(-1800));
    clock(away, kNow.addSecs(-3600));
    // Away has a shift and an open clock entry, yet blocking time off outweighs both.
    s.timeOff(away, kNow.addSecs(-60), kNow.addSecs(60), "sick");
    clock(early, kNow.addSecs(1800));
    // The argument is an optional holding an empty string, not an empty optional, so the column
    // gets '' instead of NULL. Such a row must still be read as a weekly shift.
    s.shift(blank, 2, 540, 1020, std::string());   // a weekly row stored with an empty date

    const auto onDuty = s.context().onDutyIds;
    struct Case {
        const char* name;
        Id staff;
        bool onDuty;
    };
    for (const Case& c : {Case{"extra hours without a shift", extra, true}, Case{"clocked in without a shift", clocked, true},
                          Case{"clocked out again", gone, false}, Case{"leave over the clock", away, false},
                          Case{"a clock-in still to come", early, false}, Case{"a weekly row with an empty date", blank, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onDuty.contains(c.staff), c.onDuty);
    }
    // Nobody has any revenue or lines yet, so the id decides, and this member was inserted first.
    EXPECT_EQ(s.pick(), extra) << "the first on-duty candidate by id";
}

TEST(StaffAutoAssignment, StaffWithAnOpenLineAreBusy) {
    Salon s;
    const Id ann = s.staff("Ann"), bob = s.staff("Bob");
    // A pending line on a waiting ticket is enough to make Ann busy; the work need not have
    // started.
    s.assign(s.line(s.ticket("waiting"), s.cut, 30, "pending"), ann);
    s.assign(s.line(s.ticket("completed"), s.cut, 0, "completed"), bob);
    EXPECT_EQ(s.pick(), bob) << "Ann waits on another ticket; Bob only finished one";
    EXPECT_TRUE(s.context().busyIds.contains(ann));

    s.db->execute("UPDATE staff SET provides_services = 0 WHERE id = ?", {bob});
    // Bob is out because he provides no services, and Ann is still busy, so there is no one to
    // pick.
    EXPECT_EQ(s.pick(), std::nullopt);
    s.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {ann});
    // Bob is still active here, so the empty list also shows that not providing services alone
    // keeps a member from being a candidate.
    EXPECT_TRUE(s.context().candidates.empty());
}

TEST(StaffAutoAssignment, TheContextCostsAtMostEightReads) {
    Salon s;
    const Id ann = s.staff("Ann");
    s.timeOff(ann, kNow.addSecs(-60), kNow.addSecs(60), "extra");
    s.db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, ?)", {ann, s.hair});
    // One load before the trace keeps statements that run only on a first load out of the count.
    s.context();
    std::vector<std::string> statements;
    staff::StaffAssignContext c;
    {
        test::StatementTrace trace(*s.db);
        c = s.context();
        statements = trace.statements();
    }
    // The comparison is exact, so a change that adds or saves a read has to adjust this number.
    EXPECT_EQ(statements.size(), 8u);
    ASSERT_EQ(c.candidates.size(), 1u);
    EXPECT_EQ(c.candidates[0].serviceCategoryIds, QSet<Id>{s.hair});
}

TEST(ServiceAutoStart, StartsEachMembersFirstLineAndCountsWhatWaits) {
    Salon s;
    const Id ann = s.staff("Ann"), bob = s.staff("Bob");
    // Bob is still serving a plain cut on another ticket of this session.
    const Id other = s.line(s.ticket("in_service"), s.cut, 30, "in_service", {}, {}, kNow.addSecs(-600));
    // Bob's open line sits on a different ticket of the same session, which is what makes him busy
    // elsewhere.
    s.assign(other, bob);

    const Id ticket = s.ticket("waiting");
    const Id a1 = s.line(ticket, s.cut, 30), a2 = s.line(ticket, s.cut, 30), b1 = s.line(ticket, s.cut, 30),
             none = s.line(ticket, s.cut, 30);
    s.assign(a1, ann);
    s.assign(a2, ann);
    s.assign(b1, bob);
    // The pairs are handled so that Ann's first line starts and her second waits behind it. Only
    // lines whose member is busy on other work, or that have no member, count as skipped.
    const int skipped = staff::applyAutoStartService(*s.db, false, s.session,
                                                     {{ann, a1}, {ann, a2}, {bob, b1}, {std::nullopt, none}}, kNow);
    EXPECT_EQ(skipped, 2) << "Bob's line and the line without staff; Ann's second line just waits";
    auto status = [&](Id line) { return s.db->ticketServices().selectOne(db::Where("id = ?", {line}))->status; };
    EXPECT_EQ(status(a1), "in_service");
    EXPECT_EQ(status(a2), "pending");
    EXPECT_EQ(status(b1), "pending");
    const auto t = s.db->tickets().selectOne(db::Where("id = ?", {ticket}));
    // Starting a single line moves the whole ticket into service and stamps it with the time
    // passed in, even though other lines still wait.
    EXPECT_EQ(t->status, "in_service");
    EXPECT_EQ(t->updatedAt.storedSeconds(), kNow.toSecsSinceEpoch());

    // A line left in service from yesterday's session does not hold anyone.
    s.db->execute("UPDATE tickets SET session_id = 999 WHERE id = (SELECT ticket_id FROM ticket_services WHERE id = ?)", {other});
    // The line itself is still in service; only its ticket's session has changed, so the session
    // filter alone frees Bob.
    EXPECT_FALSE(staff::staffBusyElsewhere(*s.db, false, s.session, kNow, bob));
}

TEST(ServiceAutoStart, DuringProcessingAStaffMemberIsFreeOnceTheHandsOnPartEnds) {
    Salon s;
    const Id ann = s.staff("Ann"), bob = s.staff("Bob");
    const QDateTime started = kNow;
    s.assign(s.line(s.ticket("in_service"), s.color, 80, "in_service", {}, {}, started), ann);
    s.assign(s.line(s.ticket("in_service"), s.cut, 30, "in_service", {}, {}, started), bob);
    struct Case {
        int minutes;
        bool annBusy;
    };
    // The hands-on time of Color is 30 + 10 + 5 = 45 minutes. The 20 of processing are left out,
    // and the extra servicing counts although it is listed after them, so Ann is busy at 44 and
    // free at 45.
    for (const auto& c : {Case{44, true}, Case{45, false}, Case{120, false}}) {
        SCOPED_TRACE(c.minutes);
        const QDateTime at = started.addSecs(c.minutes * 60);
        EXPECT_EQ(staff::staffBusyElsewhere(*s.db, true, s.session, at, ann), c.annBusy) << "30 + blocked 10 + extra 5";
        EXPECT_TRUE(staff::staffBusyElsewhere(*s.db, false, s.session, at, ann)) << "without the setting, until completed";
        // Cut is estimated at 30 minutes, yet Bob is still busy at 120: running past the estimate
        // does not free anyone by itself.
        EXPECT_TRUE(staff::staffBusyElsewhere(*s.db, true, s.session, at, bob)) << "no extra time: busy until completed";
    }
}

TEST(StartServiceLine, KeepsAnExistingAssignmentAndRefusesALineWithoutStaff) {
    Salon s;
    const Id ann = s.staff("Ann"), bob = s.staff("Bob");
    const Id ticket = s.ticket("waiting");
    const Id bare = s.line(ticket, s.cut, 30);
    // With neither a stored assignment nor a member passed in, there is nobody to do the work, so
    // the start is refused.
    EXPECT_THROW(staff::startServiceLine(*s.db, std::nullopt, bare, kNow), staff::NoStaffAssignedException);
    EXPECT_EQ(s.db->ticketServices().selectOne(db::Where("id = ?", {bare}))->status, "pending") << "nothing written";

    const Id assigned = s.line(ticket, s.cut, 30);
    s.assign(assigned, ann);
    // The line already belongs to Ann, so the Bob passed in is ignored, and no second assignment
    // is added. This is also the first start on the ticket, which sets its time to kNow.
    staff::startServiceLine(*s.db, bob, assigned, kNow);
    const auto rows = s.db->staffAssignments().select(db::Where("ticket_service_id = ?", {assigned}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].staffId, ann);

    // The same line that was refused above now starts, because Bob is passed in and becomes its
    // stored assignment. The later time lets the next check tell whether the ticket was stamped
    // again.
    staff::startServiceLine(*s.db, bob, bare, kNow.addSecs(60));
    EXPECT_EQ(s.db->staffAssignments().selectOne(db::Where("ticket_service_id = ?", {bare}))->staffId, bob);
    EXPECT_EQ(s.db->tickets().selectOne(db::Where("id = ?", {ticket}))->updatedAt.storedSeconds(), kNow.toSecsSinceEpoch())
        << "a ticket already in service keeps its time";
    // No line has this id, and a member is given, so the failure comes from the missing line and
    // not from missing staff.
    EXPECT_ANY_THROW(staff::startServiceLine(*s.db, bob, 999, kNow));
}

} // namespace
