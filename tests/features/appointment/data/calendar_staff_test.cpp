// The staff columns of the day view, who is on shift on a day, and leave against an order's lines.

#include "features/appointment/data/calendar_staff.h"
#include "json_view_of.h"

#include "core/network/client/api_client.h"
#include "core/utils/detach.h"
#include "held_transport.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using models::Json;

namespace {

// 2026-03-05 is a Thursday (weekday 4).
QDateTime onDay(int h, int m, int day = 5) {
    // Local time. The default day is the Thursday that the shifts of bundleOf fall on.
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}

// One weekly Thursday shift in minutes from midnight, so 540 to 600 is 09:00 to 10:00. No
// effective date is set, which leaves the shift a weekly one.
staff::StaffScheduleBundle bundleOf(std::int64_t staffId, int start, int end, std::vector<staff::TimeOff> offs = {}) {
    staff::StaffScheduleBundle b;
    b.staffId = staffId;
    staff::WeeklyShift s;
    s.weekday = 4;
    s.startMinute = start;
    s.endMinute = end;
    b.shifts.push_back(s);
    b.timeOffs = std::move(offs);
    return b;
}

// The effect decides what the entry means: the default takes the time away, while "available"
// marks extra hours that must not count as leave.
staff::TimeOff offFrom(QDateTime from, QDateTime to, QString effect = QStringLiteral("unavailable")) {
    staff::TimeOff t;
    t.startAt = std::move(from);
    t.endAt = std::move(to);
    t.type = QStringLiteral("Vacation");
    t.effect = std::move(effect);
    return t;
}

// The lines are spliced into the services array as they are, so several must be joined with
// commas. The status is cancelled on purpose for the checks: such an appointment still has to give
// its staff a column.
ApptItemPtr staffItem(const std::string& lines, const char* day = "2026-03-05") {
    return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView(std::string(R"({"id":1,"scheduledAt":")") + day +
                                                                  R"(T10:00:00","status":"cancelled","services":[)" + lines + "]}")));
}

// Staff id 0 with an empty name makes an unassigned line.
std::string staffLine(int id, int staffId, const char* name) {
    return R"({"id":)" + std::to_string(id) + R"(,"serviceId":1,"staffId":)" + std::to_string(staffId) +
           R"(,"staffName":")" + name + R"(","durationMin":30})";
}

// Answers the schedule read with the scripted body and counts what it was asked.
class ScheduleReads : public network::HttpTransport {
public:
    std::vector<std::string> asked; // the ids query of each read
    std::string body = "[]";
    int status = 200;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // A request without the parameter is recorded as an empty string, so it still counts as a
        // read.
        asked.push_back(request.queryParameters.value("ids", std::string()));
        network::ApiReply reply;
        reply.status = status;
        reply.body = body;
        return test::ready<network::ApiReply>(reply);
    }
};

