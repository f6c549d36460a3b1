#pragma once

// How a terminal's card refund is held against the amount a reversal books for the card.

#include "core/utils/money.h"

namespace glimmerpad::network {

enum class CardRefundMatch {
    withinOneCent, // a terminal may round the card part its own way
    sameCents,     // the amounts agree to the cent
};

inline bool cardRefundMatches(Money terminalAmount, Money bookedAmount, CardRefundMatch match) {
    return match == CardRefundMatch::sameCents ? terminalAmount == bookedAmount
                                               : withinOneCent(terminalAmount, bookedAmount);
}

} // namespace glimmerpad::network
