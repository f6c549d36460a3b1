#pragma once

#include "features/check_in/data/cart_model.h"

namespace glimmerpad::checkin {

// A sale that redemptions pay in full: nothing is left to pay to the cent and the quote raised
// no certificate issue. The quote's dollars became whole cents when it was read, so anything
// under half a cent is nothing.
inline bool isZeroDuePackageComplete(bool redeemed, const std::optional<CartQuote>& quote) {
    return redeemed && quote && quote->amountDue <= Money() && quote->voucherIssues.empty() &&
           quote->voucherSaleIssues.empty();
}

// The cart holds a line paid by a package or a certificate.
inline bool cartHasRedemption(const CartState& s) {
    for (const auto& i : s.items)
        if (i.kind == CartItemKind::service && (i.redeemPackageId || i.voucherId))
            return true;
    return false;
}

} // namespace glimmerpad::checkin
