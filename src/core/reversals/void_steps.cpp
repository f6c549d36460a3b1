/*
 * Reads and writes the rows behind a void or a reopen: deposit facts, gift card sales, packages,
 * certificates, stock, redemptions, totals and the appointment. Each function is one step that the
 * caller puts in order, with checks such as requireGiftSaleReversible also usable ahead of the
 * writes. No step opens a transaction, and a refusal may come after rows were written, so the
 * caller must hold one. Updates guarded by a status or version that match no row either leave
 * things as they are or throw, depending on the step.
 */
#include "core/reversals/void_steps.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/deposit_forfeits_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/tip_allocations_table.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/network/server/idempotency_guard.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/reversal_plan.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/commission_reversal.h"
#include "core/sales/gift_card_issue.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/row_expressions.h"
#include "core/sales/tip_rows.h"

#include <cmath>
#include <map>

namespace glimmerpad::network {

namespace {

std::int64_t voidStepInt(const db::SqlValue& v) {
    if (std::holds_alternative<std::int64_t>(v))
        return std::get<std::int64_t>(v);
    // SQLite may hand back a REAL where a whole number is expected; it is rounded to the nearest,
    // so 1999.6 reads as 2000. Null and text fall through to 0.
    if (std::holds_alternative<double>(v))
        return std::llround(std::get<double>(v));
    return 0;
}

// Null reads as empty text, so a booking id that was never set and one that is blank are treated
// alike below.
std::string voidStepText(const db::SqlValue& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

std::int64_t voidStepCount(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto v = db.selectValue(sql, binds);
    return v ? voidStepInt(*v) : 0;
}

db::DateTime voidStepTime(const QDateTime& t) {
    return db::DateTime::fromQDateTime(t);
}

// The first bonus the sale of this card on this ticket carried.
std::optional<db::GiftCardTransaction> voidStepFirstPromo(db::AppDatabase& db, std::int64_t cardId,
                                                          std::int64_t ticketId) {
    // The top-up check and the top-up reversal both pick their bonus here, so the amount checked
    // is the amount taken back.
    return db.giftCardTransactions().selectOne(
        db::Where("gift_card_id = ? AND ticket_id = ? AND type = 'promo'", {cardId, ticketId}), "ORDER BY id LIMIT 1");
}

void voidStepGiftLedger(db::AppDatabase& db, std::int64_t cardId, Money amount, Money balanceAfter,
                        std::int64_t reversed, std::int64_t ticketId, const QDateTime& now) {
    // Callers pass the amount as it was sold and the sign is turned here: 50.00 is booked as
    // -50.00. The balance is the one left after this row, and reversedTxnId ties the row to the
    // sale or bonus it undoes.
    auto row = db::GiftCardTransactionsCompanion::insert(cardId, "void", -amount, balanceAfter, voidStepTime(now));
    row.reversedTxnId = reversed;
    row.ticketId = ticketId;
    db.giftCardTransactions().insert(row);
}

// The unused deposit left by a void is booked once as income; without a booking id only a warning.
std::optional<nlohmann::ordered_json> voidStepRecordSurplus(db::AppDatabase& db, std::int64_t ticketId,
                                                            std::optional<std::int64_t> appointmentId,
                                                            const QDateTime& now) {
    if (!appointmentId)
        return std::nullopt;
    const auto rows = db.select("SELECT cloud_booking_id, deposit_amount_cents, deposit_status FROM appointments "
                                "WHERE id = ?",
                                {*appointmentId});
    // Only a captured deposit can become income; a held one, or an appointment that is gone,
    // leaves nothing to book.
    if (rows.empty() || voidStepText(rows[0][2]) != "captured")
        return std::nullopt;
    // A ticket still open on the appointment may yet use the deposit, so the surplus waits. The
    // ticket being voided is counted as well, and must therefore already read voided.
    if (voidStepCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND status NOT IN ('completed', "
                          "'voided', 'merged')",
                      {*appointmentId}) > 0)
        return std::nullopt;
    // Each payment is turned into cents before the sum, so fractions of a dollar do not drift.
    // Negative payments count here, so a credit that was taken back is no longer used. A deposit
    // of 5000 with 3000 used leaves a surplus of 2000.
    const std::int64_t used = voidStepCount(
        db,
        "SELECT COALESCE(SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), 0) FROM payments p JOIN tickets t ON "
        "t.id = p.ticket_id WHERE t.appointment_id = ? AND p.method = 'online_deposit'",
        {*appointmentId});
    const std::int64_t surplus = std::max<std::int64_t>(0, voidStepInt(rows[0][1]) - used);
    if (surplus <= 0)
        return std::nullopt;
    const std::string booking = voidStepText(rows[0][0]);
    if (booking.empty())
        return nlohmann::ordered_json{{"reason", "deposit_ledger_no_booking_id"},
                                      {"ticketId", ticketId},
                                      {"appointmentId", *appointmentId},
                                      {"surplusCents", surplus}};
    // The key names the ticket, so a second run for the same void finds the row and inserts
    // nothing.
    const std::string sourceKey = "void:" + std::to_string(ticketId);
    if (db.depositForfeits().countWhere(
            db::Where("cloud_booking_id = ? AND kind = 'surplus' AND source_key = ?", {booking, sourceKey})) == 0) {
        auto row = db::DepositForfeitsCompanion::insert(booking, "surplus", surplus, voidStepTime(now));
        row.appointmentId = *appointmentId;
        row.sourceKey = sourceKey;
        db.depositForfeits().insert(row);
    }
    return std::nullopt;
}

} // namespace

// Whenever there is nothing to decide the fact comes back without a mode, which
// voidDepositDecisionRefusal answers with "void_deposit_decision_changed" if a decision was sent
// all the same.
VoidDepositFact readVoidDepositFact(db::AppDatabase& db, std::int64_t ticketId) {
    VoidDepositFact none;
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket || !ticket->appointmentId ||
        (ticket->status != "waiting" && ticket->status != "in_service" && ticket->status != "ready"))
        return none;
    const std::int64_t appointmentId = *ticket->appointmentId;
    const auto rows = db.select("SELECT status, cloud_booking_id, deposit_amount_cents, deposit_status FROM "
                                "appointments WHERE id = ?",
                                {appointmentId});
    if (rows.empty())
        return none;
    const std::string status = voidStepText(rows[0][0]);
    const std::string booking = voidStepText(rows[0][1]);
    const std::int64_t deposit = voidStepInt(rows[0][2]);
    const std::string depositStatus = voidStepText(rows[0][3]);
    if (deposit <= 0 || booking.empty())
        return none;
    // The net is what matters, not whether rows exist: a payment of 30.00 and its reversal of
    // -30.00 still leave the ticket unpaid.
    Money paid;
    for (const auto& payment : db.payments().select(db::Where("ticket_id = ?", {ticketId})))
        paid += payment.amount;
    if (!paid.isZero())
        return none;
    // Only the last open ticket of an appointment decides on the deposit, since another open one
    // could still draw on it.
    if (voidStepCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND status IN "
                          "('waiting', 'in_service', 'ready')",
                      {appointmentId, ticketId}) > 0)
        return none;
    if (depositRefundProofPending(db, ticketId))
        return none;
    // Credits are summed over all tickets of the appointment, this one included. Unlike the
    // surplus calculation, negative rows are left out, so a credit later taken back still lowers
    // what remains: 5000 less 2000 credited leaves 3000.
    const std::int64_t credited = voidStepCount(
        db,
        "SELECT COALESCE(SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), 0) FROM payments p JOIN tickets t ON t.id = "
        "p.ticket_id WHERE t.appointment_id = ? AND p.method = 'online_deposit' AND p.amount > 0",
        {appointmentId});
    const std::int64_t remaining = deposit - credited;
    if (remaining <= 0)
        return none;
    // Another completed ticket means the appointment took place, so voiding this one cannot cancel
    // it and the "cancel" mode is ruled out.
    const bool otherCompleted =
        voidStepCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND status = 'completed'",
                      {appointmentId, ticketId}) > 0;
    VoidDepositFact fact;
    // "cancel" is for a checked-in appointment that ends with this ticket; "local" is for one that
    // is completed, or checked in with its deposit captured while another ticket was completed. A
    // deposit merely held beside a completed ticket fits neither and gives no decision.
    if (!otherCompleted && status == "checked_in" && (depositStatus == "held" || depositStatus == "captured"))
        fact.mode = "cancel";
    else if (status == "completed" || (status == "checked_in" && depositStatus == "captured"))
        fact.mode = "local";
    else
        return none;
    fact.bookingId = booking;
    fact.appointmentId = appointmentId;
    fact.depositStatus = depositStatus;
    fact.depositCents = deposit;
    fact.creditedCents = credited;
    fact.remainingCents = remaining;
    // When the appointment is cancelled, an earlier credit only lowers the remainder. In local
    // mode a single credited cent rules the refund out, and the rule then answers
    // "deposit_credited_at_checkout".
    fact.canRefund = *fact.mode == "cancel" || credited == 0;
    return fact;
}

