/*
 * Gives back the money side of a voided ticket: cards and store credit, payment rows, commission,
 * and the customer's spend and points. The amount still to return is worked out first, then split
 * over the tenders by a plan, and the plan's parts are carried out one by one. A void the planner
 * calls late also writes negative payments and stamps the commission reversal. The customer's
 * figures come last because they need the store credit part of the plan. The steps write to
 * several tables and can throw midway, so they depend on the caller to keep them together.
 */
#include "core/reversals/void_money_reversal.h"

#include "core/sales/commission_reversal.h"
#include "core/sales/customer_spend_reversal.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/reversal_steps.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/store_credit_transactions_table.h"
#include "core/sales/row_expressions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace glimmerpad::network {

namespace {


// Reads a numeric column whichever way the database returned it: integers are widened, and a
// missing value, null or text counts as 0.
double voidMoneyReal(const std::optional<db::SqlValue>& v) {
    if (!v)
        return 0;
    if (std::holds_alternative<double>(*v))
        return std::get<double>(*v);
    if (std::holds_alternative<std::int64_t>(*v))
        return static_cast<double>(std::get<std::int64_t>(*v));
    return 0;
}


double voidMoneyEarnRate(db::AppDatabase& db) {
    const auto v = db.selectValue("SELECT loyalty_earn_points_per_dollar FROM store_settings ORDER BY id LIMIT 1");
    // Without a value from the settings the rate is 1 point per dollar.
    return v ? voidMoneyReal(v) : 1.0;
}

// Lowers the customer's spend and points and credits store credit back, with the ledger rows.
void voidMoneyCustomerFigures(db::AppDatabase& db, std::int64_t ticketId, const db::Ticket& ticket, Money cap,
                              Money prepaid, Money amount, Money refunded, Money storeCreditBack,
                              const QDateTime& now) {
    const auto customer = primaryCustomerOfTicket(db, ticketId);
    // Prepaid money is taken off both the cap and the returned amount, so shares compare like with
    // like: cap 100, prepaid 20 and amount 50 give c = 80 and r = 30.
    const Money c = max(Money::zero(), cap - prepaid);
    const Money r = max(Money::zero(), amount - prepaid);
    const Money base = ticketSpendBase(db, ticketId);
    const VoucherSpendLines lines = voucherSpendLines(db, ticketId);
    // Voucher lines are taken back in full, while the remaining spend goes through spendShare with
    // the returned part.
    const Money spend = spendShare(r, refunded, lines.cashBase(base), c) + lines.liveTotal();
    if (!customer || !(amount.isPositive() || spend.isPositive() || storeCreditBack.isPositive()))
        return;
    const auto rows = db.select("SELECT points_balance, total_spend, store_credit FROM customers WHERE id = ?",
                                {*customer});
    if (rows.empty())
        return;
    double balance = voidMoneyReal(rows[0][0]);
    const Money oldSpend = db::moneyOrZero(rows[0][1]);
    const Money oldCredit = db::moneyOrZero(rows[0][2]);

    const std::int64_t earned = ticket.pointsEarned.value_or(0);
    // Points earned by voucher lines are split off because they are taken back whole and not by
    // share.
    const std::int64_t voucherPoints = VoucherSpendLines::points(earned, lines.liveTotal(), voidMoneyEarnRate(db));
    // The other points go back in the share of the cap this void returns, rounded half away from zero.
    const std::int64_t taken =
        voucherPoints + (c.isPositive() ? utils::mulDivCents(earned - voucherPoints, min(r, c).cents(), c.cents()) : 0);
    if (taken > 0)
        balance -= static_cast<double>(taken);
    std::int64_t givenBack = 0;
    // Redeemed points come back whole or not at all: only when the returned amount reaches the
    // full cap, which also holds when both are zero.
    if (r >= c && ticket.pointsRedeemed.value_or(0) >= 1)
        givenBack = *ticket.pointsRedeemed;
    balance += static_cast<double>(givenBack);
    const Money newSpend = max(Money::zero(), oldSpend - spend);
    const Money newCredit = storeCreditBack.isPositive() ? oldCredit + storeCreditBack : oldCredit;

    db::CustomersCompanion change;
    change.updatedAt = db::DateTime::fromQDateTime(now);
    change.totalSpend = newSpend;
    // The floor is applied after both changes. A balance of 10 with 30 taken and 25 given back
    // ends at 5; stopping at zero in between would give 25.
    change.pointsBalance = static_cast<std::int64_t>(std::llround(std::max(0.0, balance)));
    change.storeCredit = newCredit;
    change.syncedToCloud = false;
    db.customers().update(versionRaised(change), db::Where("id = ?", {*customer}));
    // Ledger counts are positive for both types, so the type alone tells the direction.
    const auto points = [&](const char* type, std::int64_t count) {
        auto row = db::LoyaltyTransactionsCompanion::insert(*customer, type, count, db::DateTime::fromQDateTime(now));
        row.ticketId = ticketId;
        db.loyaltyTransactions().insert(row);
    };
    if (taken > 0)
        points("earn_reversal", taken);
    if (givenBack > 0)
        points("redeem_reversal", givenBack);
    if (storeCreditBack.isPositive()) {
        // The row also records the balance after the credit, the same figure written to the
        // customer above.
        auto row = db::StoreCreditTransactionsCompanion::insert(*customer, "refund", storeCreditBack, newCredit,
                                                                db::DateTime::fromQDateTime(now));
        row.ticketId = ticketId;
        db.storeCreditTransactions().insert(row);
    }
}

} // namespace

