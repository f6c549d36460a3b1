#pragma once

// Steps every money-giving reversal of a ticket shares: money back onto the gift card or package card
// it was paid from, a redeemed package session given back, and the card terminal's refund booked in
// the card journal. All run inside the calling route's transaction and throw to roll it back.

#include "core/database/table_layer.h"
#include "core/network/http/json_body.h"
#include "core/reversals/card_refund_match.h"

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ReversalPlanner;

// A card terminal's answer to a refund or a void, sent with the reversal.
struct TerminalReversal {
    std::optional<Money> amount;
    std::optional<Money> tipAmount;
    std::optional<std::string> merchantOrderNo, origMerchantOrderNo, transNo, authCode, refNo, cardLast4, cardBrand,
        responseCode, transport, terminalIp;

    // The sale it reverses, when named by a non-empty merchant order number.
    std::optional<std::string> namedSale() const;
};

// The body member `key` as a terminal result: none when missing or null; anything but an object, or a
// member of the wrong type in it, is 400 with its path.
std::optional<TerminalReversal> readTerminalReversal(const JsonBody& body, const std::string& key);

// Adds the amount back to the card with a "refund" ledger row pointing at the ticket's first redeem.
// A missing card is a server error.
void creditGiftCardBack(db::AppDatabase& db, std::int64_t giftCardId, const db::DateTime& time, std::int64_t ticketId,
                        Money amount);

// Adds the amount back to a value card (a depleted or refunded one becomes active again).
void creditPackageCardBack(db::AppDatabase& db, std::int64_t customerPackageId, const db::DateTime& time,
                           std::optional<std::int64_t> sessionId, std::int64_t ticketId, Money amount);

// Gives back the session a refunded or voided service line redeemed from a package card; at most once
// per line. Value cards, missing cards and cancelled cards are left alone.
void restoreRedeemedPackageSession(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                   std::int64_t customerPackageId, const db::DateTime& time,
                                   std::optional<std::int64_t> sessionId, std::int64_t ticketId,
                                   std::int64_t ticketServiceId);

// One card_transactions row of kind "refund" or "void" from a terminal result. A void names its sale,
// whose tip and terminal it carries when the result leaves them out.
void insertCardReversalRow(db::AppDatabase& db, const TerminalReversal& result, const db::DateTime& time,
                           std::int64_t ticketId, const std::string& kind);

// Books the terminal's card refund against the amount the route gives back to the card: refuses
// "card_reversal_amount_mismatch" when they differ by more than the match allows, and the card-sale
// refusals of the target. Nothing without a result.
void recordCardRefund(db::AppDatabase& db, ReversalPlanner& planner, const std::optional<TerminalReversal>& result,
                      const db::DateTime& time, std::int64_t ticketId, Money bookedAmount,
                      CardRefundMatch match = CardRefundMatch::withinOneCent);

} // namespace glimmerpad::network