// Bonus rows are not listed as sales of their own; reverseGiftSale finds them through the card and
// the ticket and undoes them with the sale.
std::vector<VoidGiftSale> giftCardSalesOf(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<VoidGiftSale> out;
    for (const auto& row : db.giftCardTransactions().select(
             db::Where("ticket_id = ? AND type IN ('issue', 'topup')", {ticketId}), "ORDER BY id"))
        out.push_back({row.id, row.giftCardId, row.type, row.amount});
    return out;
}

void requireGiftSaleReversible(db::AppDatabase& db, const VoidGiftSale& sale, std::int64_t ticketId) {
    const auto card = db.giftCards().selectOne(db::Where("id = ?", {sale.cardId}));
    if (!card || !card->active)
        throw RefundConflictException("gift_card_used");
    if (sale.type == "issue") {
        const auto reversal = sales::classifyIssueReversal(
            *card, db.giftCardTransactions().select(db::Where("gift_card_id = ?", {sale.cardId})));
        const auto* reversible = std::get_if<sales::IssueReversible>(&reversal);
        // The card's whole history must still allow its issue to be undone, and that issue must be
        // the very row this sale wrote, not another one on the same card.
        if (!reversible || reversible->issue.id != sale.txnId)
            throw RefundConflictException("gift_card_used");
        return;
    }
    // The balance must cover the top-up and its bonus, or the reversal would drive it below zero.
    // A top-up of 50.00 with a 5.00 bonus needs 55.00 on the card; 54.99 is refused.
    const auto promo = voidStepFirstPromo(db, sale.cardId, ticketId);
    if (card->balance < sale.amount + (promo ? promo->amount : Money()))
        throw RefundConflictException("gift_card_used");
}

