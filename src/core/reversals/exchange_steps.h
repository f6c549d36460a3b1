#pragma once

// The writes of a product exchange, inside its one transaction: the exchange and its lines with the new
// product lines of the ticket, the payments of the difference with the card sale that collected it, the
// stock, the customer's points, spend and store credit, the audit row and the ticket marked changed.

#include "core/database/table_layer.h"
#include "core/reversals/exchange_request.h"
#include "core/reversals/exchange_rules.h"
#include "core/reversals/exchange_settlement.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// Who books the exchange, when and in which session.
struct ExchangeScope {
    std::int64_t ticketId = 0;
    std::int64_t actor = 0;
    std::int64_t sessionId = 0;
    QDateTime nowLocal;
    db::DateTime now;
};

// The exchange row, its returned lines (each with the commission it takes back) and its added lines,
// which become product lines of the ticket on the first returned line's seller terms.
std::int64_t writeExchangeRows(db::AppDatabase& db, const ExchangeScope& at, const ExchangePricing& pricing,
                               Money netAmount, const std::string& netMethod,
                               const std::optional<std::string>& netTarget, const std::optional<std::string>& reason);

// One payment of the difference: collected (sign 1) or given back (sign −1).
std::int64_t writeExchangePayment(db::AppDatabase& db, const ExchangeScope& at, const SettlementLeg& leg, int sign);
// The card journal row of the card sale that collected the difference.
void writeExchangeCardSale(db::AppDatabase& db, const ExchangeScope& at, std::int64_t paymentId,
                           const ExchangeCardSale& card, Money netAmount);

// Returned products go back on the shelf, added ones come off it.
void moveExchangeStock(db::AppDatabase& db, const ExchangeScope& at, const ExchangePricing& pricing);

void applyExchangeToCustomer(db::AppDatabase& db, const ExchangeScope& at, std::int64_t customerId,
                             const ExchangeCustomerFigures& figures, Money creditAdded);

void auditExchange(db::AppDatabase& db, const ExchangeScope& at, const std::optional<std::string>& reason,
                   const nlohmann::ordered_json& before, const nlohmann::ordered_json& after);
void stampExchangedTicket(db::AppDatabase& db, const ExchangeScope& at, std::int64_t pointsEarned);

} // namespace glimmerpad::network
