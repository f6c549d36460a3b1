#pragma once

// The guest list of an online booking request (booking_requests.guests_json).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {

struct BookingGuestItem {
    std::int64_t guestIndex = 0;
    std::optional<std::string> name;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    bool operator==(const BookingGuestItem&) const = default;
};

// No text, empty or malformed text, or JSON that is not a list give no guests; list elements that
// are not objects are skipped. `guestIndex` is any JSON number taken as an integer (0 otherwise);
// name, phone and email are taken only when they are strings. Never fails.
std::vector<BookingGuestItem> decodeBookingGuests(const std::optional<std::string>& text);

// The JSON list text; each object has guestIndex and only those of name, phone, email that are set.
std::string encodeBookingGuests(const std::vector<BookingGuestItem>& guests);

} // namespace glimmerpad::db
