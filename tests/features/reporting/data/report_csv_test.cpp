// The one CSV writer of the report screens and the customer export: the guard every cell passes,
// its quoting, and the revenue export's rows.

#include "features/reporting/data/report_csv.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// Checks the shared CSV writer first by single cells and then through the revenue, payment, labor,
// gift card and package files built on report structs. A cell that a spreadsheet could run as a
// formula gets a leading apostrophe, and then a cell with a comma, quote or line break is put in
// quotes. The cases also hold the exceptions: signed numbers, a phone number and a lone dash stay
// as they are, and so do outer spaces. The report files add rules on which rows appear and how
// missing values read.
TEST(ReportCsv, EveryCellIsGuardedAndQuotedWhereASpreadsheetWouldSplitIt) {
    struct Case {
        QString cell;
        QString written;
    };
    const Case cases[] = {
        {QStringLiteral("=SUM(A1:A9)"), QStringLiteral("'=SUM(A1:A9)")},
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
         QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")},
        {QStringLiteral("+cmd"), QStringLiteral("'+cmd")},
        {QStringLiteral("-Bob"), QStringLiteral("'-Bob")},
        {QStringLiteral("@user"), QStringLiteral("'@user")},
        {QStringLiteral("-12.50"), QStringLiteral("-12.50")},
        {QStringLiteral("+1 (555) 010-0100"), QStringLiteral("+1 (555) 010-0100")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QStringLiteral("\tTab"), QStringLiteral("'\tTab")},
        {QStringLiteral("one\rtwo"), QStringLiteral("\"one\rtwo\"")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("  spaced  "), QStringLiteral("  spaced  ")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(buildCsv({QStringLiteral("H")}, {{c.cell}}), QStringLiteral("H\n") + c.written + u'\n');
        EXPECT_EQ(buildCsv({c.cell}, {}), c.written + u'\n') << "header cells follow the same rule";
    }
    // The bytes begin with the UTF-8 byte order mark, which tells a spreadsheet how to read the
    // Chinese texts. The literal is split after it because the A would otherwise be read as
    // another hex digit of the last escape.
    EXPECT_EQ(csvBytes(buildCsv({QStringLiteral("A"), QStringLiteral("B")}, {})), QByteArray("\xEF\xBB\xBF"
                                                                                             "A,B\n"));
    EXPECT_EQ(buildCsv({QStringLiteral("A"), QStringLiteral("B")}, {{QString()}, {QStringLiteral("x")}}),
              QStringLiteral("A,B\n\nx\n"))
        << "a row of one empty cell is an empty line; rows may be narrower than the header";
    using utils::date_range::DateRange;
    // A range of a single day still names both its ends in the file name.
    const QDateTime day(QDate(2026, 3, 5), QTime(10, 0));
    EXPECT_EQ(reportFilename(QStringLiteral("revenue"), DateRange::custom(day, day)),
              QStringLiteral("revenue_03-05-2026_03-05-2026.csv"));
}

// Unlike a bare split, this also checks the final line feed before dropping the empty part after
// it. It uses EXPECT because ASSERT can't be used in a function that returns a value.
QStringList lines(const QString& csv) {
    QStringList out = csv.split(u'\n');
    EXPECT_EQ(out.back(), QString()) << "every line ends with a line feed";
    out.removeLast();
    return out;
}

TEST(ReportCsv, RevenueHasItsOptionalRowsOnlyWhenTheyHoldSomething) {
    reports::RevenueSummary r;
    // Total Sales follows from these: 975.00 net, plus 5.00 tax, 1.00 surcharge and 10.00 tips,
    // less 2.00 cash discount, makes 989.00. The discounts are set as a positive amount and
    // written with a minus.
    r.grossSales = Money::fromCents(98750);
    r.discounts = Money::fromCents(1250);
    r.netSales = Money::fromCents(97500);
    r.tax = Money::fromCents(500);
    r.surcharge = Money::fromCents(100);
    r.cashDiscount = Money::fromCents(200);
    r.tips = Money::fromCents(1000);
    r.ticketCount = 12;
    const QStringList plain = lines(buildRevenueCsv(AppLanguage::English, r));
    ASSERT_EQ(plain.size(), 15) << "the header and 14 rows";
    EXPECT_EQ(plain[0], QStringLiteral("Metric,Amount"));
    EXPECT_EQ(plain[1], QStringLiteral("Gross Sales,987.50"));
    EXPECT_EQ(plain[2], QStringLiteral("Discounts,-12.50")) << "a negative amount stays a number";
    EXPECT_EQ(plain[8], QStringLiteral("Total Sales,989.00"));
    EXPECT_EQ(plain[14], QStringLiteral("Tickets,12"));

    // Each of these five fields brings one more row, so 14 rows become 19. The voucher rows are
    // placed among the others, from row 12, and the deposit income closes the file.
    r.vouchersSoldCount = 2;
    r.vouchersSoldAmount = Money::fromCents(10000);
    r.vouchersRedeemedCount = 1;
    r.voucherRedeemedRevenue = Money::fromCents(5000);
    r.forfeitedDepositIncome = Money::fromCents(2500);
    const QStringList full = lines(buildRevenueCsv(AppLanguage::TraditionalChinese, r));
    ASSERT_EQ(full.size(), 20) << "the header and 19 rows";
    EXPECT_EQ(full[0], QStringLiteral("Metric,Amount")) << "the header stays English";
    EXPECT_EQ(full[12], QString::fromUtf8("服務券售出（張數）,2"));
    EXPECT_EQ(full[19], QString::fromUtf8("保留定金收入,25.00"));
}

TEST(ReportCsv, PaymentsNameAStoreTenderByItsOwnName) {
    // The struct has the count before the amount and the share before the refunds, while the file
    // writes amount, count, refunds, net and then the share. The custom: prefix is cut off and the
    // rest is written as the name.
    reports::PaymentMethodRow custom{"custom:Venmo", 3, Money::fromCents(4500), 0.25,
                                     Money(),        0, Money::fromCents(4500)};
    reports::PaymentMethodRow cash{
        "cash", 1, Money::fromCents(100), 0.75, Money::fromCents(50), 1, Money::fromCents(50)};
    const QStringList out = lines(buildPaymentsCsv(AppLanguage::English, {custom, cash}));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[1], QStringLiteral("Venmo,45.00,3,0.00,0,45.00,25.0"));
    EXPECT_EQ(out[2], QStringLiteral("Cash,1.00,1,0.50,1,0.50,75.0")) << "a method by its name, not its code";
    struct Case {
        AppLanguage language;
        const char* header;
        const char* card;
    };
    for (const Case& c : {Case{AppLanguage::TraditionalChinese, "方式,銷售,銷售筆數,退款,退款筆數,淨額,佔比", "信用卡"},
                          Case{AppLanguage::SimplifiedChinese, "方式,销售,销售笔数,退款,退款笔数,净额,占比", "信用卡"}}) {
        reports::PaymentMethodRow card{"credit_card", 1, Money::fromCents(100), 1.0, Money(), 0, Money::fromCents(100)};
        const QStringList chinese = lines(buildPaymentsCsv(c.language, {card}));
        ASSERT_EQ(chinese.size(), 2);
        EXPECT_EQ(chinese[0], QString::fromUtf8(c.header)) << "each count column named for what it counts";
        EXPECT_TRUE(chinese[1].startsWith(QString::fromUtf8(c.card) + u',')) << chinese[1].toStdString();
    }
    reports::LaborCostRow labor;
    labor.staffName = "Ann";
    // Ninety minutes are written as 1.50 hours, and amounts that were not set as 0.00.
    labor.minutes = 90;
    EXPECT_EQ(lines(buildLaborCostCsv(AppLanguage::English, {labor}))[1],
              QStringLiteral("Ann,1.50,0.00,0.00,0.00,0.00,0.00,0.00"));
    reports::GiftCardSummary cards;
    // The e-gift summary is present but all zero, and is left out just as if it were missing.
    cards.egift = reports::EgiftReportSummary{};
    EXPECT_EQ(lines(buildGiftCardCsv(cards, AppLanguage::English)).size(), 1) << "no e-gift block when all is zero";
    cards.egift->pendingCents = 1234;
    const QStringList egift = lines(buildGiftCardCsv(cards, AppLanguage::English));
    // One non-zero amount brings in the whole block: the header, an empty line and six more lines,
    // including those that are still zero.
    ASSERT_EQ(egift.size(), 8);
    EXPECT_EQ(egift[1], QString());
    EXPECT_EQ(egift[5], QStringLiteral("Return in progress,12.34"));
}

} // namespace

