// The report PDFs: the rows each money document prints, the frame's range label, and documents read
// back with Qt Pdf (a Chinese store name, a header block on every page of a long table).

#include "features/reporting/data/report_pdf_builder.h"
#include "pdf_text.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::reporting;
using utils::date_range::DateRange;

namespace {

// The cast cuts towards zero, so half a cent is added first, in the direction of the sign. Without
// it 1.15 would become 114 cents, because the product falls just short of 115; -12.5 gives
// -1250.5, which cuts to -1250.
Money usd(double dollars) {
    return Money::fromCents(static_cast<std::int64_t>(dollars * 100 + (dollars < 0 ? -0.5 : 0.5)));
}

QStringList labels(const PdfRows& rows) {
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(0);
    return out;
}

// Takes the first row with that label. A missing row gives a text of its own, so it can't be
// mistaken for a row whose value is empty.
QString valueOf(const PdfRows& rows, const QString& label) {
    for (const QStringList& r : rows)
        if (r.value(0) == label)
            return r.value(1);
    return QStringLiteral("<no row>");
}

// Both days are included whole, from midnight of the first to the last second of the second.
DateRange days(QDate from, QDate to) {
    return DateRange(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)));
}

// The figures agree with each other: 1234.50 - 34.50 = 1200 net, and 1200 + 96 tax + 40 tips =
// 1336 collected. Surcharge, cash discount, refunds and deposits are left at their defaults, so a
// test adds only what it is about.
reports::RevenueSummary sampleRevenue() {
    reports::RevenueSummary r;
    r.grossSales = usd(1234.5);
    r.discounts = usd(34.5);
    r.netSales = usd(1200);
    r.tax = usd(96);
    r.tips = usd(40);
    r.totalCollected = usd(1336);
    r.netRevenue = usd(1336);
    r.ticketCount = 17;
    return r;
}

// Only cash gets a label of its own; other methods pass through unchanged, so their keys can be
// looked for in the document.
QString methodLabel(const QString& method) {
    return method == u"cash" ? QStringLiteral("Cash") : method;
}

} // namespace

