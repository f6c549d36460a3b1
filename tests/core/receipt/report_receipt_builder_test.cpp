/*
 * Checks the operation lists that the report builders produce, from revenue and payments to gift
 * cards. Most tests build a report from a small summary, strip the common frame with bodyOf and
 * compare the body exactly, so an extra or missing row fails; others look for single rows in the
 * described operations. The last test sends three reports through the encoder and compares the
 * rendered text with golden receipts. Store name, address and phone are shared by all builds,
 * because bodyOf measures the header from the same values.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_ops_fixture.h"
#include "core/receipt/report_receipt_builder.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::receipt {
namespace {

using test::usd;

const QString kStore = "Lotus Nails";
const QString kAddress = "12 Main St, Springfield, IL 62704";
const QString kPhone = "2175550100";

ReportReceiptStrings labels(const QString& language) {
    return ReportReceiptStrings::forLanguage(language);
}

// The operations between the frame's head (header, title, range, rule) and its tail (feed 2, cut).
ReceiptOps bodyOf(const ReceiptOps& ops, const QString& language = "en") {
    // The title takes two lines in both languages and one otherwise; the range and the rule add
    // two more. The language given here must therefore be the one the report was built with, or
    // the body starts one operation off. The range keeps its place in the count even when a test
    // passes it empty.
    const size_t head = buildStoreHeaderOps(std::nullopt, kAddress, kStore, kPhone).size() + (language == "both" ? 2 : 1) + 2;
    EXPECT_GE(ops.size(), head + 2);
    // Checking the tail before cutting it off keeps a changed ending from slipping into the body
    // unnoticed.
    EXPECT_EQ(ReceiptOps(ops.end() - 2, ops.end()), (ReceiptOps{FeedOp{2}, CutOp{}}));
    return ReceiptOps(ops.begin() + long(head), ops.end() - 2);
}

TEST(ReportReceipt, QuietDayRevenueHasOnlyTheAlwaysPrintedRows) {
    // Discounts, tax, tips and refunds stay at their defaults, and the exact comparison below
    // proves that such rows are left out rather than printed as zero.
    const RevenueSummary r{.grossSales = usd(480),
                           .netSales = usd(480),
                           .totalCollected = usd(480),
                           .ticketCount = 9,
                           .netRevenue = usd(480)};
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::revenue(r, labels("en"), "03/05/2026", kStore, kAddress, kPhone)),
              (ReceiptOps{RowOp{"Gross sales", "$480.00"}, RowOp{"Net sales", "$480.00"}, RuleOp{},
                          RowOp{"Total collected", "$480.00", true}, RowOp{"NET REVENUE", "$480.00", true},
                          RowOp{"Tickets", "9"}}));
    RevenueSummary exchanged = r;
    exchanged.exchangeNetInPeriod = usd(-4);
    // The raw string needs the x delimiter, because the label ends in a bracket followed by a
    // quote, which would close a plain raw string too early.
    EXPECT_TRUE(test::describedOps(ReportReceiptBuilder::revenue(exchanged, labels("en"), "", kStore, kAddress, kPhone))
                    .contains(R"x(Row() "Exchange (net)" | "-$4.00")x"));
    // A positive net carries an explicit plus, so the direction of the exchange can be read from
    // the row.
    exchanged.exchangeNetInPeriod = usd(4);
    EXPECT_TRUE(test::describedOps(ReportReceiptBuilder::revenue(exchanged, labels("en"), "", kStore, kAddress, kPhone))
                    .contains(R"x(Row() "Exchange (net)" | "+$4.00")x"));
}

TEST(ReportReceipt, PaymentsNameCustomTendersAndTotalTheNetAmounts) {
    // Only the net amounts are set, so the total of 150.50 can come from nowhere else: 100.00 +
    // 50.50.
    const std::vector<PaymentMethodRow> rows{
        {.method = "cash", .count = 4, .fraction = 0.6644, .netAmount = usd(100)},
        {.method = "custom:Venmo", .count = 1, .fraction = 0.3356, .netAmount = usd(50.5)}};
    // Shares are rounded to one decimal, 0.6644 to 66.4% and 0.3356 to 33.6%. Each method has a
    // title line and then its figures under the shared column heads.
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::payments(rows, labels("en"), "03/05/2026", kStore, kAddress, kPhone)),
              (ReceiptOps{TableRowOp{{"Count", "Share", "Amount"}, true}, RuleOp{}, FeedOp{1},
                          TextOp{"Cash", ReceiptAlign::left, true}, TableRowOp{{"4", "66.4%", "$100.00"}}, FeedOp{1},
                          TextOp{"Venmo", ReceiptAlign::left, true}, TableRowOp{{"1", "33.6%", "$50.50"}}, RuleOp{},
                          RowOp{"TOTAL", "$150.50", true}}));
    const QStringList both = test::describedOps(ReportReceiptBuilder::payments(rows, labels("both"), "", kStore, kAddress, kPhone));
    EXPECT_EQ(both.filter("Venmo").size(), 2) << "a custom tender stands on both title lines";
}

TEST(ReportReceipt, EmptySectionsSayNoData) {
    const TextOp noData{"No data for this period", ReceiptAlign::center};
    // With no rows the column heads, rules and total go too, and the notice is the whole body.
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::payments({}, labels("en"), "", kStore, kAddress, kPhone)), ReceiptOps{noData});
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::salesDetail({}, labels("en"), "", kStore, kAddress, kPhone)), ReceiptOps{noData});
    // Voids differ from the other empty sections: the count and total still follow the notice, at
    // zero.
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::voids({}, labels("en"), "", kStore, kAddress, kPhone)),
              (ReceiptOps{noData, RuleOp{}, RowOp{"Count", "0"}, RowOp{"TOTAL", "$0.00", true}}));
    // In both languages the notice becomes two lines, Chinese first, and bodyOf has to skip the
    // longer title.
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::payments({}, labels("both"), "", kStore, kAddress, kPhone), "both"),
              (ReceiptOps{TextOp{"此期間無資料", ReceiptAlign::center}, noData}));
}

TEST(ReportReceipt, SectionRowsReadAsTheyShould) {
    // The first ticket has no order number and is named by its id, 17. The second has both, and
    // order number 1042 wins over id 18. The customer name and the reason line appear only where
    // they are set.
    const VoidedTicketsSummary voids{
        .count = 2,
        .totalAmount = usd(65),
        .tickets = {
            {.id = 17, .amount = usd(20)},
            {.id = 18, .orderNumber = 1042, .amount = usd(45), .reason = "Duplicate", .customerName = "Ann Lee"}}};
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::voids(voids, labels("en"), "", kStore, kAddress, kPhone)),
              (ReceiptOps{RowOp{"Ticket #17", "$20.00"}, RowOp{"Ticket #1042 Ann Lee", "$45.00"},
                          TextOp{"  Void Reason: Duplicate"}, RuleOp{}, RowOp{"Count", "2"}, RowOp{"TOTAL", "$65.00", true}}));

    // The commission column joins both kinds, 80.00 + 2.00 = 82.00, while the revenue column stays
    // at the 200.00 given. Product sales are spelled out on a line of their own.
    const std::vector<StaffEarningsRow> staff{{.staffName = "Mia",
                                               .services = 3,
                                               .revenue = usd(200),
                                               .commission = usd(80),
                                               .tips = usd(30),
                                               .total = usd(112),
                                               .productRevenue = usd(20),
                                               .productCommission = usd(2)}};
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::staffEarnings(staff, labels("en"), "", kStore, kAddress, kPhone)),
              (ReceiptOps{TableRowOp{{"Revenue", "comm", "Tips", "TOTAL"}, true}, RuleOp{}, FeedOp{1},
                          TextOp{"Mia", ReceiptAlign::left, true}, TextOp{"  3 SERVICES"},
                          TableRowOp{{"$200.00", "$82.00", "$30.00", "$112.00"}},
                          TextOp{"  PRODUCTS: Revenue $20.00 - comm $2.00"}, RuleOp{}, RowOp{"TOTAL", "$112.00", true}}));

    // Attendance prints decimal hours, 135 ÷ 60 = 2.25. A person without minutes is still listed,
    // at 0.00 h.
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::attendance({{.staffName = "Mia", .totalMinutes = 135}, {.staffName = "Bo"}},
                                                      labels("en"), "", kStore, kAddress, kPhone)),
              (ReceiptOps{RowOp{"Mia", "2.25 h"}, RowOp{"Bo", "0.00 h"}, RuleOp{}, RowOp{"TOTAL", "2.25 h", true}}));
    // Labor cost writes the time as hours and minutes, not as the decimal hours used for
    // attendance.
    EXPECT_TRUE(
        test::describedOps(ReportReceiptBuilder::laborCost({{.staffName = "Mia", .minutes = 60, .totalCost = usd(15)}},
                                                           labels("en"), "", kStore, kAddress, kPhone))
            .contains(R"(Table(right) "1h 0m" | "$0.00" | "$15.00")"));
    // The cancel rate is printed as supplied, 0.125 as 12.5%. It is not worked out from the
    // counts, which are all zero here.
    EXPECT_EQ(bodyOf(ReportReceiptBuilder::appointments({.cancelRate = 0.125}, labels("en"), "", kStore, kAddress, kPhone)),
              (ReceiptOps{RowOp{"Scheduled", "0"}, RowOp{"Checked-in", "0"}, RowOp{"Completed", "0"},
                          RowOp{"Cancelled", "0"}, RowOp{"No-show", "0"}, RuleOp{}, RowOp{"TOTAL", "0", true},
                          RowOp{"Completion rate", "0.0%"}, RowOp{"Cancel rate", "12.5%"}, RowOp{"No-show rate", "0.0%"}}));
}

TEST(ReportReceipt, CustomersAndGiftCardsChooseWhatToList) {
    // Ann and Bea stand in different lists, so the name in the output shows which list was chosen.
    const CustomerAnalytics c{.newCount = 4,
                              .returningCount = 9,
                              .periodTop = {{.name = "Ann", .spend = usd(300)}},
                              .ltvTop = {{.name = "Bea", .spend = usd(4200)}}};
    // A null tab falls back to the period list.
    for (const QString& tab : {QString("period"), QString()}) {
        const QStringList out = test::describedOps(ReportReceiptBuilder::customers(c, tab, labels("en"), "", kStore, kAddress, kPhone));
        EXPECT_TRUE(out.contains(R"(Text(left,bold) "TOP SPENDERS")"));
        EXPECT_TRUE(out.contains(R"(Row() "Ann" | "$300.00")"));
    }
    const QStringList ltv = test::describedOps(ReportReceiptBuilder::customers(c, "ltv", labels("en"), "", kStore, kAddress, kPhone));
    EXPECT_TRUE(ltv.contains(R"(Text(left,bold) "TOP LIFETIME VALUE")"));
    EXPECT_TRUE(ltv.contains(R"(Row() "Bea" | "$4,200.00")"));

    // The e-gift summary is present but all zero, which is a different case from having none at
    // all.
    GiftCardSummary g{.adjustAmount = usd(0), .egift = EgiftReportSummary{}};
    // Ten cards, GC0 to GC9, are twice as many as the report lists.
    for (int i = 0; i < 10; ++i)
        g.topCards.push_back({.code = QString("GC%1").arg(i), .currentBalance = usd(10.0 * i)});
    QStringList out = test::describedOps(ReportReceiptBuilder::giftCards(g, labels("en"), "", kStore, kAddress, kPhone));
    // A zero adjustment is still printed and takes the plus sign.
    EXPECT_TRUE(out.contains(R"(Row() "Adjust" | "+$0.00")"));
    EXPECT_EQ(out.filter("GC").size(), 5);
    EXPECT_TRUE(out.filter("E-GIFT").isEmpty()) << "an all-zero e-gift summary prints nothing";
    // One non-zero figure is enough to bring back the whole e-gift block, including its rows at
    // zero. The value is in cents, so 1250 prints as $12.50.
    g.egift->pendingCents = 1250;
    out = test::describedOps(ReportReceiptBuilder::giftCards(g, labels("en"), "", kStore, kAddress, kPhone));
    // Only the end of the described row is matched, and a count of one also catches a row printed
    // twice.
    for (const char* row : {R"("Returned to card" | "$0.00")", R"("Return in progress" | "$12.50")",
                            R"("Return failed" | "$0.00")", R"("Paid back in cash" | "$0.00")"})
        EXPECT_EQ(out.filter(row).size(), 1) << row;
    EXPECT_EQ(out.filter(R"("Redeemed" | "$0.00")").size(), 2) << "store cards and e-gift cards each have one";
}

// Going through the encoder and back to text lets the golden receipts cover the encoding as well
// as the builder.
QString reportPrinted(const ReceiptOps& ops) {
    return test::renderEscPos(ReceiptEncoder::encode(ops));
}

TEST(ReportReceipt, GoldenReportReceipts) {
    // Chinese and Latin names are mixed because their characters differ in printed width, which
    // the column layout has to allow for.
    const SalesDetail sales{.services = {{.name = "Gel Manicure", .count = 12, .revenue = usd(420)},
                                         {.name = "凝膠卸甲", .count = 5, .revenue = usd(75)}},
                            .products = {{.name = "Cuticle Oil", .qtySold = 3, .revenue = usd(36)}}};
    test::expectGoldenReceipt("report_sales_detail_both",
                              reportPrinted(ReportReceiptBuilder::salesDetail(sales, labels("both"), "03/01/2026 - 03/05/2026",
                                                                        kStore, kAddress, kPhone)));
    // The first group's commission of 14.00 is taken back by its refund line, so the total is
    // 14.00 + 20.25 − 14.00 = 20.25. With the 6.00 of tips that makes 26.25. The first group has
    // no order number and the second has one, so both ways of naming a ticket are present.
    const StaffEarningsDetail detail{
        .staffName = "Mia Chen",
        .groups =
            {{.ticketId = 77,
              .saleDate = QDateTime(QDate(2026, 3, 5), QTime(14, 0)),
              .lines = {{.serviceName = "Gel Manicure", .commissionRate = 0.4, .commission = usd(14)}},
              .tipShare = usd(6),
              .subtotal = usd(20),
              .refundLines = {{.serviceName = "Gel Manicure", .commissionRate = 0.4, .reversedCommission = usd(14)}}},
             {.ticketId = 78,
              .orderNumber = 1043,
              .saleDate = QDateTime(QDate(2026, 3, 5), QTime(16, 0)),
              .lines = {{.serviceName = "Spa Pedicure", .commissionRate = 0.45, .commission = usd(20.25)}},
              .subtotal = usd(20.25)}},
        .totalCommission = usd(20.25),
        .totalTips = usd(6),
        .total = usd(26.25)};
    test::expectGoldenReceipt("report_staff_earnings_detail_en",
                              reportPrinted(ReportReceiptBuilder::staffEarningsDetail(detail, labels("en"), "03/05/2026", kStore,
                                                                                kAddress, kPhone)));
    // The refunds account for the gap between collected and net revenue: 1489.92 − 20.00 =
    // 1469.92.
    const RevenueSummary revenue{.grossSales = usd(1250),
                                 .discounts = usd(35),
                                 .netSales = usd(1215),
                                 .tax = usd(96.42),
                                 .tips = usd(180),
                                 .totalCollected = usd(1489.92),
                                 .ticketCount = 31,
                                 .refundsInPeriod = usd(20),
                                 .netRevenue = usd(1469.92),
                                 .forfeitedDepositIncome = usd(25),
                                 .vouchersSoldCount = 3,
                                 .vouchersSoldAmount = usd(150)};
    test::expectGoldenReceipt("report_revenue_zh",
                              reportPrinted(ReportReceiptBuilder::revenue(revenue, labels("zh"), "03/05/2026", kStore, kAddress, kPhone)));
}

} // namespace
} // namespace glimmerpad::receipt
