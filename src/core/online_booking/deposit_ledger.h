#pragma once

// The book of online deposit money the store keeps or gives back (table deposit_forfeits): a
// "forfeit" the store keeps, a "surplus" left over after a bill, a "reversal" (negative) of either
// given back to the customer. One row per (booking, kind, source key): a repeated event books
// nothing twice. Store thread, inside the caller's transaction.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

class DepositLedger {
public:
    explicit DepositLedger(db::AppDatabase& db) : db_(db) {}

    // True when the row was written, false when the booking already has one of that kind and key.
    // An unknown kind or a zero amount throws std::invalid_argument and writes nothing.
    bool record(std::int64_t amountCents, std::optional<std::int64_t> appointmentId, const std::string& cloudBookingId,
                const std::string& kind, const std::string& sourceKey) const;
    // The sum of the booking's rows (0 without any); none when a bill also booked the deposit (a row
    // whose key is neither empty nor a refund total).
    std::optional<std::int64_t> keptByCloudEvents(const std::string& cloudBookingId) const;
    static std::string refundTotalKey(std::int64_t totalCents);

private:
    db::AppDatabase& db_;
};

// Those of the bookings whose deposit left a surplus after a bill.
std::set<std::string> bookingsWithDepositSurplus(db::AppDatabase& db, const std::vector<std::string>& bookingIds);

} // namespace glimmerpad::online_booking
