/*
 * Exercises date and time helpers: calendar arithmetic, date ranges and their presets, English
 * formatting, time zone lookup, time clock and leave checks, and the minute and dashboard clocks.
 * Most tests pass fixed times in as arguments, and the clocks read time through a callable, so
 * results do not hang on when the suite runs. Times are built either in New York, where the offset
 * changes are known, or in the local zone of the process. The last test is the one that waits on a
 * real timer, while the time it reports still comes from a variable.
 */
#include "core/utils/calendar_days.h"
#include "core/utils/date_range.h"
#include "core/utils/date_ranges.h"
#include "core/utils/elevation_freshness.h"
#include "core/utils/english_date_format.h"
#include "core/utils/leave_overlap.h"
#include "core/utils/minute_ticker.h"
#include "core/utils/time_clock_window.h"
#include "core/utils/time_format.h"
#include "core/utils/time_format_utils.h"
#include "core/utils/timezone_util.h"
#include "core/models/json_read.h"
#include "core/models/reply_date_time.h"
#include "scoped_time_zone.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace glimmerpad::utils;

namespace {

const QTimeZone& newYork() {
    // Built on the first call and then shared, so the zone is looked up once and not during static
    // initialisation.
    static const QTimeZone zone("America/New_York");
    return zone;
}

QDateTime ny(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), newYork()); }

// Uses whatever zone the process runs in, so expected values should be built with this helper too,
// or compared as wall-clock text.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

} // namespace

TEST(CalendarDays, AddDaysKeepsWallClockAcrossDaylightSaving) {
    // If the system has no data for this zone, QTimeZone is invalid and the offset checks below
    // would mean nothing, so the test stops here.
    ASSERT_TRUE(newYork().isValid());
    // 2025: clocks go forward on 9 March and back on 2 November in New York.
    const QDateTime beforeSpring = ny(2025, 3, 8, 10);
    const QDateTime afterSpring = addCalendarDays(beforeSpring, 1);
    EXPECT_EQ(afterSpring.date(), QDate(2025, 3, 9));
    EXPECT_EQ(afterSpring.time(), QTime(10, 0));
    // 10:00 to 10:00 the next day is an hour short because the clock skips one. Adding 24 hours of
    // elapsed time would land on 11:00 instead.
    EXPECT_EQ(beforeSpring.secsTo(afterSpring), 23 * 3600) << "a 23-hour calendar day";
    const QDateTime afterFall = addCalendarDays(ny(2025, 11, 1, 10), 1);
    EXPECT_EQ(afterFall.time(), QTime(10, 0));
    EXPECT_EQ(ny(2025, 11, 1, 10).secsTo(afterFall), 25 * 3600);
    EXPECT_EQ(afterFall.timeZone(), newYork());

    EXPECT_EQ(addCalendarDays(local(2025, 1, 31, 9, 30), 1), local(2025, 2, 1, 9, 30));
    // 2024 is a leap year, so the day before 1 March is the 29th; the next check has the same step
    // in 2025 landing on the 28th.
    EXPECT_EQ(addCalendarDays(local(2024, 3, 1), -1), local(2024, 2, 29));
    EXPECT_EQ(addCalendarDays(local(2025, 3, 1), -1), local(2025, 2, 28));
    EXPECT_EQ(addCalendarDays(local(2025, 12, 31, 23, 59, 59, 999), 1), local(2026, 1, 1, 23, 59, 59, 999));
    const QDateTime utc(QDate(2025, 3, 8), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(addCalendarDays(utc, 365).timeSpec(), Qt::UTC);

    // A local time of a reply, held at the offset it had (a zero one too), moved across a change of
    // offset: the same wall time at the new day's offset, in local time.
    struct Case {
        const char* zone;
        const char* read;
        int days;
        QDate day;
        // Elapsed hours expected between the two instants, negative when moving back.
        int hours;
    };
    // The London row that steps back from 31 to 30 March is -24, not -23: the clock had already
    // changed in the early hours of the 30th, so both 10:00 readings share one offset. Taipei has
    // no change at all and serves as the plain case.
    for (const Case& c : {Case{"America/New_York", "2025-03-08T10:00:00", 1, QDate(2025, 3, 9), 23},
                          Case{"America/New_York", "2025-11-01T10:00:00", 1, QDate(2025, 11, 2), 25},
                          Case{"Europe/London", "2025-03-29T10:00:00", 1, QDate(2025, 3, 30), 23},
                          Case{"Europe/London", "2025-03-31T10:00:00", -1, QDate(2025, 3, 30), -24},
                          Case{"Asia/Taipei", "2025-03-08T10:00:00", 1, QDate(2025, 3, 9), 24}}) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.read);
        // Must come before the parse: the reply text carries no offset, so its instant depends on
        // the zone in force when it is read.
        glimmerpad::test::ScopedTimeZone zone(c.zone);
        const auto read = glimmerpad::models::parseReplyDateTime(c.read);
        ASSERT_TRUE(read);
        const QDateTime moved = addCalendarDays(*read, c.days);
        EXPECT_EQ(moved, QDateTime(c.day, QTime(10, 0), Qt::LocalTime));
        // QDateTime equality compares instants, so the check above would also accept the right
        // moment shown at another offset. This one pins the wall-clock reading.
        EXPECT_EQ(moved.time(), QTime(10, 0));
        EXPECT_EQ(read->secsTo(moved), c.hours * 3600);
        EXPECT_EQ(glimmerpad::models::formatIsoDateTime(moved),
                  c.day.toString(Qt::ISODate) + QStringLiteral("T10:00:00.000"));
    }
}

