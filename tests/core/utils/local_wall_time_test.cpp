// Wall-clock times of the device's zone as instants: what a date-time of a report names when it
// carries no zone designator.

#include "core/models/json_read.h"
#include "core/utils/local_wall_time.h"
#include "scoped_time_zone.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

namespace glimmerpad::test {
namespace {

// The result is a plain number of milliseconds, and it may be negative: in UTC the row before the
// epoch is -500, a value and not a sign of failure.
TEST(LocalWallTime, NamesTheInstantQDateTimeNamesInEveryZone) {
    const struct {
        int year, month, day, hour, minute, second, msec;
        const char* what;
    } walls[] = {
        {2026, 3, 2, 9, 15, 30, 250, "an ordinary morning"},
        {2026, 1, 1, 0, 0, 0, 0, "midnight"},
        {2026, 3, 8, 1, 59, 59, 999, "just before New York's spring gap"},
        {2026, 3, 8, 2, 30, 0, 0, "inside it"},
        {2026, 3, 8, 3, 0, 0, 0, "just after it"},
        {2026, 3, 29, 1, 30, 0, 0, "inside London's spring gap"},
        {2026, 11, 1, 1, 30, 0, 0, "inside New York's autumn overlap"},
        {2026, 10, 25, 1, 30, 0, 0, "inside London's autumn overlap"},
        {2026, 10, 4, 2, 15, 0, 0, "inside Lord Howe's half-hour gap"},
        {2011, 12, 30, 12, 0, 0, 0, "the day Apia skipped"},
        {2011, 12, 29, 23, 59, 0, 0, "the minute before it"},
        {1969, 12, 31, 23, 59, 59, 500, "before the epoch"},
        {2090, 7, 1, 12, 0, 0, 0, "beyond the zone file's table"},
    };
    for (const char* zone : {"UTC", "America/New_York", "Europe/London", "Australia/Lord_Howe", "Pacific/Apia",
                             "Asia/Taipei"}) {
        // The zone must be in place before either side converts, because both read the device's
        // zone. It holds until the end of this pass.
        ScopedTimeZone inZone(zone);
        for (const auto& w : walls) {
            SCOPED_TRACE(std::string(zone) + ": " + w.what);
            const QDate date(w.year, w.month, w.day);
            const QTime time(w.hour, w.minute, w.second, w.msec);
            // In a gap or an overlap the function has to pick the same instant as Qt, so both
            // sides are given the same date and time.
            EXPECT_EQ(utils::localWallTimeMs(date, time), QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch());
        }
    }
}

TEST(LocalWallTime, IsoTextReadsAsTheInstantOfItsDateTime) {
    // The zone matters for the texts without a designator, the first two of which fall in New
    // York's gap and overlap. A text with +02:00 or Z names the same instant in any zone.
    ScopedTimeZone inZone("America/New_York");
    for (const char* text : {"2026-03-08T02:30:00.000", "2026-11-01T01:30:00", "2026-07-01T12:00:00.125",
                             "2025-03-05", "2025-03-05T10:00:00.123456+02:00", "2025-03-05T10:00:00Z",
                             "2025-03-05T10:00-0500", "1969-12-31T23:59:59.5Z"}) {
        SCOPED_TRACE(text);
        const auto instant = models::parseIsoInstantMs(text);
        // The check must stop the test here, because the next line reads the value.
        ASSERT_TRUE(instant.has_value());
        // This ties the two parsers together: a change to how one reads a text has to be made in
        // the other too.
        EXPECT_EQ(*instant, models::parseIsoDateTime(text)->toMSecsSinceEpoch());
    }
    // A day or an hour that does not exist, a one-digit offset and a time without a date all give
    // none. Nothing is carried over into the next day or month.
    for (const char* bad : {"", "2025-02-30", "2025-03-05T25:00", "2025-03-05T10:00:00+5", "10:00"})
        EXPECT_FALSE(models::parseIsoInstantMs(bad).has_value()) << bad;
}

} // namespace
} // namespace glimmerpad::test
