#include "core/utils/local_times.h"

#include "core/utils/local_wall_time.h"

#include <QTimeZone>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace glimmerpad::utils {

namespace {

// The local fields of the instant, when the C library gives them for a four-digit year.
bool localFields(std::int64_t msSinceEpoch, std::tm& fields, int& millis) {
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_FREEBSD)
    std::int64_t seconds = msSinceEpoch / 1000;
    std::int64_t ms = msSinceEpoch % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const auto t = static_cast<std::time_t>(seconds);
    if (localtime_r(&t, &fields) == nullptr || fields.tm_year < 1000 - 1900 || fields.tm_year > 9999 - 1900 ||
        fields.tm_sec >= 60)
        return false;
    millis = static_cast<int>(ms);
    return true;
#else
    Q_UNUSED(msSinceEpoch);
    Q_UNUSED(fields);
    Q_UNUSED(millis);
    return false;
#endif
}

} // namespace

LocalTimes::LocalTimes() {
    // localtime_r reads the zone rules only on its first call; a changed zone is taken up here.
    tzset();
}

const LocalTimes& LocalTimes::recent() {
    static const LocalTimes loaded{Loaded{}};
    thread_local std::chrono::steady_clock::time_point readAt;
    thread_local std::string readTz;
    thread_local bool read = false;
    const char* tz = std::getenv("TZ");
    const std::string_view now = tz ? std::string_view(tz) : std::string_view("\0", 1); // unset differs from ""
    const auto clock = std::chrono::steady_clock::now();
    if (!read || now != readTz || clock - readAt >= std::chrono::seconds(1)) {
        tzset();
        readTz.assign(now);
        readAt = clock;
        read = true;
    }
    return loaded;
}

QDateTime LocalTimes::at(std::int64_t msSinceEpoch) const {
    std::tm fields{};
    int millis = 0;
    if (localFields(msSinceEpoch, fields, millis)) {
        // Qt takes an offset of zero for UTC itself, which a time read or written as local must not
        // become (it would be written with "Z"); a zone fixed at that offset keeps it a local one.
        if (fields.tm_gmtoff == 0) {
            static const QTimeZone zeroOffset(0);
            return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, zeroOffset);
        }
        return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::OffsetFromUTC, static_cast<int>(fields.tm_gmtoff));
    }
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
}

QDate LocalTimes::dateOf(std::int64_t msSinceEpoch) const {
    std::tm fields{};
    int millis = 0;
    if (localFields(msSinceEpoch, fields, millis))
        return QDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).date();
}

std::string LocalTimes::isoText(std::int64_t msSinceEpoch) const {
    std::tm f{};
    int millis = 0;
    if (!localFields(msSinceEpoch, f, millis))
        return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime)
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
            .toStdString();
    char text[96]; // room for any int the format could be given
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                  f.tm_hour, f.tm_min, f.tm_sec, millis);
    return std::string(text, 23);
}

QDateTime LocalTimes::wallTime(const QDate& date, const QTime& time) const {
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time, Qt::LocalTime);
    // A time in a gap names the instant QDateTime takes it to, shown at that instant's own wall time.
    return at(localWallTimeMs(date, time));
}

} // namespace glimmerpad::utils