// Sums what earlier reopenings of the ticket gave back; a ticket with no such refunds gives zero.
Money reopenReversedTotal(db::AppDatabase& db, std::int64_t ticketId) {
    Money total;
    for (const auto& r : db.refunds().select(db::Where("order_id = ? AND kind = 'reopen'", {ticketId})))
        total += r.amount;
    return total;
}

// A completed ticket always has money to reverse. A ready one counts only if a reopening already
// returned some, and any other status gives false.
bool voidReversesMoney(db::AppDatabase& db, const db::Ticket& ticket) {
    if (ticket.status == "completed")
        return true;
    return ticket.status == "ready" && reopenReversedTotal(db, ticket.id).isPositive();
}

// The ticket pointer must be set, and so must the request body once there is an amount to return.
VoidMoneyResult reverseVoidMoney(db::AppDatabase& db, ReversalPlanner& planner, const VoidMoneyInput& in) {
    const db::Ticket& ticket = *in.ticket;
    const std::int64_t ticketId = ticket.id;
    VoidMoneyResult result;

    const VoidCap cap = planner.voidCap(ticket, in.packageSale ? *in.packageSale : PackageSaleVoid::empty());
    const Money refunded = refundedTotal(db, ticketId);
    // For a completed ticket this is the cap less earlier refunds, so 100 with 30 refunded leaves
    // 70. Otherwise the planner's remaining tender capacity is used. Nothing goes below zero, and
    // at zero the payout block is skipped while the later steps still run.
    const Money amount =
        max(Money::zero(), ticket.status == "completed" ? cap.cap - refunded : planner.remainingTenderCapacity(ticketId));
    const bool late = planner.isLateVoid(ticketId);

    std::optional<std::int64_t> sessionId;
    // Asks for a session on first use and reuses its id, so a void that is neither late nor
    // returning money doesn't request one.
    const auto session = [&] {
        if (!sessionId)
            sessionId = in.ensureOpenSession(db, in.now);
        return *sessionId;
    };

    Money storeCreditBack;
    if (amount.isPositive()) {
        const auto cashLike = reversalCashLikeCapacitiesFor(db, ticketId);
        const auto stored = storedValueCapacitiesFor(db, ticketId);
        const TicketReversalPlan plan = planTicketReversal(db, ticketId, residualRefundMethodFor(db, ticketId),
                                                           amount, cashLike, stored);
        // Only a plan that took an online deposit has money to pay out through the chosen method;
        // otherwise the payout amount is zero.
        const Money payoutMoney = plan.tookOnlineDeposit ? moneyPayoutTotal(plan.allocations) : Money();
        const ResolvedRefundPayout resolved =
            resolveRefundPayout(db, *in.body, in.cardResultSent, plan.tookOnlineDeposit, payoutMoney);
        // Refusals are raised before any card is credited below.
        if (resolved.refusal)
            throw RefundConflictException(*resolved.refusal);
        const RefundPayoutRequest& payout = resolved.payout;
        if (payout.isCustom() && !late)
            throw RefundConflictException("payout_not_available");
        result.payoutResolved = true;
        Money cardPart, creditBack;
        // Store credit is only summed here and posted later with the customer's figures, so the
        // balance and its ledger row are written once.
        for (const auto& a : plan.allocations) {
            if (a.method == "credit_card")
                cardPart += a.amount;
            else if (a.method == "store_credit")
                creditBack += a.amount;
        }
        result.cardPart = cardPart;
        storeCreditBack = creditBack;

        const std::int64_t sid = session();
        for (const auto& a : plan.allocations) {
            // Allocations without a card id, such as cash, have no stored balance to restore.
            if (!a.cardId)
                continue;
            if (a.method == "package") {
                creditPackageCardBack(db, *a.cardId, db::DateTime::fromQDateTime(in.now), sid, ticketId, a.amount);
            } else if (a.method == "gift_card") {
                creditGiftCardBack(db, *a.cardId, db::DateTime::fromQDateTime(in.now), ticketId, a.amount);
            } else if (a.method == "egift_card") {
                // Earlier allocations may already be credited when this throws, so undoing them
                // rests with the caller's transaction.
                if (!in.queueEgiftReturn)
                    throw RefundConflictException("egift_return_unavailable");
                in.queueEgiftReturn(db, a.amount.cents(), *a.cardId, in.now, in.reason, std::nullopt, "void");
                result.egiftQueued = true;
            }
        }

        std::optional<std::int64_t> payoutPaymentId;
        if (late) {
            for (const auto& row : reversalPaymentRows(plan.allocations, cashLike, plan.tookOnlineDeposit, payout.method)) {
                // These tenders were returned in the loop above and get no negative payment here.
                if (row.method == "package" || row.method == "gift_card" || row.method == "egift_card")
                    continue;
                // Amount and adjustment are both negated, so a return of 40 is booked as -40 in
                // the current session.
                auto payment =
                    db::PaymentsCompanion::insert(ticketId, row.method, -row.amount, db::DateTime::fromQDateTime(in.now));
                payment.adjustment = -row.adjustment;
                payment.sessionId = sid;
                const std::int64_t paymentId = db.payments().insert(payment);
                // Remembers the payment made with the payout method so that the card payout row
                // can refer to it; it stays empty when the void isn't late.
                if (plan.tookOnlineDeposit && row.method == payout.method)
                    payoutPaymentId = paymentId;
            }
        }
        if (plan.tookOnlineDeposit) {
            const auto time = db::DateTime::fromQDateTime(in.now);
            insertPayoutCardRow(db, payout, time, payoutPaymentId, ticketId, moneyPayoutTotal(plan.allocations));
            auditCardPayout(db, payout, in.actorStaffId, ticketId, "ticket", time, "void");
        }
    }
    // Stands outside the amount check, so a late void with nothing left to return still reverses
    // commission.
    if (late)
        stampCommissionReversal(db, db::DateTime::fromQDateTime(in.now), session(), ticketId);

    voidMoneyCustomerFigures(db, ticketId, ticket, cap.cap, cap.prepaid, amount, refunded, storeCreditBack, in.now);
    return result;
}

} // namespace glimmerpad::network
