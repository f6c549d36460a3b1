/*
 * Loads small QML snippets over the menu list and form kits into a real view, then checks what
 * they show and report. Each test declares counters or lists on the snippet's root element and has
 * signal handlers write to them, so a click or key press can be judged by reading root properties
 * back. Lookups go by objectName, either across the whole snippet or below one named owner. Theme
 * and language are switched while the items are loaded, so the same items must follow the change.
 * The language outlives a single snippet, and the fixture resets it around each test.
 */
#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// A snippet over the menu list and form kits.
class ListFormSnippet {
public:
    // Puts three imports ahead of the body, writes the result to a file and loads it by URL. The
    // body's outermost element becomes the root that rootValue reads, so properties a test wants
    // back have to be declared there. Tests assert `loaded` before looking anything up.
    explicit ListFormSnippet(const QByteArray& body, QSize size = QSize(700, 600)) : harness(size) {
        QFile file(dir.filePath(QStringLiteral("ListFormSnippet.qml")));
        file.open(QIODevice::WriteOnly);
        file.write("import QtQuick\nimport QtQuick.Layouts\nimport Glimmerpad\n" + body);
        file.close();
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    }
    QQuickItem* item(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
    // Narrows the search to one owner, because parts such as "menuStockIcon" repeat in every
    // badge. Tests also use a nullptr result as proof that a part is not shown.
    QQuickItem* inside(const char* owner, const char* name) {
        return test::findVisibleItem(item(owner), QString::fromLatin1(name));
    }
    QString text(const char* name) { return test::visibleText(item(name)); }
    QVariant rootValue(const char* name) { return harness.root()->property(name); }
    // Declared before the harness, so it is destroyed after it: the QML file stays on disk for as
    // long as the view that loaded it exists.
    QTemporaryDir dir;
    QmlHarness harness;
    bool loaded = false;
};

class MenuFormKit : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    // Runs even when an ASSERT leaves a test early in another language, so the next test does not
    // inherit it.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

TEST_F(MenuFormKit, StockBadgesTakeTheColourAndIconOfTheirLevel) {
    ListFormSnippet s(R"(Column {
    MenuStockBadge { objectName: "b6"; stock: 6; text: "Stock: 6" }
    MenuStockBadge { objectName: "b5"; stock: 5; text: "Stock: 5" }
    MenuStockBadge { objectName: "b1"; stock: 1; text: "Stock: 1" }
    MenuStockBadge { objectName: "b0"; stock: 0; text: "Stock: 0" }
    MenuStockBadge { objectName: "bneg"; stock: -2; text: "Stock: -2" }
})");
    ASSERT_TRUE(s.loaded);
    ThemeController& theme = s.harness.theme();
    struct Case { const char* badge; QColor colour; const char* icon; };
    for (const bool dark : {false, true}) {
        theme.setDark(dark);
        // Built anew on each pass because the colours are read from the theme at this moment; a
        // table made before setDark would hold the other theme's values. The stocks sit on the
        // edges: 6 is healthy, 5 and 1 are low, 0 and -2 are out.
        const Case cases[] = {
            {"b6", theme.stockHealthy(), "check-circle"}, {"b5", theme.stockLow(), "warning"},
            {"b1", theme.stockLow(), "warning"},          {"b0", theme.stockOut(), "minus-circle"},
            {"bneg", theme.stockOut(), "minus-circle"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.badge) + (dark ? " dark" : " light"));
            QQuickItem* icon = s.inside(c.badge, "menuStockIcon");
            EXPECT_EQ(icon->property("name").toString(), QString::fromLatin1(c.icon));
            EXPECT_EQ(icon->property("color").value<QColor>(), c.colour);
        }
    }
    // The loop's last pass left the dark theme on, so this reads the dark value before switching
    // back.
    EXPECT_EQ(theme.stockOut(), QColor(0xBF6B6B)) << "the dark theme's";
    theme.setDark(false);
    EXPECT_EQ(theme.stockOut(), QColor(0xD1584F));
    EXPECT_EQ(theme.menuProductAccent(), QColor(0x2E7D52));
    EXPECT_EQ(s.text("b6"), QStringLiteral("Stock: 6"));
}

