#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace glimmerpad::utils {

// Why a time clock entry is refused.
enum class ClockWindowError { outBeforeIn, inInFuture, outInFuture };

// The message the server answers for the error.
QString clockWindowErrorMessage(ClockWindowError error);

bool isValidClockWindow(const QDateTime& clockIn, const std::optional<QDateTime>& clockOut);

// The first problem of an entry: out not after in, then in or out more than 120 s ahead of now.
std::optional<ClockWindowError> clockWindowError(const QDateTime& clockIn, const std::optional<QDateTime>& clockOut,
                                                 const QDateTime& now);

} // namespace glimmerpad::utils
