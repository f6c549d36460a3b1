#pragma once

// Refunding the purchase of a store gift card: whether it may be refunded now, the legs that pay the
// purchase back over the tenders of the ticket that sold it, and the recognition of a commit that
// repeats one already booked. Reads only; runs inside whatever transaction the caller holds.

#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/utils/money.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::stored_value {

struct GiftCardRefundAllowed {
    db::GiftCard card;
    db::GiftCardTransaction issue;
    std::vector<db::GiftCardTransaction> samePromos;
};

// "not_found", "card_used", "card_adjusted", "card_has_topups", "card_not_active" or "no_open_session".
struct GiftCardRefundRefused {
    std::string code;
};

using GiftCardRefundEligibility = std::variant<GiftCardRefundAllowed, GiftCardRefundRefused>;

// `canWriteSession`: whether a money write could find or open a business session now; asked only for
// a card sold on a ticket.
GiftCardRefundEligibility checkGiftCardRefundEligibility(db::AppDatabase& db,
                                                         const std::function<bool()>& canWriteSession,
                                                         std::int64_t cardId);

// One tender's share of the purchase paid back; `method` as the payments table writes it.
struct GiftCardRefundLeg {
    std::string method;
    Money amount;
};

// The legs, or the text of why the sale's tenders cannot pay the amount back.
struct GiftCardRefundPlan {
    std::vector<GiftCardRefundLeg> legs;
    std::optional<std::string> failure;
};

// Over the ticket's cash-like tenders (stored value takes no share), largest left first, one leg per
// method in the order the methods first take a share; the legs add up to the amount to the cent.
GiftCardRefundPlan planGiftCardRefundLegs(db::AppDatabase& db, std::int64_t ticketId, Money amount);

// The legs of one method added up.
Money giftCardRefundLegTotal(const std::vector<GiftCardRefundLeg>& legs, const std::string& method);

// The purchase of the card's booked refund when the terminal refund `merchantOrderNo` was booked for
// it on its sale ticket: the commit is a repeat. None otherwise.
std::optional<Money> replayedGiftCardRefundAmount(db::AppDatabase& db, std::int64_t cardId,
                                                  const std::optional<std::string>& merchantOrderNo);

} // namespace glimmerpad::stored_value
