#pragma once

// The read-only figures every reversal of a ticket starts from: its refund cap, what refunds and
// exchanges already gave back, how many units of a product line went back, and the share of the
// ticket discount each line carries. They write nothing and run inside the caller's transaction
// (or, for previews, without one).

#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/pricing/refund_cap.h"
#include "core/utils/money.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The money columns of a ticket row that its refund cap is figured from.
pricing::TicketMoney ticketMoneyOf(const db::Ticket& ticket);

// The most refunds may give back on the ticket in all.
Money refundCap(db::AppDatabase& db, std::int64_t ticketId, const db::Ticket& ticket);
Money capOf(const db::Ticket& ticket, const std::vector<db::TicketPackage>& packageLines,
            const std::vector<db::TicketVoucher>& voucherLines, const std::vector<Money>& exchangeNets);

// The net_amount of every exchange of the ticket, in storage order.
std::vector<Money> exchangeNets(db::AppDatabase& db, std::int64_t ticketId);
// What exchanges collected (the positive nets).
Money exchangeCollectedTotal(db::AppDatabase& db, std::int64_t ticketId);
// What refunds (other than reopen and prepaid refunds) and exchanges gave back.
Money refundedTotal(db::AppDatabase& db, std::int64_t ticketId);

// Units of a product line returned in exchanges of the ticket.
std::int64_t exchangeReturnedQty(db::AppDatabase& db, std::int64_t ticketId, std::int64_t productLineId);
// Units of a product line named by refund lines of the ticket (refunds of every kind).
std::int64_t refundedProductQty(db::AppDatabase& db, std::int64_t ticketId, std::int64_t productLineId);

// What earlier refunds and exchanges of one ticket took back, line by line, read in two queries
// for all its lines: a refund of twenty lines asks once, not twice per line.
struct TicketLineReturns {
    std::map<std::int64_t, std::int64_t> productUnits; // ticket_products id: units refunded or returned
    std::set<std::int64_t> refundedServices;           // ticket_services ids named by a refund line

    // refundedProductQty plus exchangeReturnedQty of that line.
    std::int64_t unitsGoneBack(std::int64_t productLineId) const;
    bool serviceRefunded(std::int64_t serviceLineId) const { return refundedServices.count(serviceLineId) > 0; }
};
TicketLineReturns ticketLineReturns(db::AppDatabase& db, std::int64_t ticketId);

// Each line's share of the ticket discount; a line missing from a map carries 0.
struct LineDiscountShares {
    std::map<std::int64_t, Money> services; // ticket_services id → share
    std::map<std::int64_t, Money> products; // ticket_products id → share
    Money serviceShare(std::int64_t id) const;
    Money productShare(std::int64_t id) const;
    bool operator==(const LineDiscountShares&) const = default;
};

// The product lines a ticket was sold with, of all its product lines in id order: an exchange adds
// one line per product it gives, after the lines already there, so the last `addedByExchanges` lines
// are the exchanges' own.
std::vector<db::TicketProduct> soldProductLines(const std::vector<db::TicketProduct>& products,
                                                std::size_t addedByExchanges);
// The product lines the exchanges of a ticket added.
std::size_t productLinesAddedByExchanges(db::AppDatabase& db, std::int64_t ticketId);

// The stored shares when every line has one, else the older split of the discount over the lines the
// ticket was sold with (what exchanges added later took no part of it).
LineDiscountShares lineDiscountShares(db::AppDatabase& db, std::int64_t ticketId,
                                      std::optional<Money> discountAmount);
// The same of lines already read (each list in id order).
LineDiscountShares lineDiscountSharesOf(const std::vector<db::TicketService>& services,
                                        const std::vector<db::TicketProduct>& products,
                                        std::optional<Money> discountAmount);
LineDiscountShares legacyLineDiscountShares(const std::vector<db::TicketService>& services,
                                            const std::vector<db::TicketProduct>& products,
                                            std::optional<Money> discountAmount);

} // namespace glimmerpad::network
