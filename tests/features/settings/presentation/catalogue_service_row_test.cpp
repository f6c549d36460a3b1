// The catalogue's service row over services the primary lists: price, duration, commission and
// extra-time chips, the hidden mark with Enable, and reorder mode's handle without buttons or taps.

#include "app/theme/theme_controller.h"
#include "core/catalogue/catalog_fixture.h"
#include "core/models/service_dto.h"
#include "features/settings/presentation/catalogue_service_row.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <functional>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// A category with four services of every commission rule, one of them hidden.
struct MenuStore : test::CatalogServer {
    // Members initialise in declaration order, so the category exists before the services that
    // take its id. That order is also the one the tests index the listing by: 0 cut, 1 gloss, 2
    // balayage, 3 trim. Moving a member means moving the indexes in the case table too.
    std::int64_t categoryId = category("Hair", "service");
    std::int64_t cut = service(categoryId, "Signature Cut",
                               {{"price", 45}, {"estimatedMinutes", 45}, {"defaultCommissionRate", 0.4},
                                {"extraTimes", {{{"kind", "processing"}, {"durationMinutes", 15}}}}});
    // Flat commission with no amount given, which the row words as "$0" instead of leaving the
    // chip out.
    std::int64_t gloss = service(categoryId, "Gloss", {{"price", 45.5}, {"estimatedMinutes", 30}, {"commissionType", "flat"}});
    // The tag in the name shows whether the row draws plain text: taken as rich text, it would
    // vanish from what is read back.
    std::int64_t balayage =
        service(categoryId, "Balayage <b>", {{"price", 180}, {"estimatedMinutes", 150}, {"commissionType", "tens"}});
    std::int64_t trim = service(categoryId, "Fringe Trim", {{"price", 12}, {"estimatedMinutes", 10}, {"commissionType", "flat"},
                                                            {"commissionFlat", 2.5}});
    // Runs after the member initialisers, so `balayage` already holds its id. The DELETE hides the
    // service and does not remove it: the listing still returns it, with `isActive` false. A
    // constructor can't use the ASSERT macros, hence EXPECT.
    MenuStore() { EXPECT_EQ(call("DELETE", "/api/services/" + std::to_string(balayage)).status, 200); }

    // Inactive services are asked for as well, because the tests count four entries and read the
    // hidden one at index 2. A wrong status is recorded as a failure, but the body is still
    // decoded.
    std::vector<models::ServiceDto> listed() {
        const test::Reply r = get("/api/services?includeInactive=true");
        EXPECT_EQ(r.status, 200) << r.raw;
        return models::decodeServiceList(r.raw);
    }
};

// Labels and prices are worded while the rows are built, so a list made before a language switch
// keeps the old words and has to be built again.
QVariantList rowsOf(const std::vector<models::ServiceDto>& services, bool showCommission) {
    QVariantList rows;
    for (const auto& s : services)
        rows << settings::catalogueServiceRow(s, s.name, showCommission);
    return rows;
}