void reverseGiftSale(db::AppDatabase& db, const VoidGiftSale& sale, std::int64_t ticketId, const QDateTime& now) {
    // Checked again even if the caller did so earlier, because the steps below subtract without
    // looking at the balance.
    requireGiftSaleReversible(db, sale, ticketId);
    db::GiftCardsCompanion change;
    change.updatedAt = voidStepTime(now);
    change.syncedToCloud = false;
    if (sale.type == "issue") {
        // The card is closed, and its balance goes back down row by row: the sale, then each bonus.
        const auto promos = db.giftCardTransactions().select(
            db::Where("gift_card_id = ? AND type = 'promo' AND ticket_id = ?", {sale.cardId, ticketId}), "ORDER BY id");
        // Runs as the balance still to be undone. For a sale of 100.00 with bonuses of 10.00 and
        // 5.00, the ledger gets -100.00 leaving 15.00, -10.00 leaving 5.00 and -5.00 leaving 0,
        // which matches the zero put on the card.
        Money s;
        for (const auto& promo : promos)
            s += promo.amount;
        change.balance = Money();
        change.active = false;
        db.giftCards().update(versionRaised(change), db::Where("id = ?", {sale.cardId}));
        voidStepGiftLedger(db, sale.cardId, sale.amount, s, sale.txnId, ticketId, now);
        for (const auto& promo : promos) {
            s -= promo.amount;
            voidStepGiftLedger(db, sale.cardId, promo.amount, s, promo.id, ticketId, now);
        }
        return;
    }
    const auto promo = voidStepFirstPromo(db, sale.cardId, ticketId);
    const Money p = promo ? promo->amount : Money();
    const Money balance = db::moneyOrZero(db.selectValue("SELECT balance FROM gift_cards WHERE id = ?", {sale.cardId}));
    // A top-up leaves the card active with what it held besides. From 80.00, a sale of 50.00 and a
    // bonus of 5.00 give 30.00 after the first ledger row and 25.00 after the second; without a
    // bonus the two balances are equal.
    const Money b1 = balance - sale.amount;
    const Money b2 = b1 - p;
    change.balance = b2;
    db.giftCards().update(versionRaised(change), db::Where("id = ?", {sale.cardId}));
    voidStepGiftLedger(db, sale.cardId, sale.amount, promo ? b1 : b2, sale.txnId, ticketId, now);
    if (promo)
        voidStepGiftLedger(db, sale.cardId, p, b2, promo->id, ticketId, now);
}

