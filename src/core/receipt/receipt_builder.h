#pragma once

#include "core/receipt/receipt_data.h"
#include "core/receipt/receipt_op.h"
#include "core/receipt/receipt_strings.h"

namespace glimmerpad::receipt {

// The merchant copy adds the tip section and the signature line of card slips.
enum class ReceiptCopyKind { customer, merchant };

// Lays out a ticket receipt. Pure: the same data, labels and copy always give the same operations.
class ReceiptBuilder {
public:
    static ReceiptOps build(const ReceiptData& data, const ReceiptStrings& strings, ReceiptCopyKind copy);

    // A percentage with at most three decimals and no trailing zeros: 8.875, 8.5, 8; 0.0004 gives 0.
    static QString formatTaxRatePercent(double value);
};

} // namespace glimmerpad::receipt