// The rows in a list as the category screen holds them; the taps they report are kept in `taps`.
class RowList {
public:
    // Writes a small QML host into the temporary directory and loads it from there. In the host,
    // edits and toggles are logged with the service id but a drag with the row index, so "edit 3"
    // and "drag 3" need not mean the same row.
    RowList() : harness(QSize(900, 560)) {
        QFile file(dir.filePath(QStringLiteral("RowList.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: host
    property var rows: []
    property bool reorder: false
    property var taps: []
    color: Theme.pageBackground
    Column {
        x: 24; y: 24; width: host.width - 48; spacing: 10
        Repeater {
            model: host.rows
            delegate: CatalogueServiceRow {
                required property var modelData
                required property int index
                width: parent.width
                row: modelData
                rowIndex: index
                reorderMode: host.reorder
                onEditRequested: (id) => host.taps = host.taps.concat(["edit " + id])
                onToggleActiveRequested: (id) => host.taps = host.taps.concat(["toggle " + id])
                onDragStarted: (i) => host.taps = host.taps.concat(["drag " + i])
            }
        }
    }
}
)");
        // Closing flushes the buffered text to disk; the load on the next line could otherwise
        // read an incomplete file.
        file.close();
        // The result is kept for the tests to assert on, since the constructor can't stop a test
        // itself.
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    }
    // A new model makes the Repeater build its delegates again, so item pointers fetched before
    // this call must be looked up afresh afterwards.
    void show(const QVariantList& rows) {
        harness.root()->setProperty("rows", rows);
        EXPECT_TRUE(harness.waitForFrame()) << "the list was not drawn with its new rows";
    }
    // The rows in each language and theme; the list words its rows anew on a language switch, as
    // the category screen does.
    void shotEveryScript(const QString& name, const std::function<QVariantList()>& rows) {
        // Three languages in two themes give six looks, named like
        // "catalogue_service_rows_zh_Hant_dark".
        const std::pair<AppLanguage, const char*> languages[] = {
            {AppLanguage::English, "en"}, {AppLanguage::TraditionalChinese, "zh_Hant"}, {AppLanguage::SimplifiedChinese, "zh_Hans"}};
        // The pointer leaves the rows, so no tooltip stands over them.
        QTest::mouseMove(&harness.view(), QPoint(1, 1));
        for (const auto& [language, tag] : languages)
            for (bool dark : {false, true}) {
                // Language and theme are set before `rows()` is called, because the callback words
                // the rows in whatever language is active at that moment.
                setActiveLanguage(language);
                harness.theme().setDark(dark);
                show(rows());
                harness.look(name + "_" + tag + (dark ? "_dark" : "_light"), activeLanguage(), harness.theme().dark());
            }
        // Puts back English and the light theme and redraws, so checks that follow in the same
        // test find the list as it was before the looks.
        setActiveLanguage(AppLanguage::English);
        harness.theme().setDark(false);
        show(rows());
    }
    QStringList taps() const { return harness.root()->property("taps").toStringList(); }
    // Finds visible items only, so a null result covers both an item that was never created and
    // one that is hidden. The tests use that to check that a chip or button is absent.
    QQuickItem* item(const QString& name) const { return test::findVisibleItem(harness.root(), name); }
    // A missing item gives a marker text in place of a null dereference, so a failed comparison
    // says plainly that nothing was shown.
    QString textOf(const QString& name) const {
        QQuickItem* i = item(name);
        return i ? test::visibleText(i).trimmed() : QStringLiteral("<not shown>");
    }
    // Declared before the harness and so destroyed after it: the directory with the loaded QML
    // outlives the view that uses it.
    QTemporaryDir dir;
    test::QmlHarness harness;
    bool loaded = false;
};

// The active language is shared by the whole process. It is reset on both sides of a test because
// a test may end in Chinese, as the first one does, or leave early through a failed ASSERT.
struct CatalogueServiceRowTest : ::testing::Test {
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

QString id(std::int64_t v) { return QString::number(v); }

} // namespace

// Checks the row maps alone, without drawing anything, so a failure here points to the wording and
// not to the QML.
TEST_F(CatalogueServiceRowTest, TheListedServicesReadAsTheRowsShowThem) {
    MenuStore store;
    const auto services = store.listed();
    // Stops the test on a short list, since the lines below index up to 3 without further checks.
    ASSERT_EQ(services.size(), 4u);
    EXPECT_EQ(services[0].extraTimes.size(), 1u);
    EXPECT_FALSE(services[2].isActive);

    struct Case {
        std::size_t index;
        const char* price;
        const char* commission;
        const char* icon;
        const char* extra;
    };
    // Whole prices drop their decimals and others get two: 45 reads "$45", 45.5 reads "$45.50". A
    // rate of 0.4 reads "40%", flat 2.5 reads "$2.50", and one extra time reads "+1" while none
    // gives an empty text.
    const Case cases[] = {
        {0, "$45", "40%", "percent", "+1"},
        {1, "$45.50", "$0", "money", ""},
        {2, "$180", "$1 per $10", "stairs", ""},
        {3, "$12", "$2.50", "money", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(services[c.index].name.toStdString());
        const QVariantMap row = settings::catalogueServiceRow(services[c.index], services[c.index].name, true);
        EXPECT_EQ(row.value("key").toString(), "svc_" + id(services[c.index].id));
        EXPECT_EQ(row.value("price").toString(), c.price);
        EXPECT_EQ(row.value("commission").toMap().value("text").toString(), QString::fromUtf8(c.commission));
        EXPECT_EQ(row.value("commission").toMap().value("icon").toString(), c.icon);
        EXPECT_EQ(row.value("extraTimes").toString(), c.extra);
        // Another commission mode shows no commission chip at all.
        EXPECT_TRUE(settings::catalogueServiceRow(services[c.index], "", false).value("commission").toMap().isEmpty());
    }
    // Rates round half away from zero to whole percents.
    models::ServiceDto odd;
    // 0.125 is exact in binary, so 12.5 is a true tie: rounding half to even would give 12, the
    // row gives 13. The other fields keep their defaults, under which the commission is read as a
    // rate.
    odd.defaultCommissionRate = 0.125;
    EXPECT_EQ(settings::catalogueServiceRow(odd, "", true).value("commission").toMap().value("text").toString(), "13%");

    // Switched before the row is built, because the labels are fixed at that point. The same
    // service read in English further up gave "$1 per $10".
    setActiveLanguage(AppLanguage::TraditionalChinese);
    const QVariantMap hidden = settings::catalogueServiceRow(services[2], "", true);
    EXPECT_EQ(hidden.value("hiddenLabel").toString(), QString::fromUtf8("已隱藏"));
    EXPECT_EQ(hidden.value("toggleLabel").toString(), QString::fromUtf8("啟用"));
    EXPECT_EQ(hidden.value("commission").toMap().value("text").toString(), QString::fromUtf8("每$10給$1"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // The toggle names the action and not the state: an active service offers disabling, a hidden
    // one offers enabling.
    EXPECT_EQ(settings::catalogueServiceRow(services[0], "", true).value("toggleLabel").toString(), QString::fromUtf8("停用"));
    EXPECT_EQ(settings::catalogueServiceRow(services[2], "", true).value("toggleLabel").toString(), QString::fromUtf8("启用"));
}

// Follows the same four services through the drawn list, finding each part by an object name that
// ends in the service id.
TEST_F(CatalogueServiceRowTest, RowsShowTheirChipsAndAHiddenServiceIsDimmedWithEnable) {
    MenuStore store;
    const auto services = store.listed();
    RowList list;
    ASSERT_TRUE(list.loaded);
    list.show(rowsOf(services, true));
    const QString cut = id(store.cut), gloss = id(store.gloss), hidden = id(store.balayage);

    EXPECT_EQ(list.textOf("catalogueServicePrice-" + cut), "$45");
    EXPECT_EQ(list.textOf("catalogueServicePrice-" + gloss), "$45.50");
    EXPECT_EQ(list.textOf("catalogueServiceMinutes-" + cut), "45 min");
    EXPECT_EQ(list.textOf("catalogueServiceCommission-" + cut), "40%");
    EXPECT_EQ(list.textOf("catalogueServiceCommission-" + gloss), "$0");
    EXPECT_EQ(list.textOf("catalogueServiceCommission-" + hidden), "$1 per $10");
    EXPECT_EQ(list.textOf("catalogueServiceExtraTimes-" + cut), "+1");
    EXPECT_FALSE(list.item("catalogueServiceExtraTimes-" + gloss));
    EXPECT_EQ(list.textOf("catalogueServiceName-" + hidden), "Balayage <b>") << "the name is shown as typed";

    // The hidden service: its badge, the shell's 72 % and Enable in the primary colour.
    EXPECT_FALSE(list.item("catalogueServiceHidden-" + cut));
    EXPECT_EQ(list.textOf("catalogueServiceHidden-" + hidden), "Hidden");
    QQuickItem* hiddenRow = list.item("catalogueServiceRow-" + hidden);
    ASSERT_TRUE(hiddenRow);
    // Polled instead of read once, so a fade has time to finish; the small tolerance allows for
    // floating-point opacity.
    EXPECT_TRUE(test::waitUntil([&] { return qAbs(hiddenRow->opacity() - 0.72) < 0.001; }));
    EXPECT_DOUBLE_EQ(list.item("catalogueServiceRow-" + cut)->opacity(), 1.0);
    EXPECT_EQ(list.item("catalogueServiceToggle-" + hidden)->property("tooltip").toString(), "Enable");
    EXPECT_EQ(list.item("catalogueServiceToggle-" + cut)->property("tooltip").toString(), "Disable");
    EXPECT_EQ(list.item("catalogueServiceToggle-" + hidden)->property("tone").value<QColor>(), list.harness.theme().accent());
    EXPECT_EQ(list.item("catalogueServiceToggle-" + cut)->property("tone").value<QColor>(), list.harness.theme().error());

    // The card, Edit and the toggle each report their own tap.
    list.harness.click(list.item("catalogueServiceName-" + cut));
    list.harness.click(list.item("catalogueServiceEdit-" + gloss));
    list.harness.click(list.item("catalogueServiceToggle-" + hidden));
    // The whole list is compared, which also proves that a click on Edit or the toggle does not
    // reach the card beneath and add a second edit.
    EXPECT_EQ(list.taps(), (QStringList{"edit " + cut, "edit " + gloss, "toggle " + hidden}));

    // Another commission mode: no commission chips.
    list.show(rowsOf(services, false));
    // The rows were just replaced, so this looks the chip up in the new delegates.
    EXPECT_FALSE(list.item("catalogueServiceCommission-" + cut));
    list.shotEveryScript("catalogue_service_rows", [&] { return rowsOf(services, true); });
}

TEST_F(CatalogueServiceRowTest, ReorderModeShowsTheHandleAndNoButtonsAndTapsDoNothing) {
    MenuStore store;
    const auto services = store.listed();
    RowList list;
    ASSERT_TRUE(list.loaded);
    list.show(rowsOf(services, true));
    // Set on the host after the rows are drawn: the delegates bind to it, so rows already standing
    // switch mode without a new model.
    list.harness.root()->setProperty("reorder", true);
    ASSERT_TRUE(list.harness.waitForFrame());
    const QString cut = id(store.cut), hidden = id(store.balayage);

    // Goes through all four services, so the hidden one is held to the same rule as the active
    // ones.
    for (const auto& s : services) {
        SCOPED_TRACE(s.name.toStdString());
        EXPECT_TRUE(list.item("catalogueServiceHandle-" + id(s.id)));
        EXPECT_TRUE(list.item("catalogueServiceUnfold-" + id(s.id)));
        EXPECT_FALSE(list.item("catalogueServiceEdit-" + id(s.id)));
        EXPECT_FALSE(list.item("catalogueServiceToggle-" + id(s.id)));
    }
    // The same click reports an edit outside reorder mode, so an empty log here comes from the
    // mode and not from a missed click.
    list.harness.click(list.item("catalogueServiceName-" + cut));
    EXPECT_TRUE(list.taps().isEmpty()) << "a tap on the card does nothing in reorder mode";
    // The handle starts the drag of its own row at once.
    QQuickItem* handle = list.item("catalogueServiceHandle-" + hidden);
    // Only a press at the handle's centre, with no move after it: the drag has to be reported
    // before the pointer travels.
    QTest::mousePress(&list.harness.view(), Qt::LeftButton, {},
                      handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint());
    // The number is the row index: balayage is the third row, hence 2. The exact match also shows
    // that the earlier tap on the card left nothing in the log.
    EXPECT_EQ(list.taps(), QStringList{"drag 2"});
    // Ends the press, so no button is still held down when the looks are taken below.
    QTest::mouseRelease(&list.harness.view(), Qt::LeftButton, {},
                        handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint());

    // A hidden card keeps its faded look and takes the reorder border.
    QQuickItem* hiddenRow = list.item("catalogueServiceRow-" + hidden);
    EXPECT_TRUE(test::waitUntil([&] { return qAbs(hiddenRow->opacity() - 0.72) < 0.001; }));
    const QColor accent = list.harness.theme().menuServiceAccent();
    QQuickItem* frame = test::findVisibleItem(hiddenRow, "menuCardFrame");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(test::waitUntil([&] {
        // The border is an object of its own with a colour property, so it is read in two steps.
        // `rgb()` leaves transparency out, which is why the alpha is compared separately, with a
        // tolerance because colour channels are stored as integers.
        const QColor border = frame->property("border").value<QObject*>()->property("color").value<QColor>();
        return border.rgb() == accent.rgb() && qAbs(border.alphaF() - 0.45) < 0.01;
    }));
    list.shotEveryScript("catalogue_service_rows_reorder", [&] { return rowsOf(services, true); });
}
