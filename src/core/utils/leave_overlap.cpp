/*
 * Finds the first interval of leave that stands in the way of a proposed one.
 */
#include "core/utils/leave_overlap.h"

namespace glimmerpad::utils {

std::optional<TimeOffWindow> blockingLeaveOverlap(const QDateTime& start, const QDateTime& end,
                                                  const std::vector<TimeOffWindow>& windows) {
    for (const auto& window : windows) {
        // A window with no effect blocks too; only the exact text "available" is passed over.
        if (window.effect && *window.effect == QLatin1String("available")) {
            continue;
        }
        if (start < window.endAt && window.startAt < end) {
            return window;
        }
    }
    return std::nullopt;
}

} // namespace glimmerpad::utils
