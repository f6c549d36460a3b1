// The store's rules a change asked for by the cloud must keep, on a store whose clock shows
// Wednesday 12 March 2025, 08:00 in a pinned time zone.

#include "core/appointments/appointment_fixture.h"
#include "core/online_booking/merchant_request_checks.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using online_booking::MerchantRequestChecks;

// Member order matters: the zone is pinned before the store and the checks are built, and `checks`
// refers to the database and clock inside `s`, so it has to come after it and be destroyed first.
struct MerchantChecks : ::testing::Test {
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    MerchantRequestChecks checks{*s.db, s.fx.clock.clock()};

    // Minutes are offsets from the start of the visit, not from midnight: a segment of 30 to 60 in
    // a visit at 10:00 runs from 10:30 to 11:00. Each line is for the same service, the cut.
    booking::LineSegment segment(std::int64_t lineId, std::int64_t staffId, std::int64_t startMin, std::int64_t endMin) {
        booking::LineSegment out;
        out.line.lineId = lineId;
        out.line.serviceId = s.cut;
        out.line.staffId = staffId;
        out.startMin = startMin;
        out.endMin = endMin;
        out.strictEndMin = endMin;
        return out;
    }
    // The total is the latest end of any segment rather than the sum of lengths, so 0–30 with
    // 70–100 gives 100, gap included.
    booking::ServiceTimeline timeline(std::vector<booking::LineSegment> segments) {
        booking::ServiceTimeline out;
        out.segments = std::move(segments);
        for (const auto& seg : out.segments)
            out.totalMin = std::max(out.totalMin, seg.endMin);
        return out;
    }
    // A local time in March 2025, read in the pinned zone. The 12th is a Wednesday, so 14 is
    // Friday, 17 Monday and 18 Tuesday.
    static QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); }
    // One line of Anna's, moved as a whole from `from` to `to`.
    network::MerchantCheckArgs wholeMove(const booking::ServiceTimeline& tl, const QDateTime& from, const QDateTime& to) {
        // `current` and `next` point at the same timeline, so offsets, staff and services stay
        // equal and the visit's start is the sole difference. The args keep the address, so `tl`
        // must outlive them.
        network::MerchantCheckArgs args;
        args.oldStart = from;
        args.newStart = to;
        args.current = &tl;
        args.next = &tl;
        return args;
    }
    // Stores epoch seconds, and the type as a plain name; whether it blocks depends on the row of
    // that name in `time_off_types`, if there is one.
    void timeOff(std::int64_t staff, const QDateTime& start, const QDateTime& end, const std::string& type = "Leave") {
        s.db->execute("INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) VALUES (?, ?, ?, ?, 0)",
                      {staff, start.toSecsSinceEpoch(), end.toSecsSinceEpoch(), type});
    }
};