namespace {

// The expired flag is passed in and not worked out from the date, so a test can combine the two
// freely. The package name is the same in each row.
reports::PackageLiabilityRow package(const char* customer, const char* type, std::optional<std::int64_t> left,
                                     std::optional<std::int64_t> total, std::optional<Money> value,
                                     std::optional<reports::InstantMs> expires, Money outstanding, bool expired) {
    reports::PackageLiabilityRow r;
    r.customerName = customer;
    r.packageName = "Colour card";
    r.type = type;
    r.remainingSessions = left;
    r.totalSessions = total;
    r.remainingValue = value;
    r.expiresAt = expires;
    r.outstanding = outstanding;
    r.expired = expired;
    return r;
}

} // namespace

TEST(ReportCsv, ThePackageLiabilityListsActiveThenExpiredPackagesAndTheUnusedCertificates) {
    const reports::InstantMs june30 = QDateTime(QDate(2025, 6, 30), QTime(12, 0)).toMSecsSinceEpoch();
    reports::PackageLiabilitySummary s;
    // Mia and Bo share the same expiry date but differ in the flag, and the Expired column follows
    // the flag. Missing figures depend on the type: sessions read 0/0, a stored value $0.00, and a
    // period pass has a dash. No expiry date reads No expiry.
    s.rows = {package("Mia Chen", "sessions", 3, 10, std::nullopt, june30, Money::fromCents(123450), false),
              package("Ana Ruiz", "sessions", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Money(), false),
              package("Li Wei", "value", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Money::fromCents(500), false)};
    s.expiredRows = {package("Bo Park", "period", std::nullopt, std::nullopt, std::nullopt, june30, Money::fromCents(2000), true)};
    // The certificates share one closing row: the count and amount stand in the first cell, four
    // cells stay empty, and 50.00 falls under Outstanding. The empty last cell keeps the row at
    // seven columns.
    s.unusedVoucherCount = 2;
    s.unusedVoucherOutstanding = Money::fromCents(5000);
    EXPECT_EQ(buildPackageLiabilityCsv(AppLanguage::English, s),
              QStringLiteral("Customer,Package,Type,Remaining,Expiry,Outstanding,Expired\n"
                             "Mia Chen,Colour card,Sessions,3/10,06/30/2025,1234.50,No\n"
                             "Ana Ruiz,Colour card,Sessions,0/0,No expiry,0.00,No\n"
                             "Li Wei,Colour card,Stored value,$0.00,No expiry,5.00,No\n"
                             "Bo Park,Colour card,Period pass,—,06/30/2025,20.00,Yes\n"
                             "Unused Gift Certificates: 2 · $50.00,,,,,50.00,\n"));
    const QString zh = buildPackageLiabilityCsv(AppLanguage::TraditionalChinese, s);
    EXPECT_TRUE(zh.startsWith(QStringLiteral("顧客,套餐,型別,剩餘,到期日,未消化,已過期\n"))) << zh.toStdString();
    EXPECT_TRUE(zh.contains(QStringLiteral("Ana Ruiz,Colour card,計次,0/0,無到期日,0.00,否\n")));
    EXPECT_TRUE(zh.endsWith(QStringLiteral("未使用服務券：2 張 · $50.00,,,,,50.00,\n")));
    // With no packages and no unused certificates the closing row goes too, and the header alone
    // remains.
    EXPECT_EQ(buildPackageLiabilityCsv(AppLanguage::English, {}),
              QStringLiteral("Customer,Package,Type,Remaining,Expiry,Outstanding,Expired\n"));
}