void requireCertificatesVoidable(db::AppDatabase& db, const db::Ticket& ticket) {
    if (const auto refusal = certificateSaleVoidRefusal(db, ticket))
        throw RefundConflictException(*refusal);
}

bool ticketHasPayments(db::AppDatabase& db, std::int64_t ticketId) {
    // Counts rows, not money, so a ticket whose payments cancel out still has payments, unlike the
    // net test in readVoidDepositFact.
    return voidStepCount(db, "SELECT COUNT(*) FROM payments WHERE ticket_id = ?", {ticketId}) > 0;
}

// The row is matched by id alone, so whether the ticket may be voided has to be settled before
// this call. For a ticket with an appointment it belongs before settleVoidedAppointment, which
// counts open tickets by status.
void markTicketVoided(db::AppDatabase& db, std::int64_t ticketId, const std::string& reason, const QDateTime& now) {
    db::TicketsCompanion change;
    change.status = std::string("voided");
    change.updatedAt = voidStepTime(now);
    change.voidReason = reason;
    change.syncedToCloud = false;
    db.tickets().update(versionRaised(change), db::Where("id = ?", {ticketId}));
}

void writeVoidedTicketTotals(db::AppDatabase& db, const db::Ticket& ticket, bool openUnpaid) {
    const std::int64_t id = ticket.id;
    // Each line read as a money column reads and summed in cents: a sum in SQL would add up dollars.
    const db::Where ofTicket("ticket_id = ?", {id});
    VoidedTicketSums sums;
    for (const auto& line : db.ticketServices().select(ofTicket))
        sums.services += line.price;
    // A product's price is per unit, while the other lines carry their full amount: 3 at 4.50 add
    // 13.50.
    for (const auto& line : db.ticketProducts().select(ofTicket))
        sums.products += line.price.times(line.quantity);
    for (const auto& line : db.ticketGiftCards().select(ofTicket))
        sums.giftCards += line.amount;
    for (const auto& line : db.ticketPackages().select(ofTicket))
        sums.packages += line.price;
    const auto certificates = db.vouchers().select(ofTicket);
    // Depends on rows, not on money, so even a free certificate has its package tax written, as
    // zero.
    sums.sellsCertificates = !certificates.empty();
    for (const auto& voucher : certificates) {
        sums.certificatePrice += voucher.price;
        sums.certificateTax += voucher.tax;
    }
    const VoidedTicketTotals totals = voidedTicketTotals(sums);
    // For a ticket that is not open and unpaid, lines that add up to nothing leave the stored
    // totals as they are. An open unpaid ticket has them written even when they are zero.
    if (!openUnpaid && !(totals.subtotal + totals.total).isPositive())
        return;
    db::TicketsCompanion change;
    change.subtotal = totals.subtotal;
    change.productsSubtotal = totals.productsSubtotal;
    change.giftCardSubtotal = totals.giftCardSubtotal;
    change.packageSubtotal = totals.packageSubtotal;
    change.total = totals.total;
    // Without certificates the column is left out of the update and keeps its value.
    if (totals.packageTax)
        change.packageTax = *totals.packageTax;
    db.tickets().update(change, db::Where("id = ?", {id}));
}