TEST_F(MenuFormKit, TheSearchFieldClearsOnceAndOnlyWhileTheOwnerHasAQuery) {
    // The root owns the query: the field gets it through a binding and reports edits, and the
    // handler stores the text back. That round trip is what makes the clear button come and go.
    ListFormSnippet s(R"(Item {
    property var reports: []
    property string query: ""
    MenuGlassSearchField {
        objectName: "search"; width: 400
        query: parent.query
        hintText: "Search items"; clearTooltip: "Clear search"
        onQueryEdited: t => { parent.reports = parent.reports.concat([t]); parent.query = t }
    }
})");
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.inside("search", "menuSearchClear"), nullptr) << "no clear button for an empty query";
    // Gives the input focus first, since the keys are sent to the view and not to an item.
    s.harness.click(s.inside("search", "menuSearchInput"));
    QTest::keyClick(&s.harness.view(), Qt::Key_O);
    QTest::keyClick(&s.harness.view(), Qt::Key_I);
    EXPECT_EQ(s.rootValue("reports").toStringList(), (QStringList{"o", "oi"})) << "every edit is reported";
    QQuickItem* clear = s.inside("search", "menuSearchClear");
    ASSERT_TRUE(clear);
    s.harness.click(clear);
    // Comparing the whole list catches a clear that reports twice, which would end in two empty
    // strings.
    EXPECT_EQ(s.rootValue("reports").toStringList(), (QStringList{"o", "oi", ""})) << "the empty text, once";
    EXPECT_EQ(s.inside("search", "menuSearchInput")->property("text").toString(), QString());
    EXPECT_EQ(s.inside("search", "menuSearchClear"), nullptr);
}

TEST_F(MenuFormKit, CardsTogglesAndTheReorderChip) {
    // Both cards count into the same `taps`, so 0 after the first click and 1 after the second
    // shows which card reacted.
    ListFormSnippet s(R"(Column {
    property int taps: 0
    property int reorderTaps: 0
    property var shown: []
    MenuCardShell { objectName: "inert"; width: 400; tapEnabled: false; active: false; reorderMode: true; onTapped: parent.taps++
                    Text { text: "Hair colour" } }
    MenuCardShell { objectName: "live"; width: 400; onTapped: parent.taps++; Text { text: "Haircut" } }
    MenuReorderToggleChip { objectName: "off"; onTapped: parent.reorderTaps++ }
    MenuReorderToggleChip { objectName: "on"; reorder: true }
    MenuShowHiddenToggle { objectName: "hidden"; label: "Show deactivated"; onToggled: v => parent.shown = parent.shown.concat([v]) }
})");
    ASSERT_TRUE(s.loaded);
    s.harness.click(s.item("inert"));
    EXPECT_EQ(s.rootValue("taps").toInt(), 0) << "a card without a tap action does not react";
    s.harness.click(s.item("live"));
    EXPECT_EQ(s.rootValue("taps").toInt(), 1);
    QQuickItem* inert = s.item("inert");
    EXPECT_DOUBLE_EQ(inert->opacity(), 0.72) << "an inactive card in reorder mode stays faded";
    EXPECT_DOUBLE_EQ(s.inside("inert", "menuCardShadow")->opacity(), 1.0) << "and takes the reorder shadow";
    // The border is a grouped property, so its object is fetched first and the colour read from
    // that.
    const QColor frame = s.inside("inert", "menuCardFrame")->property("border").value<QObject*>()->property("color").value<QColor>();
    // Leaves room for rounding: 0.45 kept in 8 bits is 115/255, about 0.451.
    EXPECT_NEAR(frame.alphaF(), 0.45, 0.01);

    struct Case { AppLanguage language; const char* off; const char* on; };
    const Case cases[] = {{AppLanguage::English, "Edit Order", "Done"},
                          {AppLanguage::TraditionalChinese, "調整順序", "完成"},
                          {AppLanguage::SimplifiedChinese, "调整顺序", "完成"}};
    for (const Case& c : cases) {
        setActiveLanguage(c.language);
        EXPECT_EQ(s.text("off"), QString::fromUtf8(c.off));
        EXPECT_EQ(s.text("on"), QString::fromUtf8(c.on));
    }
    s.harness.click(s.item("off"));
    EXPECT_EQ(s.rootValue("reorderTaps").toInt(), 1);
    s.harness.click(s.inside("hidden", "menuShowHiddenSwitch"));
    EXPECT_EQ(s.rootValue("shown").toList(), (QVariantList{true}));
}

