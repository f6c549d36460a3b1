#pragma once

// Drawing on a stored-value balance (store credit, a gift card, a value package) at checkout, judged in
// whole cents so that binary fractions never refuse a balance that covers the draw.

#include "core/pricing/money_rounding.h"

namespace glimmerpad::pricing {

// Whether the balance covers the draw: 30.00 covers 30.00, 29.99 does not.
inline bool balanceCovers(double balance, double amount) {
    return cents(balance) >= cents(amount);
}

// The balance left after the draw, in whole cents as the column is written back.
inline double balanceAfterDraw(double balance, double amount) {
    return dollars(cents(balance) - cents(amount));
}

} // namespace glimmerpad::pricing