TEST(ReportPdf, RowsOfTheMoneyDocuments) {
    const PdfMoney money = reportPdfMoney;
    reports::RevenueSummary plain = sampleRevenue();
    const PdfRows revenue = ReportPdfBuilder::revenueTableRows(plain, money);
    // Comparing the whole list fixes the order of the rows as well as their presence.
    EXPECT_EQ(labels(revenue), (QStringList{"Gross sales", "Discounts", "Net sales", "Tax", "Surcharge", "Cash Discount",
                                            "Tips", "Gift card sales", "Package sales", "Total collected",
                                            "Net revenue", "Tickets"}))
        << "no refunds, no exchange, no deposits: no rows of theirs, but the net revenue";
    EXPECT_EQ(valueOf(revenue, "Gross sales"), "$1,234.50");
    EXPECT_EQ(valueOf(revenue, "Discounts"), "-$34.50");
    EXPECT_EQ(valueOf(revenue, "Cash Discount"), "-$0.00") << "a deduction always carries its minus here";
    EXPECT_EQ(valueOf(revenue, "Tickets"), "17");
    // The close-out rows take their sales total from the caller. Here it is 1200 + 96 + 0 - 0 + 40
    // = 1336.00.
    const Money total = plain.netSales + plain.tax + plain.surcharge - plain.cashDiscount + plain.tips;
    const PdfRows closeout = ReportPdfBuilder::closeoutRevenueTableRows(plain, money, total);
    // Without adjustments in the period the close-out leaves out its net revenue row, unlike the
    // revenue document above.
    EXPECT_FALSE(labels(closeout).contains("Net Revenue"));
    EXPECT_FALSE(labels(closeout).contains("Refunds (period)"));
    EXPECT_EQ(valueOf(closeout, "Total Sales"), "$1,336.00");

    // The period's adjustments, with the sign of the exchange.
    struct Case {
        double exchange;
        const char* shown;
    };
    // The exchange shows its sign in both directions, a plus included, whereas refunds are given
    // as a positive 20 and printed with a minus.
    for (const Case c : {Case{-12.5, "-$12.50"}, Case{12.5, "+$12.50"}}) {
        reports::RevenueSummary r = sampleRevenue();
        r.exchangeNetInPeriod = usd(c.exchange);
        r.refundsInPeriod = usd(20);
        r.forfeitedDepositIncome = usd(25);
        r.vouchersSoldCount = 3;
        r.vouchersSoldAmount = usd(150);
        const PdfRows rows = ReportPdfBuilder::revenueTableRows(r, money);
        EXPECT_EQ(valueOf(rows, "Exchange (net)"), c.shown);
        EXPECT_EQ(valueOf(rows, "Refunds"), "-$20.00");
        EXPECT_EQ(valueOf(rows, "Forfeited deposit income"), "$25.00");
        EXPECT_EQ(valueOf(rows, "Gift Certificates sold"), QString::fromUtf8("3 · $150.00"));
        const PdfRows z = ReportPdfBuilder::closeoutRevenueTableRows(r, money, total);
        EXPECT_EQ(valueOf(z, "Exchange Net (period)"), c.shown);
        // Refunds and exchange are set, but netRevenue still holds the sample's 1336, and that is
        // what is printed: the row isn't worked out again from the adjustments.
        EXPECT_EQ(valueOf(z, "Net Revenue"), "$1,336.00");
        EXPECT_EQ(labels(z).indexOf("Gift Certificates sold"), labels(z).indexOf("Total Collected") - 1);
    }

    // A refund amount without a refund count shows a dash in both refund columns.
    reports::PaymentMethodRow cash;
    cash.method = "cash";
    cash.amount = usd(300);
    cash.count = 4;
    cash.refundsAmount = usd(10);
    cash.netAmount = usd(290);
    // Differs from cash in the method and the refund count only, so the change from dashes to
    // -$10.00 and 2 comes from the count.
    reports::PaymentMethodRow card = cash;
    card.method = "card";
    card.refundsCount = 2;
    const PdfRows payments = ReportPdfBuilder::paymentsTableRows({cash, card}, money, methodLabel);
    // One header row and one row for each of the two methods.
    ASSERT_EQ(payments.size(), 3u);
    EXPECT_EQ(payments[0], (QStringList{"Method", "Sales", "Count", "Refunds", "Refunds Count", "Net"}));
    EXPECT_EQ(payments[1], (QStringList{"Cash", "$300.00", "4", QString(QChar(0x2014)), QString(QChar(0x2014)), "$290.00"}));
    EXPECT_EQ(payments[2].mid(3, 2), (QStringList{"-$10.00", "2"}));

    // The memo of unbooked card charges: none, one or both rows.
    EXPECT_TRUE(ReportPdfBuilder::closeoutMemoRows({}, money).empty());
    reports::UnbookedCardTotals memo;
    memo.unbookedCardSalesCount = 2;
    memo.unbookedCardSalesCents = 4550;
    memo.unbookedCardOtherCount = 1;
    // The first line joins count and amount, 4550 cents as $45.50; the second has a count alone.
    EXPECT_EQ(ReportPdfBuilder::closeoutMemoRows(memo, money),
              (PdfRows{{"Card charged, not booked", QString::fromUtf8("2 · $45.50")},
                       {"Other card operations to check", "1"}}));
    reports::StaffEarningsRow mona;
    mona.staffName = "Mona";
    const PdfBody zBody = ReportPdfBuilder::closeoutBody("2026-03-05", methodLabel, money, {cash}, plain, {mona}, {});
    // Spaces of other sizes may still be there; only the 6-point one goes with the memo table.
    EXPECT_TRUE(std::none_of(zBody.begin(), zBody.end(), [](const PdfBlock& b) {
        return b.kind == PdfBlock::Kind::space && b.points == 6;
    })) << "no memo: no memo table and no 6-point space";

    // Gift cards: a zero adjustment reads +$0.00; no e-gift block without e-gift figures.
    reports::GiftCardSummary cards;
    // An e-gift part that is present but all zero counts as no activity and gives no rows.
    cards.egift = reports::EgiftReportSummary{};
    EXPECT_TRUE(ReportPdfBuilder::egiftTableRows(cards, money).empty());
    const PdfBody cardBody = ReportPdfBuilder::giftCardsBody(cards, money);
    ASSERT_EQ(cardBody.size(), 1u) << "no top cards and no e-gift activity: the first table alone";
    EXPECT_EQ(valueOf(cardBody[0].rows, "Adjust"), "+$0.00");
    cards.egift->pendingCents = 1250;
    EXPECT_EQ(valueOf(ReportPdfBuilder::egiftTableRows(cards, money), "Return in progress"), "$12.50");

    reports::DiscountSummary discounts;
    discounts.totalDiscount = usd(12);
    discounts.ticketsWithDiscount = 3;
    // Manual and cash discount keep their rows at zero, and with their minus sign, so the table
    // has the same four rows here as it would with amounts.
    EXPECT_EQ(ReportPdfBuilder::discountsTableRows(discounts, money),
              (PdfRows{{"Manual", "-$0.00"}, {"Cash Discount", "-$0.00"}, {"Total discount", "-$12.00"},
                       {"Tickets w/ discount", "3"}}));
}

TEST(ReportPdf, TheRangeLabelNamesOneDayOnceAndALongerRangeByBothEnds) {
    // The two ends differ in time, 00:00 and 23:59:59, so the label has to compare days and not
    // moments.
    EXPECT_EQ(ReportPdfBuilder::rangeLabel(days(QDate(2026, 3, 5), QDate(2026, 3, 5))), "03/05/2026");
    EXPECT_EQ(ReportPdfBuilder::rangeLabel(days(QDate(2026, 3, 1), QDate(2026, 3, 31))), "03/01/2026 - 03/31/2026");
}

