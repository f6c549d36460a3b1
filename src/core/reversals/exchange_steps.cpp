/*
 * Writes a priced and settled exchange to the database, one function for each part of the books.
 * The exchange row comes before its lines, which carry its id, and a payment comes before the card
 * sale that points to it. Figures arrive already worked out, and the scope gives the rows their
 * shared ticket, time, actor and session. No function here opens a transaction, so the caller has
 * to hold one around them all for the exchange to be stored whole or not at all.
 */
#include "core/reversals/exchange_steps.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/store_credit_transactions_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/commission_reversal.h"
#include "core/sales/row_expressions.h"
#include "core/sales/stored_discount_share.h"

#include <cstdlib>

namespace glimmerpad::network {

std::int64_t writeExchangeRows(db::AppDatabase& db, const ExchangeScope& at, const ExchangePricing& pricing,
                               Money netAmount, const std::string& netMethod,
                               const std::optional<std::string>& netTarget, const std::optional<std::string>& reason) {
    auto exchange = db::ExchangesCompanion::insert(at.ticketId, pricing.returnedValue, pricing.addedValue, netAmount,
                                                   netMethod, at.now);
    if (netTarget)
        exchange.netTarget = *netTarget;
    exchange.reason = reason ? db::Value<std::string>(*reason) : db::Value<std::string>();
    exchange.actorStaffId = at.actor;
    exchange.sessionId = at.sessionId;
    const std::int64_t exchangeId = db.exchanges().insert(exchange);

    for (const ExchangeReturnedLine& r : pricing.returnSnaps) {
        // The reversed commission is figured before this return's line is inserted, and that line
        // is in the table before the next one is figured. A ticket line listed twice therefore has
        // its first return stored when its second is worked out. Without a figure the column is
        // left unset.
        std::optional<Money> reversed;
        if (const auto row = db.ticketProducts().selectOne(db::Where("id = ?", {r.sourceId})))
            reversed = productReturnReversal(db, *row, r.quantity);
        auto line = db::ExchangeLinesCompanion::insert(exchangeId, "return", "product", r.sourceId, r.productId, r.name,
                                                       r.quantity, r.price, r.amount);
        if (reversed)
            line.commissionReversedAmount = *reversed;
        db.exchangeLines().insert(line);
    }

    // A ticket whose lines carry their discount shares gets new lines that carry none.
    const bool storedShares =
        hasStoredDiscountShares(db.ticketServices().select(db::Where("ticket_id = ?", {at.ticketId})),
                                db.ticketProducts().select(db::Where("ticket_id = ?", {at.ticketId})));
    // The first returned line sets the seller and commission terms for all added lines: with
    // returns sold by A and then B, the new lines all go to A. This needs at least one return,
    // which parseExchangeLines ensures.
    const ExchangeReturnedLine& terms = pricing.returnSnaps.front();
    for (const ExchangeAddedLine& a : pricing.addSnaps) {
        // An added line has no earlier ticket line behind it, so its source id is 0. The product
        // also becomes a ticket line of its own below, which lets it be returned later like any
        // other.
        db.exchangeLines().insert(db::ExchangeLinesCompanion::insert(exchangeId, "add", "product", 0, a.productId,
                                                                     a.name, a.quantity, a.price, a.amount));
        auto line = db::TicketProductsCompanion::insert(at.ticketId, a.productId, a.name, a.price);
        line.quantity = a.quantity;
        line.tax = a.tax;
        line.sellerStaffId = db::Value<std::int64_t>(terms.sellerStaffId);
        line.commissionRate = db::Value<double>(terms.commissionRate);
        line.commissionType = db::Value<std::string>(terms.commissionType);
        line.commissionFlat = db::Value<Money>(terms.commissionFlat);
        line.commissionAmount = db::Value<Money>(exchangeAddedCommission(terms, a.price, a.quantity));
        // Zero says the line is known to have no discount; null keeps the line like the others on
        // a ticket that stores no shares. The choice was made before the loop, so the new rows
        // cannot sway it.
        line.discountShare = storedShares ? db::Value<Money>(Money()) : db::Value<Money>::null();
        db.ticketProducts().insert(line);
    }
    return exchangeId;
}

// Legs do not show which way the money goes, so the caller passes 1 for a collection and −1 for a
// give-back. A leg of 10.00 + 0.30 given back is stored as −10.00 and −0.30.
std::int64_t writeExchangePayment(db::AppDatabase& db, const ExchangeScope& at, const SettlementLeg& leg, int sign) {
    // In cents, a zero given back is stored as 0, never as −0.
    auto payment = db::PaymentsCompanion::insert(at.ticketId, leg.method, leg.amount.times(sign), at.now);
    payment.adjustment = leg.adjustment.times(sign);
    payment.sessionId = at.sessionId;
    // One cardId field serves several kinds of leg, so the method decides which column it belongs
    // in; the other is null.
    payment.customerPackageId =
        leg.method == "package" ? db::Value<std::int64_t>(leg.cardId) : db::Value<std::int64_t>::null();
    payment.egiftDeductionId =
        leg.method == "egift_card" ? db::Value<std::int64_t>(leg.cardId) : db::Value<std::int64_t>::null();
    return db.payments().insert(payment);
}

// The amount booked is the exchange's net, not the terminal's figure. The two may differ by the
// cent that exchangeRequestRefusal lets pass: a terminal amount of 11.13 for a net of 11.12 is
// stored as 11.12.
void writeExchangeCardSale(db::AppDatabase& db, const ExchangeScope& at, std::int64_t paymentId,
                           const ExchangeCardSale& card, Money netAmount) {
    const auto text = [](const std::optional<std::string>& v) { return db::Value<std::string>(v); };
    auto row = db::CardTransactionsCompanion::insert(card.merchantOrderNo.value_or(""), netAmount, at.now);
    row.ticketId = at.ticketId;
    row.paymentId = paymentId;
    row.transType = card.transType.value_or("sale");
    row.transNo = text(card.transNo);
    row.merchantNo = text(card.merchantNo);
    row.transStatus = text(card.transStatus);
    row.authCode = text(card.authCode);
    row.refNo = text(card.refNo);
    row.cardLast4 = text(card.cardLast4);
    row.cardBrand = text(card.cardBrand);
    row.payScenario = text(card.payScenario);
    row.responseCode = text(card.responseCode);
    row.transport = text(card.transport);
    row.terminalIp = text(card.terminalIp);
    db.cardTransactions().insert(row);
}

// Returned units raise the stock and added units lower it. A product on both sides gives two
// entries, such as +1 and −1, and all entries go through in one call.
void moveExchangeStock(db::AppDatabase& db, const ExchangeScope& at, const ExchangePricing& pricing) {
    std::vector<std::pair<std::int64_t, std::int64_t>> stock;
    for (const ExchangeReturnedLine& r : pricing.returnSnaps)
        stock.emplace_back(r.productId, r.quantity);
    for (const ExchangeAddedLine& a : pricing.addSnaps)
        stock.emplace_back(a.productId, -a.quantity);
    adjustStockOfLines(db, stock, at.nowLocal);
}

// The figures are end values that overwrite the row, so they must be worked out from the customer
// as stored now; older ones would wipe out a change made in between. creditAdded must be the
// amount that went into them, or the credit row would not match its balance.
void applyExchangeToCustomer(db::AppDatabase& db, const ExchangeScope& at, std::int64_t customerId,
                             const ExchangeCustomerFigures& figures, Money creditAdded) {
    db::CustomersCompanion change;
    change.pointsBalance = figures.newPoints;
    change.totalSpend = figures.totalSpend;
    change.storeCredit = figures.storeCredit;
    change.updatedAt = at.now;
    change.syncedToCloud = false;
    db.customers().update(versionRaised(change), db::Where("id = ?", {customerId}));
    // The row records how far the balance really moved, not pointsDelta: from 5 points with a
    // change of −13 the balance stops at 0 and the row says 5. The count is positive and the type
    // tells the direction; no movement writes no row.
    if (figures.newPoints != figures.oldPoints) {
        auto row = db::LoyaltyTransactionsCompanion::insert(
            customerId, figures.newPoints > figures.oldPoints ? "earn" : "earn_reversal",
            std::llabs(figures.newPoints - figures.oldPoints), at.now);
        row.ticketId = at.ticketId;
        db.loyaltyTransactions().insert(row);
    }
    if (creditAdded.isPositive()) {
        auto row = db::StoreCreditTransactionsCompanion::insert(customerId, "refund", creditAdded,
                                                                figures.storeCredit, at.now);
        row.ticketId = at.ticketId;
        db.storeCreditTransactions().insert(row);
    }
}

void auditExchange(db::AppDatabase& db, const ExchangeScope& at, const std::optional<std::string>& reason,
                   const nlohmann::ordered_json& before, const nlohmann::ordered_json& after) {
    auto row = db::AuditLogCompanion::insert("ticket", at.ticketId, "exchange", before.dump(), after.dump(), at.now);
    row.actorStaffId = at.actor;
    row.reason = db::Value<std::string>(reason);
    db.auditLog().insert(row);
}

// pointsEarned replaces the ticket's figure, so the caller passes the new total and not the
// change. Clearing the sync flag and raising the version mark the ticket as changed since it was
// last sent.
void stampExchangedTicket(db::AppDatabase& db, const ExchangeScope& at, std::int64_t pointsEarned) {
    db::TicketsCompanion change;
    change.pointsEarned = pointsEarned;
    change.updatedAt = at.now;
    change.syncedToCloud = false;
    db.tickets().update(versionRaised(change), db::Where("id = ?", {at.ticketId}));
}

} // namespace glimmerpad::network
