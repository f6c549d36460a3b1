#pragma once

#include <QDateTime>

#include <optional>

namespace glimmerpad::utils {

// Whether an approval obtained by elevation may still be sent: younger than 180 s (or dated ahead).
bool isElevationFresh(const std::optional<QDateTime>& approvedAt, const QDateTime& now);

} // namespace glimmerpad::utils
