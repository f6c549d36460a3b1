#pragma once

// The lines and party guests of an online booking, in the JSON form the cloud's intents carry and
// the booking_requests row stores (services_json, guests_json).

#include "core/models/json_view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::booking {

// One booked line: the staff id is 0 or below when the customer chose nobody.
struct BookingServiceItem {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    std::int64_t sortOrder = 0;
    std::int64_t guestIndex = 0;
    std::optional<bool> staffRequested;

    BookingServiceItem copyWith(std::optional<std::int64_t> guest, std::optional<std::int64_t> staff) const;
    // {"serviceId", "staffId", "sortOrder"[, "guestIndex" when not 0][, "staffRequested": true]}.
    std::string toJsonText() const;
    // "serviceId" and "staffId" must be numbers (truncated); "sortOrder" and "guestIndex" numbers,
    // null or absent (0); "staffRequested" counts only as a boolean. Throws models::JsonDecodeError.
    static BookingServiceItem fromJson(models::JsonView item);
    bool operator==(const BookingServiceItem&) const = default;
};

struct BookingGuestItem {
    std::int64_t guestIndex = 0;
    std::optional<std::string> name;
    std::optional<std::string> phone;
    std::optional<std::string> email;

    // Never throws: a "guestIndex" that is no number reads as 0, other members count only as texts.
    static BookingGuestItem fromJson(models::JsonView item);
    bool operator==(const BookingGuestItem&) const = default;
};

// The deposit of one booking as its rows store it (whole cents).
struct BookingDeposit {
    std::int64_t amountCents = 0; // at least 1
    std::int64_t totalCents = 0;  // at least 0: the booking total it was taken against
    std::string status;           // one of the deposit statuses

    // The ten deposit statuses.
    static bool isDepositStatus(const std::string& status);
    // A deposit when the amount is at least 1, the total at least 0 and the status one of the ten.
    static std::optional<BookingDeposit> fromColumns(std::optional<std::int64_t> amountCents,
                                                     const std::optional<std::string>& status,
                                                     std::optional<std::int64_t> totalCents);
    // The deposit block of a booking intent: none unless it is an object with whole-number
    // "amountCents" and "totalCents" (2500.0 counts, 2500.5 does not) and a text "status" that make a
    // deposit.
    static std::optional<BookingDeposit> fromPayload(models::JsonView value);
    bool operator==(const BookingDeposit&) const = default;
};

// "[]" for no lines.
std::string encodeBookingServices(const std::vector<BookingServiceItem>& lines);
// The object elements of the array; anything unreadable reads as no lines at all.
std::vector<BookingServiceItem> decodeBookingServices(const std::string& text);
// None (a NULL column) for no guests.
std::optional<std::string> encodeBookingGuests(const std::vector<BookingGuestItem>& guests);
std::vector<BookingGuestItem> decodeBookingGuests(const std::optional<std::string>& text);

} // namespace glimmerpad::booking
