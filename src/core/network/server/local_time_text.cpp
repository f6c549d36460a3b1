#include "core/network/server/local_time_text.h"

#include <QDateTime>

#include <cstdio>
#include <ctime>

namespace glimmerpad::network {

QDateTime toLocalDateTime(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

db::DateTime toDbTime(const QDateTime& at) { return db::DateTime::fromMsSinceEpoch(at.toMSecsSinceEpoch()); }

std::string isoLocalText(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(at.time_since_epoch()).count();
    auto sub = micros % 1000;
    if (sub < 0)
        sub += 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch((micros - sub) / 1000, Qt::LocalTime);
    std::string text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    if (sub != 0) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(sub));
        text += digits;
    }
    return text;
}

bool isoLocalDigits(const db::DateTime& at, char (&text)[23]) {
    // Every instant of a ticket list passes here: QDateTime's formatter costs tens of thousands of
    // instructions a call, the C library's local time and fixed-width digits a fraction of that, with
    // the same fields from the same time zone rules.
    const std::int64_t ms = at.msSinceEpoch();
    std::int64_t seconds = ms / 1000;
    std::int64_t milli = ms % 1000;
    if (milli < 0) {
        milli += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local) || local.tm_year < 1000 - 1900 || local.tm_year > 9999 - 1900 || local.tm_sec >= 60)
        return false;
    const auto put = [&text](std::size_t at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, local.tm_year + 1900, 4);
    text[4] = '-';
    put(5, local.tm_mon + 1, 2);
    text[7] = '-';
    put(8, local.tm_mday, 2);
    text[10] = 'T';
    put(11, local.tm_hour, 2);
    text[13] = ':';
    put(14, local.tm_min, 2);
    text[16] = ':';
    put(17, local.tm_sec, 2);
    text[19] = '.';
    put(20, static_cast<int>(milli), 3);
    return true;
}

std::string isoLocalText(const db::DateTime& at) {
    char text[23];
    if (isoLocalDigits(at, text))
        return std::string(text, sizeof text);
    // Years outside four digits, and a leap second, go through Qt.
    return QDateTime::fromMSecsSinceEpoch(at.msSinceEpoch(), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

std::string isoLocalText(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

} // namespace glimmerpad::network