TEST(CalendarStaff, WhoIsOnShiftOnADay) {
    const QDate day(2026, 3, 5);
    struct Case {
        const char* name;
        std::vector<staff::TimeOff> offs;
        bool onShift;
    };
    // The shift is 09:00 to 10:00 in each case. One free minute is enough to be on shift: leave to
    // 09:59 covers 540 to 599 and leaves the minute up to 600.
    const Case cases[] = {
        {"no leave", {}, true},
        {"leave over the whole shift", {offFrom(onDay(9, 0), onDay(10, 0))}, false},
        {"leave to 09:59 leaves its last minute free", {offFrom(onDay(9, 0), onDay(9, 59))}, true},
        {"leave that is extra hours", {offFrom(onDay(9, 0), onDay(10, 0), QStringLiteral("available"))}, true},
        {"leave on another day", {offFrom(onDay(9, 0, 6), onDay(10, 0, 6))}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ids = staffOnShiftFor({bundleOf(5, 540, 600, c.offs)}, day);
        EXPECT_EQ(ids, c.onShift ? std::vector<std::int64_t>{5} : std::vector<std::int64_t>{});
    }
    EXPECT_TRUE(staffOnShiftFor({bundleOf(5, 540, 600)}, QDate(2026, 3, 6)).empty()) << "no shift on a Friday";

    auto dated = bundleOf(7, 540, 600);
    // A second shift from 18:00 to 19:00 that holds for this date. The leave below covers the
    // whole weekly morning shift, so only the evening can keep staff member 7 on shift.
    staff::WeeklyShift late;
    late.weekday = 4;
    late.startMinute = 1080;
    late.endMinute = 1140;
    late.effectiveDate = QStringLiteral("2026-03-05");
    dated.shifts.push_back(late);
    dated.timeOffs = {offFrom(onDay(9, 0), onDay(10, 0))};
    EXPECT_EQ(staffOnShiftFor({dated}, day), std::vector<std::int64_t>{7}) << "the dated evening shift replaces the weekly morning";
    // Bundles of several staff are judged one by one, and the ids come back in the order given.
    EXPECT_EQ(staffOnShiftFor({bundleOf(3, 540, 600), bundleOf(5, 540, 600)}, day), (std::vector<std::int64_t>{3, 5}));
}

TEST(CalendarStaff, ColumnsAddStaffOffTheRoster) {
    // Staff member 7 is on the roster, 9 is not and appears under two names, and 0 stands for the
    // lines nobody is assigned to.
    const std::vector<StaffColumn> roster = {{4, "Ann", "A"}, {7, "Bea", "B"}};
    const std::vector<ApptItemPtr> items = {staffItem(staffLine(1, 7, "Bea") + "," + staffLine(2, 9, "Cy Dee")),
                                            staffItem(staffLine(3, 0, "") + "," + staffLine(4, 9, "Someone else"))};
    // The roster comes first in its own order, then each unknown id once, in the order the lines
    // bring it up: 4, 7, 9, 0.
    const auto columns = calendarStaffColumns(roster, items);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[2], (StaffColumn{9, "Cy Dee", "CD"})) << "the first name seen wins";
    EXPECT_EQ(columns[3].id, 0) << "unassigned lines get a column too";
    EXPECT_EQ(columns[3].initials, "?");
    // The orphans are the columns whose ids the roster lacks, in column order.
    EXPECT_EQ(orphanedStaffIds(roster, columns), (std::vector<std::int64_t>{9, 0}));
    // When the roster already has everyone on the lines, it comes back unchanged.
    EXPECT_EQ(calendarStaffColumns(roster, {staffItem(staffLine(1, 4, "Ann"))}), roster);

    // Staff member 4 has no line and is left out, and the second line of 9 adds nothing.
    EXPECT_EQ(staffWithAppointmentsOn(items, QDate(2026, 3, 5)), (std::vector<std::int64_t>{7, 9, 0}))
        << "cancelled ones count";
    EXPECT_TRUE(staffWithAppointmentsOn(items, QDate(2026, 3, 6)).empty());
}

TEST(CalendarStaff, LeaveInputsAreReadOnceForTheStaffNamed) {
    auto reads = std::make_shared<ScheduleReads>();
    auto client = std::make_shared<network::ApiClient>(reads);
    const auto source = [client] { return client; };

    // Ids of zero or below name no staff member and are dropped. Nothing remains here, so the
    // answer is none without a request.
    EXPECT_EQ(test::waitFor(readStaffLeaveInputs(source, {0, -1})), std::nullopt);
    EXPECT_TRUE(reads->asked.empty()) << "no staff to ask about, nothing sent";

    reads->body = R"([{"staffId":3,"shifts":[],"timeOffs":[]},{"staffId":5,"shifts":[],"timeOffs":[)"
                  R"({"id":1,"startAt":"2026-03-05T11:00:00","endAt":"2026-03-05T12:00:00","type":"Vacation"},)"
                  R"({"id":2,"startAt":"2026-03-05T13:00:00","endAt":"2026-03-05T14:00:00","type":"Extra","effect":"available"}]}])";
    // The ids are sorted and freed of duplicates before they are sent, so {5, 3, 5} becomes a
    // single read for "3,5".
    const auto inputs = test::waitFor(readStaffLeaveInputs(source, {5, 3, 5}));
    EXPECT_EQ(reads->asked, std::vector<std::string>{"3,5"});
    ASSERT_TRUE(inputs.has_value());
    ASSERT_EQ(inputs->timeOffsByStaff.at(5).size(), 2u) << "extra hours are kept";
    EXPECT_EQ(inputs->timeOffsByStaff.at(5)[1].effect, "available");
    // A staff member without leave keeps an empty entry, which tells "has none" apart from "was
    // not read".
    EXPECT_TRUE(inputs->timeOffsByStaff.at(3).empty());

    reads->status = 500;
    EXPECT_EQ(test::waitFor(readStaffLeaveInputs(source, {5})), std::nullopt) << "a failed read is no answer";
    reads->status = 200;
    reads->body = "{";
    EXPECT_EQ(test::waitFor(readStaffLeaveInputs(source, {5})), std::nullopt) << "nor is a reply that is not a list";
    // A source that has no client to give ends in none as well.
    EXPECT_EQ(test::waitFor(readStaffLeaveInputs([] { return std::shared_ptr<network::ApiClient>(); }, {5})), std::nullopt);
}