TEST_F(MenuFormKit, FormLabelsChipsAndSwitchRows) {
    // "tiered" is neither of the two named price types and is expected to read like "fixed".
    ListFormSnippet s(R"(ColumnLayout {
    width: 600
    property int presets: 0
    property int picks: 0
    property var flips: []
    FormFieldLabel { objectName: "plain"; label: "Alternate name"; Rectangle { width: 10; height: 10 } }
    FormFieldLabel { objectName: "required"; label: "Name"; required: true; Rectangle { width: 10; height: 10 } }
    PriceFieldLabel { objectName: "open"; priceType: "open"; Rectangle { width: 10; height: 10 } }
    PriceFieldLabel { objectName: "fixed"; priceType: "fixed"; Rectangle { width: 10; height: 10 } }
    PriceFieldLabel { objectName: "other"; priceType: "tiered"; Rectangle { width: 10; height: 10 } }
    FormPresetChip { objectName: "inertPreset"; label: "Weekdays"; actionable: false; onTapped: parent.presets++ }
    FormPresetChip { objectName: "preset"; label: "Weekend"; onTapped: parent.presets++ }
    SelectableChip { objectName: "chip"; label: "Hair"; onTapped: parent.picks++ }
    FormSwitchRow { switchName: "lockedSwitch"; title: "Deposit"; subtitle: "Online bookings"; value: true; canChange: false
                    onToggled: v => parent.flips = parent.flips.concat([v]) }
    FormSwitchRow { switchName: "depositSwitch"; title: "Deposit"
                    subtitle: "Online bookings of this service\ncollect a deposit\nwhen the store rule covers it.\nThe store's amount applies\nunless the service has its own."
                    onToggled: v => parent.flips = parent.flips.concat([v]) }
})", QSize(700, 900));
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.text("plain"), QStringLiteral("Alternate name"));
    // The line break shows two separate text items, label and mark, whereas "Price *" further down
    // is a single text.
    EXPECT_EQ(s.text("required"), QStringLiteral("Name\n *"));
    EXPECT_EQ(s.inside("required", "formFieldRequired")->property("color").value<QColor>(), s.harness.theme().error());
    EXPECT_EQ(s.text("open"), QStringLiteral("Price\nAmount is entered when the item is sold"));
    EXPECT_EQ(s.text("fixed"), QStringLiteral("Price *")) << "the star is part of the label, not the red mark";
    EXPECT_EQ(s.inside("fixed", "formFieldRequired"), nullptr);
    EXPECT_EQ(s.text("other"), QStringLiteral("Price *"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(s.text("open"), QString::fromUtf8("價格\n售出時再輸入金額"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(s.text("fixed"), QString::fromUtf8("价格 *"));
    setActiveLanguage(AppLanguage::English);

    s.harness.click(s.item("inertPreset"));
    s.harness.click(s.item("preset"));
    EXPECT_EQ(s.rootValue("presets").toInt(), 1) << "a preset without an action ignores taps";
    EXPECT_LT(s.item("inertPreset")->opacity(), 1.0);
    EXPECT_EQ(s.item("preset")->height(), 48);

    s.harness.click(s.item("chip"));
    s.harness.click(s.item("chip"));
    EXPECT_EQ(s.rootValue("picks").toInt(), 2);
    // Nothing in the snippet feeds the two taps back to the chip, so its icon must still be the
    // unselected one.
    EXPECT_EQ(s.inside("chip", "selectableChipIcon")->property("name").toString(), QStringLiteral("radio-off"))
        << "the chip never changes its own state";

    s.harness.click(s.item("lockedSwitch"));
    s.harness.click(s.item("depositSwitch"));
    // Both rows append to the same list, so a report from the locked row would show up as an extra
    // entry.
    EXPECT_EQ(s.rootValue("flips").toList(), (QVariantList{true})) << "only the row with an action reports";
    EXPECT_FALSE(s.item("lockedSwitch")->isEnabled());
    // The switch sits level with its title, above the subtitle's lines, not centred beside them.
    QQuickItem* toggle = s.item("depositSwitch");
    // Without a row taller than the switch, y would be 0 even for a centred switch, and the next
    // check would prove nothing. The five-line subtitle provides the height.
    ASSERT_GT(toggle->parentItem()->height(), toggle->height());
    EXPECT_EQ(toggle->y(), 0);
}
