// The report building blocks the later sections stand on: the key-figure tile grid (its tiles'
// shape by column count), the resource table (its texts, pills and dividers, the empty state) and
// the out-of-period chip, in every look.

#include "features/reporting/presentation/report_figures.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// Capacity and booking count are fixed because the checks below look only at the name, the type,
// the minutes and the percentage.
reports::ResourceUtilizationRow resource(const char* name, const char* type, std::int64_t minutes, double pct) {
    reports::ResourceUtilizationRow r;
    r.name = name;
    r.type = type;
    r.capacity = 1;
    r.bookedMinutes = minutes;
    r.bookingCount = 3;
    r.utilizationPct = pct;
    return r;
}

// An item that isn't visible ends the search in its branch, so nothing below it is counted. The
// item itself counts too, and a null item gives 0, which lets a failed load end in a wrong count
// and not in a crash.
int countVisible(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible())
        return 0;
    int n = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += countVisible(child, name);
    return n;
}

// Holds the folder before the harness, so the window is gone before the folder with its QML file
// is removed. Call load once per window and check its result: it is false when the file can't be
// written or the scene doesn't load.
struct BlocksWindow {
    test::TempDir dir;
    test::QmlHarness harness{QSize(1100, 760)};
    bool load(const QVariantList& tiles, int columns, const QVariantList& rows) {
        const QString path = dir.path() + "/ReportBlocksFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property var tiles
    required property int tileColumns
    required property var rows
    color: Theme.pageBackground
    Column {
        x: 24; y: 24; width: frame.width - 48; spacing: 24
        KpiTileGrid { tiles: frame.tiles; tileColumns: frame.tileColumns }
        ResourceTable { rows: frame.rows }
        OrphanChip { label: "Outside period"; tooltip: "Sold 02/27/2025" }
    }
}
)");
        // The buffered text has to be on disk before the harness opens the same path.
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{QStringLiteral("tiles"), tiles},
                                                           {QStringLiteral("tileColumns"), columns},
                                                           {QStringLiteral("rows"), rows}});
    }
};

// The values run $1,20, $1,21 and so on, so tiles can be told apart by value though label and icon
// repeat.
QVariantList someTiles(int n) {
    QVariantList tiles;
    for (int i = 0; i < n; ++i)
        tiles << QVariantMap{{QStringLiteral("label"), QStringLiteral("Redeem $")},
                             {QStringLiteral("value"), QStringLiteral("$1,2%1").arg(i)},
                             {QStringLiteral("icon"), QStringLiteral("money")}};
    return tiles;
}

} // namespace

TEST(ReportBlocks, TheResourceRowsCarryTheirPercentAndAFillThatDeepensUpToSixtyPercent) {
    const QVariantList rows = resourceTableRows({resource("Chair 1", "chair", 150, 37.5), resource("Spa room", "room", 0, 0),
                                                 resource("Sink", "station", 900, 120)});
    ASSERT_EQ(rows.size(), 3);
    // The fill is the percentage times 0.6: 37.5% gives 0.375 * 0.6 = 0.225. It is capped at 0.6,
    // so 120% doesn't reach 0.72, while its text still reads 120.0%.
    struct Case {
        int row;
        const char* utilization;
        double fill;
        const char* booked;
    };
    for (const Case c : {Case{0, "37.5%", 0.225, "150"}, Case{1, "0.0%", 0.0, "0"}, Case{2, "120.0%", 0.6, "900"}}) {
        const QVariantMap r = rows[c.row].toMap();
        EXPECT_EQ(r.value("utilization").toString(), c.utilization) << c.row;
        EXPECT_DOUBLE_EQ(r.value("fill").toDouble(), c.fill) << c.row;
        EXPECT_EQ(r.value("booked").toString(), c.booked) << c.row;
    }
    EXPECT_EQ(rows[1].toMap().value("type").toString(), "room") << "the type as stored";
}

TEST(ReportBlocks, TheTableTheTileGridAndTheChipInEveryLook) {
    BlocksWindow w;
    const QVariantList rows = resourceTableRows({resource("Chair 1", "chair", 150, 37.5), resource("Spa room", "room", 0, 0),
                                                 resource("Sink", "station", 900, 120)});
    ASSERT_TRUE(w.load(someTiles(3), 2, rows));
    // The items have to be laid out before their texts and visibility can be read.
    ASSERT_TRUE(w.harness.waitForFrame());
    QQuickItem* root = w.harness.root();
    const QString text = test::visibleText(root);
    // The tile was given "Redeem $" and is looked for in capitals, so the upper case comes from
    // the tile and not from the caller.
    for (const char* expected : {"RESOURCE", "BOOKED (MIN)", "UTILIZATION", "Chair 1", "chair", "37.5%", "0.0%",
                                 "120.0%", "REDEEM $", "Outside period"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(countVisible(root, QStringLiteral("resourceRowDivider")), 2) << "none under the last row";
    w.harness.shotEveryScript(QStringLiteral("report_blocks"));
    // The window stays open through the switch, so its texts have to follow the language without a
    // reload. The new text may arrive after the call returns, hence the wait.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("已預約(分)")); }));
    setActiveLanguage(AppLanguage::English);

    // The tiles' shape follows the column count.
    struct Case {
        int columns;
        double aspect;
    };
    // The ratio is width over height and doesn't fall evenly with the column count: one column and
    // four share 2.6, two have 5.2. Every count gets a window of its own, with four tiles and no
    // rows.
    for (const Case c : {Case{1, 2.6}, Case{2, 5.2}, Case{3, 3.4}, Case{4, 2.6}}) {
        BlocksWindow g;
        ASSERT_TRUE(g.load(someTiles(4), c.columns, QVariantList()));
        ASSERT_TRUE(g.harness.waitForFrame());
        QQuickItem* tile = test::findVisibleItem(g.harness.root(), QStringLiteral("kpiTile-0"));
        ASSERT_NE(tile, nullptr);
        EXPECT_NEAR(tile->width() / tile->height(), c.aspect, 1e-6) << c.columns << " columns";
        // No rows: the empty state alone, without the table's header.
        EXPECT_TRUE(test::visibleText(g.harness.root()).contains(QStringLiteral("Nothing here yet")));
        EXPECT_EQ(test::findVisibleItem(g.harness.root(), QStringLiteral("resourceTableHeader")), nullptr);
    }
}
