#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace glimmerpad::utils {

// One interval of a staff member's time off; the effect "available" blocks nothing.
struct TimeOffWindow {
    QDateTime startAt;
    QDateTime endAt;
    std::optional<QString> effect;
};

// The first window, in list order, that blocks and overlaps [start, end) (touching does not overlap).
std::optional<TimeOffWindow> blockingLeaveOverlap(const QDateTime& start, const QDateTime& end,
                                                  const std::vector<TimeOffWindow>& windows);

} // namespace glimmerpad::utils