TEST(CalendarDays, DaysBetweenCountsCalendarDates) {
    // Only 46 hours pass here, as the second date is an hour earlier in the day and the clock
    // skips another. Dividing by 24 would give 1.
    EXPECT_EQ(calendarDaysBetween(ny(2025, 3, 8, 10), ny(2025, 3, 10, 9)), 2);
    // Across both changes of the year: 1 March to 15 November is 259 days whatever the clock does.
    EXPECT_EQ(calendarDaysBetween(ny(2025, 3, 1, 12), ny(2025, 11, 15, 12)), 259);
    EXPECT_EQ(calendarDaysBetween(ny(2025, 11, 15, 12), ny(2025, 3, 1, 12)), -259);
    // Midnights of the two change days: 24-hour spans would miscount these.
    EXPECT_EQ(calendarDaysBetween(ny(2025, 3, 9), ny(2025, 3, 10)), 1);
    // This day lasts 25 hours, the one above 23.
    EXPECT_EQ(calendarDaysBetween(ny(2025, 11, 2), ny(2025, 11, 3)), 1);
    EXPECT_EQ(calendarDaysBetween(ny(2025, 3, 1), ny(2025, 11, 30)), 274);
    // Two minutes apart but on different dates, so the count is 1; swapping the arguments flips
    // the sign.
    EXPECT_EQ(calendarDaysBetween(local(2025, 1, 1, 23, 59), local(2025, 1, 2, 0, 1)), 1);
    EXPECT_EQ(calendarDaysBetween(local(2025, 1, 2, 0, 1), local(2025, 1, 1, 23, 59)), -1);
    EXPECT_TRUE(isSameCalendarDay(ny(2025, 3, 9, 0, 0), ny(2025, 3, 9, 23, 59)));
    EXPECT_FALSE(isSameCalendarDay(ny(2025, 3, 9, 23, 59), ny(2025, 3, 10, 0, 0)));
    // Each value is read in its own zone: 23:00 in New York is already the next day in UTC.
    const QDateTime lateNy = ny(2025, 6, 1, 23);
    EXPECT_FALSE(isSameCalendarDay(lateNy, lateNy.toUTC()));
}