TEST(CalendarStaff, ALeaveReadThatTakesTooLongIsNoAnswer) {
    auto reads = std::make_shared<ScheduleReads>();
    auto held = std::make_shared<test::HeldTransport>(reads);
    // Holds back each request, so that only the time limit can end the read.
    held->hold = [](const network::ApiRequest&) { return true; };
    auto client = std::make_shared<network::ApiClient>(held);
    test::ManualTimers timers;
    bool done = false;
    // Starts out filled, so that finding it empty later proves the read wrote its answer.
    std::optional<StaffLeaveInputs> answer = StaffLeaveInputs{};
    // The lambda captures nothing because a coroutine's frame keeps its parameters but not the
    // captures of its closure. The two pointers refer to locals of the test, which must outlive
    // the run.
    auto run = [](std::function<std::shared_ptr<network::ApiClient>()> source, utils::TimerFactory factory, bool* done,
                  std::optional<StaffLeaveInputs>* answer) -> QCoro::Task<> {
        // One element of value 5, not the two values 1 and 5.
        std::vector<std::int64_t> ids(1, 5);
        *answer = co_await readStaffLeaveInputs(std::move(source), std::move(ids), std::move(factory));
        *done = true;
    };
    utils::detach(run([client] { return client; }, timers.factory(), &done, &answer), {});
    // The request has to be on its way before the clock moves, or the steps below would not
    // measure the limit of a running read.
    ASSERT_TRUE(test::waitUntil([&] { return held->waiting() == 1; }));
    // One millisecond short of the limit the read must still be waiting; the next millisecond ends
    // it.
    timers.advance(kLeaveReadLimit - std::chrono::milliseconds(1));
    EXPECT_FALSE(done);
    timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(done);
    EXPECT_EQ(answer, std::nullopt);
    // Lets the reply through after the read has given up. The events are drained first, so a late
    // write to the answer would show.
    held->release();
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(answer, std::nullopt) << "the late reply changes nothing";
}

TEST(CalendarStaff, TheFirstLineMetByLeave) {
    booking::TimelineLine l;
    l.lineId = 1;
    l.staffId = 5;
    // With the order starting at 10:00, minutes 30 and 90 put this line at 10:30 to 11:30.
    booking::LineSegment seg{l, 30, 90, 70};
    booking::ServiceTimeline timeline;
    timeline.segments = {seg};
    const QDateTime start = onDay(10, 0);
    const auto leave = [](QDateTime from, QDateTime to) { return utils::TimeOffWindow{from, to, QStringLiteral("unavailable")}; };

    // Leave from 11:00 cuts into 10:30 to 11:30. The result carries the line's own span along with
    // the leave window it met.
    const auto hit = firstLeaveConflict(start, {{5, {leave(onDay(11, 0), onDay(12, 0))}}}, timeline);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->from, onDay(10, 30));
    EXPECT_EQ(hit->to, onDay(11, 30)) << "the processing tail counts";
    EXPECT_EQ(hit->window.startAt, onDay(11, 0));
    // Both spans exclude their end, so leave that starts at 11:30 only touches the line.
    EXPECT_FALSE(firstLeaveConflict(start, {{5, {leave(onDay(11, 30), onDay(12, 0))}}}, timeline)) << "the end is free";
    EXPECT_FALSE(firstLeaveConflict(start, {{6, {leave(onDay(11, 0), onDay(12, 0))}}}, timeline)) << "someone else's leave";
    EXPECT_FALSE(firstLeaveConflict(start, {{5, {utils::TimeOffWindow{onDay(11, 0), onDay(12, 0), QStringLiteral("available")}}}},
                                    timeline));

    const auto date = [](const QDateTime& t) { return t.toString(QStringLiteral("MMM d")); };
    const auto time = [](const QDateTime& t) { return t.toString(QStringLiteral("HH:mm")); };
    // Leave that stays within the day asked about shows times alone; once it reaches another day,
    // both ends carry their date.
    EXPECT_EQ(leaveSpanLabel(leave(onDay(9, 0), onDay(17, 0)), QDate(2026, 3, 5), date, time), QString::fromUtf8("09:00 – 17:00"));
    EXPECT_EQ(leaveSpanLabel(leave(onDay(9, 0), onDay(17, 0, 6)), QDate(2026, 3, 5), date, time),
              QString::fromUtf8("Mar 5, 09:00 – Mar 6, 17:00"));
}

} // namespace
