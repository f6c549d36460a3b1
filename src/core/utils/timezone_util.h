#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace glimmerpad::utils {

// Receives the warning of a failed zone lookup: its message and the kind of the failure. The caller files
// it with the observability logger.
using TimezoneWarningSink = std::function<void(const QString& message, const QString& kind)>;

// The IANA name of the device's zone; "UTC" (with a debug line and the warning) when the lookup fails.
QString resolveIanaTimezone(const TimezoneWarningSink& warn = {});

// The same with the platform lookup given (tests); the lookup reports failure with an empty name.
QString resolveIanaTimezoneWith(const std::function<QByteArray()>& lookup, const TimezoneWarningSink& warn);

// Whether a text looks like an IANA zone name: contains "/" or is exactly "UTC" or "GMT" (trimmed).
bool isLikelyIanaTimezone(const QString& text);

} // namespace glimmerpad::utils
