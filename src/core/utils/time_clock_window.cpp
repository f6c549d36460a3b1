/*
 * Checks the two times of a time clock entry against each other and against the present, and words
 * the first error found.
 */
#include "core/utils/time_clock_window.h"

namespace glimmerpad::utils {

QString clockWindowErrorMessage(ClockWindowError error) {
    switch (error) {
    case ClockWindowError::outBeforeIn:
        return QStringLiteral("clockedOutAt must be after clockedInAt");
    case ClockWindowError::inInFuture:
        return QStringLiteral("clockedInAt cannot be in the future");
    case ClockWindowError::outInFuture:
        return QStringLiteral("clockedOutAt cannot be in the future");
    }
    return {};
}

bool isValidClockWindow(const QDateTime& clockIn, const std::optional<QDateTime>& clockOut) {
    // An entry without a clock-out is still open and passes; a clock-out equal to the clock-in
    // does not.
    return !clockOut || *clockOut > clockIn;
}

std::optional<ClockWindowError> clockWindowError(const QDateTime& clockIn, const std::optional<QDateTime>& clockOut,
                                                 const QDateTime& now) {
    if (!isValidClockWindow(clockIn, clockOut)) {
        return ClockWindowError::outBeforeIn;
    }
    // Times up to and including 120 s ahead are accepted: at 09:00:00, a clock-in of 09:02:00
    // passes and 09:02:01 is refused.
    const QDateTime limit = now.addSecs(120);
    if (clockIn > limit) {
        return ClockWindowError::inInFuture;
    }
    if (clockOut && *clockOut > limit) {
        return ClockWindowError::outInFuture;
    }
    return std::nullopt;
}

} // namespace glimmerpad::utils
