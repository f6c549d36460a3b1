// The staff, sales and activity print-outs and CSV files as a reader sees them: the rows of the PDF
// tables and the lines of the exported files, in the order the report sent.

#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_section_csv.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// Feeds hand-built report structs to the PDF table builders and the CSV writers and compares whole
// rows and lines. One staff detail, with a refund and a ticket without lines, goes through both
// outputs, which shows where they differ: the PDF adds subtotals, tips and a total, while the CSV
// holds just the single lines with plain amounts. The structs are filled by position, so a change
// in their field order shifts the meaning of the values here.
Money outputUsd(double dollars) { return *Money::fromDollars(dollars); }

// The parts are taken as local time, and the expected dates name the same local day. The default
// of ten in the morning keeps that day clear of midnight.
reports::InstantMs at(int y, int m, int d, int h = 10, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

// The final line feed leaves an empty last part, which is dropped unchecked, so a text without
// that line feed would lose its last real line. A quoted cell with a line break would be cut in
// two.
QStringList csvLines(const QString& csv) {
    QStringList out = csv.split(u'\n');
    out.removeLast();
    return out;
}

// The figures agree with each other: 90 at a ratio of 0.5 and a rate of 0.4 earns 18. The first
// ticket comes to 24 + 18 - 24 in commission plus a tip of 10, so 28. With the second ticket's tip
// of 5 the total is 33.
reports::StaffEarningsDetail twoLinesAndARefund() {
    reports::StaffEarningsDetail d;
    d.staffId = 3;
    d.staffName = "Leo Marchetti";
    reports::StaffEarningsTicketGroup g;
    g.ticketId = 41;
    g.orderNumber = 1007;
    g.saleDate = at(2026, 3, 5);
    g.lines = {{"Cut", outputUsd(60), 1.0, 0.4, outputUsd(24), outputUsd(0)}, {"Colour", outputUsd(90), 0.5, 0.4, outputUsd(18), outputUsd(2.5)}};
    // A refund line takes its rate before its ratio, the other way round from a sale line: here
    // 0.4 is the rate and 1.0 the ratio. Its commission is given as a positive amount, and the
    // outputs add the minus sign.
    g.refundLines = {{"Cut", outputUsd(60), 0.4, 1.0, outputUsd(24), at(2026, 3, 6)}};
    g.tipShare = outputUsd(10);
    g.subtotal = outputUsd(28);
    d.groups = {g};
    // Neither an order number nor any line, just a tip: the case that needs the fallbacks in the
    // table.
    reports::StaffEarningsTicketGroup bare;
    bare.ticketId = 52;
    bare.saleDate = at(2026, 3, 7);
    bare.tipShare = outputUsd(5);
    bare.subtotal = outputUsd(5);
    d.groups.push_back(bare);
    d.totalCommission = outputUsd(18);
    d.totalTips = outputUsd(15);
    d.total = outputUsd(33);
    return d;
}

TEST(ReportActivityPdf, TheStaffDetailTableGivesEachTicketItsLinesRefundsAndSubtotal) {
    const PdfRows rows = ReportPdfBuilder::staffEarningsDetailTableRows(twoLinesAndARefund(), reportPdfMoney);
    // Each ticket's lines are followed by a row with its tips and subtotal. The refund stands
    // under the sale's date, 03/05, although it was made on 03/06; the CSV gives it its own date.
    const PdfRows expected{
        {"Order #", "Date", "Service", "Commission", "Tips", "Subtotal"},
        {"#1007", "03/05/2026", "Cut", "$24.00", "", ""},
        {"#1007", "03/05/2026", "Colour", "$18.00", "", ""},
        {"#1007", "03/05/2026", QStringLiteral("\u21A9 Cut"), "-$24.00", "", ""},
        {"", "", "", "", "$10.00", "$28.00"},
        // No order number: the ticket's id; no lines at all: a dash and nothing earned.
        {"#52", "03/07/2026", QStringLiteral("\u2014"), "$0.00", "", ""},
        {"", "", "", "", "$5.00", "$5.00"},
        {"", "", "Total", "$18.00", "$15.00", "$33.00"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(ReportActivityPdf, TablesWriteHoursSharesTypesAndTheVoidsFooterAsTheyRead) {
    reports::LaborCostRow idle;
    idle.staffName = "Owen";
    idle.hourlyRate = outputUsd(16);
    idle.minutes = 0;
    const PdfRows labor = ReportPdfBuilder::laborCostTableRows({idle}, reportPdfMoney);
    // The header and one row: the labor table has no total row.
    ASSERT_EQ(labor.size(), 2u);
    EXPECT_EQ(labor[1][1], "0.00") << "no minutes read 0.00 hours";
    EXPECT_EQ(labor[1][2], "$16.00");

    reports::CategorySalesRow service{1, "Hair", "service", 4, outputUsd(200), 0.5, false};
    reports::CategorySalesRow retail{2, "Retail", "retail", 2, outputUsd(40), 0.1, false};
    const PdfRows categories = ReportPdfBuilder::salesDetailCategoriesTableRows({service, retail}, reportPdfMoney);
    EXPECT_EQ(categories[1][1], "Service");
    EXPECT_EQ(categories[2][1], "Product") << "any type other than service reads Product";

    // The 150 minutes are printed as 2.5 hours. The utilization is already a percentage, unlike
    // the category shares above, which are fractions.
    reports::ResourceUtilizationRow chair{7, "Chair 1", "chair", 1, 150, 3, 37.5};
    const PdfRows resources = ReportPdfBuilder::resourceUtilizationTableRows({chair});
    EXPECT_EQ(resources[1], (QStringList{"Chair 1", "chair", "1", "2.5", "3", "37.5%"}));

    // Statistics with no appointments at all still print a rate, as zero.
    const PdfRows appointments = ReportPdfBuilder::appointmentsTableRows(reports::AppointmentStats{});
    EXPECT_EQ(appointments[6], (QStringList{"Completion rate", "0.0%"}));

    reports::VoidedTicketsSummary voids;
    voids.count = 2;
    voids.totalAmount = outputUsd(80);
    // The second ticket lacks an order number and a reason but has a customer, whom the PDF row
    // does not show.
    voids.tickets = {{9, 1003, at(2026, 3, 5, 14, 7), outputUsd(45), std::string("Wrong ticket"), {}, {}},
                     {11, {}, at(2026, 3, 5, 9, 30), outputUsd(35), {}, std::string("Mia"), {}}};
    const PdfBody body = ReportPdfBuilder::voidsBody(voids, reportPdfMoney);
    ASSERT_EQ(body.size(), 3u);
    // Here the rows begin with the data; in the table functions above, row 0 is the header.
    EXPECT_EQ(body[0].rows[0], (QStringList{"9", "03/05/2026 02:07 PM", "Wrong ticket", "$45.00"}))
        << "the database id, not the order number";
    EXPECT_EQ(body[0].rows[1][2], QString()) << "no reason, an empty cell";
    EXPECT_EQ(body[2].text, "Count: 2    Total: $80.00");

    reports::CustomerAnalytics none;
    none.newCount = 3;
    EXPECT_EQ(ReportPdfBuilder::customersBody(none, reportPdfMoney).size(), 1u) << "only the figures when no top list";
}

TEST(ReportSectionCsv, StaffFilesWriteAmountsPlainInTheOrderReceived) {
    reports::StaffEarningsRow amy;
    amy.staffId = 2;
    // Lower case on purpose: sorting by character code would put Zed first, since capitals come
    // before small letters.
    amy.staffName = "amy";
    amy.refundedCommission = outputUsd(12.5);
    amy.total = outputUsd(1234.5);
    reports::StaffEarningsRow zed = amy;
    zed.staffName = "Zed";
    const QStringList staff = csvLines(buildStaffEarningsCsv(AppLanguage::English, {amy, zed}));
    ASSERT_EQ(staff.size(), 3);
    // No currency sign and no thousands separator, as a comma in 1234.50 would split the cell. The
    // refunded commission stays positive in its own column.
    EXPECT_EQ(staff[1], "amy,0,0.00,0.00,12.50,0.00,0.00,0.00,0.00,0.00,0.00,1234.50");
    EXPECT_TRUE(staff[2].startsWith("Zed,"));

    // Ticket 52 has no lines, so it gets no row here, and its tip does not appear in this file.
    const QStringList detail = csvLines(buildStaffEarningsDetailCsv(AppLanguage::English, twoLinesAndARefund()));
    const QStringList expected{
        "Order,Date,Type,Service,Price,Discount,Ratio,Rate (%),Commission",
        "#1007,2026-03-05,sale,Cut,60.00,0.00,1.00,40.0,24.00",
        "#1007,2026-03-05,sale,Colour,90.00,2.50,0.50,40.0,18.00",
        "#1007,2026-03-06,refund,Cut,60.00,0.00,1.00,40.0,-24.00",
    };
    EXPECT_EQ(detail, expected);
    // An empty detail still gives its header line, in the language asked for.
    EXPECT_EQ(csvLines(buildStaffEarningsDetailCsv(AppLanguage::TraditionalChinese, {}))[0],
              QStringLiteral("訂單,日期,型別,服務,價格,折扣,比例,費率 (%),佣金"));
}

TEST(ReportSectionCsv, VoidedTicketsQuoteAndGuardTheirReasons) {
    reports::VoidedTicketsSummary s;
    // The first reason has a comma and is put in quotes. The second begins like a formula and gets
    // a leading apostrophe, but needs no quotes. Without an order number the ticket's id is
    // written, without a customer Walk-in, and a missing reason leaves the last cell empty.
    s.tickets = {{9, 1003, at(2026, 3, 5, 14, 7), outputUsd(45), std::string("Wrong price, again"), std::string("Mia Chen"), {}},
                 {10, {}, at(2026, 3, 5, 15, 0), outputUsd(20), std::string("=HYPERLINK(1)"), {}, {}},
                 {11, {}, at(2026, 3, 5, 16, 0), outputUsd(15), {}, {}, {}}};
    const QStringList lines = csvLines(buildVoidedTicketsCsv(s));
    const QStringList expected{
        "Ticket,VoidedAt,Customer,Amount,Reason",
        "Ticket #1003,2026-03-05 14:07,Mia Chen,45.00,\"Wrong price, again\"",
        "Ticket #10,2026-03-05 15:00,Walk-in,20.00,'=HYPERLINK(1)",
        "Ticket #11,2026-03-05 16:00,Walk-in,15.00,",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ReportSectionCsv, SalesAppointmentResourceAndCustomerFilesFollowTheirTab) {
    reports::SalesDetail d;
    d.services = {{1, "Cut", 4, outputUsd(240), 0.5, true}};
    // Shampoo's margin is 54 - 20 = 34, and 34 / 54 = 0.6296 is written as 63.0. Comb has no known
    // cost, so cost and both margin cells stay empty instead of reading zero.
    d.products = {{5, "Shampoo", 3, outputUsd(54), outputUsd(20), outputUsd(34), 0.6296, false},
                  {6, "Comb", 1, outputUsd(8), {}, {}, {}, true}};
    d.categories = {{9, "Retail", "product", 4, outputUsd(62), 0.25, false}};
    struct Case {
        const char* tab;
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {
        {"services", "sales_services", {"Service,Count,Revenue,Share,Incl Adjustments", "Cut,4,240.00,50.0,yes"}},
        {"products", "sales_products",
         {"Product,Qty,Revenue,Cost,Margin,Margin %,Incl Adjustments", "Shampoo,3,54.00,20.00,34.00,63.0,-",
          "Comb,1,8.00,,,,yes"}},
        {"categories", "sales_categories",
         {"Category,Type,Items,Revenue,Share,Incl Adjustments", "Retail,Product,4,62.00,25.0,-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(csvLines(buildSalesDetailCsv(AppLanguage::English, d, QString::fromLatin1(c.tab))), c.lines);
        EXPECT_EQ(salesDetailCsvName(QString::fromLatin1(c.tab)), QString::fromLatin1(c.name));
    }

    reports::AppointmentStats stats;
    // Rates are fractions in the struct and percentages in the file, so 0.125 becomes 12.5.
    stats.cancelRate = 0.125;
    stats.noShowRate = 1.0;
    const QStringList appointments = csvLines(buildAppointmentsCsv(AppLanguage::English, stats));
    EXPECT_EQ(appointments[8], "Cancel Rate,12.5");
    EXPECT_EQ(appointments[9], "No-Show Rate,100.0");
    EXPECT_EQ(appointments[1], "Scheduled,0");

    reports::ResourceUtilizationRow chair{7, "Chair 1", "chair", 1, 150, 3, 100.0};
    // The CSV keeps the plain minutes, 150, where the PDF writes 2.5 hours.
    EXPECT_EQ(csvLines(buildResourceUtilizationCsv(AppLanguage::English, {chair}))[1], "Chair 1,chair,1,150,3,100.0");

    reports::CustomerAnalytics c;
    // Ann spent more but comes second, so a sort by spend would change the lines. She has no last
    // visit, which leaves that cell empty.
    c.periodTop = {{1, "Mia", 2, outputUsd(120), at(2026, 3, 4)}, {2, "Ann", 1, outputUsd(300), {}}};
    c.ltvTop = {{1, "Mia", 9, outputUsd(980), at(2026, 3, 4)}};
    EXPECT_EQ(csvLines(buildCustomersCsv(AppLanguage::English, c, QStringLiteral("period"))),
              (QStringList{"Customer,Visits,Period Spend,Last Visit", "Mia,2,120.00,03/04/2026", "Ann,1,300.00,"}))
        << "the order received, not the screen's sort";
    // The lifetime tab reads the other list and puts the spend before the visits, the reverse of
    // the period tab.
    EXPECT_EQ(csvLines(buildCustomersCsv(AppLanguage::English, c, QStringLiteral("ltv"))),
              (QStringList{"Customer,Lifetime Spend,Total Visits,Last Visit", "Mia,980.00,9,03/04/2026"}));
    EXPECT_EQ(customersCsvName(QStringLiteral("ltv")), "customers_ltv");
}

} // namespace
