/*
 * Builds the receipt of one register session from its report, and holds the English and Chinese
 * labels for it. The body runs in a fixed order: store header and times, sales, money collected,
 * refunds, payments, cash drawer and, on request, staff earnings. As on the report receipts,
 * labels are picked by number through NumberedLayout, but these numbers belong to this file's own
 * lists and mean something else there.
 */
#include "core/receipt/session_receipt_builder.h"

#include "core/receipt/report_receipt_format.h"

namespace glimmerpad::receipt {

// Numbered from 1 by position, so both languages must keep the same order: 10 is "Total Sales" and
// 11 "Total Collected". The leading spaces of label 15 indent it beneath label 14.
const ZReportReceiptStrings& ZReportReceiptStrings::english() {
    static const ZReportReceiptStrings s{{
        QStringLiteral("Opened"), QStringLiteral("Closed"), QStringLiteral("Gross Sales"), QStringLiteral("Discounts"),
        QStringLiteral("Net Sales"), QStringLiteral("Tax"), QStringLiteral("Surcharge"), QStringLiteral("Cash Discount"),
        QStringLiteral("Tips"), QStringLiteral("Total Sales"), QStringLiteral("Total Collected"),
        QStringLiteral("Gift Card Sales"), QStringLiteral("Package sales"),
        QStringLiteral("Package redemptions (non-cash)"), QStringLiteral("  of which Gift Certificates"),
        QStringLiteral("Gift Certificates sold"), QStringLiteral("Gift Certificates redeemed"),
        QStringLiteral("Refunds (period)"), QStringLiteral("Exchange Net (period)"), QStringLiteral("Net Revenue"),
        QStringLiteral("PAYMENTS"), QStringLiteral("Card charged, not booked"),
        QStringLiteral("Other card operations to check"), QStringLiteral("CASH IN DRAWER"),
        QStringLiteral("Starting Cash"), QStringLiteral("Expected cash"), QStringLiteral("Counted cash"),
        QStringLiteral("Variance"), QStringLiteral("Cash in"), QStringLiteral("Cash out"),
        QStringLiteral("STAFF EARNINGS"), QStringLiteral("Sales"), QStringLiteral("Commission"), QStringLiteral("Tips"),
        QStringLiteral("Total"),
    }};
    return s;
}

const ZReportReceiptStrings& ZReportReceiptStrings::chinese() {
    static const ZReportReceiptStrings s{{
        QStringLiteral("開班"), QStringLiteral("結班"), QStringLiteral("毛銷售"), QStringLiteral("折扣"),
        QStringLiteral("淨銷售"), QStringLiteral("稅"), QStringLiteral("附加費"), QStringLiteral("現金折扣"),
        QStringLiteral("小費"), QStringLiteral("銷售總額"), QStringLiteral("實收總額"), QStringLiteral("禮品卡銷售"),
        QStringLiteral("套餐銷售"), QStringLiteral("套餐核銷（非現金）"), QStringLiteral("  其中服務券"),
        QStringLiteral("服務券售出"), QStringLiteral("服務券核銷"), QStringLiteral("期間退款"),
        QStringLiteral("期間交換淨額"), QStringLiteral("淨營收"), QStringLiteral("付款方式"),
        QStringLiteral("刷卡未入帳"), QStringLiteral("其他刷卡動作待確認"), QStringLiteral("現金抽屜"),
        QStringLiteral("起始備用金"), QStringLiteral("應有現金"), QStringLiteral("實點現金"), QStringLiteral("差額"),
        QStringLiteral("現金進金"), QStringLiteral("現金出金"), QStringLiteral("員工業績"), QStringLiteral("銷售"),
        QStringLiteral("佣金"), QStringLiteral("小費"), QStringLiteral("合計"),
    }};
    return s;
}

ZReportReceiptStrings ZReportReceiptStrings::forLanguage(const QString& language) {
    return labelSetFor(receiptLanguageFrom(language), english(), chinese());
}

// The times arrive as finished text. Without closedText the closing line is left out, and
// paymentLabel supplies the printed name of each payment method. Unlike the report receipts, this
// one passes a logo path on to the store header.
ReceiptOps SessionReceiptBuilder::build(const SessionZReport& report, const ZReportReceiptStrings& labels,
                                        const QString& openedText, const std::optional<QString>& closedText,
                                        bool includeStaff, const std::optional<QString>& logoPath,
                                        const QString& storeName, const QString& storeAddress,
                                        const QString& storePhone, const PaymentLabelFunction& paymentLabel) {
    using namespace report_format;
    NumberedLayout<ZReportReceiptStrings> l(labels);
    l.ops = buildStoreHeaderOps(logoPath, storeAddress, storeName, storePhone);
    l.line([&](const ZReportReceiptStrings& s) { return s.label(1) + QStringLiteral(": ") + openedText; });
    if (closedText)
        l.line([&](const ZReportReceiptStrings& s) { return s.label(2) + QStringLiteral(": ") + *closedText; });
    l.rule();

    const RevenueSummary& r = report.revenue;
    // This block prints its rows even at zero, so the sales part has the same shape for each
    // session.
    l.row(3, money(r.grossSales));
    l.row(4, minus(r.discounts));
    l.row(5, money(r.netSales));
    l.row(6, money(r.tax));
    l.row(7, money(r.surcharge));
    l.row(8, minus(r.cashDiscount));
    l.row(9, money(r.tips));
    l.rule();
    // Worked out here rather than read from the report. It starts from net sales, so the discounts
    // row is not subtracted again: 200 net + 16 tax + 6 surcharge - 4 cash discount + 30 tips
    // gives 248.
    l.row(10, money(r.netSales + r.tax + r.surcharge - r.cashDiscount + r.tips), true);
    l.rule();

    l.row(12, money(r.giftCardSales));
    l.row(13, money(r.packageSales));
    if (nonZero(r.packageRedeemedRevenue))
        l.row(14, money(r.packageRedeemedRevenue));
    if (nonZero(r.voucherRedeemedRevenue))
        l.row(15, money(r.voucherRedeemedRevenue));
    // The certificate counts are read from the report itself, not from its revenue part, and a
    // count of zero hides the row.
    if (report.vouchersSoldCount != 0)
        l.row(16, countAndMoney(report.vouchersSoldCount, report.vouchersSoldAmount));
    if (report.vouchersRedeemedCount != 0)
        l.row(17, count(report.vouchersRedeemedCount));
    l.rule();
    l.row(11, money(r.totalCollected), true);

    // Net revenue prints just when there is a refund or an exchange; otherwise the whole block
    // goes, its rule included.
    if (nonZero(r.refundsInPeriod) || nonZero(r.exchangeNetInPeriod)) {
        l.rule();
        if (nonZero(r.refundsInPeriod))
            l.row(18, minus(r.refundsInPeriod));
        if (nonZero(r.exchangeNetInPeriod))
            l.row(19, signedMoney(r.exchangeNetInPeriod));
        l.row(20, money(r.netRevenue), true);
    }
    l.rule();
    l.feed(1);

    l.title(21);
    for (const PaymentMethodRow& m : report.paymentMethods) {
        const TextPair label = paymentLabel(m.method);
        // The amount stands beside the first name; a second name, if any, follows on its own line
        // without repeating the amount.
        l.ops.push_back(RowOp{label.first, money(m.netAmount), false});
        if (label.second)
            l.ops.push_back(TextOp{*label.second, ReceiptAlign::left});
    }
    // Shown apart from the methods above and not added to any of them. Sales carry a count and an
    // amount, the other operations below just a count.
    if (report.unbooked.unbookedCardSalesCount != 0)
        l.row(22, countAndMoney(report.unbooked.unbookedCardSalesCount,
                                Money::fromCents(report.unbooked.unbookedCardSalesCents)));
    if (report.unbooked.unbookedCardOtherCount != 0)
        l.row(23, count(report.unbooked.unbookedCardOtherCount));
    l.rule();
    l.feed(1);

    l.title(24);
    // A session without a starting float prints zero instead of dropping the row.
    l.row(25, money(report.startingFloat.value_or(Money::zero())));
    l.row(26, money(report.expectedCash), true);
    // Until the cash is counted, neither the count nor the variance appears, so an uncounted
    // drawer is not mistaken for one that balances.
    if (report.countedCash) {
        l.row(27, money(*report.countedCash));
        l.row(28, money(report.cashVariance.value_or(Money::zero())), true);
    }
    if (nonZero(report.cashPaidIn))
        l.row(29, money(report.cashPaidIn));
    if (nonZero(report.cashPaidOut))
        l.row(30, minus(report.cashPaidOut));
    // Pushed directly because rule() can only add RuleOp{false}.
    l.ops.push_back(RuleOp{true});
    l.feed(1);

    // With no staff rows the section is skipped even when asked for, so its title never stands
    // alone.
    if (includeStaff && !report.staffEarnings.empty()) {
        l.title(31);
        l.rule();
        // Sales, Commission, Tips, Total: the same order as the cells in the loop.
        l.headerTable({32, 33, 34, 35});
        for (const StaffEarningsRow& s : report.staffEarnings) {
            l.feed(1);
            l.ops.push_back(TextOp{s.staffName, ReceiptAlign::left, true});
            l.table({money(s.totalSales()), money(s.totalCommission()), money(s.tips), money(s.total)});
        }
        l.ops.push_back(RuleOp{true});
    }
    l.feed(2);
    l.ops.push_back(CutOp{});
    // Returning a member of a local does not move by itself, so the move saves a copy of the list.
    return std::move(l.ops);
}

} // namespace glimmerpad::receipt