TEST_F(MerchantChecks, PastStoreHoursAndServiceWindowsAreCheckedAtTheNewTimes) {
    const auto tl = timeline({segment(1, s.anna, 0, 30)});
    const QDateTime from = at(13, 10);
    struct Case {
        const char* name;
        QDateTime to;
        std::optional<std::string> code;
    };
    // Open from 7:00 (420) to 20:00 (1200) on weekdays 1 to 4. Weekday 5 has no entry, which makes
    // Friday a closed day.
    s.db->execute("UPDATE store_settings SET store_hours_json = ?",
                  {std::string(R"({"1":{"open":420,"close":1200},"2":{"open":420,"close":1200},)"
                               R"("3":{"open":420,"close":1200},"4":{"open":420,"close":1200}})")});
    // Cuts only on Monday mornings and Wednesdays.
    s.db->execute("INSERT INTO service_availability (service_id, weekday, start_minute, end_minute) VALUES (?, 1, 540, 720), "
                  "(?, 3, 0, 1440)",
                  {s.cut, s.cut});
    // The clock shows 8:00, so a start four minutes back is tolerated and one six minutes back is
    // not. The Monday window ends at 720: a cut at 11:30 covers 690 to 720 and just fits, while
    // one at noon starts where the window ends. Tuesday is open but has no window for the cut.
    const Case cases[] = {
        {"4 minutes ago", at(12, 7, 56), std::nullopt},
        {"6 minutes ago", at(12, 7, 54), std::string("past_start")},
        {"after closing", at(12, 20, 0), std::string("outside_store_hours")},
        {"a closed Friday", at(14, 10), std::string("outside_store_hours")},
        {"Monday at noon", at(17, 12), std::string("service_time_unavailable")},
        {"Tuesday morning", at(18, 10), std::string("service_time_unavailable")},
        {"Monday morning", at(17, 11, 30), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checks.verify(wholeMove(tl, from, c.to)), c.code);
    }
    // Acknowledged hours pass the hours check only.
    const std::set<network::MerchantAck> hours{network::MerchantAck::outsideStoreHours};
    // Wednesday's window for the cut spans the whole day, so at 20:00 the store hours were the one
    // obstacle and acknowledging them is enough.
    EXPECT_EQ(checks.verify(wholeMove(tl, from, at(12, 20)), hours), std::nullopt);
    EXPECT_EQ(checks.verify(wholeMove(tl, from, at(14, 10)), hours), "service_time_unavailable")
        << "a closed Friday still meets the cut's windows";
    // Nothing changes: allowed even long past.
    EXPECT_EQ(checks.verify(wholeMove(tl, at(3, 10), at(3, 10))), std::nullopt);
}

TEST_F(MerchantChecks, OnlyTheMovedLinesStartsCountWhenTheVisitKeepsItsStart) {
    const auto current = timeline({segment(1, s.anna, 0, 30), segment(2, s.ben, 30, 60)});
    // The first line stays in the past; the second moves to 08:10 today.
    network::MerchantCheckArgs args;
    args.oldStart = at(12, 7, 0);
    args.newStart = at(12, 7, 0);
    args.current = &current;
    auto moved = timeline({segment(1, s.anna, 0, 30), segment(2, s.ben, 70, 100)});
    args.next = &moved;
    EXPECT_EQ(checks.verify(args), std::nullopt);
    // Only the end or the staff of a line changes: no time is checked at all.
    auto longer = timeline({segment(1, s.anna, 0, 45), segment(2, s.ben, 30, 60)});
    args.next = &longer;
    EXPECT_EQ(checks.verify(args), std::nullopt);
    // A line moved to before now is.
    auto earlier = timeline({segment(1, s.anna, 0, 30), segment(2, s.ben, 20, 50)});
    args.oldStart = args.newStart = at(12, 7, 30);
    args.next = &earlier;
    EXPECT_EQ(checks.verify(args), "past_start");
}

TEST_F(MerchantChecks, LeaveBlocksOnlyWhenItOverlapsAndBlocks) {
    const auto tl = timeline({segment(1, s.anna, 0, 30)});
    // Evaluated afresh at each call, against the time off stored so far. The rows add up, so the
    // one that blocks has to come last. The line's new place is Friday 10:00 to 10:30.
    const auto move = [&] { return checks.verify(wholeMove(tl, at(13, 10), at(14, 10))); };
    timeOff(s.anna, at(14, 8), at(14, 10));
    EXPECT_EQ(move(), std::nullopt) << "it ends as the line starts";
    s.db->execute("INSERT INTO time_off_types (name, effect, created_at) VALUES ('Extra hours', 'available', 0)");
    timeOff(s.anna, at(14, 9), at(14, 12), "Extra hours");
    EXPECT_EQ(move(), std::nullopt) << "extra working time blocks nothing";
    // Covers only the last ten minutes of the line, so a partial overlap is enough.
    timeOff(s.anna, at(14, 10, 20), at(14, 11), "Unlisted type");
    EXPECT_EQ(move(), "staff_on_leave") << "a type without a row blocks";
}

