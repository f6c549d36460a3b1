#pragma once

// The store operations of a refund. `refundLinesOf` reads what the named lines are worth before the
// transaction; the others write inside the refund's transaction and throw to roll it back.

#include "core/database/table_layer.h"
#include "core/database/tables/tickets_table.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_rules.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/reversal_services.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The lines a refund names, each with what it is worth; RefundConflictException "invalid_line" for a
// line the ticket does not have. `facts`, when given, are the ticket's lines read just before (by
// the refund's figure); they are read afresh otherwise.
std::vector<RefundLine> refundLinesOf(db::AppDatabase& db, const db::Ticket& ticket,
                                      const std::vector<RefundRequestLine>& lines,
                                      const RefundLineFacts* facts = nullptr);

// Who books the refund, when and in which session.
struct RefundScope {
    std::int64_t ticketId = 0;
    std::int64_t actor = 0;
    std::int64_t sessionId = 0;
    QDateTime nowLocal;
    db::DateTime now;
};

// The refund row and its lines, each with the commission it takes back; `empties`: the refund brings
// the ticket to its cap, so the product lines give back what is left of their commission.
std::int64_t writeRefundRows(db::AppDatabase& db, const RefundScope& at, const std::string& kind,
                             const std::string& target, const std::string& method, Money amount,
                             const std::optional<std::string>& reason, const std::vector<RefundLine>& lines,
                             bool empties);

// The negative payments of the give-back; returns the payment the payout goes out by, when one is made.
std::optional<std::int64_t> writeRefundPayments(db::AppDatabase& db, const RefundScope& at,
                                                const std::vector<ReversalPaymentRow>& rows,
                                                std::optional<std::string> payoutMethod);

// Stock back for returned products; package sessions and certificates drawn by refunded service lines
// given back.
void restoreRefundedLines(db::AppDatabase& db, const TicketReversalServices& services, const RefundScope& at,
                          const std::vector<RefundLine>& lines);

// The customer's points, spend and store credit after the refund, with the ledger rows of what moved.
void applyRefundToCustomer(db::AppDatabase& db, const RefundScope& at, std::int64_t customerId,
                           const RefundCustomerFigures& figures, Money creditBack);

// The refund's audit row, and the ticket marked changed with the points it still earned.
void auditRefund(db::AppDatabase& db, const RefundScope& at, const std::optional<std::string>& reason,
                 const nlohmann::ordered_json& before, const nlohmann::ordered_json& after);
void stampRefundedTicket(db::AppDatabase& db, const RefundScope& at, std::int64_t pointsEarned);

} // namespace glimmerpad::network
