/*
 * Writes the database side of a reversal: value and sessions go back onto cards, and terminal
 * results become rows in the card journal. A credit reads the card row, works out the new figure,
 * updates the card and then inserts a ledger row carrying that same figure, so the caller's
 * transaction must cover both writes for card and ledger to agree. A terminal refund passes an
 * amount check and the planner's target check before its journal row is inserted. Changes to a
 * card also raise its version and clear syncedToCloud.
 */
#include "core/reversals/reversal_steps.h"

#include "core/database/app_database.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/reversal_plan.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/sales/request_readers.h"
#include "core/sales/row_expressions.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::network {

// An empty order number counts as unnamed, so the planner's target check gets nullopt rather than
// an empty name.
std::optional<std::string> TerminalReversal::namedSale() const {
    return origMerchantOrderNo && !origMerchantOrderNo->empty() ? origMerchantOrderNo : std::nullopt;
}

std::optional<TerminalReversal> readTerminalReversal(const JsonBody& body, const std::string& key) {
    const auto result = body.optionalObject(key);
    if (!result)
        return std::nullopt;
    TerminalReversal out;
    // Absent members stay nullopt here. The zero amount and the empty order number are filled in
    // only where the result is used, so a missing tip or terminal can still be told apart and
    // taken from the sale.
    out.amount = result->optionalMoney("amount");
    out.tipAmount = result->optionalMoney("tipAmount");
    out.merchantOrderNo = result->optionalText("merchantOrderNo");
    out.origMerchantOrderNo = result->optionalText("origMerchantOrderNo");
    out.transNo = result->optionalText("transNo");
    out.authCode = result->optionalText("authCode");
    out.refNo = result->optionalText("refNo");
    out.cardLast4 = result->optionalText("cardLast4");
    out.cardBrand = result->optionalText("cardBrand");
    out.responseCode = result->optionalText("responseCode");
    out.transport = result->optionalText("transport");
    out.terminalIp = result->optionalText("terminalIp");
    return out;
}

void creditGiftCardBack(db::AppDatabase& db, std::int64_t giftCardId, const db::DateTime& time, std::int64_t ticketId,
                        Money amount) {
    // The earliest redeem of this card on this ticket is what the ledger row links to. Without one
    // the credit still goes through, with a null link.
    const auto redeem = db.giftCardTransactions().selectOne(
        db::Where("ticket_id = ? AND gift_card_id = ? AND type = 'redeem'", {ticketId, giftCardId}), "ORDER BY id LIMIT 1");
    const auto card = db.giftCards().selectOne(db::Where("id = ?", {giftCardId}));
    if (!card)
        throw std::runtime_error("gift card to credit back is missing");
    // The new balance is derived from the row just read and written twice: a balance of 5.00 with
    // 20.00 given back puts 25.00 on the card and 25.00 as the ledger row's balance after.
    const Money after = card->balance + amount;
    db::GiftCardsCompanion change;
    change.balance = after;
    change.updatedAt = time;
    change.syncedToCloud = false;
    db.giftCards().update(versionRaised(change), db::Where("id = ?", {giftCardId}));
    auto entry = db::GiftCardTransactionsCompanion::insert(giftCardId, "refund", amount, after, time);
    entry.reversedTxnId = redeem ? db::Value<std::int64_t>(redeem->id) : db::Value<std::int64_t>::null();
    entry.ticketId = ticketId;
    db.giftCardTransactions().insert(entry);
}

void creditPackageCardBack(db::AppDatabase& db, std::int64_t customerPackageId, const db::DateTime& time,
                           std::optional<std::int64_t> sessionId, std::int64_t ticketId, Money amount) {
    const auto card = db.customerPackages().selectOne(db::Where("id = ?", {customerPackageId}));
    if (!card)
        throw std::runtime_error("package card to credit back is missing");
    const std::string& status = card->status;
    // A null remaining value counts as zero, so giving back 15.00 leaves 15.00.
    const Money after = card->remainingValue.value_or(Money()) + amount;
    // Money back on a drawn card makes it usable again.
    db::CustomerPackagesCompanion change;
    change.remainingValue = after;
    // Only "depleted" and "refunded" turn into "active"; any other status is written back
    // unchanged, though the value is still added.
    change.status = status == "depleted" || status == "refunded" ? std::string("active") : status;
    change.updatedAt = time;
    change.syncedToCloud = false;
    db.customerPackages().update(versionRaised(change), db::Where("id = ?", {customerPackageId}));
    auto entry = db::CustomerPackageTransactionsCompanion::insert(customerPackageId, "refund", time);
    entry.valueDelta = amount;
    entry.valueAfter = after;
    entry.ticketId = ticketId;
    entry.sessionId = db::Value<std::int64_t>(sessionId);
    db.customerPackageTransactions().insert(entry);
}

