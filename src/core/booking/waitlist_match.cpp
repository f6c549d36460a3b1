/*
 * Copies out the waitlist entries that a freed slot suits, then sorts the copies into the order of
 * offering.
 */
#include "core/booking/waitlist_match.h"

#include <algorithm>

namespace glimmerpad::booking {

namespace {

bool acceptsAny(const std::vector<std::int64_t>& preferred, std::int64_t id) {
    return preferred.empty() || std::find(preferred.begin(), preferred.end(), id) != preferred.end();
}

} // namespace

std::vector<WaitlistEntry> matchWaitlist(const std::vector<WaitlistEntry>& entries, std::int64_t slotStartMs,
                                         std::int64_t serviceId, std::int64_t staffId) {
    std::vector<WaitlistEntry> out;
    for (const auto& entry : entries) {
        if (entry.status != "waiting" || !acceptsAny(entry.preferredStaffIds, staffId) ||
            !acceptsAny(entry.preferredServiceIds, serviceId))
            continue;
        // Each bound is tested on its own, so a missing one leaves that side open.
        if (entry.preferredDateStartMs && slotStartMs < *entry.preferredDateStartMs)
            continue;
        if (entry.preferredDateEndMs && slotStartMs > *entry.preferredDateEndMs)
            continue;
        out.push_back(entry);
    }
    // Class is compared before age: a non-"fifo" entry created at 200 precedes a "fifo" one from
    // 100. Entries equal in both have no fixed order, because std::sort is not stable.
    std::sort(out.begin(), out.end(), [](const WaitlistEntry& a, const WaitlistEntry& b) {
        const bool aFirst = a.priority != "fifo";
        const bool bFirst = b.priority != "fifo";
        if (aFirst != bFirst)
            return aFirst;
        return a.createdAtMs < b.createdAtMs;
    });
    return out;
}

} // namespace glimmerpad::booking
