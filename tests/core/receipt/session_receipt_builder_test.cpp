/*
 * Checks the closing report of a cash session. closedDay supplies one full set of figures; the
 * tests change or clear some of them, build the receipt through the build helper and look at its
 * rows, its text lines or its last operations. What they pin down is which rows vanish when a
 * value is missing or zero, which stay at zero, and which sign each carries. Two golden receipts
 * cover the complete layout with the staff block.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_method_labels.h"
#include "core/receipt/receipt_ops_fixture.h"
#include "core/receipt/session_receipt_builder.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::receipt {
namespace {

using test::usd;

// A closed session of a busy day, as the cash session routes will hand it over.
SessionZReport closedDay() {
    SessionZReport z;
    z.openedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    z.closedAt = QDateTime(QDate(2026, 3, 5), QTime(19, 30));
    // The figures fit together, so a test that changes one should expect the others to stay as
    // stored. Net sales are 1250.00 − 35.00 = 1215.00; adding tax 96.42, surcharge 4.50 and tips
    // 180.00 and taking off the cash discount 6.00 gives 1489.92; less refunds 20.00 and exchanges
    // 12.50 leaves 1457.42.
    z.revenue = RevenueSummary{.grossSales = usd(1250.00),
                               .discounts = usd(35.00),
                               .netSales = usd(1215.00),
                               .tax = usd(96.42),
                               .surcharge = usd(4.50),
                               .cashDiscount = usd(6.00),
                               .tips = usd(180.00),
                               .totalCollected = usd(1489.92),
                               .giftCardSales = usd(100.00),
                               .refundsInPeriod = usd(20.00),
                               .exchangeNetInPeriod = usd(-12.50),
                               .netRevenue = usd(1457.42),
                               .packageSales = usd(300.00),
                               .packageRedeemedRevenue = usd(90.00),
                               .voucherRedeemedRevenue = usd(45.00)};
    // The net amounts add up to the total collected: 990.00 + 420.42 + 79.50 = 1489.92.
    z.paymentMethods = {
        PaymentMethodRow{.method = "credit_card", .count = 21, .amount = usd(1010.00), .netAmount = usd(990.00)},
        PaymentMethodRow{.method = "cash", .count = 9, .amount = usd(420.42), .netAmount = usd(420.42)},
        PaymentMethodRow{.method = "custom:Venmo", .count = 2, .amount = usd(79.50), .netAmount = usd(79.50)}};
    z.staffEarnings = {StaffEarningsRow{.staffName = "Mia Chen",
                                        .revenue = usd(640.00),
                                        .commission = usd(256.00),
                                        .tips = usd(95.00),
                                        .total = usd(351.00),
                                        .productRevenue = usd(40.00),
                                        .productCommission = usd(4.00)},
                       StaffEarningsRow{.staffName = "陳美玲",
                                        .revenue = usd(575.00),
                                        .commission = usd(230.00),
                                        .tips = usd(85.00),
                                        .total = usd(315.00)}};
    z.startingFloat = usd(200.00);
    z.expectedCash = usd(598.92);
    z.countedCash = usd(595.00);
    // Counted less expected, 595.00 − 598.92; a shortage is negative.
    z.cashVariance = usd(-3.92);
    z.cashPaidIn = usd(50.00);
    z.cashPaidOut = usd(30.00);
    z.vouchersSoldCount = 3;
    z.vouchersSoldAmount = usd(150.00);
    z.vouchersRedeemedCount = 1;
    // Two charges worth 4500 cents, and one other operation to check.
    z.unbooked = UnbookedCardTotals{2, 4500, 1};
    return z;
}

ReceiptOps build(const SessionZReport& z, const QString& language, bool staff,
                 std::optional<QString> closed = QStringLiteral("03/05/2026 07:30 PM")) {
    // The payment labels come from a callback, so it has to use the same language as the strings
    // or the receipt would mix the two.
    const ReceiptLanguage lang = receiptLanguageFrom(language);
    return SessionReceiptBuilder::build(z, ZReportReceiptStrings::forLanguage(language), "03/05/2026 09:00 AM", closed,
                                        staff, std::nullopt, "Lotus Nails", "12 Main St, Springfield, IL 62704",
                                        "2175550100", [lang](const QString& m) { return receiptPaymentLabel(m, lang); });
}

TEST(SessionReceipt, OpenSessionWithoutCountShowsNoCloseCountOrVariance) {
    // An open session lacks both the closing time in the data and the closing text passed to
    // build, so both are removed.
    SessionZReport z = closedDay();
    z.closedAt.reset();
    z.countedCash.reset();
    z.cashVariance.reset();
    z.startingFloat.reset();
    const ReceiptOps ops = build(z, "en", true, std::nullopt);
    EXPECT_TRUE(test::lineTexts(ops).contains("Opened: 03/05/2026 09:00 AM"));
    EXPECT_TRUE(test::lineTexts(ops).filter("Closed").isEmpty());
    const QStringList r = test::rowTexts(ops);
    // A missing starting float still prints, as zero, while a missing count or variance drops its
    // row.
    EXPECT_TRUE(r.contains("Starting Cash = $0.00"));
    EXPECT_TRUE(r.contains("Expected cash = $598.92"));
    EXPECT_TRUE(r.filter("Counted").isEmpty());
    EXPECT_TRUE(r.filter("Variance").isEmpty());
}

TEST(SessionReceipt, FiguresPrintWithTheirSigns) {
    SessionZReport z = closedDay();
    // Zeros must not hide these rows, and the discounts keep their minus sign even then.
    z.revenue.discounts = usd(0);
    z.revenue.cashDiscount = usd(0);
    z.revenue.tax = usd(0);
    const QStringList r = test::rowTexts(build(z, "en", false));
    // Total Sales follows the changed parts, 1215.00 + 4.50 + 180.00 = 1399.50, while Total
    // Collected prints the stored 1489.92.
    for (const char* expected : {"Discounts = -$0.00", "Cash Discount = -$0.00", "Tax = $0.00",
                                 "Exchange Net (period) = -$12.50", "Refunds (period) = -$20.00",
                                 "Gift Certificates sold = 3 · $150.00", "Gift Certificates redeemed = 1",
                                 "Card charged, not booked = 2 · $45.00", "Other card operations to check = 1",
                                 "Venmo = $79.50", "Cash out = -$30.00", "Variance = -$3.92",
                                 "Total Sales = $1,399.50", "Total Collected = $1,489.92"})
        EXPECT_TRUE(r.contains(QString::fromUtf8(expected))) << expected << "\n" << r.join("\n").toStdString();

    z.revenue.exchangeNetInPeriod = usd(3);
    EXPECT_TRUE(test::rowTexts(build(z, "en", false)).contains("Exchange Net (period) = +$3.00"));
    // Without an exchange its row goes, but the refunds alone keep Net Revenue, which prints the
    // stored figure and is not recomputed.
    z.revenue.exchangeNetInPeriod = usd(0);
    const QStringList refundsOnly = test::rowTexts(build(z, "en", false));
    EXPECT_TRUE(refundsOnly.filter("Exchange").isEmpty());
    EXPECT_TRUE(refundsOnly.contains("Net Revenue = $1,457.42"));
    // With neither refunds nor exchanges Net Revenue has nothing to explain and goes as well.
    z.revenue.refundsInPeriod = usd(0);
    EXPECT_TRUE(test::rowTexts(build(z, "en", false)).filter("Net Revenue").isEmpty());
}

TEST(SessionReceipt, StaffBlockOnlyWhenAskedAndThereIsStaff) {
    const ReceiptOps tail{RuleOp{true}, FeedOp{1}, FeedOp{2}, CutOp{}};
    SessionZReport noStaff = closedDay();
    noStaff.staffEarnings.clear();
    // Two separate reasons to leave the block out: staff not asked for, and asked for with none to
    // list.
    for (const ReceiptOps& ops : {build(closedDay(), "en", false), build(noStaff, "en", true)}) {
        // Stops the test before the iterator arithmetic below could step outside a shorter list.
        ASSERT_GE(ops.size(), tail.size());
        EXPECT_EQ(ReceiptOps(ops.end() - 4, ops.end()), tail);
        EXPECT_TRUE(test::lineTexts(ops).filter("STAFF").isEmpty());
    }
}

TEST(SessionReceipt, GoldenZReports) {
    const auto print = [](const ReceiptOps& ops) { return test::renderEscPos(ReceiptEncoder::encode(ops)); };
    test::expectGoldenReceipt("z_report_en_full", print(build(closedDay(), "en", true)));
    test::expectGoldenReceipt("z_report_both_full", print(build(closedDay(), "both", true)));
}

} // namespace
} // namespace glimmerpad::receipt
