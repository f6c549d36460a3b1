#pragma once

// The customer of an online booking and its party guests, found or created, and the limits beyond
// which a booking is never confirmed by itself. Store thread, inside the caller's transaction;
// database errors reach the caller.

#include "core/booking/booking_items.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
class DateTime;
}

namespace glimmerpad::online_booking {

// Customers created from online bookings carry this device id.
inline constexpr const char* kCloudBookingDevice = "cloud-booking";

// The contact details single out more than one customer.
class AmbiguousCustomerException : public std::runtime_error {
public:
    explicit AmbiguousCustomerException(std::vector<std::int64_t> candidates);
    const std::vector<std::int64_t>& candidates() const { return candidates_; }

private:
    std::vector<std::int64_t> candidates_;
};

// The customer staff chose is gone or is a party placeholder.
class ChosenCustomerUnavailableException : public std::runtime_error {
public:
    explicit ChosenCustomerUnavailableException(std::int64_t customerId);
    std::int64_t customerId() const { return customerId_; }

private:
    std::int64_t customerId_;
};

struct CustomerMatch {
    enum class Kind { matched, ambiguous, unmatched };
    Kind kind = Kind::unmatched;
    std::vector<std::int64_t> ids; // the one matched, or the candidates ascending
};

// Only verified details match, and only live customers that are not party placeholders: a single
// phone candidate wins; several are narrowed by the e-mail; without a phone candidate the e-mail
// decides alone.
CustomerMatch findCustomerMatch(db::AppDatabase& db, const std::optional<std::string>& email, bool emailVerified,
                                const std::optional<std::string>& phone, bool phoneVerified);

struct CustomerDetails {
    std::optional<std::string> name;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    bool phoneVerified = false;
    bool emailVerified = false;
    std::optional<std::int64_t> chosenCustomerId;
    bool createNew = false;
};

// The chosen customer, the one matched, or a new customer ("Online Guest" without a name).
// Throws AmbiguousCustomerException or ChosenCustomerUnavailableException.
std::int64_t matchOrCreateCustomer(db::AppDatabase& db, const CustomerDetails& details, const db::DateTime& now);

// A customer per guest index above 0: a new customer for a guest with a name, phone or e-mail, else
// a placeholder guest "Guest <index + 1>".
std::map<std::int64_t, std::int64_t> resolveGuestCustomers(db::AppDatabase& db, const std::vector<std::int64_t>& guestIndexes,
                                                           const std::vector<booking::BookingGuestItem>& guests,
                                                           const db::DateTime& now);

// Over 8 lines for one guest, over 480 minutes, or a guest out of range.
bool isOverLimit(const db::DateTime& start, const db::DateTime& end, const std::vector<booking::BookingServiceItem>& lines,
                 const std::set<std::int64_t>& storeGuests = {});
// A guest index below 0 or above 1000, or more than 10 distinct guest indexes not in the set.
bool hasGuestOutOfRange(const std::vector<booking::BookingServiceItem>& lines, const std::set<std::int64_t>& storeGuests);

// A line's key: (guest index, service id, sort order), which pairs a booked line with a stored one.
using BookingLineKey = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
inline BookingLineKey lineKeyOf(const booking::BookingServiceItem& line) {
    return {line.guestIndex, line.serviceId, line.sortOrder};
}

// The store changed the booked party since the booking: a line with its own timing, lines or guests
// that are not the booked ones.
bool partyEditedLocally(const std::set<std::int64_t>& bookedGuests, const std::set<BookingLineKey>& bookedKeys,
                        const std::set<std::int64_t>& activeGuests, bool timed, const std::set<BookingLineKey>& storedKeys);
// The same for a stored appointment (two stored or booked lines with one key count as edited).
bool partyEditedSince(db::AppDatabase& db, std::int64_t appointmentId, const std::vector<booking::BookingServiceItem>& lines);
// The guest indexes of the appointment's guest rows that were not removed.
std::set<std::int64_t> activeGuestIndexes(db::AppDatabase& db, std::int64_t appointmentId);

} // namespace glimmerpad::online_booking
