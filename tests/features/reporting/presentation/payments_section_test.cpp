// The payments section's table: which layout a list of methods takes, the texts of its cells and
// total, the leading row, the share bar and the method labels and icons, then the section drawn in
// both layouts and empty.

#include "features/reporting/presentation/payments_section_model.h"
#include "features/reporting/presentation/report_figures.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"

#include <QFile>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// The net is worked out here as cents less refundCents, so the amounts of a row agree with each
// other: method("cash", 5000, 2, 0.5, 1200, 0) has a net of 3800. The refund count and the
// fraction are taken as given, which lets a case hold a refund amount without a count, or a
// fraction below 0 or above 1.
reports::PaymentMethodRow method(const char* key, std::int64_t cents, std::int64_t count, double fraction,
                                 std::int64_t refundCents = 0, std::int64_t refundCount = 0) {
    reports::PaymentMethodRow r;
    r.method = key;
    r.amount = Money::fromCents(cents);
    r.count = count;
    r.fraction = fraction;
    r.refundsAmount = Money::fromCents(refundCents);
    r.refundsCount = refundCount;
    r.netAmount = Money::fromCents(cents - refundCents);
    return r;
}

// A row past the end or a key the row lacks reads as an empty string, so a mistake in either shows
// up as a failed text comparison and not as a crash.
QString cell(const PaymentsTable& t, int row, const char* key) {
    return t.rows.value(row).toMap().value(QString::fromLatin1(key)).toString();
}

// Returns the first row whose "top" flag is set, or -1 when no row carries it, the value the cases
// below use for an unmarked table.
int topRow(const PaymentsTable& t) {
    for (int i = 0; i < t.rows.size(); ++i)
        if (t.rows[i].toMap().value(QStringLiteral("top")).toBool())
            return i;
    return -1;
}

} // namespace

