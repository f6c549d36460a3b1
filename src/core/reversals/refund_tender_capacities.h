#pragma once

// What each tender of a ticket can still take back, read from its payments and stored-value ledgers,
// and the plan of one reversal over them. Reads only; runs inside whatever transaction the caller holds.

#include "core/reversals/refund_allocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

bool ticketTookOnlineDeposit(db::AppDatabase& db, std::int64_t ticketId);

// One capacity per cash-like method the ticket took money on, in order of its first paid row.
std::vector<TenderCapacity> cashLikeCapacitiesFor(db::AppDatabase& db, std::int64_t ticketId);

// The cash-like capacities; on a deposit ticket every cash-like tender but store credit (and the
// deposit itself) becomes a numbered "cash" slot, since its money goes back through one payout.
std::vector<TenderCapacity> reversalCashLikeCapacitiesFor(db::AppDatabase& db, std::int64_t ticketId);

// Packages, then gift cards, then e-gift deductions.
std::vector<TenderCapacity> storedValueCapacitiesFor(db::AppDatabase& db, std::int64_t ticketId);

// The tender that takes money no capacity can take.
std::string residualRefundMethodFor(db::AppDatabase& db, std::int64_t ticketId);

TicketReversalPlan planTicketReversal(db::AppDatabase& db, std::int64_t ticketId, const std::string& residualMethod,
                                      Money amount,
                                      const std::optional<std::vector<TenderCapacity>>& cashLikeTenders = std::nullopt,
                                      const std::optional<std::vector<TenderCapacity>>& storedValueTenders = std::nullopt);

} // namespace glimmerpad::network