// The ticket must have an appointment, since the id is read unchecked. Its row must also read
// voided already: the work count below and the open-ticket count in voidStepRecordSurplus include
// it, so a ticket still waiting would keep a shared appointment from completing and its surplus
// from being booked.
VoidAppointmentOutcome settleVoidedAppointment(db::AppDatabase& db, const db::Ticket& ticket, bool openUnpaid,
                                               const VoidDepositFact& fact, std::optional<std::int64_t> decision,
                                               const std::string& reason, const QDateTime& now) {
    VoidAppointmentOutcome out;
    const std::int64_t appointmentId = *ticket.appointmentId;
    const bool other = voidStepCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND "
                                         "status NOT IN ('voided', 'merged')",
                                     {appointmentId, ticket.id}) > 0;
    if (other) {
        // A ready ticket counts as finished work, so the appointment can complete while another
        // ticket still waits for payment.
        const bool workDone = voidStepCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND status "
                                                "IN ('waiting', 'in_service')",
                                            {appointmentId}) == 0;
        if (workDone) {
            db::AppointmentsCompanion completed;
            completed.status = std::string("completed");
            completed.syncedToCloud = false;
            db.appointments().update(versionRaised(completed),
                                     db::Where("id = ? AND status = 'checked_in'", {appointmentId}));
        }
    } else {
        const auto appointment = db.appointments().selectOne(db::Where("id = ?", {appointmentId}));
        std::optional<std::int64_t> refundCents;
        // The decision counts here only in "cancel" mode; a local one is handled further down. The
        // status used is the one read before the update, so an appointment already completed
        // yields no refund and its refund column stays untouched.
        if (appointment)
            refundCents = voidedAppointmentRefundCents(
                appointment->depositAmountCents.value_or(0), appointment->depositStatus.value_or(""),
                appointment->status, fact.mode == std::optional<std::string>("cancel") ? decision : std::nullopt);
        db::AppointmentsCompanion cancelled;
        cancelled.status = std::string("cancelled");
        cancelled.cancelReason = reason;
        cancelled.syncedToCloud = false;
        if (refundCents)
            cancelled.depositRefundCents = *refundCents;
        // An unpaid ticket's appointment may already read completed; a paid one's only checked in.
        db.appointments().update(versionRaised(cancelled),
                                 db::Where(openUnpaid ? "id = ? AND status IN ('checked_in', 'completed')"
                                                      : "id = ? AND status = 'checked_in'",
                                           {appointmentId}));
    }

    // A local refund is only handed back for the caller to carry out: a decision of 5000 returns
    // the booking id with 5000. Refund and surplus exclude each other, so the same deposit is not
    // both returned and booked as income. Without a refund, the surplus is tried when other
    // tickets remain or the deposit is kept.
    if (fact.mode == std::optional<std::string>("local") && decision && *decision > 0)
        out.depositRefund = std::make_pair(fact.bookingId, *decision);
    else if (other || (fact.mode == std::optional<std::string>("local") && decision && *decision == 0))
        out.surplusWarning = voidStepRecordSurplus(db, ticket.id, ticket.appointmentId, now);
    return out;
}

void auditWithReason(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actor,
                     const nlohmann::ordered_json& after, const nlohmann::ordered_json& before, std::int64_t ticketId,
                     const db::SqlValue& reason, const QDateTime& now) {
    // The audit row is written first because writeAuditLog is given no reason; its id then lets
    // the reason be added. A reason that is not text is stored as null.
    const std::int64_t auditId =
        writeAuditLog(db, action, actor, after, before, ticketId, "ticket", now.toMSecsSinceEpoch());
    db::AuditLogCompanion withReason;
    withReason.reason = std::holds_alternative<std::string>(reason)
                            ? db::Value<std::string>(std::get<std::string>(reason))
                            : db::Value<std::string>::null();
    db.auditLog().update(withReason, db::Where("id = ?", {auditId}));
}

void recordCardVoid(db::AppDatabase& db, ReversalPlanner& planner, const TerminalReversal& result, Money cardPart,
                    std::int64_t ticketId, const QDateTime& now) {
    // A result without an amount counts as zero, so it passes only when the card part itself is
    // within a cent of zero.
    if (!withinOneCent(result.amount.value_or(Money()), cardPart))
        throw RefundConflictException("card_reversal_amount_mismatch");
    const CardReversalTarget target = planner.cardReversalTarget(ticketId, cardPart, result.namedSale());
    if (target.refusal)
        throw RefundConflictException(*target.refusal);
    // Comes before the insert, so the reversal row is written only once the amount, the target and
    // the settlement check have all passed.
    planner.assertOrigCardSaleUnsettled(result.namedSale());
    insertCardReversalRow(db, result, voidStepTime(now), ticketId, "void");
}

