#pragma once

// Views of a receipt's operations for assertions: its rows as "label = value", its text lines, or
// every operation described on one line.

#include "core/receipt/receipt_op.h"

#include <QStringList>

namespace glimmerpad::test {

inline QStringList rowTexts(const receipt::ReceiptOps& ops) {
    QStringList out;
    for (const receipt::ReceiptOp& op : ops)
        if (const auto* row = std::get_if<receipt::RowOp>(&op))
            out << row->left + QStringLiteral(" = ") + row->right;
    return out;
}

inline QStringList lineTexts(const receipt::ReceiptOps& ops) {
    QStringList out;
    for (const receipt::ReceiptOp& op : ops)
        if (const auto* text = std::get_if<receipt::TextOp>(&op))
            out << text->text;
    return out;
}

inline QStringList describedOps(const receipt::ReceiptOps& ops) {
    QStringList out;
    for (const receipt::ReceiptOp& op : ops)
        out << receipt::describeOp(op);
    return out;
}

} // namespace glimmerpad::test
