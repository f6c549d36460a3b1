#pragma once

#include "core/receipt/receipt_op.h"

#include <QByteArray>

namespace glimmerpad::receipt {

// Turns receipt operations into one ESC/POS byte stream for an 80 mm printer (576 dots, font A of
// 12 dots, 48 characters a line). Stateless between calls, so receipts may be encoded side by side.
class ReceiptEncoder {
public:
    // Starts with a printer reset. Throws std::invalid_argument, writing nothing, for a table row
    // whose cell count does not divide 12. Text from the operations never yields command bytes:
    // control characters and the escape sequences they start are dropped from it.
    static QByteArray encode(const ReceiptOps& ops);

    // The text as the encoder prints it: control characters, and ESC, FS and GS with the character
    // after each, removed.
    static QString printableText(const QString& text);
};

} // namespace glimmerpad::receipt
