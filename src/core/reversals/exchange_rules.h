#pragma once

// The exchange's rules that need no rows: which requests are refused before the transaction, the tender
// the difference is recorded under, the commission of a line sold in the exchange, what the exchange
// does to the customer's points, spend and store credit, and what its audit row says. Pure.

#include "core/reversals/exchange_request.h"
#include "core/reversals/exchange_settlement.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// The refusal of an exchange's terminal results and payout before the transaction, as a 409 code: a
// payout chosen for an exchange that gives nothing back ("payout_not_available"), a card refund beside
// a card sale or a deposit payout ("payout_conflict"), a card refund of money that does not go back to
// a card ("card_reversal_amount_mismatch"), a card sale of another amount than the difference
// ("exchange_amount_mismatch", judged in whole cents, a cent either way passing).
struct ExchangeShape {
    bool givesBack = false;
    bool tookOnlineDeposit = false;
    bool asksForNonCashPayout = false;
    Money netAmount;
};
std::optional<std::string> exchangeRequestRefusal(const ExchangeRequest& request, const ExchangeShape& shape);

// The tender a give-back is recorded under: its largest leg's, the residual tender when it has none.
std::string exchangeNetMethod(const std::vector<SettlementLeg>& legs, const std::string& residualMethod);

// The commission a new line sold in an exchange carries on its seller's terms, in dollars.
std::optional<Money> exchangeAddedCommission(const ExchangeReturnedLine& terms, Money price, std::int64_t quantity);

// What an exchange does to the ticket's customer.
struct ExchangeCustomerInput {
    double pointsBalance = 0; // as stored
    Money totalSpend;
    Money storeCredit;
    double earnPointsPerDollar = 0;
    Money productNetAmount; // what the products added are worth above those returned
    Money creditAdded;
};
struct ExchangeCustomerFigures {
    std::int64_t oldPoints = 0;
    std::int64_t pointsDelta = 0;
    std::int64_t newPoints = 0; // never below 0
    Money totalSpend;           // never below 0
    Money storeCredit;
};
ExchangeCustomerFigures exchangeCustomerFigures(const ExchangeCustomerInput& in);

// The store credit a give-back adds: all of it for a store-credit target, else its store-credit legs
// with their adjustments.
Money exchangeStoreCredit(const std::string& netTarget, Money netAmount, const std::vector<SettlementLeg>& legs);

// The "after" image of the exchange's audit row.
nlohmann::ordered_json exchangeAuditAfter(std::int64_t exchangeId, const ExchangePricing& pricing, Money netAmount,
                                          const std::string& netMethod, const std::optional<std::string>& netTarget,
                                          std::int64_t pointsDelta);

} // namespace glimmerpad::network
