#include "core/booking/booking_caps.h"

#include <map>
#include <set>

namespace glimmerpad::booking {

std::int64_t maxServicesPerGuest(bool isGroup) {
    return isGroup ? kMaxServicesPerGroupGuest : kMaxServicesSingleGuest;
}

std::string tooManyServicesCode(bool isGroup) {
    return isGroup ? "too_many_services_per_group_guest" : "too_many_services_per_guest";
}

std::optional<std::string> guestLinesRefusal(std::int64_t count, bool isGroup) {
    if (count <= maxServicesPerGuest(isGroup))
        return std::nullopt;
    return tooManyServicesCode(isGroup);
}

bool isGroupBooking(const std::vector<std::int64_t>& guestIndexes) {
    return std::set<std::int64_t>(guestIndexes.begin(), guestIndexes.end()).size() > 1;
}

std::optional<std::int64_t> guestOverServiceCap(const std::vector<std::int64_t>& guestIndexes,
                                                std::optional<std::int64_t> cap) {
    const std::int64_t limit = cap ? *cap : maxServicesPerGuest(isGroupBooking(guestIndexes));
    std::map<std::int64_t, std::int64_t> counts;
    for (const std::int64_t guest : guestIndexes)
        if (++counts[guest] > limit)
            return guest;
    return std::nullopt;
}

std::optional<std::string> servicesPerGuestRefusal(const std::vector<std::int64_t>& guestIndexes) {
    if (!guestOverServiceCap(guestIndexes))
        return std::nullopt;
    return tooManyServicesCode(isGroupBooking(guestIndexes));
}

} // namespace glimmerpad::booking
