#pragma once

#include "core/receipt/receipt_language.h"

#include <QString>

namespace glimmerpad::receipt {

// The labels of a ticket receipt in one language; a bilingual set is the Chinese one with the
// English set as its secondary.
struct ReceiptStrings {
    QString order;
    QString cashier;
    QString customer;
    QString subtotal;
    QString discount;
    QString tax;
    QString serviceTax;
    QString productTax;
    QString packageTax;
    QString surcharge;
    QString cashDiscount;
    QString tip;
    QString total;
    QString change;
    QString refund;
    QString exchange;
    QString netTotal;
    QString pointsEarned;
    QString redeemed;
    QString thankYou;
    QString authCode;
    QString suggestedTip;
    QString cardholderSignature;
    QString other;
    QString cashApplied;
    QString cashTendered;
    QString returned;
    QString added;
    QString refunded;
    QString amountRefund;
    QString totalRefunded;
    QString remainingRefundable;
    QString taxExempt;
    const ReceiptStrings* secondary = nullptr;

    static const ReceiptStrings& english();
    static const ReceiptStrings& chinese();
    // "zh": Chinese; "both": Chinese with the English secondary; otherwise English.
    static ReceiptStrings forLanguage(ReceiptLanguage language);
    static ReceiptStrings forLanguage(const QString& language) { return forLanguage(receiptLanguageFrom(language)); }
};

} // namespace glimmerpad::receipt
