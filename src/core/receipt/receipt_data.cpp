/*
 * Copies a card slip and overwrites just the fields whose outer optional is set; the source slip
 * stays unchanged.
 */
#include "core/receipt/receipt_data.h"

namespace glimmerpad::receipt {

ReceiptCardSlip ReceiptCardSlip::copyWith(std::optional<std::optional<Money>> tip, std::optional<bool> showTip) const {
    ReceiptCardSlip copy = *this;
    if (tip)
        copy.tipAmount = *tip;
    if (showTip)
        copy.showTipSection = *showTip;
    return copy;
}

} // namespace glimmerpad::receipt
