#include "core/utils/local_wall_time.h"

#include <QDateTime>
#include <QtGlobal>

#include <ctime>

namespace glimmerpad::utils {

namespace {

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_FREEBSD)
constexpr std::int64_t kEpochJulianDay = 2440588; // 1970-01-01
constexpr std::int64_t kGuard = 26 * 3600;        // beyond the largest change of offset a zone has made

// The zone's offset from UTC at the instant, in seconds. Unlike a conversion of QDateTime (which
// has the C library look at the zone file again each time) this reads the rules already loaded.
bool offsetAt(std::int64_t seconds, long& offset) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (localtime_r(&t, &fields) == nullptr)
        return false;
    offset = fields.tm_gmtoff;
    return true;
}

// The instant in seconds when the wall time names exactly one, with no change of offset within a
// day either side; false otherwise.
bool plainInstant(std::int64_t wallSeconds, std::int64_t& instant) {
    long guess = 0, offset = 0, check = 0, before = 0, after = 0;
    if (!offsetAt(wallSeconds, guess) || !offsetAt(wallSeconds - guess, offset))
        return false;
    const std::int64_t candidate = wallSeconds - offset;
    if (!offsetAt(candidate, check) || check != offset || !offsetAt(candidate - kGuard, before) ||
        before != offset || !offsetAt(candidate + kGuard, after) || after != offset)
        return false;
    instant = candidate;
    return true;
}
#endif

} // namespace

std::int64_t localWallTimeMs(const QDate& date, const QTime& time) {
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_FREEBSD)
    if (date.isValid() && time.isValid()) {
        const std::int64_t wallSeconds = (date.toJulianDay() - kEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
        std::int64_t instant = 0;
        if (plainInstant(wallSeconds, instant))
            return instant * 1000 + time.msec();
    }
#endif
    return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace glimmerpad::utils
