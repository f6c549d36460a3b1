#pragma once

// Whether a window would overfill the resources a booking asks for: a resource holds as many
// appointments at once as its capacity.

#include <cstdint>
#include <map>
#include <vector>

namespace glimmerpad::booking {

// One live hold of a resource, instants in milliseconds since the epoch, half-open.
struct ResourceBooking {
    std::int64_t resourceId = 0;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

struct ResourceConflictResult {
    bool hasConflict = false;
    std::vector<std::int64_t> resourceIds; // the full ones, in request order
};

// For each requested resource in order, the holds of that resource overlapping [windowStart,
// windowEnd) are counted (touching does not overlap); it is full when the count reaches its capacity
// (1 when the map has none). An empty request never conflicts.
ResourceConflictResult checkResourceConflict(const std::vector<ResourceBooking>& liveBookings, std::int64_t windowStartMs,
                                             std::int64_t windowEndMs, const std::vector<std::int64_t>& requested,
                                             const std::map<std::int64_t, std::int64_t>& capacityById);

} // namespace glimmerpad::booking
