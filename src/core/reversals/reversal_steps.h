#pragma once

// Steps every money-giving reversal of a ticket shares: money back onto the gift card or package card
// it was paid from, a redeemed package session given back, and the card terminal's refund booked in
// the card journal. All run inside the calling route's transaction and throw to roll it back.

#include "core/database/table_layer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ReversalPlanner;

// Adds the amount back to the card with a "refund" ledger row pointing at the ticket's first redeem.
// A missing card is a server error.
void creditGiftCardBack(db::AppDatabase& db, std::int64_t giftCardId, const db::DateTime& time, std::int64_t ticketId,
                        double amount);

// Adds the amount back to a value card (a depleted or refunded one becomes active again).
void creditPackageCardBack(db::AppDatabase& db, std::int64_t customerPackageId, const db::DateTime& time,
                           std::optional<std::int64_t> sessionId, std::int64_t ticketId, double amount);

// Gives back the session a refunded or voided service line redeemed from a package card; at most once
// per line. Value cards, missing cards and cancelled cards are left alone.
void restoreRedeemedPackageSession(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                   std::int64_t customerPackageId, const db::DateTime& time,
                                   std::optional<std::int64_t> sessionId, std::int64_t ticketId,
                                   std::int64_t ticketServiceId);

// One card_transactions row of kind "refund" or "void" from a terminal result; nothing for none.
void insertCardReversalRow(db::AppDatabase& db, const nlohmann::json& result, const db::DateTime& time,
                           std::int64_t ticketId, const std::string& kind);

// Books the terminal's card refund against the amount the route gives back to the card: refuses
// "card_reversal_amount_mismatch" beyond the tolerance and the card-sale refusals of the target.
void recordCardRefund(db::AppDatabase& db, ReversalPlanner& planner, const nlohmann::json& result,
                      const db::DateTime& time, std::int64_t ticketId, double bookedAmount, double tolerance = 0.01);

} // namespace glimmerpad::network
