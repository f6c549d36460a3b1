/*
 * Holds the English and Chinese label sets of a ticket receipt and picks the set for a language.
 * Each base set is built once, on the first call, and then shared as a constant for the rest of
 * the run. Neither has a secondary set of its own; a bilingual set exists only as a result of
 * forLanguage.
 */
#include "core/receipt/receipt_strings.h"

namespace glimmerpad::receipt {

const ReceiptStrings& ReceiptStrings::english() {
    // The values fill the fields by position, in the order the struct declares them: the
    // thirteenth, "TOTAL", lands in total. The labels are all QString, so two swapped lines still
    // compile and print the wrong words. A new field needs its value at the same position in both
    // sets.
    static const ReceiptStrings s{
        QStringLiteral("Order"),
        QStringLiteral("Cashier"),
        QStringLiteral("Customer"),
        QStringLiteral("Subtotal"),
        QStringLiteral("Discount"),
        QStringLiteral("Tax"),
        QStringLiteral("Service Tax"),
        QStringLiteral("Product Tax"),
        QStringLiteral("Package Tax"),
        QStringLiteral("Surcharge"),
        QStringLiteral("Cash Discount"),
        QStringLiteral("Tip"),
        QStringLiteral("TOTAL"),
        QStringLiteral("Change"),
        QStringLiteral("Refund"),
        QStringLiteral("Exchange"),
        QStringLiteral("NET TOTAL"),
        QStringLiteral("Points earned"),
        QStringLiteral("Redeemed"),
        QStringLiteral("Thank you for visiting!"),
        QStringLiteral("Auth Code"),
        QStringLiteral("Suggested Tip"),
        QStringLiteral("Cardholder Signature"),
        QStringLiteral("Other"),
        QStringLiteral("Cash Applied"),
        QStringLiteral("Cash Tendered"),
        QStringLiteral("Returned"),
        QStringLiteral("Added"),
        QStringLiteral("Refunded"),
        QStringLiteral("Amount refund"),
        QStringLiteral("Total refunded"),
        QStringLiteral("Remaining refundable"),
        QStringLiteral("Tax Exempt"),
        nullptr,
    };
    return s;
}

const ReceiptStrings& ReceiptStrings::chinese() {
    // Same order as the English set, entry for entry; the closing nullptr is the secondary.
    static const ReceiptStrings s{
        QStringLiteral("訂單"),
        QStringLiteral("收銀員"),
        QStringLiteral("顧客"),
        QStringLiteral("小計"),
        QStringLiteral("折扣"),
        QStringLiteral("稅"),
        QStringLiteral("服務稅"),
        QStringLiteral("產品稅"),
        QStringLiteral("套餐稅"),
        QStringLiteral("附加費"),
        QStringLiteral("現金折扣"),
        QStringLiteral("小費"),
        QStringLiteral("總計"),
        QStringLiteral("找零"),
        QStringLiteral("退款"),
        QStringLiteral("換貨"),
        QStringLiteral("應付淨額"),
        QStringLiteral("本次點數"),
        QStringLiteral("折抵點數"),
        QStringLiteral("感謝您的光臨！"),
        QStringLiteral("授權碼"),
        QStringLiteral("建議小費"),
        QStringLiteral("持卡人簽名"),
        QStringLiteral("其他"),
        QStringLiteral("現金實收"),
        QStringLiteral("現金收取"),
        QStringLiteral("退回"),
        QStringLiteral("換入"),
        QStringLiteral("退款項目"),
        QStringLiteral("按金額退款"),
        QStringLiteral("已退款合計"),
        QStringLiteral("可退款餘額"),
        QStringLiteral("免稅"),
        nullptr,
    };
    return s;
}

// Returns a copy, so the shared sets keep their null secondary whatever language is asked for. The
// copy can safely outlive the call even when its secondary points at a base set, because those are
// static.
ReceiptStrings ReceiptStrings::forLanguage(ReceiptLanguage language) {
    return labelSetFor(language, english(), chinese());
}

} // namespace glimmerpad::receipt
