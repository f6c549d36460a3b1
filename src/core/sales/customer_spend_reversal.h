#pragma once

// How much of a ticket counted as customer spend, and how much of it a give-back takes off the
// customer's running total_spend. Amounts are dollars at the edges, figured in integer cents. All
// of it runs on the store thread inside the caller's transaction.

#include "core/database/table_layer.h"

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
double ticketSpendBase(db::AppDatabase& db, std::int64_t ticketId);

// The part of the spend base that a refund of `refundAmount` takes back, after `refundedBefore` went
// back already, on a ticket whose refund cap is `cap`. Each step is the difference of two rounded
// cumulative figures, so refunds that reach the cap take back exactly the base.
double spendShare(double refundAmount, double refundedBefore, double spendBase, double cap);

// The service lines of a ticket paid with gift certificates: they count as spend in full and are
// taken back line by line.
class VoucherSpendLines {
public:
    VoucherSpendLines() = default;
    VoucherSpendLines(double coveredTotal, std::map<std::int64_t, double> liveLines);

    // The pre-redeem prices of all certificate-paid lines.
    double coveredTotal() const { return coveredTotal_; }
    // Line id → pre-redeem price, for the lines whose certificate is still drawn.
    const std::map<std::int64_t, double>& liveLines() const { return liveLines_; }

    // The amount above the covered total, never below 0.
    double cashBase(double amount) const;
    // The points attributable to an amount at an earn rate, never more than `points`.
    static std::int64_t points(std::int64_t points, double amount, double earnRate);
    double liveTotal() const;
    // The live prices of the given lines; 0 for a line that is not live.
    double liveOf(const std::vector<std::int64_t>& lineIds) const;

private:
    double coveredTotal_ = 0;
    std::map<std::int64_t, double> liveLines_;
};

VoucherSpendLines voucherSpendLines(db::AppDatabase& db, std::int64_t ticketId);

// Takes up to `amount` (never more than the ticket's spend base) off the customer's total_spend, with
// a floor at 0, and marks the row for sync. Returns what was really removed.
double reverseCustomerSpend(db::AppDatabase& db, std::optional<std::int64_t> customerId, const db::DateTime& time,
                            std::int64_t ticketId, double amount);

// The first non-null customer of the ticket's customer rows, in id order.
std::optional<std::int64_t> primaryCustomerOfTicket(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::network