void returnVoidedStock(db::AppDatabase& db, std::int64_t ticketId, const QDateTime& now) {
    std::vector<std::pair<std::int64_t, std::int64_t>> stock;
    // One entry goes in for each line, with the quantity as sold: a product on lines of 2 and 1
    // appears twice, not once as 3.
    for (const auto& line : db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId})))
        stock.emplace_back(line.productId, line.quantity);
    adjustStockOfLines(db, stock, now);
}

void restoreVoidedRedemptions(db::AppDatabase& db, std::optional<std::int64_t> actor, std::int64_t ticketId,
                              const std::function<std::int64_t()>& session, const QDateTime& now,
                              const PackageSessionRestore& restorePackageSession,
                              const VoucherLineRestore& restoreVoucherLine) {
    for (const auto& line : db.ticketServices().select(
             db::Where("ticket_id = ? AND customer_package_id IS NOT NULL", {ticketId}), "ORDER BY id")) {
        // Tested inside the loop, so a missing handler refuses only a ticket that really has a
        // session to give back. The session is likewise asked for per line, and a ticket without
        // redemptions needs none.
        if (!restorePackageSession)
            throw RefundConflictException("stored_value_restore_unavailable");
        restorePackageSession(db, actor, *line.customerPackageId, now, session(), ticketId, line.id);
    }
    for (const auto& line :
         db.ticketServices().select(db::Where("ticket_id = ? AND voucher_id IS NOT NULL", {ticketId}), "ORDER BY id")) {
        // A line can name a voucher without having drawn on it; nothing is owed back then, and it
        // is passed over before the handler is required.
        if (!voucherDrawnOnLine(db, line.id))
            continue;
        if (!restoreVoucherLine)
            throw RefundConflictException("stored_value_restore_unavailable");
        restoreVoucherLine(db, actor, now, session(), ticketId, line.id);
    }
}

void voidSoldPackages(db::AppDatabase& db, const PackageSaleVoid& packageSale, std::int64_t ticketId,
                      const QDateTime& now) {
    for (const auto& p : packageSale.packages) {
        db::CustomerPackagesCompanion change;
        change.status = std::string("void");
        change.updatedAt = voidStepTime(now);
        change.syncedToCloud = false;
        // What was left is gone; a kind of balance the package never had stays empty.
        auto emptied = versionRaised(change);
        emptied.plus("remaining_sessions", "CASE WHEN remaining_sessions IS NULL THEN NULL ELSE 0 END")
            .plus("remaining_value", "CASE WHEN remaining_value IS NULL THEN NULL ELSE 0.0 END");
        // The version is the one read with the sale, so any use of the package that raised it
        // since makes the update match no row and refuses the void.
        if (db.customerPackages().update(emptied, db::Where("id = ? AND status = 'active' AND version = ?",
                                                             {p.id, p.version})) != 1)
            throw RefundConflictException("package_used");
        auto entry = db::CustomerPackageTransactionsCompanion::insert(p.id, "void", voidStepTime(now));
        // The figures come from that earlier read, and the version match above is what lets them
        // stand for the balance just wiped. With 4 sessions left the entry says -4 and 0 after; a
        // balance the package never had stays null.
        entry.sessionsDelta =
            p.remainingSessions ? db::Value<std::int64_t>(-*p.remainingSessions) : db::Value<std::int64_t>::null();
        entry.sessionsAfter = p.remainingSessions ? db::Value<std::int64_t>(0) : db::Value<std::int64_t>::null();
        entry.valueDelta = p.remainingValue ? db::Value<Money>(-*p.remainingValue) : db::Value<Money>::null();
        entry.valueAfter = p.remainingValue ? db::Value<Money>(Money()) : db::Value<Money>::null();
        entry.ticketId = ticketId;
        db.customerPackageTransactions().insert(entry);
    }
}