TEST(ReportPdf, ARevenueDocumentForAChineseStoreReadsBackWithTheNameAndTheFigures) {
    // The checks on the Chinese name need a face that has its characters, so a missing font stops
    // the test here with its cause, before the text comparisons fail without one.
    ASSERT_FALSE(reportPdfFace().fallback) << "Noto Sans CJK SC is installed (scripts/setup.sh)";
    const ReportPdfDocument doc = test::waitFor(ReportPdfBuilder::revenue(
        sampleRevenue(), reportPdfMoney, QStringLiteral("美髮沙龍"), days(QDate(2026, 3, 1), QDate(2026, 3, 31))));
    EXPECT_TRUE(doc.bytes.startsWith("%PDF-"));
    EXPECT_EQ(doc.title, "Revenue Report");
    // The file name writes its dates with dashes, since a slash would separate folders.
    EXPECT_EQ(doc.fileName, "revenue_03-01-2026_03-31-2026.pdf");
    EXPECT_EQ(test::pdfPageCount(doc.bytes), 1);
    const QString text = test::pdfText(doc.bytes);
    // The expected texts are put through pdfForm so that they have the same form as the text read
    // back from the page.
    for (const char* expected : {"美髮沙龍", "Revenue Report", "03/01/2026 - 03/31/2026", "Metric", "Gross sales",
                                 "$1,234.50", "Net revenue", "$1,336.00"})
        EXPECT_TRUE(text.contains(test::pdfForm(QString::fromUtf8(expected)))) << expected << " in " << text.toStdString();
    // Both texts were found by the loop above, so neither position is -1 and the comparison really
    // is about order.
    EXPECT_LT(text.indexOf("美髮沙龍"), text.indexOf(test::pdfForm("Revenue Report"))) << "the store name heads the page";
}

TEST(ReportPdf, ALongTableContinuesUnderTheHeaderBlockAndItsOwnHeaderRow) {
    std::vector<reports::PaymentMethodRow> rows;
    for (int i = 0; i < 90; ++i) {
        reports::PaymentMethodRow r;
        // Two letters number the rows in base 26: 0 is "aa", 45 is 1 * 26 + 19 or "bt", and 89 is
        // 3 * 26 + 11 or "dl". The last check looks for these three, the first row, one in the
        // middle and the last.
        r.method = std::string("tender ") + char('a' + i / 26) + char('a' + i % 26);
        r.amount = usd(10 + i);
        r.netAmount = r.amount;
        rows.push_back(r);
    }
    // No store name: the title leads the page.
    const ReportPdfDocument doc = test::waitFor(ReportPdfBuilder::payments(
        rows, reportPdfMoney, QString(), days(QDate(2026, 3, 5), QDate(2026, 3, 5)), methodLabel));
    const int pages = test::pdfPageCount(doc.bytes);
    // With a single page the loop below would say nothing about how the table continues.
    ASSERT_GE(pages, 2);
    for (int page = 0; page < pages; ++page) {
        // The PDF reads from the buffer and the buffer from these bytes, so both are declared
        // before the document and outlive it.
        QByteArray copy = doc.bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        ASSERT_TRUE(test::pdfLoaded(pdf));
        const QString text = test::pdfForm(pdf.getAllText(page).text());
        // The text has to begin with the title, so on later pages the header block stands above
        // the continued rows and not just somewhere on the page.
        EXPECT_TRUE(text.startsWith(test::pdfForm("Payments Report"))) << "page " << page << ": " << text.left(80).toStdString();
        EXPECT_TRUE(text.contains("03/05/2026")) << page;
        EXPECT_TRUE(text.contains(test::pdfForm("Refunds Count"))) << "the header row again on page " << page;
        pdf.close();
    }
    const QString all = test::pdfText(doc.bytes);
    // The names are looked for without their space, as "tenderaa" for "tender aa", the way the
    // text comes back from the document.
    for (const char* tender : {"tenderaa", "tenderbt", "tenderdl"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(tender))) << tender;
}

TEST(ReportPdf, ACloseOutOfADateThatIsNoDateFailsToItsCaller) {
    // The close-out expects year, month and day as in "2026-03-05". The error reaches the caller
    // through the awaited result, as std::invalid_argument.
    EXPECT_THROW(test::waitFor(ReportPdfBuilder::closeout("05/03/2026", methodLabel, reportPdfMoney, {}, {}, {},
                                                          QString(), {})),
                 std::invalid_argument);
    const ReportPdfDocument z = test::waitFor(
        ReportPdfBuilder::closeout("2026-03-05", methodLabel, reportPdfMoney, {}, sampleRevenue(), {}, "Salon", {}));
    const QString text = test::pdfText(z.bytes);
    EXPECT_TRUE(text.contains(test::pdfForm("Close-out Report")));
    EXPECT_TRUE(text.contains("03/05/2026"));
    // A range would put a dash right after the first date once the spaces are gone, so this rules
    // out the day being printed as both ends of a range.
    EXPECT_FALSE(text.contains("03/05/2026-")) << "one day, one date";
    // The staff list is empty, yet the heading of its section is still printed.
    EXPECT_TRUE(text.contains(test::pdfForm("Staff Earnings")));
}
