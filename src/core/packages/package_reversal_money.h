#pragma once

// The money of a package refund or void: the sale line that sold the package with its tax and the
// seller's commission, the legs a bill-terms amount spreads into over the sale ticket's tenders with
// their price adjustments, how the cash part may be paid out on a ticket that took an online
// deposit, the check of a reported card reversal against the card legs, and the rows that record the
// money going back. Everything runs inside the caller's transaction.

#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/reversal_steps.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// What a package sale gave: the line that sold it, its tax, the seller's commission and the paid total.
struct PackageSaleFacts {
    std::optional<db::TicketPackage> line;
    Money tax;
    Money commission;
    Money paidTotal;                 // paid amount + sale tax
    std::optional<db::StaffData> seller;
    bool sellerActive = false;
};

// The line by its id, else the first line of the sale ticket for the package's definition.
std::optional<db::TicketPackage> packageSaleLine(db::AppDatabase& db, const db::CustomerPackage& card);
// The commission stored on the line, else its flat amount or its rate on the price; 0 without a line.
Money packageSaleCommission(const std::optional<db::TicketPackage>& line);
PackageSaleFacts packageSaleFacts(db::AppDatabase& db, const db::CustomerPackage& card);

// A bill-terms amount spread over the sale ticket's tenders. A leg no tender capacity names takes the
// store's present adjustment for its method; on a ticket that took an online deposit the cash legs are
// merged into one, first.
std::vector<GrossUpLeg> packageReversalLegs(db::AppDatabase& db, std::int64_t ticketId, Money amount);
// The real money of the legs: bill-space amounts plus adjustments.
Money legsRealTotal(const std::vector<GrossUpLeg>& legs);
// The real money of the legs of one method.
Money legsRealTotalOf(const std::vector<GrossUpLeg>& legs, const std::string& method);

// Whether the cash part may be paid out another way, and how much it is.
struct PackagePayoutOffer {
    bool depositPaid = false;
    Money moneyTotal;
    bool withinCap = false;
};
PackagePayoutOffer packagePayoutOffer(db::AppDatabase& db, const db::CustomerPackage& card,
                                      const std::vector<GrossUpLeg>* legs, Money amount, Money paidTotal);

struct PackagePayout {
    bool depositPaid = false;
    RefundPayoutRequest payout;
    std::optional<std::string> refusal; // a conflict code
};
// The payout of a refund or void body; a pending deposit refund proof of the sale ticket refuses it.
PackagePayout resolvePackagePayout(db::AppDatabase& db, const db::CustomerPackage& card, const nlohmann::json& body,
                                   bool cardResultSent, const std::vector<GrossUpLeg>* legs, Money amount,
                                   Money paidTotal);

// A reported card reversal that does not match the card legs: more than a cent apart, or without an
// amount. Card legs of nothing, or no report, never mismatch.
bool packageCardReversalMismatch(const std::vector<GrossUpLeg>* legs, const std::optional<TerminalReversal>& reversal);

// The rows of the money going back on the sale ticket: a refund and a payment per leg of real money,
// the card journal row of a card leg or a payout, and the customer's spend. False (nothing written)
// without a sale ticket or when the legs come to nothing.
struct PackageMoneyBack {
    std::optional<std::int64_t> actorStaffId;
    const db::CustomerPackage* card = nullptr;
    const std::optional<TerminalReversal>* cardReversal = nullptr;
    const std::vector<GrossUpLeg>* legs = nullptr;
    bool depositPaid = false;
    db::DateTime time;
    const RefundPayoutRequest* payout = nullptr;
    std::int64_t sessionId = 0;
    std::string deviceId;
};
bool recordPackageMoneyBack(db::AppDatabase& db, const PackageMoneyBack& in);

// {"bookOnly", "reversalMerchantOrderNo"} for the audit row.
nlohmann::ordered_json packageReversalAuditFields(const nlohmann::json& body,
                                                  const std::optional<TerminalReversal>& reversal);

} // namespace glimmerpad::network
