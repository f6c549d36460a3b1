/*
 * Carries a refund into the database in separate steps; the writing ones share one RefundScope for
 * ticket, actor, session and time. refundLinesOf comes first: it prices the lines asked for and
 * throws on one it cannot find, before anything is written. Its lines then feed writeRefundRows,
 * which stores them under the new refund's id, and restoreRefundedLines, which puts stock, package
 * sessions and certificates back. Payments, the customer's figures, the audit row and the ticket
 * stamp each have their own step, and no step opens a transaction of its own.
 */
#include "core/reversals/refund_steps.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/store_credit_transactions_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/reversal_steps.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/commission_reversal.h"
#include "core/sales/reversal_figures.h"
#include "core/sales/row_expressions.h"

#include <map>
#include <set>

namespace glimmerpad::network {

std::vector<RefundLine> refundLinesOf(db::AppDatabase& db, const db::Ticket& ticket,
                                      const std::vector<RefundRequestLine>& lines, const RefundLineFacts* given) {
    std::optional<RefundLineFacts> read;
    if (!given)
        read = refundLineFacts(db, ticket.id);
    const RefundLineFacts& facts = given ? *given : *read;
    const LineDiscountShares shares = facts.discountShares(ticket.discountAmount);
    std::vector<RefundLine> out;
    // Units named twice in one refund come after each other.
    std::map<std::int64_t, std::int64_t> unitsEarlier;
    for (const auto& l : lines) {
        RefundLine line;
        line.sourceId = l.sourceId;
        if (l.sourceType == "service") {
            const db::TicketService* row = facts.service(l.sourceId);
            if (!row)
                throw RefundConflictException("invalid_line");
            line.sourceType = "service";
            line.amount = refundedServiceAmount(row->price, shares.serviceShare(row->id));
            line.name = row->serviceName;
            line.customerPackageId = row->customerPackageId;
            line.voucherId = row->voucherId;
        } else {
            const db::TicketProduct* row = facts.product(l.sourceId);
            if (!row)
                throw RefundConflictException("invalid_line");
            // A missing quantity means one unit; an invalid one would become 0 here, which
            // refundRequestRefusal rules out when it has run beforehand.
            const std::int64_t q = l.quantity ? validRefundQuantity(*l.quantity).value_or(0) : 1;
            // Of a line of 3 with 1 unit already returned, two entries of 1 unit each see 1 and
            // then 2 earlier units, so the second is priced as the one that closes the line.
            const std::int64_t prior = unitsEarlier[row->id] + facts.returns.unitsGoneBack(row->id);
            line.sourceType = l.sourceType;
            line.amount = refundedProductAmount(row->price, row->quantity, prior, q, shares.productShare(row->id));
            line.name = row->productName;
            line.productId = row->productId;
            line.quantity = q;
            unitsEarlier[row->id] += q;
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::int64_t writeRefundRows(db::AppDatabase& db, const RefundScope& at, const std::string& kind,
                             const std::string& target, const std::string& method, Money amount,
                             const std::optional<std::string>& reason, const std::vector<RefundLine>& lines,
                             bool empties) {
    auto refund = db::RefundsCompanion::insert(at.ticketId, kind, target, method, amount, at.now);
    refund.reason = db::Value<std::string>(reason);
    refund.actorStaffId = at.actor;
    refund.sessionId = at.sessionId;
    const std::int64_t refundId = db.refunds().insert(refund);
    // The ticket's product lines, read once for all the lines given back.
    std::optional<std::map<std::int64_t, db::TicketProduct>> products;
    // The first product lookup loads the ticket's whole product list, so a refund of services
    // alone does not query it here. An id not on the ticket is fetched on its own.
    const auto productRow = [&](std::int64_t id) -> std::optional<db::TicketProduct> {
        if (!products) {
            products.emplace();
            for (auto& row : db.ticketProducts().select(db::Where("ticket_id = ?", {at.ticketId})))
                products->emplace(row.id, std::move(row));
        }
        if (const auto it = products->find(id); it != products->end())
            return it->second;
        return db.ticketProducts().selectOne(db::Where("id = ?", {id}));
    };
    // The lines are written together, in their order. What a line's commission gives back counts the
    // lines of its source written before it: a source named again waits for its earlier lines.
    std::vector<db::RefundLinesCompanion> pending;
    std::set<std::pair<std::string, std::int64_t>> pendingSources;
    const auto writePending = [&] {
        db.refundLines().insertEach(pending);
        pending.clear();
        pendingSources.clear();
    };
    for (const auto& l : lines) {
        // For product 7 named twice, the first row is stored before the second's commission is
        // figured, so that figure can count it.
        if (pendingSources.count({l.sourceType, l.sourceId}))
            writePending();
        // Stays empty when a product's row is not found; the commission column is then left unset
        // rather than written as zero.
        std::optional<Money> reversed;
        if (l.sourceType == "service") {
            reversed = serviceLineRefundReversal(db, at.ticketId, l.sourceId);
        } else if (const auto row = productRow(l.sourceId)) {
            reversed = productReturnReversal(db, *row, l.quantity, empties);
        }
        auto line = db::RefundLinesCompanion::insert(refundId, l.sourceType, l.sourceId, l.name, l.quantity, l.amount);
        if (reversed)
            line.commissionReversedAmount = *reversed;
        pending.push_back(std::move(line));
        pendingSources.emplace(l.sourceType, l.sourceId);
    }
    // Stores the last batch; without this, the lines after the last repeated source would be lost.
    writePending();
    return refundId;
}

std::optional<std::int64_t> writeRefundPayments(db::AppDatabase& db, const RefundScope& at,
                                                const std::vector<ReversalPaymentRow>& rows,
                                                std::optional<std::string> payoutMethod) {
    std::optional<std::int64_t> payoutPaymentId;
    for (const auto& row : rows) {
        // Money going out is booked as the negative of the planned row: 25.00 becomes a payment of
        // -25.00, and the adjustment flips its sign likewise.
        auto p = db::PaymentsCompanion::insert(at.ticketId, row.method, (-row.amount), at.now);
        p.adjustment = (-row.adjustment);
        p.sessionId = at.sessionId;
        // cardId refers to a different thing per method: a customer package here, an e-gift
        // deduction below; for other methods it is not stored.
        if (row.method == "package" && row.cardId)
            p.customerPackageId = *row.cardId;
        if (row.method == "egift_card" && row.cardId)
            p.egiftDeductionId = *row.cardId;
        const std::int64_t id = db.payments().insert(p);
        // If several rows use the payout method, the last one's id is returned; if none does, the
        // result is empty.
        if (payoutMethod && row.method == *payoutMethod)
            payoutPaymentId = id;
    }
    return payoutPaymentId;
}

void restoreRefundedLines(db::AppDatabase& db, const TicketReversalServices& services, const RefundScope& at,
                          const std::vector<RefundLine>& lines) {
    // Product lines are gathered into one stock adjustment; a line without a productId, such as a
    // service from refundLinesOf, has no stock to move.
    std::vector<std::pair<std::int64_t, std::int64_t>> stock;
    for (const auto& l : lines)
        if (l.productId)
            stock.emplace_back(*l.productId, l.quantity);
    adjustStockOfLines(db, stock, at.nowLocal);
    for (const auto& l : lines) {
        if (l.sourceType != "service")
            continue;
        if (l.customerPackageId)
            restoreRedeemedPackageSession(db, at.actor, *l.customerPackageId, at.now, at.sessionId, at.ticketId,
                                          l.sourceId);
        // services.vouchers is dereferenced only for a line with a voucherId, so it must be set at
        // least then.
        if (l.voucherId)
            services.vouchers->restoreRedeemedLine(db, at.actor, at.nowLocal, at.sessionId, at.ticketId, l.sourceId);
    }
}

void applyRefundToCustomer(db::AppDatabase& db, const RefundScope& at, std::int64_t customerId,
                           const RefundCustomerFigures& figures, Money creditBack) {
    db::CustomersCompanion change;
    // These are finished totals, not differences, so they must have been figured from the
    // customer's row as it stands now; a change made in between would be overwritten.
    change.pointsBalance = figures.pointsBalance;
    change.totalSpend = figures.totalSpend;
    change.storeCredit = figures.storeCredit;
    change.updatedAt = at.now;
    change.syncedToCloud = false;
    db.customers().update(versionRaised(change), db::Where("id = ?", {customerId}));
    // Both kinds of row carry a positive count; the type tells whether points were taken or given
    // back.
    const auto points = [&](const char* type, std::int64_t count) {
        auto row = db::LoyaltyTransactionsCompanion::insert(customerId, type, count, at.now);
        row.ticketId = at.ticketId;
        db.loyaltyTransactions().insert(row);
    };
    if (figures.clawedBack > 0)
        points("earn_reversal", figures.clawedBack);
    if (figures.returned > 0)
        points("redeem_reversal", figures.returned);
    // The row records the movement and the resulting credit: 10.00 back on a credit of 5.00 writes
    // 10.00 and 15.00. creditBack must be the figure refundCustomerFigures was given, or the two
    // disagree.
    if (creditBack.isPositive()) {
        auto row = db::StoreCreditTransactionsCompanion::insert(customerId, "refund", creditBack,
                                                                figures.storeCredit, at.now);
        row.ticketId = at.ticketId;
        db.storeCreditTransactions().insert(row);
    }
}

void auditRefund(db::AppDatabase& db, const RefundScope& at, const std::optional<std::string>& reason,
                 const nlohmann::ordered_json& before, const nlohmann::ordered_json& after) {
    auto row = db::AuditLogCompanion::insert("ticket", at.ticketId, "refund", before.dump(), after.dump(), at.now);
    row.actorStaffId = at.actor;
    row.reason = db::Value<std::string>(reason);
    db.auditLog().insert(row);
}

void stampRefundedTicket(db::AppDatabase& db, const RefundScope& at, std::int64_t pointsEarned) {
    db::TicketsCompanion change;
    change.updatedAt = at.now;
    change.syncedToCloud = false;
    // This replaces the ticket's count, so it is the new total and not the points taken off;
    // refundCustomerFigures needs the count from before the refund, read ahead of this step.
    change.pointsEarned = pointsEarned;
    db.tickets().update(versionRaised(change), db::Where("id = ?", {at.ticketId}));
}

} // namespace glimmerpad::network
