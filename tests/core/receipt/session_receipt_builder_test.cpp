#include "core/receipt/escpos_text_fixture.h"
#include "core/receipt/receipt_ops_fixture.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_method_labels.h"
#include "core/receipt/session_receipt_builder.h"

#include <gtest/gtest.h>

namespace glimmerpad::receipt {
namespace {

// A closed session of a busy day, as the cash session routes will hand it over.
SessionZReport closedDay() {
    SessionZReport z;
    z.openedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    z.closedAt = QDateTime(QDate(2026, 3, 5), QTime(19, 30));
    z.revenue = RevenueSummary{.grossSales = 1250.00,
                               .discounts = 35.00,
                               .netSales = 1215.00,
                               .tax = 96.42,
                               .surcharge = 4.50,
                               .cashDiscount = 6.00,
                               .tips = 180.00,
                               .totalCollected = 1489.92,
                               .giftCardSales = 100.00,
                               .refundsInPeriod = 20.00,
                               .exchangeNetInPeriod = -12.50,
                               .netRevenue = 1457.42,
                               .packageSales = 300.00,
                               .packageRedeemedRevenue = 90.00,
                               .voucherRedeemedRevenue = 45.00};
    z.paymentMethods = {PaymentMethodRow{.method = "credit_card", .count = 21, .amount = 1010.00, .netAmount = 990.00},
                        PaymentMethodRow{.method = "cash", .count = 9, .amount = 420.42, .netAmount = 420.42},
                        PaymentMethodRow{.method = "custom:Venmo", .count = 2, .amount = 79.50, .netAmount = 79.50}};
    z.staffEarnings = {StaffEarningsRow{.staffName = "Mia Chen", .revenue = 640.00, .commission = 256.00, .tips = 95.00,
                                        .total = 351.00, .productRevenue = 40.00, .productCommission = 4.00},
                       StaffEarningsRow{.staffName = "陳美玲", .revenue = 575.00, .commission = 230.00, .tips = 85.00,
                                        .total = 315.00}};
    z.startingFloat = 200.00;
    z.expectedCash = 598.92;
    z.countedCash = 595.00;
    z.cashVariance = -3.92;
    z.cashPaidIn = 50.00;
    z.cashPaidOut = 30.00;
    z.vouchersSoldCount = 3;
    z.vouchersSoldAmount = 150.00;
    z.vouchersRedeemedCount = 1;
    z.unbooked = UnbookedCardTotals{2, 4500, 1};
    return z;
}

ReceiptOps build(const SessionZReport& z, const QString& language, bool staff,
                 std::optional<QString> closed = QStringLiteral("03/05/2026 07:30 PM")) {
    const ReceiptLanguage lang = receiptLanguageFrom(language);
    return SessionReceiptBuilder::build(z, ZReportReceiptStrings::forLanguage(language), "03/05/2026 09:00 AM", closed,
                                        staff, std::nullopt, "Lotus Nails", "12 Main St, Springfield, IL 62704",
                                        "2175550100", [lang](const QString& m) { return receiptPaymentLabel(m, lang); });
}

TEST(SessionReceipt, OpenSessionWithoutCountShowsNoCloseCountOrVariance) {
    SessionZReport z = closedDay();
    z.closedAt.reset();
    z.countedCash.reset();
    z.cashVariance.reset();
    z.startingFloat.reset();
    const ReceiptOps ops = build(z, "en", true, std::nullopt);
    EXPECT_TRUE(test::lineTexts(ops).contains("Opened: 03/05/2026 09:00 AM"));
    EXPECT_TRUE(test::lineTexts(ops).filter("Closed").isEmpty());
    const QStringList r = test::rowTexts(ops);
    EXPECT_TRUE(r.contains("Starting Cash = $0.00"));
    EXPECT_TRUE(r.contains("Expected cash = $598.92"));
    EXPECT_TRUE(r.filter("Counted").isEmpty());
    EXPECT_TRUE(r.filter("Variance").isEmpty());
}

TEST(SessionReceipt, FiguresPrintWithTheirSigns) {
    SessionZReport z = closedDay();
    z.revenue.discounts = 0;
    z.revenue.cashDiscount = 0;
    z.revenue.tax = 0;
    const QStringList r = test::rowTexts(build(z, "en", false));
    for (const char* expected : {"Discounts = -$0.00", "Cash Discount = -$0.00", "Tax = $0.00",
                                 "Exchange Net (period) = -$12.50", "Refunds (period) = -$20.00",
                                 "Gift Certificates sold = 3 · $150.00", "Gift Certificates redeemed = 1",
                                 "Card charged, not booked = 2 · $45.00", "Other card operations to check = 1",
                                 "Venmo = $79.50", "Cash out = -$30.00", "Variance = -$3.92",
                                 "Total Sales = $1,399.50", "Total Collected = $1,489.92"})
        EXPECT_TRUE(r.contains(QString::fromUtf8(expected))) << expected << "\n" << r.join("\n").toStdString();

    z.revenue.exchangeNetInPeriod = 3;
    EXPECT_TRUE(test::rowTexts(build(z, "en", false)).contains("Exchange Net (period) = +$3.00"));
    z.revenue.exchangeNetInPeriod = 0;
    const QStringList refundsOnly = test::rowTexts(build(z, "en", false));
    EXPECT_TRUE(refundsOnly.filter("Exchange").isEmpty());
    EXPECT_TRUE(refundsOnly.contains("Net Revenue = $1,457.42"));
    z.revenue.refundsInPeriod = 0;
    EXPECT_TRUE(test::rowTexts(build(z, "en", false)).filter("Net Revenue").isEmpty());
}

TEST(SessionReceipt, StaffBlockOnlyWhenAskedAndThereIsStaff) {
    const ReceiptOps tail{RuleOp{true}, FeedOp{1}, FeedOp{2}, CutOp{}};
    SessionZReport noStaff = closedDay();
    noStaff.staffEarnings.clear();
    for (const ReceiptOps& ops : {build(closedDay(), "en", false), build(noStaff, "en", true)}) {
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