void voidSoldCertificates(db::AppDatabase& db, std::optional<std::int64_t> actor, std::int64_t ticketId,
                          const std::function<std::int64_t()>& session, const QDateTime& now) {
    for (const auto& voucher :
         db.vouchers().select(db::Where("ticket_id = ? AND status = 'unused'", {ticketId}), "ORDER BY id")) {
        // Asked for before the certificate is changed, and only when there is an unused one, so a
        // ticket without any does not need an open session.
        const std::int64_t sessionId = session();
        db::VouchersCompanion change;
        change.status = std::string("void");
        change.updatedAt = voidStepTime(now);
        change.syncedToCloud = false;
        // The status is tested again in the update, so a certificate used between the read and
        // this write refuses the void instead of being overwritten.
        if (db.vouchers().update(versionRaised(change), db::Where("id = ? AND status = 'unused'", {voucher.id})) != 1)
            throw RefundConflictException("package_used");
        auto entry = db::VoucherTransactionsCompanion::insert(voucher.id, "void", voidStepTime(now));
        entry.ticketId = ticketId;
        entry.staffId = db::Value<std::int64_t>(actor);
        entry.sessionId = sessionId;
        db.voucherTransactions().insert(entry);
    }
}

void writeReopen(db::AppDatabase& db, const ReopenBooking& reopen) {
    const db::DateTime now = voidStepTime(reopen.now);
    // The refund holds the card money as a positive amount, while the payment below takes it off
    // the ticket as a negative one. The amounts are not compared here, so the caller must have
    // matched them already.
    auto refund = db::RefundsCompanion::insert(reopen.ticketId, "reopen", "original", "credit_card", reopen.cardAmount, now);
    refund.reason = std::holds_alternative<std::string>(reopen.reason)
                        ? db::Value<std::string>(std::get<std::string>(reopen.reason))
                        : db::Value<std::string>::null();
    refund.actorStaffId = reopen.actor;
    refund.sessionId = reopen.sessionId;
    db.refunds().insert(refund);

    auto payment =
        db::PaymentsCompanion::insert(reopen.ticketId, "credit_card", -reopen.split.amount, now);
    payment.adjustment = -reopen.split.adjustment;
    payment.sessionId = reopen.sessionId;
    db.payments().insert(payment);

    // Rows are netted per person first, because earlier corrections sit beside the original tip:
    // 10.00 and -4.00 mean 6.00 held, and -6.00 is written. The old rows stay, and the new ones
    // bring the sum to zero.
    std::map<std::int64_t, Money> tips;
    for (const auto& row : db.tipAllocations().select(db::Where("ticket_id = ?", {reopen.ticketId})))
        tips[row.staffId] += row.amount;
    writeTipAllocations(db, reopenTipReversal(tips), reopen.now.toMSecsSinceEpoch(), reopen.sessionId, "rescale",
                        reopen.ticketId);
    stampCommissionReversal(db, now, reopen.sessionId, reopen.ticketId);

    db::TicketsCompanion ready;
    ready.status = std::string("ready");
    ready.updatedAt = now;
    ready.syncedToCloud = false;
    // Only the share of the surcharge that belongs to the returned card money comes off: 3.00 less
    // an adjustment of 3.00 leaves none. The tip goes to zero to agree with the allocations
    // reversed above.
    ready.surcharge = reopen.surcharge - reopen.split.adjustment;
    ready.tip = Money();
    // Another device may have changed the ticket since it was read.
    if (db.tickets().update(versionRaised(ready), db::Where("id = ? AND status = 'completed' AND version = ?",
                                                            {reopen.ticketId, reopen.version})) != 1)
        throw RefundConflictException("ticket_not_completed");
    // Reached only after the status change has matched its row, so a reopen that lost to another
    // change leaves no audit entry.
    auditWithReason(db, "reopen", reopen.actor,
                    nlohmann::ordered_json{{"status", "ready"}, {"cardReversed", reopen.cardAmount.dollars()}},
                    nlohmann::ordered_json{{"status", "completed"}}, reopen.ticketId, reopen.reason, reopen.now);
}

} // namespace glimmerpad::network