TEST(PaymentsSection, TheLayoutFollowsTheRefundCountsAndTheLeadingRowTheRightFigure) {
    struct Case {
        const char* name;
        std::vector<reports::PaymentMethodRow> rows;
        const char* layout;
        int top;
    };
    // The two refund cases pin which figure leads. Without a refund count the amount decides: cash
    // nets 3800 against 5000 for the card, yet the equal amounts of 5000 leave the earlier row 0
    // marked. With a count on one row the net decides: cash sells 9000 but nets 5000, the card
    // nets 6000 - 500 = 5500, so row 1 leads.
    const Case cases[] = {
        {"no rows", {}, "empty", -1},
        {"no refunds", {method("cash", 5000, 2, 0.25), method("credit_card", 15000, 3, 0.75)}, "legacy", 1},
        {"a refund amount with no count", {method("cash", 5000, 2, 0.5, 1200, 0), method("credit_card", 5000, 1, 0.5)},
         "legacy", 0},
        {"a refund count anywhere", {method("cash", 9000, 2, 0.6, 4000, 0), method("credit_card", 6000, 1, 0.4, 500, 1)},
         "refunds", 1},
        {"one row is never marked", {method("cash", 5000, 2, 1.0)}, "legacy", -1},
        {"a tie keeps the earlier row", {method("cash", 5000, 1, 0.5), method("gift_card", 5000, 1, 0.5)}, "legacy", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaymentsTable t = paymentsTable(c.rows);
        EXPECT_EQ(t.layout, QString::fromLatin1(c.layout));
        EXPECT_EQ(topRow(t), c.top);
    }
}

TEST(PaymentsSection, CellsAndTotalReadAsTheOwnerSeesThem) {
    // The active language is shared by the whole process, and the table's texts are made when
    // paymentsTable is called, so the language has to be set first.
    setActiveLanguage(AppLanguage::English);
    // Cash had a refund booked without a count; the card's refund has its count.
    const PaymentsTable t = paymentsTable({method("cash", 123450, 12, 0.604, 4000, 0),
                                           method("credit_card", 80000, 5, 0.396, 2550, 2),
                                           method("custom:Zelle", 1000, 1, 1.4)});
    ASSERT_EQ(t.layout, QStringLiteral("refunds"));
    EXPECT_EQ(cell(t, 0, "amount"), QStringLiteral("$1,234.50"));
    EXPECT_EQ(cell(t, 0, "refunds"), QStringLiteral("—")) << "no count: no refund shown on the row";
    EXPECT_EQ(cell(t, 0, "refundCount"), QStringLiteral("—"));
    // The net still takes off the uncounted refund that the row shows as a dash: 1,234.50 - 40.00
    // = 1,194.50.
    EXPECT_EQ(cell(t, 0, "net"), QStringLiteral("$1,194.50"));
    EXPECT_EQ(cell(t, 0, "share"), QStringLiteral("60.4%"));
    EXPECT_EQ(cell(t, 1, "label"), QStringLiteral("Card"));
    EXPECT_EQ(cell(t, 1, "refunds"), QStringLiteral("-$25.50"));
    EXPECT_EQ(cell(t, 1, "refundCount"), QStringLiteral("2"));
    EXPECT_EQ(cell(t, 2, "label"), QStringLiteral("Zelle"));
    EXPECT_EQ(cell(t, 2, "icon"), paymentMethodIcon(QStringLiteral("stored_value"))) << "the generic payment icon";
    EXPECT_NE(cell(t, 2, "icon"), cell(t, 1, "icon"));
    // The share text prints the fraction as it comes, 1.4 as 140.0%, while the bar below is held
    // to the range 0 to 1.
    EXPECT_EQ(cell(t, 2, "share"), QStringLiteral("140.0%"));
    EXPECT_EQ(t.rows[2].toMap().value(QStringLiteral("bar")).toDouble(), 1.0) << "the bar fills, no further";
    // The total counts every refund amount, the one without a count too.
    EXPECT_EQ(t.total.value(QStringLiteral("amount")).toString(), QStringLiteral("$2,044.50"));
    // 12 + 5 + 1 sales. The refund total is 40.00 + 25.50 = 65.50, and the net is 2,044.50 - 65.50
    // = 1,979.00, so the total row can show more refund money than its visible refund cells add up
    // to.
    EXPECT_EQ(t.total.value(QStringLiteral("count")).toString(), QStringLiteral("18"));
    EXPECT_EQ(t.total.value(QStringLiteral("refunds")).toString(), QStringLiteral("-$65.50"));
    EXPECT_EQ(t.total.value(QStringLiteral("refundCount")).toString(), QStringLiteral("2"));
    EXPECT_EQ(t.total.value(QStringLiteral("net")).toString(), QStringLiteral("$1,979.00"));

    // The lower end of the same range: a fraction of -0.2 keeps its sign in the text, but the bar
    // stays at 0.
    const PaymentsTable negative = paymentsTable({method("cash", 100, 1, -0.2)});
    EXPECT_EQ(cell(negative, 0, "share"), QStringLiteral("-20.0%"));
    EXPECT_EQ(negative.rows[0].toMap().value(QStringLiteral("bar")).toDouble(), 0.0);

    // The table is built anew after the switch, because the one above keeps its English texts.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    const PaymentsTable zh = paymentsTable({method("cash", 100, 1, 1.0, 100, 1)});
    EXPECT_EQ(cell(zh, 0, "label"), QStringLiteral("現金"));
    EXPECT_EQ(zh.total.value(QStringLiteral("label")).toString(), QStringLiteral("合計"));
    // Put back so that tests run later in the same process don't start in Chinese.
    setActiveLanguage(AppLanguage::English);
}

TEST(PaymentsSection, TheSectionOffersPrintWithAnyListAndExportOnlyWithRows) {
    // Print depends on a list having been set, even an empty one, and export on that list having
    // at least one row.
    PaymentsSectionModel withActions(true);
    EXPECT_FALSE(withActions.canPrint()) << "nothing held while loading";
    withActions.setRows(std::vector<reports::PaymentMethodRow>{}, QStringLiteral("ready"));
    EXPECT_TRUE(withActions.canPrint());
    EXPECT_FALSE(withActions.canExport());
    withActions.setRows(std::vector{method("cash", 100, 1, 1.0)}, QStringLiteral("ready"));
    EXPECT_TRUE(withActions.canExport());
    // Built with false, the model offers neither action, although it holds the same row that
    // allowed both above.
    PaymentsSectionModel closeout(false);
    closeout.setRows(std::vector{method("cash", 100, 1, 1.0)}, QStringLiteral("ready"));
    EXPECT_FALSE(closeout.canPrint());
    EXPECT_FALSE(closeout.canExport());
}

TEST(PaymentsSection, TheSectionDrawsBothLayoutsAndTheEmptyState) {
    struct Case {
        const char* shot;
        std::vector<reports::PaymentMethodRow> rows;
        const char* shows;
        bool total;
    };
    // Only the second case has a refund count, on its cash row, so it alone takes the refunds
    // layout and draws the total row. The texts looked for differ by layout, which shows that the
    // right one was drawn.
    const Case cases[] = {
        {"payments_legacy", {method("cash", 45000, 9, 0.45), method("credit_card", 50000, 7, 0.5), method("custom:Zelle", 5000, 1, 0.05)},
         "AMOUNT", false},
        {"payments_refunds", {method("cash", 45000, 9, 0.45, 2000, 1), method("credit_card", 50000, 7, 0.5), method("gift_card", 5000, 1, 0.05)},
         "Refund Count", true},
        {"payments_empty", {}, "Nothing here yet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Model and folder are declared before the harness, so they are destroyed after it. The
        // QML scene is handed a bare pointer to the model and must not outlive it.
        PaymentsSectionModel model(true);
        model.setRows(c.rows, QStringLiteral("ready"));
        test::TempDir dir;
        const QString path = dir.path() + "/PaymentsFrame.qml";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property PaymentsSectionModel figures
    color: Theme.pageBackground
    PaymentsSection { x: 24; y: 24; width: frame.width - 48; figures: frame.figures }
}
)");
        // Closing writes out what QFile still buffers; the harness reads the file by its path
        // straight after.
        file.close();
        test::QmlHarness harness{QSize(1000, 520)};
        // The frame declares figures as a required property, so it has to be given when the root
        // is created and can't be set afterwards.
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{QStringLiteral("figures"), QVariant::fromValue(&model)}}));
        QQuickItem* root = harness.root();
        const QString text = test::visibleText(root);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.shows))) << text.toStdString();
        EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("paymentsTotal")) != nullptr, c.total);
        // The expected text comes from the same formatter the report figures use, so this checks
        // that each row's amount is on screen and not how money is written.
        for (int i = 0; i < int(c.rows.size()); ++i)
            EXPECT_TRUE(text.contains(formatReportMoney(c.rows[std::size_t(i)].amount.dollars())));
        // The model was built with its actions on, so here the export button depends on the rows
        // alone and is missing in the empty case.
        EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("sectionHeader-export")) != nullptr, !c.rows.empty());
        harness.shotEveryScript(QString::fromLatin1(c.shot));
    }
}
