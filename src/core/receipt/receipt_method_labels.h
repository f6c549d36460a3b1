#pragma once

#include "core/receipt/receipt_language.h"

#include <QString>

#include <optional>

namespace glimmerpad::receipt {

// The printed label of a payment method key: the built-in methods in the receipt language, a
// custom tender ("custom:" + name) by its name, any other key as it stands.
TextPair receiptPaymentLabel(const QString& method, ReceiptLanguage language);

// True when the name, lower-cased, is a built-in payment label in any language (the caller trims).
bool isReservedPaymentName(const QString& name);

// What became of an e-gift return; an unknown status prints as itself.
TextPair receiptEgiftReturnStatusLabel(ReceiptLanguage language, const QString& status);

// Whom a service line of a group appointment was for.
TextPair receiptLineOwnerLabel(ReceiptLanguage language, std::optional<int> guestIndex, const QString& customerName,
                               bool customerIsGuest);

// A line paid by a package; the was-text (the price before) may be empty.
TextPair receiptCoveredByPackageLabel(ReceiptLanguage language, const QString& packageName, const QString& wasText);

// A line redeemed with a gift certificate, wrapped to the receipt's detail width.
TextPair receiptRedeemedWithVoucherLabel(ReceiptLanguage language, const QString& code, const QString& certificateName,
                                         const QString& wasText);

// Columns a text takes on the receipt: 2 for a code point above 255, 1 for any other.
int printColumns(const QString& text);

// The text broken at spaces into lines of at most 46 columns (a longer word is cut), the tail
// appended with the glue or on a line of its own; lines joined with "\n".
QString wrapDetail(const QString& text, const QString& tail, const QString& glue = QString());

} // namespace glimmerpad::receipt
