#pragma once

// The commission that give-backs of a completed ticket took back from its staff: the shares an amount
// refund freezes into its audit row, the ledgers that replay every refund in order, and the figures
// the reversal routes stamp on their rows. Integer cents throughout; dollars only where a column holds
// them. Rows whose commission_amount is NULL carry no stored commission and take no part (the reports
// use their own formula for them). Store thread; inside the caller's transaction where it has one.

#include "core/database/table_layer.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// What one amount refund froze for a staff assignment.
struct FrozenServiceShare {
    std::int64_t cents = 0;
    std::int64_t earnedCents = 0;
    std::int64_t ticketServiceId = 0;
    bool operator==(const FrozenServiceShare&) const = default;
};
// What one refund froze for a product line.
struct FrozenProductShare {
    std::int64_t cents = 0;
    std::int64_t earnedCents = 0;
    bool operator==(const FrozenProductShare&) const = default;
};

using ServiceShareMap = std::map<std::int64_t, FrozenServiceShare>; // staff assignment id → share
using ProductShareMap = std::map<std::int64_t, FrozenProductShare>; // ticket product id → share
using FrozenServiceShares = std::map<std::int64_t, ServiceShareMap>; // refund id → shares
using FrozenProductShares = std::map<std::int64_t, ProductShareMap>; // refund id → shares
using CentsMap = std::map<std::int64_t, std::int64_t>;

struct ServiceReversalLedger {
    std::map<std::int64_t, CentsMap> shares; // refund id → (assignment id → cents taken back), non-zero only
    CentsMap totals;                          // assignment id → cents taken back by all refunds
    FrozenServiceShares frozen;               // as read from the refunds' audit rows

    static const ServiceReversalLedger& empty();
};

struct ProductReversalLedger {
    std::map<std::int64_t, CentsMap> shares; // refund id → (product line id → clamped frozen cents), non-zero only
    CentsMap totals;                          // product line id → cents taken back (returns and frozen shares)
    FrozenProductShares frozen;               // as read
    CentsMap rowsUpTo;                        // refund id → the highest product line id when it was made

    CentsMap amountShares(std::int64_t refundId) const;
    // The part of the line's money (unit price × quantity) that the refund's share stands for.
    Money amountShareLineMoney(std::int64_t refundId, const db::TicketProduct& row) const;
    std::int64_t totalCents(std::int64_t ticketProductId) const;

    static const ProductReversalLedger& empty();
};

ServiceReversalLedger loadServiceReversalLedger(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);
ProductReversalLedger loadProductReversalLedger(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);
FrozenServiceShares loadFrozenAmountShares(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);
FrozenProductShares loadFrozenAmountProductShares(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);

// The shares an amount refund of `refundCents` freezes, on a ticket with cap `capCents` of which
// `refundedBeforeCents` went back already. Called before the refund row is written. Non-zero only.
ServiceShareMap amountRefundShares(db::AppDatabase& db, std::int64_t capCents, std::int64_t refundCents,
                                   std::int64_t refundedBeforeCents, std::int64_t ticketId);
ProductShareMap amountRefundProductShares(db::AppDatabase& db, std::int64_t capCents, std::int64_t refundCents,
                                          std::int64_t refundedBeforeCents, std::int64_t ticketId);
// For a line refund that empties the ticket: what is left on every seller row the refund does not
// name; none when nothing is.
std::optional<ProductShareMap> exhaustingRefundProductShares(db::AppDatabase& db,
                                                             const std::set<std::int64_t>& namedProductLineIds,
                                                             std::int64_t ticketId);
// The highest ticket_products id of the ticket, 0 when none.
std::int64_t productRowsUpTo(db::AppDatabase& db, std::int64_t ticketId);
// The refund brings what was refunded to the cap.
bool refundEmptiesTicket(Money cap, Money amount, Money refundedBefore);

// The audit row members that carry frozen shares: "commissionReversedCents" and
// "commissionReversedProductCents" (row ids as decimal text).
nlohmann::ordered_json serviceSharesJson(const ServiceShareMap& shares);
nlohmann::ordered_json productSharesJson(const ProductShareMap& shares);

// A late void or a reopen: stamps every commission-bearing assignment and seller product row of the
// ticket with the time, the session and the rest of its commission not yet taken back.
void stampCommissionReversal(db::AppDatabase& db, const db::DateTime& time, std::int64_t sessionId,
                             std::int64_t ticketId);
// The commission a line refund of one service line takes back; none when the line has no assignment
// or one of them has no stored commission.
std::optional<Money> serviceLineRefundReversal(db::AppDatabase& db, std::int64_t ticketId,
                                               std::int64_t ticketServiceId);
// The commission returning `unitsNow` units of a product line takes back (a refund line or an exchange
// return); none for a line without a seller or a stored commission. `closesLine` takes everything left.
std::optional<Money> productReturnReversal(db::AppDatabase& db, const db::TicketProduct& row, std::int64_t unitsNow,
                                           bool closesLine = false);
// Whether a staff reassignment keeps the line on the report-time formula.
bool keepsOldFormulaOnReassign(db::AppDatabase& db, const std::vector<db::StaffAssignment>& assignmentsBefore,
                               std::int64_t ticketId, std::int64_t ticketServiceId);
// Whether a refund of the ticket names the service line.
bool serviceLineWasRefunded(db::AppDatabase& db, std::int64_t ticketId, std::int64_t ticketServiceId);

} // namespace glimmerpad::network