TEST(DateRange, KeysLabelsAndPresets) {
    using date_range::DateRange;
    // Two types named DateRange appear in this test. The unqualified name is the one from
    // date_range, while the other is always written with its date_ranges prefix. The times of day
    // given here are dropped: 15:20 becomes midnight.
    const DateRange march = DateRange::custom(local(2025, 3, 1, 15, 20), local(2025, 3, 31, 8));
    EXPECT_EQ(march.from(), local(2025, 3, 1));
    EXPECT_EQ(march.key(), "2025-03-01|2025-03-31");
    EXPECT_EQ(march.label(), "03/01/2025 \u2013 03/31/2025");
    const DateRange before = previousPeriod(march);
    // The previous period has the same number of days and ends the day before: March has 31 days,
    // so 3 from January and 28 from February.
    EXPECT_EQ(before.fromIso(), "2025-01-29");
    EXPECT_EQ(before.toIso(), "2025-02-28");
    EXPECT_EQ(previousPeriod(DateRange::custom(local(2025, 3, 5), local(2025, 3, 5))).key(), "2025-03-04|2025-03-04");

    // 2 March 2025 is a Sunday, 8 March a Saturday.
    EXPECT_EQ(DateRange::thisWeek(local(2025, 3, 2, 14)).key(), "2025-03-02|2025-03-08");
    // These weeks run from Sunday to Saturday and are returned whole, even when the given day is
    // the first of them.
    EXPECT_EQ(DateRange::thisWeek(local(2025, 3, 8, 14)).key(), "2025-03-02|2025-03-08");
    EXPECT_EQ(previousPeriod(DateRange::thisWeek(local(2025, 3, 8))).key(), "2025-02-23|2025-03-01");
    // Unlike the week, the month stops at the given day rather than at the 31st.
    EXPECT_EQ(DateRange::thisMonth(local(2025, 3, 18, 9)).key(), "2025-03-01|2025-03-18");
    EXPECT_EQ(DateRange::today(local(2025, 3, 18, 9)).label(), "03/18/2025 \u2013 03/18/2025");

    using namespace date_ranges;
    // 3 March 2025 is a Monday.
    EXPECT_EQ(dateRangeThisWeek(local(2025, 3, 3, 10)),
              (date_ranges::DateRange{local(2025, 3, 3), local(2025, 3, 3), "thisWeek"}));
    // Weeks in date_ranges start on Monday, so Sunday 9 March still belongs to the week of the
    // 3rd. The range also ends on the given day, which is why Monday alone gives a one-day range
    // above.
    EXPECT_EQ(dateRangeThisWeek(local(2025, 3, 9, 10)).start, local(2025, 3, 3));
    EXPECT_EQ(dateRangeYesterday(local(2025, 3, 1, 10)).start, local(2025, 2, 28));
    EXPECT_EQ(dateRangeToday(local(2025, 3, 1, 10)).preset, "today");
    EXPECT_EQ(dateRangeThisMonth(local(2025, 3, 18, 10)).start, local(2025, 3, 1));
    // The picker's end loses its time of day as well: 22:00 on the 4th becomes midnight of the
    // 4th.
    const auto picked = dateRangeFromPicker(local(2025, 3, 1, 10), local(2025, 3, 4, 22));
    EXPECT_EQ(picked.end, local(2025, 3, 4));
    EXPECT_EQ(picked.preset, "custom");
}

