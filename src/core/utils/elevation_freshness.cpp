#include "core/utils/elevation_freshness.h"

namespace glimmerpad::utils {

bool isElevationFresh(const std::optional<QDateTime>& approvedAt, const QDateTime& now) {
    if (!approvedAt) {
        return false;
    }
    // Instants carry milliseconds: more than 179,999,999 µs means 180,000 ms or more.
    return approvedAt->msecsTo(now) < 180'000;
}

} // namespace glimmerpad::utils