void restoreRedeemedPackageSession(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                   std::int64_t customerPackageId, const db::DateTime& time,
                                   std::optional<std::int64_t> sessionId, std::int64_t ticketId,
                                   std::int64_t ticketServiceId) {
    // The columns are read by position below: type, total, remaining, status. Keep the order of
    // the query and the indexes in step.
    const auto rows = db.select("SELECT type, total_sessions, remaining_sessions, status FROM customer_packages "
                                "WHERE id = ?",
                                {customerPackageId});
    if (rows.empty())
        return;
    const auto& r = rows.front();
    const std::string type = std::get<std::string>(r[0]);
    if (type == "value")
        return;
    // The "redeem_reversal" row is itself the marker that this service line was given back. Each
    // path below inserts one, even when no session is returned, so a repeated call stops here and
    // cannot add a second session.
    if (!db.select("SELECT 1 FROM customer_package_transactions WHERE customer_package_id = ? AND "
                   "type = 'redeem_reversal' AND ticket_service_id = ? LIMIT 1",
                   {customerPackageId, ticketServiceId})
             .empty())
        return;
    const std::string status = std::get<std::string>(r[3]);
    // Null delta and after mean the session count was not touched.
    const auto insertRow = [&](std::optional<std::int64_t> delta, std::optional<std::int64_t> after,
                               std::optional<std::string> note) {
        auto entry = db::CustomerPackageTransactionsCompanion::insert(customerPackageId, "redeem_reversal", time);
        entry.sessionsDelta = db::Value<std::int64_t>(delta);
        entry.sessionsAfter = db::Value<std::int64_t>(after);
        entry.ticketId = ticketId;
        entry.ticketServiceId = ticketServiceId;
        entry.staffId = db::Value<std::int64_t>(staffId);
        entry.sessionId = db::Value<std::int64_t>(sessionId);
        entry.note = db::Value<std::string>(note);
        db.customerPackageTransactions().insert(entry);
    };
    // A card given up meanwhile takes nothing back; the row says why.
    if (status == "void" || status == "refunded") {
        insertRow(std::nullopt, std::nullopt, "skipped: card already " + status);
        return;
    }
    // A period card gets no session added and its row stays as it is; the ledger row alone records
    // the reversal and blocks a repeat.
    if (type == "period") {
        insertRow(std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    // A null remaining count is taken as zero.
    const std::int64_t old = std::holds_alternative<std::int64_t>(r[2]) ? std::get<std::int64_t>(r[2]) : 0;
    std::int64_t now = old + 1;
    // The count never rises above the total, when there is one. With a total of 10, 9 remaining
    // becomes 10, while 10 remaining stays 10 instead of reaching 11.
    if (std::holds_alternative<std::int64_t>(r[1]))
        now = std::min(now, std::get<std::int64_t>(r[1]));
    db::CustomerPackagesCompanion change;
    change.remainingSessions = now;
    // Void and refunded cards have already returned above, so this cannot revive them.
    change.status = std::string("active");
    change.updatedAt = time;
    change.syncedToCloud = false;
    db.customerPackages().update(versionRaised(change), db::Where("id = ?", {customerPackageId}));
    // The delta is taken after the cap, so a card that was already full records 0, not 1.
    insertRow(now - old, now, std::nullopt);
}

void insertCardReversalRow(db::AppDatabase& db, const TerminalReversal& result, const db::DateTime& time,
                           std::int64_t ticketId, const std::string& kind) {
    std::optional<Money> tip = result.tipAmount;
    std::optional<std::string> terminal = result.terminalIp;
    // Only a void looks up its sale. Values the terminal sent take precedence, and if no sale
    // matches, the missing ones are stored as null.
    if (kind == "void" && result.origMerchantOrderNo) {
        const auto sale = db.cardTransactions().selectOne(
            db::Where("merchant_order_no = ? AND trans_type = 'sale'", {*result.origMerchantOrderNo}), "ORDER BY id LIMIT 1");
        if (sale) {
            if (!tip)
                tip = sale->tipAmount;
            if (!terminal)
                terminal = sale->terminalIp;
        }
    }
    const auto text = [](const std::optional<std::string>& v) { return db::Value<std::string>(v); };
    auto row = db::CardTransactionsCompanion::insert(result.merchantOrderNo.value_or(""), result.amount.value_or(Money()),
                                                     time);
    row.ticketId = ticketId;
    row.transType = kind;
    row.origMerchantOrderNo = text(result.origMerchantOrderNo);
    row.transNo = text(result.transNo);
    row.authCode = text(result.authCode);
    row.refNo = text(result.refNo);
    row.cardLast4 = text(result.cardLast4);
    row.cardBrand = text(result.cardBrand);
    row.responseCode = text(result.responseCode);
    row.transport = text(result.transport);
    row.tipAmount = db::Value<Money>(tip);
    row.terminalIp = text(terminal);
    db.cardTransactions().insert(row);
}

void recordCardRefund(db::AppDatabase& db, ReversalPlanner& planner, const std::optional<TerminalReversal>& result,
                      const db::DateTime& time, std::int64_t ticketId, Money bookedAmount,
                      CardRefundMatch match) {
    // Without a terminal result neither check below runs and no journal row is written.
    if (!result)
        return;
    const Money card = result->amount.value_or(Money());
    const Money booked = bookedAmount;
    // A result without an amount is compared as zero against the booked amount.
    if (!cardRefundMatches(card, booked, match))
        throw RefundConflictException("card_reversal_amount_mismatch");
    // The target check uses the booked amount, whereas the journal row keeps the amount the
    // terminal reported. Both checks come before the insert, so a refusal leaves no row behind.
    if (const auto refusal = planner.cardReversalTarget(ticketId, booked, result->namedSale()).refusal)
        throw RefundConflictException(*refusal);
    insertCardReversalRow(db, *result, time, ticketId, "refund");
}

} // namespace glimmerpad::network