TEST_F(MerchantChecks, ACustomersMoveNeedsItsStaffOnShiftAndAbleToDoTheService) {
    const auto tl = timeline({segment(1, s.anna, 0, 30)});
    EXPECT_EQ(checks.verifyCustomerMove(wholeMove(tl, at(13, 10), at(14, 19))), std::nullopt)
        << "Anna has no weekly shifts: not checked";
    // Weekday 5 is Friday, 540 to 1080 is 9:00 to 18:00. From this row on Anna has weekly shifts,
    // so a move is held to them.
    s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES (?, 5, 540, "
                  "1080, 0)",
                  {s.anna});
    // The whole line must lie within the shift: 17:45 plus 30 minutes runs to 18:15, whereas the
    // 17:30 start below ends exactly at 18:00 and passes.
    EXPECT_EQ(checks.verifyCustomerMove(wholeMove(tl, at(13, 10), at(14, 17, 45))), "staff_off_shift");
    EXPECT_EQ(checks.verifyCustomerMove(wholeMove(tl, at(13, 10), at(14, 17, 30))), std::nullopt);
    // A category Anna does not serve.
    const std::int64_t nails = s.insert("INSERT INTO categories (name, type) VALUES ('Nails', 'service')");
    // One category row turns "every service" into a list. The cut is not in the new category, and
    // 10:00 lies inside the shift, so the service is what fails.
    s.db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, ?)", {s.anna, nails});
    EXPECT_EQ(checks.verifyCustomerMove(wholeMove(tl, at(13, 10), at(14, 10))), "service_not_provided");
    EXPECT_TRUE(checks.canProvide(s.ben, s.cut)) << "no category rows: every service";
    // Ben still has no category rows; this flag overrides the "every service" that their absence
    // would give.
    s.db->execute("UPDATE staff SET provides_services = 0 WHERE id = ?", {s.ben});
    EXPECT_FALSE(checks.canProvide(s.ben, s.cut));
}

TEST_F(MerchantChecks, OffShiftAnswersByTheDutyRuleWithTheClockOnlyForNow) {
    EXPECT_FALSE(checks.offShiftAt(s.anna, at(12, 8))) << "no weekly shifts: never off shift";
    // Friday 9:00 to 18:00.
    s.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES (?, 5, 540, "
                  "1080, 0)",
                  {s.anna});
    s.db->execute("INSERT INTO time_off_types (name, effect, created_at) VALUES ('Extra hours', 'available', 0)");
    // Thursday has no weekly shift, so this row alone can put Anna on duty that day.
    timeOff(s.anna, at(13, 9), at(13, 12), "Extra hours");
    timeOff(s.anna, at(14, 10), at(14, 11));
    // Lies over the second half of the leave above, giving 10:30 to 11:00 two contradicting
    // entries.
    timeOff(s.anna, at(14, 10, 30), at(14, 11), "Extra hours");
    // Still clocked in: no clock-out time is given. It began half an hour before the 8:00 the
    // store's clock shows.
    s.db->execute("INSERT INTO time_clocks (staff_id, clocked_in_at) VALUES (?, ?)", {s.anna, at(12, 7, 30).toSecsSinceEpoch()});
    struct Case {
        const char* name;
        QDateTime at;
        bool off;
    };
    // Ends are exclusive: off at 18:00 sharp, and at 12:00 when the extra hours stop. Leave counts
    // from its first minute, 10:00. At 10:45 leave and extra hours both apply, and the extra hours
    // win. The open clock-in covers 8:02, two minutes from now, but not 19:00 the same day.
    const Case cases[] = {
        {"inside the shift", at(14, 9), false},
        {"the shift's end", at(14, 18), true},
        {"clocked in now, on a day without a shift", at(12, 8, 2), false},
        {"the same clock says nothing of the evening", at(12, 19), true},
        {"extra hours without a shift", at(13, 10), false},
        {"after the extra hours", at(13, 12), true},
        {"leave inside the shift", at(14, 10), true},
        {"extra hours over the leave", at(14, 10, 45), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checks.offShiftAt(s.anna, c.at), c.off);
    }
}

} // namespace
} // namespace glimmerpad::test
