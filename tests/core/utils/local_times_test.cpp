// Local wall times of many instants from one reading of the zone: the same dates, times and texts a
// QDateTime conversion gives, in every zone, and a changed zone taken up by the next reading.

#include "core/utils/local_times.h"
#include "scoped_time_zone.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmerpad::test {
namespace {

// The first zone has no offset to change, Lord Howe moves its clocks by half an hour and Apia once
// skipped a whole day, so a conversion that counts on whole hours or on an unbroken run of dates
// shows up.
const char* const kZones[] = {"UTC", "America/New_York", "Europe/London", "Australia/Lord_Howe", "Pacific/Apia",
                              "Asia/Taipei"};

// Every 15 minutes over two days around each zone's changes of offset, and instants far from them.
std::vector<std::int64_t> sweep() {
    std::vector<std::int64_t> out;
    for (const QDate day : {QDate(2026, 3, 7), QDate(2026, 3, 28), QDate(2026, 10, 3), QDate(2026, 10, 24),
                            QDate(2026, 10, 31), QDate(2026, 4, 4), QDate(2011, 12, 29)}) {
        // Each day starts at midnight UTC, not local midnight, so the list is the same whatever
        // zone the machine runs in.
        const std::int64_t start = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // The span runs from noon of the day before to noon two days after, because the zones
        // change at different UTC hours: New York's spring change is 31 hours after the start of
        // March 7. The odd 123 ms show a lost millisecond part.
        for (std::int64_t m = -12 * 60; m <= 60 * 60; m += 15)
            out.push_back(start + m * 60'000 + 123);
    }
    // Instants before 1970 need rounding down, not towards zero: in UTC, -500 is 23:59:59.500 on
    // 1969-12-31, and -86'400'001 is the last millisecond of 1969-12-30.
    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{-500}, std::int64_t{-86'400'001},
                                  std::int64_t{1'767'225'599'999}, std::int64_t{3'786'825'600'000}})
        out.push_back(ms);
    return out;
}

TEST(LocalTimes, GiveTheDateTimeAndTextOfAQDateTimeConversionInEveryZone) {
    const std::vector<std::int64_t> instants = sweep();
    for (const char* zone : kZones) {
        ScopedTimeZone inZone(zone);
        // The zone must be set before this object is made, since it answers for the zone it read.
        // One object then serves every instant of the sweep.
        const utils::LocalTimes local;
        for (const std::int64_t ms : instants) {
            SCOPED_TRACE(std::string(zone) + " at " + std::to_string(ms));
            const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            const QDateTime at = local.at(ms);
            EXPECT_EQ(at.date(), qt.date());
            EXPECT_EQ(at.time(), qt.time());
            // In New York's autumn overlap, 1:30 on 2026-11-01 is both 05:30 and 06:30 UTC. Date
            // and time are equal for the two, so the instant and the offset have to be compared as
            // well.
            EXPECT_EQ(at.toMSecsSinceEpoch(), ms);
            EXPECT_EQ(at.offsetFromUtc(), qt.offsetFromUtc());
            EXPECT_NE(at.timeSpec(), Qt::UTC) << "a local time, at a zero offset too";
            EXPECT_EQ(local.dateOf(ms), qt.date());
            EXPECT_EQ(local.isoText(ms), qt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString());
        }
    }
}

TEST(LocalTimes, WallTimesNameTheInstantQDateTimeNamesAndShowItsOwnWallTime) {
    const struct {
        QDate date;
        QTime time;
        const char* what;
    } walls[] = {
        {QDate(2026, 3, 2), QTime(9, 15, 30, 250), "an ordinary morning"},
        {QDate(2026, 3, 8), QTime(2, 30), "inside New York's spring gap"},
        {QDate(2026, 11, 1), QTime(1, 30), "inside New York's autumn overlap"},
        {QDate(2026, 3, 29), QTime(1, 30), "inside London's spring gap"},
        {QDate(2026, 10, 4), QTime(2, 15), "inside Lord Howe's half-hour gap"},
        {QDate(2011, 12, 30), QTime(12, 0), "the day Apia skipped"},
    };
    for (const char* zone : kZones) {
        ScopedTimeZone inZone(zone);
        const utils::LocalTimes local;
        // Each wall time is tried in every zone, so 2:30 on March 8 falls in a gap in New York and
        // is an ordinary time in the others.
        for (const auto& w : walls) {
            SCOPED_TRACE(std::string(zone) + ": " + w.what);
            // Qt's own choice for a gap or an overlap is the expected value, so no rule for these
            // cases is written down here.
            const QDateTime qt(w.date, w.time, Qt::LocalTime);
            const QDateTime ours = local.wallTime(w.date, w.time);
            EXPECT_EQ(ours.toMSecsSinceEpoch(), qt.toMSecsSinceEpoch());
            // It shows the wall time its instant has (in a gap, not the time that never was).
            const QDateTime shown = QDateTime::fromMSecsSinceEpoch(qt.toMSecsSinceEpoch(), Qt::LocalTime);
            EXPECT_EQ(ours.date(), shown.date());
            EXPECT_EQ(ours.time(), shown.time());
        }
    }
    // February 30 makes an invalid QDate, which must lead to an invalid result and not to a day in
    // March.
    EXPECT_FALSE(utils::LocalTimes().wallTime(QDate(2026, 2, 30), QTime(9, 0)).isValid());
}

TEST(LocalTimes, AChangedZoneIsTakenUpByTheNextReading) {
    const std::int64_t noonUtc = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    ScopedTimeZone taipei("Asia/Taipei");
    EXPECT_EQ(utils::LocalTimes().isoText(noonUtc), "2026-07-01T20:00:00.000");
    EXPECT_EQ(utils::LocalTimes::recent().isoText(noonUtc), "2026-07-01T20:00:00.000");
    {
        // The inner scope changes the zone with no call to refresh anything. A reading that
        // recent() had kept from Taipei would give 20:00 here in place of 08:00.
        ScopedTimeZone newYork("America/New_York");
        EXPECT_EQ(utils::LocalTimes().isoText(noonUtc), "2026-07-01T08:00:00.000");
        EXPECT_EQ(utils::LocalTimes::recent().isoText(noonUtc), "2026-07-01T08:00:00.000");
        // Nine hours before noon is 03:00 UTC, which is 23:00 of the day before in New York but
        // 11:00 on July 1 in Taipei.
        EXPECT_EQ(utils::LocalTimes().dateOf(noonUtc - 9 * 3'600'000), QDate(2026, 6, 30));
    }
    EXPECT_EQ(utils::LocalTimes::recent().isoText(noonUtc), "2026-07-01T20:00:00.000") << "back in Taipei";
}

} // namespace
} // namespace glimmerpad::test
