#pragma once

// How much of a ticket counted as customer spend, and how much of it a give-back takes off the
// customer's running total_spend, in whole cents. All of it runs on the store thread inside the
// caller's transaction.

#include "core/database/table_layer.h"
#include "core/utils/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The part of a ticket that counted as spend: services net of their discount, the product units not
// returned in an exchange net of their discount, and the full pre-redeem value of services redeemed
// from a package or a gift certificate. 0 for a missing ticket.
Money ticketSpendBase(db::AppDatabase& db, std::int64_t ticketId);

// The part of the spend base that a refund of `refundAmount` takes back, after `refundedBefore` went
// back already, on a ticket whose refund cap is `cap`. Each step is the difference of two rounded
// cumulative figures, so refunds that reach the cap take back exactly the base.
Money spendShare(Money refundAmount, Money refundedBefore, Money spendBase, Money cap);

// The service lines of a ticket paid with gift certificates: they count as spend in full and are
// taken back line by line.
class VoucherSpendLines {
public:
    VoucherSpendLines() = default;
    VoucherSpendLines(Money coveredTotal, std::map<std::int64_t, Money> liveLines);

    // The pre-redeem prices of all certificate-paid lines.
    Money coveredTotal() const { return coveredTotal_; }
    // Line id → pre-redeem price, for the lines whose certificate is still drawn.
    const std::map<std::int64_t, Money>& liveLines() const { return liveLines_; }

    // The amount above the covered total, never below 0.
    Money cashBase(Money amount) const;
    // The points attributable to an amount at an earn rate, never more than `points`.
    static std::int64_t points(std::int64_t points, Money amount, double earnRate);
    Money liveTotal() const;
    // The live prices of the given lines; 0 for a line that is not live.
    Money liveOf(const std::vector<std::int64_t>& lineIds) const;

private:
    Money coveredTotal_;
    std::map<std::int64_t, Money> liveLines_;
};

VoucherSpendLines voucherSpendLines(db::AppDatabase& db, std::int64_t ticketId);

// Takes up to `amount` (never more than the ticket's spend base) off the customer's total_spend, with
// a floor at 0, and marks the row for sync. Returns what was really removed.
Money reverseCustomerSpend(db::AppDatabase& db, std::optional<std::int64_t> customerId, const db::DateTime& time,
                           std::int64_t ticketId, Money amount);

// The first non-null customer of the ticket's customer rows, in id order.
std::optional<std::int64_t> primaryCustomerOfTicket(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::network
