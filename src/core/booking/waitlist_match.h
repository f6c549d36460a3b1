#pragma once

// Which waiting customers a freed slot suits: the entry's preferred staff, services and date window,
// with entries of any priority but "fifo" first and the oldest first within each class.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

// One waitlist entry as the matcher sees it; instants in milliseconds since the epoch.
struct WaitlistEntry {
    std::int64_t id = 0;
    std::vector<std::int64_t> preferredStaffIds;   // empty: any staff member
    std::vector<std::int64_t> preferredServiceIds; // empty: any service
    std::optional<std::int64_t> preferredDateStartMs;
    std::optional<std::int64_t> preferredDateEndMs;
    std::string status;
    std::string priority;
    std::int64_t createdAtMs = 0;
};

// The entries that may be offered the slot, best first: status exactly "waiting", the staff member
// and the service among the preferences (or no preference), the slot's start within the window
// (both bounds inclusive, whole instants). The input is left as it is.
std::vector<WaitlistEntry> matchWaitlist(const std::vector<WaitlistEntry>& entries, std::int64_t slotStartMs,
                                         std::int64_t serviceId, std::int64_t staffId);

} // namespace glimmerpad::booking
