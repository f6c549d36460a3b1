#pragma once

#include <QString>

#include <optional>

namespace glimmerpad {

// Why Refund and Void of a sale are hidden now: the primary's card reversal hold, and the local
// records of refunds that the terminal paid back but nobody recorded yet.
struct CardReversalBlockState {
    bool certificatePending = false;
    bool giftCardPending = false;
    bool hasHold = false;
    bool packagePending = false;
    bool refundPayoutPending = false;
};

// The block state as a screen holds it: still loading, failed, or known.
struct CardReversalBlockValue {
    bool failed = false;
    std::optional<CardReversalBlockState> state;
};

// Hidden while loading, after a failure, and while the primary holds the sale.
bool cardReversalHeld(const CardReversalBlockValue& value);
// Held, or a local record of an unrecorded refund.
bool cardReversalBlocked(const CardReversalBlockValue& value);
// The text for the first local pending record (gift card, package, certificate, payout), in the
// ticket's or the card payment's wording; none without one. The hold is not considered here.
std::optional<QString> cardReversalLocalPendingNote(const std::optional<CardReversalBlockState>& state,
                                                    bool cardTx = false);

} // namespace glimmerpad
