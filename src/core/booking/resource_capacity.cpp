/*
 * Counts for each requested resource the holds that overlap the window and reports those with no
 * room for one more, working only on the values passed in.
 */
#include "core/booking/resource_capacity.h"

namespace glimmerpad::booking {

ResourceConflictResult checkResourceConflict(const std::vector<ResourceBooking>& liveBookings, std::int64_t windowStartMs,
                                             std::int64_t windowEndMs, const std::vector<std::int64_t>& requested,
                                             const std::map<std::int64_t, std::int64_t>& capacityById) {
    ResourceConflictResult out;
    for (const std::int64_t resourceId : requested) {
        std::int64_t held = 0;
        for (const auto& booking : liveBookings)
            if (booking.resourceId == resourceId && booking.startMs < windowEndMs && booking.endMs > windowStartMs)
                ++held;
        const auto capacity = capacityById.find(resourceId);
        // The count leaves out the booking being asked about, so equality is already full:
        // capacity 2 takes a booking beside 1 hold but not beside 2.
        if (held >= (capacity == capacityById.end() ? 1 : capacity->second))
            out.resourceIds.push_back(resourceId);
    }
    out.hasConflict = !out.resourceIds.empty();
    return out;
}

} // namespace glimmerpad::booking