TEST(TimeFormat, EnglishTextsAndClockTimes) {
    EXPECT_EQ(formatEnglishDate(local(2025, 3, 5, 15, 7)), "Mar 5, 2025");
    EXPECT_EQ(formatEnglishTime(local(2025, 3, 5, 15, 7)), "3:07 PM");
    EXPECT_EQ(formatEnglishTime(local(2025, 3, 5, 0, 0)), "12:00 AM");
    EXPECT_EQ(formatEnglishDateTime(local(2025, 12, 25, 12, 30)), "Dec 25, 2025 12:30 PM");
    EXPECT_EQ(formatEnglishMonthDay(local(2025, 3, 5)), "Mar 5");
    // When both ends fall on one date, it is printed once; an end just after midnight, as in the
    // next check, brings the second date back.
    EXPECT_EQ(formatEnglishRange(local(2025, 3, 5, 15), local(2025, 3, 5, 16, 30)), "Mar 5, 2025 3:00 PM \u2013 4:30 PM");
    EXPECT_EQ(formatEnglishRange(local(2025, 3, 5, 15), local(2025, 3, 6, 0, 1)),
              "Mar 5, 2025 3:00 PM \u2013 Mar 6, 2025 12:01 AM");

    const struct {
        // Minutes since midnight, wrapped into one day: 1440 reads as 0, and -60 as 1380, which is
        // 11 PM.
        int minutes;
        const char* full;
        // The compact form drops the minutes on a full hour, so 540 is "9a" but 570 is "9:30a".
        const char* compact;
    } cases[] = {{0, "12:00 AM", "12a"},   {720, "12:00 PM", "12p"}, {65, "1:05 AM", "1:05a"},
                 {540, "9:00 AM", "9a"},    {570, "9:30 AM", "9:30a"}, {750, "12:30 PM", "12:30p"},
                 {1439, "11:59 PM", "11:59p"}, {1440, "12:00 AM", "12a"}, {-60, "11:00 PM", "11p"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(formatMinutes12h(c.minutes), c.full);
        EXPECT_EQ(formatMinutes12hShort(c.minutes), c.compact);
    }
    EXPECT_EQ(formatTimeOfDay12h(13, 5), "1:05 PM");
    // Appointment times keep the ":00" that the compact form above leaves out.
    EXPECT_EQ(formatApptTime(local(2025, 1, 1, 12, 0)), "12:00p");
    EXPECT_EQ(formatApptTime(local(2025, 1, 1, 0, 30)), "12:30a");
    EXPECT_EQ(formatApptTime(local(2025, 1, 1, 23, 59)), "11:59p");
    EXPECT_EQ(formatApptTime(local(2025, 1, 1, 9, 5)), "9:05a");
}

TEST(TimeFormat, Elapsed) {
    const QDateTime now = local(2025, 3, 5, 12);
    EXPECT_EQ(formatElapsed(now, std::nullopt), "\u2014");
    // A start 30 seconds ahead of now shows as zero, not as a negative time.
    EXPECT_EQ(formatElapsed(now, now.addSecs(30)), "0m");
    // Partial minutes are cut off, never rounded up: 59 minutes 59 seconds is still 59m.
    EXPECT_EQ(formatElapsed(now, now.addSecs(-(59 * 60 + 59))), "59m");
    EXPECT_EQ(formatElapsed(now, now.addSecs(-7 * 60)), "7m");
    EXPECT_EQ(formatElapsed(now, now.addSecs(-3600)), "1h 0m");
    EXPECT_EQ(formatElapsed(now, now.addSecs(-3900)), "1h 5m");
    EXPECT_EQ(formatElapsed(now, now.addSecs(-2 * 3600 - 59)), "2h 0m");
}

TEST(Timezone, ResolveAndRecognise) {
    EXPECT_EQ(resolveIanaTimezoneWith([] { return QByteArray("America/New_York"); }, {}), "America/New_York");
    QString warned;
    QString kind;
    // Captures by reference, so each warning overwrites the two strings checked below.
    const auto sink = [&](const QString& message, const QString& k) {
        warned = message;
        kind = k;
    };
    // A lookup that throws must not escape to the caller: the result falls back to UTC and the
    // exception text goes into the warning.
    EXPECT_EQ(resolveIanaTimezoneWith([]() -> QByteArray { throw std::runtime_error("no zoneinfo"); }, sink), "UTC");
    EXPECT_EQ(warned, "resolveIanaTimezone platform lookup failed, using UTC: no zoneinfo");
    EXPECT_FALSE(kind.isEmpty());
    EXPECT_EQ(resolveIanaTimezoneWith([] { return QByteArray(); }, {}), "UTC");
    // The real lookup depends on the machine, so only a non-empty answer can be expected.
    EXPECT_FALSE(resolveIanaTimezone().isEmpty());

    // Surrounding blanks are ignored, while letter case matters: "UTC" passes here and "utc" fails
    // below.
    for (const char* yes : {"America/New_York", "UTC", "  GMT  ", "Etc/GMT+5"}) {
        EXPECT_TRUE(isLikelyIanaTimezone(yes)) << yes;
    }
    for (const char* no : {"EST", "utc", "", "   "}) {
        EXPECT_FALSE(isLikelyIanaTimezone(no)) << no;
    }
}

TEST(TimeClock, WindowChecks) {
    const QDateTime now = local(2025, 3, 5, 12);
    const QDateTime in = now.addSecs(-3600);
    // A shift of zero length is refused too, so clocking out must be strictly later than clocking
    // in.
    EXPECT_EQ(clockWindowError(in, in, now), ClockWindowError::outBeforeIn);
    EXPECT_EQ(clockWindowError(in, in.addSecs(-1), now), ClockWindowError::outBeforeIn);
    EXPECT_EQ(clockWindowError(now.addSecs(119), std::nullopt, now), std::nullopt);
    // Up to 120 seconds ahead of now is tolerated, the limit included; 121 is the first value
    // refused, for either end.
    EXPECT_EQ(clockWindowError(now.addSecs(120), std::nullopt, now), std::nullopt);
    EXPECT_EQ(clockWindowError(now.addSecs(121), std::nullopt, now), ClockWindowError::inInFuture);
    EXPECT_EQ(clockWindowError(in, now.addSecs(121), now), ClockWindowError::outInFuture);
    // Both times are too far ahead and also in the wrong order. The order is checked first, so
    // that is the error reported.
    EXPECT_EQ(clockWindowError(now.addSecs(500), now.addSecs(300), now), ClockWindowError::outBeforeIn);
    EXPECT_EQ(clockWindowError(in, now, now), std::nullopt);
    EXPECT_EQ(clockWindowErrorMessage(ClockWindowError::outInFuture), "clockedOutAt cannot be in the future");
    EXPECT_TRUE(isValidClockWindow(in, std::nullopt));
}

TEST(TimeClock, LeaveOverlapAndElevationFreshness) {
    const QDateTime noon = local(2025, 3, 5, 12);
    const QDateTime one = local(2025, 3, 5, 13);
    // The first window covers every span asked about below but is marked available, so it must
    // never be the answer.
    const std::vector<TimeOffWindow> windows{
        {local(2025, 3, 5, 9), local(2025, 3, 5, 18), QString("available")},
        {noon, one, QString("unavailable")},
        {local(2025, 3, 5, 12, 30), local(2025, 3, 5, 15), std::nullopt},
    };
    EXPECT_EQ(blockingLeaveOverlap(one, local(2025, 3, 5, 14), windows)->startAt, local(2025, 3, 5, 12, 30))
        << "the window that ends at the start does not block; the one without an effect does";
    // Both later windows overlap this span; the noon one is returned, which is first in the list
    // and also starts first.
    EXPECT_EQ(blockingLeaveOverlap(local(2025, 3, 5, 11), local(2025, 3, 5, 14), windows)->startAt, noon);
    // A span that ends exactly when a window starts does not overlap it.
    EXPECT_FALSE(blockingLeaveOverlap(local(2025, 3, 5, 10), noon, windows).has_value());

    EXPECT_FALSE(isElevationFresh(std::nullopt, noon));
    // Fresh means less than 180,000 ms, or three minutes, old: 179,999 passes and 180,000 does
    // not. A moment later than now counts as fresh.
    EXPECT_TRUE(isElevationFresh(noon.addMSecs(-179'999), noon));
    EXPECT_FALSE(isElevationFresh(noon.addMSecs(-180'000), noon));
    EXPECT_TRUE(isElevationFresh(noon.addSecs(60), noon));
}

TEST(Clocks, MinuteTickerAlignsToTheMinuteAndStops) {
    QDateTime now = local(2025, 3, 5, 9, 41, 17, 250);
    // The lambda reads now by reference, so changing the variable moves the ticker's clock.
    MinuteTicker ticker([&] { return now; });
    // The spy has to be connected before the first listener is added, because that call emits a
    // tick at once.
    QSignalSpy spy(&ticker, &MinuteTicker::ticked);
    ticker.addListener();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDateTime(), local(2025, 3, 5, 9, 41));
    // At 17.25 seconds into the minute, 42,750 ms remain until the next one.
    EXPECT_EQ(ticker.armedIntervalMs(), 60'000 - 17'000 - 250);
    ticker.addListener();
    EXPECT_EQ(spy.count(), 1) << "a second listener shares the running stream";
    // One of two listeners leaves, so the stream keeps running; it stops when the count returns to
    // zero.
    ticker.removeListener();
    EXPECT_TRUE(ticker.isRunning());
    ticker.removeListener();
    EXPECT_FALSE(ticker.isRunning());
    EXPECT_EQ(ticker.armedIntervalMs(), 0) << "no timer stays armed after the last listener";

    DashboardClock clock([&] { return now; });
    QSignalSpy clockSpy(&clock, &DashboardClock::ticked);
    clock.addListener();
    EXPECT_EQ(clockSpy.count(), 1);
    // This clock reports the time as it is, seconds included, and arms a flat 30 seconds instead
    // of aligning to the minute.
    EXPECT_EQ(clockSpy.at(0).at(0).toDateTime(), now);
    EXPECT_EQ(clock.armedIntervalMs(), 30'000);
    clock.removeListener();
    EXPECT_EQ(clock.armedIntervalMs(), 0);
}

TEST(Clocks, MinuteTickerFiresAtTheBoundaryThenEveryMinute) {
    // A clock 59.95 s into its minute: the aligning timer fires after 50 ms.
    QDateTime now = local(2025, 3, 5, 9, 41, 59, 950);
    MinuteTicker ticker([&] { return now; });
    QSignalSpy spy(&ticker, &MinuteTicker::ticked);
    ticker.addListener();
    // Set before the wait below runs the event loop, so the timer finds the clock already past the
    // boundary when it fires.
    now = local(2025, 3, 5, 9, 42, 0, 10);
    ASSERT_TRUE(spy.wait(2000));
    // One tick came from adding the listener and one from the boundary; the next is a full minute
    // away, beyond the wait.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDateTime(), local(2025, 3, 5, 9, 42));
    // After the aligning shot the interval is a flat minute, not the 59,990 ms left by the clock's
    // 10 ms overrun.
    EXPECT_EQ(ticker.armedIntervalMs(), 60'000);
    ticker.removeListener();
}
