// The local-time text of instants in replies: the same text QDateTime gives, across daylight-saving
// changes, before 1970 and outside four-digit years.

#include "core/staff/staff_records.h"
#include "scoped_time_zone.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <ctime>

using glimmerpad::network::isoLocalText;

namespace {

std::string qtLocalText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

} // namespace

TEST(IsoLocalText, MatchesQtAcrossZonesAndTheirChanges) {
    // Around the 2025 changes of each zone (hourly and every 15 minutes near them), pre-1970 and odd
    // milliseconds.
    const std::int64_t starts[] = {
        1741500000000, // New York, 9 March 2025
        1762059600000, // New York, 2 November 2025
        1743897600000, // Lord Howe, 6 April 2025 (half-hour change)
        1759593600000, // Lord Howe, 5 October 2025
        -86400000LL * 365 * 20 + 123, // 1950
        0,
    };
    for (const char* zone : {"America/New_York", "Australia/Lord_Howe", "Asia/Taipei", "UTC"}) {
        SCOPED_TRACE(zone);
        glimmerpad::test::ScopedTimeZone scope(zone);
        for (const std::int64_t start : starts)
            for (std::int64_t step = -48; step <= 48; ++step) {
                const std::int64_t ms = start + step * 15 * 60 * 1000 + (step % 7) * 111;
                ASSERT_EQ(isoLocalText(glimmerpad::db::DateTime::fromMsSinceEpoch(ms)), qtLocalText(ms)) << ms;
            }
    }
}

TEST(IsoLocalText, YearsBeyondFourDigitsAreWrittenAsQtWritesThem) {
    glimmerpad::test::ScopedTimeZone scope("UTC");
    for (const std::int64_t ms : {-62135596800000LL - 86400000LL, 253402300800000LL + 5})
        EXPECT_EQ(isoLocalText(glimmerpad::db::DateTime::fromMsSinceEpoch(ms)), qtLocalText(ms)) << ms;
}
