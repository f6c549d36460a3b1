// The local-time text of instants in replies: the same text QDateTime gives, across daylight-saving
// changes, before 1970 and outside four-digit years.

#include "core/staff/staff_records.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

using glimmerpad::network::isoLocalText;

namespace {

std::string qtLocalText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

// Sets the process's time zone for the scope and restores it after.
struct IsoTextZone {
    explicit IsoTextZone(const char* zone) : previous(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~IsoTextZone() {
        if (had)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray previous;
    bool had;
};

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
        IsoTextZone scope(zone);
        for (const std::int64_t start : starts)
            for (std::int64_t step = -48; step <= 48; ++step) {
                const std::int64_t ms = start + step * 15 * 60 * 1000 + (step % 7) * 111;
                ASSERT_EQ(isoLocalText(glimmerpad::db::DateTime::fromMsSinceEpoch(ms)), qtLocalText(ms)) << ms;
            }
    }
}

TEST(IsoLocalText, YearsBeyondFourDigitsAreWrittenAsQtWritesThem) {
    IsoTextZone scope("UTC");
    for (const std::int64_t ms : {-62135596800000LL - 86400000LL, 253402300800000LL + 5})
        EXPECT_EQ(isoLocalText(glimmerpad::db::DateTime::fromMsSinceEpoch(ms)), qtLocalText(ms)) << ms;
}

// Inside a batch the text comes from each hour's remembered offset: it must be the text of the C
// library's own local time for every instant, in zones with half-hour and 45-minute offsets, changes
// at odd times, a POSIX rule and a zone that counts leap seconds.
TEST(IsoLocalText, ABatchWritesWhatEachInstantWritesAlone) {
    std::vector<std::int64_t> instants;
    for (const std::int64_t start : {1741500000000LL, 1762059600000LL, 1743897600000LL, 1759593600000LL,
                                     1711846800000LL, 1729990800000LL, -86400000LL * 365 * 20 + 123, 0LL,
                                     1483228799000LL, 1483228800999LL})
        for (std::int64_t step = -200; step <= 200; ++step)
            instants.push_back(start + step * 7 * 60 * 1000 + (step % 13) * 37);
    std::mt19937_64 random(1219);
    std::uniform_int_distribution<std::int64_t> anyTime(-2208988800000LL, 4102444800000LL); // 1900 to 2100
    for (int i = 0; i < 20000; ++i)
        instants.push_back(anyTime(random));
    for (const std::int64_t ms : {-62135596800000LL - 86400000LL, -30610224000001LL, 253402300799999LL,
                                  253402300800000LL + 5})
        instants.push_back(ms);

    for (const char* zone : {"America/New_York", "Europe/London", "Australia/Lord_Howe", "Asia/Kathmandu",
                             "Asia/Taipei", "UTC", "EST5EDT,M3.2.0,M11.1.0", "right/America/New_York"}) {
        SCOPED_TRACE(zone);
        IsoTextZone scope(zone);
        std::vector<std::string> alone;
        for (const std::int64_t ms : instants)
            alone.push_back(isoLocalText(glimmerpad::db::DateTime::fromMsSinceEpoch(ms)));
        glimmerpad::network::IsoLocalTextBatch batch;
        for (std::size_t i = 0; i < instants.size(); ++i)
            ASSERT_EQ(isoLocalText(glimmerpad::db::DateTime::fromMsSinceEpoch(instants[i])), alone[i]) << instants[i];
    }
}
