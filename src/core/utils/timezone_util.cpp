/*
 * Finds the device's time zone name and always comes back with a usable text: a thrown exception
 * or an empty name ends in "UTC".
 */
#include "core/utils/timezone_util.h"

#include <QDebug>
#include <QTimeZone>

#include <exception>

namespace glimmerpad::utils {

// An empty name takes the same path as an exception, each with its own kind. The sink runs after
// the try block, so an exception it throws reaches the caller.
QString resolveIanaTimezoneWith(const std::function<QByteArray()>& lookup, const TimezoneWarningSink& warn) {
    QString error;
    QString kind;
    try {
        const QByteArray id = lookup();
        if (!id.isEmpty()) {
            return QString::fromUtf8(id);
        }
        error = QStringLiteral("the platform named no time zone");
        kind = QStringLiteral("EmptyTimeZoneId");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        kind = QStringLiteral("std::exception");
    } catch (...) {
        error = QStringLiteral("unknown failure");
        kind = QStringLiteral("unknown");
    }
    qDebug().noquote() << "[timezone] platform lookup failed, falling back to UTC: " + error;
    if (warn) {
        warn(QStringLiteral("resolveIanaTimezone platform lookup failed, using UTC: ") + error, kind);
    }
    return QStringLiteral("UTC");
}

QString resolveIanaTimezone(const TimezoneWarningSink& warn) {
    return resolveIanaTimezoneWith([] { return QTimeZone::systemTimeZoneId(); }, warn);
}

// A check of shape only, with no zone database behind it: "a/b" passes, while "EST" and "utc" do
// not.
bool isLikelyIanaTimezone(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) {
        return false;
    }
    if (s.contains(QLatin1Char('/'))) {
        return true;
    }
    return s == QLatin1String("UTC") || s == QLatin1String("GMT");
}

} // namespace glimmerpad::utils
