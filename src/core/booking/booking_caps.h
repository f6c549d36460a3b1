#pragma once

// How many services one guest may have on one booking, the same on the primary and in the booking
// screens: 8 on a single booking, 3 per guest on a group booking (lines of more than one guest).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

inline constexpr std::int64_t kMaxServicesSingleGuest = 8;
inline constexpr std::int64_t kMaxServicesPerGroupGuest = 3;

std::int64_t maxServicesPerGuest(bool isGroup);
// "too_many_services_per_group_guest" or "too_many_services_per_guest".
std::string tooManyServicesCode(bool isGroup);
// The refusal code when a guest with `count` lines is over the cap, else none.
std::optional<std::string> guestLinesRefusal(std::int64_t count, bool isGroup);
// More than one distinct guest index among the lines' indexes.
bool isGroupBooking(const std::vector<std::int64_t>& guestIndexes);
// The first guest index (walking the lines in order) whose count exceeds the cap; the cap is the
// given one, else chosen by the kind of booking.
std::optional<std::int64_t> guestOverServiceCap(const std::vector<std::int64_t>& guestIndexes,
                                                std::optional<std::int64_t> cap = std::nullopt);
std::optional<std::string> servicesPerGuestRefusal(const std::vector<std::int64_t>& guestIndexes);

} // namespace glimmerpad::booking
