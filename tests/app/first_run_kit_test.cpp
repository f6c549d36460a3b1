#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "qml_warnings.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/first_run/first_run_paint.h"
#include "shared/ui/first_run/hours_editing.h"
#include "shared/ui/stroke_path.h"
#include "wait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// A snippet of QML on the kit.
class KitSnippet {
public:
    explicit KitSnippet(const QByteArray& body, QSize size = QSize(800, 600)) : harness(size) {
        harness.theme().setDark(false);
        QFile file(dir.filePath(QStringLiteral("Snippet.qml")));
        file.open(QIODevice::WriteOnly);
        file.write("import QtQuick\nimport Glimmerpad\n" + body);
        file.close();
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
        if (loaded)
            harness.waitForFrame();
    }
    QQuickItem* item(const char* name) const { return harness.findItem(QString::fromLatin1(name)); }
    QObject* root() const { return harness.root(); }
    QTemporaryDir dir;
    QmlHarness harness;
    bool loaded = false;
};

QList<QQuickItem*> named(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> found;
    if (from->objectName() == name)
        found << from;
    for (QQuickItem* child : from->childItems())
        found << named(child, name);
    return found;
}

QQuickItem* below(QQuickItem* from, const QString& name) {
    const QList<QQuickItem*> all = named(from, name);
    return all.isEmpty() ? nullptr : all.first();
}

QVariantMap week(std::initializer_list<std::tuple<int, int, int>> days) {
    QVariantMap out;
    for (const auto& [weekday, open, close] : days)
        out.insert(QString::number(weekday), QVariantMap{{QStringLiteral("open"), open}, {QStringLiteral("close"), close}});
    return out;
}

// The default hours of a new store: Monday to Saturday 9:00 AM to 6:00 PM, Sunday absent.
QVariantMap defaultWeek() {
    return week({{1, 540, 1080}, {2, 540, 1080}, {3, 540, 1080}, {4, 540, 1080}, {5, 540, 1080}, {6, 540, 1080}});
}

class FirstRunKit : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

TEST_F(FirstRunKit, StrokePathsReadTheDesignToolsSubset) {
    // Pairs after a move are lines; commas and spaces are alike; a letter needs no space.
    const QPainterPath lines = parseSvgPath(QStringLiteral("M1,1 5 5,9 1"));
    ASSERT_EQ(lines.elementCount(), 3);
    EXPECT_EQ(lines.elementAt(1).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(lines.elementAt(2)), QPointF(9, 1));
    EXPECT_EQ(absoluteSvgPath(parseSvgPath(QStringLiteral("M1 1L5 5L9 1"))), absoluteSvgPath(lines));

    // A minus sign after a digit and a second decimal point start new numbers (so "V-2.5.5" is two
    // vertical lines); H and V keep the other coordinate; C takes six.
    EXPECT_EQ(absoluteSvgPath(parseSvgPath(QStringLiteral("M0 0H4V-2.5.5C1 2 3 4 5 6Z"))),
              QStringLiteral("M0 0L4 0L4 -2.5L4 0.5C1 2 3 4 5 6L0 0"));
    EXPECT_EQ(absoluteSvgPath(parseSvgPath(QStringLiteral("M2e1 1.5e-1L3-4"))), QStringLiteral("M20 0.15L3 -4"));

    struct Bad {
        const char* data;
        const char* message;
    };
    const Bad bad[] = {
        {"M1 1l2 2", "Unsupported SVG path command: l"},
        {"M1 1c1 1 2 2 3 3", "Unsupported SVG path command: c"},
        {"m1 1", "Unsupported SVG path command: m"},
        {"1 1L2 2", "SVG path data starts with a number, not a command"},
        {"M1 1L2", "SVG path command L is short of numbers"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.data);
        try {
            parseSvgPath(QString::fromLatin1(b.data));
            ADD_FAILURE() << "parsed";
        } catch (const SvgPathFormatError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

TEST_F(FirstRunKit, AStrokeIconStretchesItsGridStrokeAndAll) {
    // The chevron drawn twice its grid: the same chevron twice as large, its stroke 4 wide.
    KitSnippet s(R"(Item {
        width: 40; height: 30
        Rectangle { anchors.fill: parent; color: "white" }
        FigmaStrokeIcon { objectName: "icon"; x: 10; y: 8; width: 20; height: 12.82842
                          pathData: "M1 1L5 5L9 1"; viewBox: Qt.size(10, 6.41421); color: "black"; strokeWidth: 2 }
    })", QSize(40, 30));
    ASSERT_TRUE(s.loaded);
    const QImage shot = s.harness.shot(QStringLiteral("first-run-chevron"));
    // The chevron's tip at grid (5, 5) is at (20, 18) in the window; the arms' ends at (12, 10)
    // and (28, 10); the middle of the V between them stays white.
    EXPECT_LT(qGray(shot.pixel(20, 17)), 100);
    EXPECT_LT(qGray(shot.pixel(12, 10)), 160);
    EXPECT_LT(qGray(shot.pixel(28, 10)), 160);
    EXPECT_GT(qGray(shot.pixel(20, 9)), 230);
    // A stroke 4 wide: dark 1.5 off the line's middle, white 3.5 off it.
    EXPECT_LT(qGray(shot.pixel(16, 14 - 1)), 140);
    EXPECT_GT(qGray(shot.pixel(16, 14 - 4)), 200);

    // Path data outside the subset draws nothing and says why.
    test::ExpectQmlWarning refused(QStringLiteral("Unsupported SVG path command: l"));
    s.item("icon")->setProperty("pathData", QStringLiteral("M1 1l4 4"));
    EXPECT_EQ(s.item("icon")->property("drawnPath").toString(), QString());
}

TEST_F(FirstRunKit, HoursEditsAnswerNewMaps) {
    FirstRunHours hours;
    const QVariantMap start = defaultWeek();

    // Sunday switched on takes Monday's hours, the first open day's.
    QVariantMap mondayLate = start;
    mondayLate.insert("1", QVariantMap{{"open", 600}, {"close", 1140}});
    EXPECT_EQ(hours.toggleDay(mondayLate, 7).value("7"), (QVariantMap{{"open", 600}, {"close", 1140}}));
    EXPECT_EQ(hours.toggleDay({}, 3), week({{3, 540, 1080}})) << "with no open day, the standard day";
    EXPECT_FALSE(hours.toggleDay(start, 2).contains("2")) << "an open day switched off leaves the map";
    // A day opening and closing at the same minute is closed; switching it on replaces its hours.
    const QVariantMap shut = week({{1, 540, 1080}, {4, 600, 600}});
    EXPECT_FALSE(hours.dayRows(shut).at(3).toMap().value("open").toBool());
    EXPECT_EQ(hours.toggleDay(shut, 4).value("4"), (QVariantMap{{"open", 540}, {"close", 1080}}));

    // Apply to all on Tuesday leaves the closed days closed.
    QVariantMap tuesday = week({{1, 540, 1080}, {2, 600, 1140}, {5, 540, 1080}});
    EXPECT_EQ(hours.applyToAll(tuesday, 2), week({{1, 600, 1140}, {2, 600, 1140}, {5, 600, 1140}}));
    EXPECT_EQ(hours.applyToAll(tuesday, 3), tuesday) << "a day without hours applies nothing";

    // Weekend Only gives exactly weekdays 6 and 7; after it the preset reads as Weekend Only.
    const QVariantMap weekend = hours.applyPreset(start, FirstRunHours::WeekendOnly);
    EXPECT_EQ(weekend, week({{6, 540, 1080}, {7, 540, 1080}}));
    EXPECT_EQ(hours.presetOf(weekend), FirstRunHours::WeekendOnly);
    EXPECT_EQ(hours.presetOf(start), FirstRunHours::Custom);
    EXPECT_EQ(hours.applyPreset(start, FirstRunHours::Custom), start);
    EXPECT_EQ(hours.presetOf(hours.applyPreset({}, FirstRunHours::Everyday)), FirstRunHours::Everyday);

    // An opening time after the closing time is reported as chosen.
    EXPECT_EQ(hours.setDayRange(start, 1, 1200, -1).value("1"), (QVariantMap{{"open", 1200}, {"close", 1080}}));
    EXPECT_EQ(hours.setDayRange(start, 7, 600, 700), start) << "a closed day has no times to set";

    // A day opening at 9:15 AM offers 39 times, 9:15 AM in its place.
    const QVariantList items = hours.timeItems(555);
    ASSERT_EQ(items.size(), 39);
    QStringList labels;
    for (const QVariant& item : items)
        labels << item.toMap().value("label").toString();
    const qsizetype at = labels.indexOf("9:15 AM");
    ASSERT_GT(at, 0);
    EXPECT_EQ(labels.at(at - 1), "9:00 AM");
    EXPECT_EQ(labels.at(at + 1), "9:30 AM");
    EXPECT_EQ(labels.first(), "5:00 AM");
    EXPECT_EQ(labels.last(), "11:30 PM");
    EXPECT_EQ(hours.timeItems(540).size(), 38);
}

TEST_F(FirstRunKit, HoursEditorShowsTheWeekItIsGiven) {
    KitSnippet s(R"(OnboardingHoursEditor {
        objectName: "editor"; width: 640
        property var reported: null
        onEdited: next => { reported = next; hours = next }
    })", QSize(700, 720));
    ASSERT_TRUE(s.loaded);
    QQuickItem* editor = s.item("editor");
    editor->setProperty("hours", defaultWeek());
    ASSERT_TRUE(s.harness.waitForFrame());

    EXPECT_TRUE(editor->property("setUpNow").toBool());
    EXPECT_EQ(editor->property("preset").toInt(), FirstRunHours::Custom);
    for (int day = 1; day <= 6; ++day)
        EXPECT_FALSE(below(editor, QStringLiteral("hoursDayClosed_%1").arg(day))->isVisible()) << day;
    QQuickItem* sundayClosed = below(editor, QStringLiteral("hoursDayClosed_7"));
    ASSERT_TRUE(sundayClosed && sundayClosed->isVisible());
    EXPECT_EQ(sundayClosed->property("text").toString(), "Closed");
    EXPECT_EQ(below(editor, "hoursOpenBox_1")->property("selectedLabel").toString(), "9:00 AM");

    // Sunday switched on takes Monday's hours.
    s.harness.click(below(editor, QStringLiteral("hoursDayToggle_7")));
    EXPECT_EQ(editor->property("reported").toMap().value("7"), (QVariantMap{{"open", 540}, {"close", 1080}}));
    ASSERT_TRUE(s.harness.waitForFrame());
    EXPECT_EQ(editor->property("preset").toInt(), FirstRunHours::Everyday);

    // Weekend Only, then Set up later: the rows go, the hours stay.
    s.harness.click(below(editor, QStringLiteral("hoursPreset_Weekend Only")));
    EXPECT_EQ(editor->property("reported").toMap(), week({{6, 540, 1080}, {7, 540, 1080}}));
    s.harness.click(below(editor, QStringLiteral("hoursSetUpLater")));
    EXPECT_FALSE(editor->property("setUpNow").toBool());
    EXPECT_FALSE(below(editor, QStringLiteral("hoursDays"))->isVisible());
    EXPECT_EQ(editor->property("hours").toMap(), week({{6, 540, 1080}, {7, 540, 1080}}));

    setActiveLanguage(AppLanguage::SimplifiedChinese);
    ASSERT_TRUE(s.harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(editor).contains(QString::fromUtf8("之后再设置")));
}

TEST_F(FirstRunKit, AnHoursTimeMenuOpensInsideTheWindow) {
    // The editor at the foot of the window, as it stands when the page is scrolled to its end.
    KitSnippet s(R"(Item {
        width: 700; height: 720
        OnboardingHoursEditor { objectName: "editor"; width: 640; anchors.bottom: parent.bottom }
    })", QSize(700, 720));
    ASSERT_TRUE(s.loaded);
    QQuickItem* editor = s.item("editor");
    editor->setProperty("hours", week({{1, 540, 1080}, {2, 540, 1080}, {3, 540, 1080}, {4, 540, 1080},
                                       {5, 540, 1080}, {6, 540, 1080}, {7, 540, 1080}}));
    ASSERT_TRUE(s.harness.waitForFrame());
    const QRectF window(QPointF(0, 0), QSizeF(s.harness.view().size()));

    struct Case { const char* box; bool below; };
    for (const Case c : {Case{"hoursOpenBox_1", true}, Case{"hoursOpenBox_7", false}, Case{"hoursCloseBox_7", false}}) {
        SCOPED_TRACE(c.box);
        QQuickItem* box = below(editor, QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        s.harness.click(below(box, "onboardingSelectTap"));
        ASSERT_TRUE(test::waitUntil([&] { return box->property("open").toBool(); }));
        ASSERT_TRUE(s.harness.waitForFrame());
        QQuickItem* first = test::findVisibleItem(s.harness.view().contentItem(), "onboardingSelectOption_0");
        ASSERT_TRUE(first);
        // The menu's frame: the list of entries that holds the first one.
        QQuickItem* list = first->parentItem() ? first->parentItem()->parentItem() : nullptr;
        ASSERT_TRUE(list);
        const QRectF menu = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        EXPECT_TRUE(window.contains(menu)) << "menu " << menu.top() << " to " << menu.bottom() << " in a window "
                                           << window.height() << " high";
        EXPECT_GE(menu.height(), 6 * first->height() - 0.5) << "the menu keeps its six rows";
        if (c.below)
            EXPECT_GE(menu.top(), boxRect.bottom()) << "room below: the menu opens under the box";
        else
            EXPECT_LE(menu.bottom(), boxRect.top()) << "no room below: the menu opens over the box, not on it";
        QTest::keyClick(&s.harness.view(), Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return !box->property("open").toBool(); }));
    }
}

TEST_F(FirstRunKit, PinPanelShowsCountsAndErrorsAndReportsEveryTap) {
    KitSnippet s(R"(OnboardingPinPanel {
        objectName: "pin"; title: "Create your PIN"; length: 4
        property var taps: []
        onDigit: d => taps = taps.concat([d])
        onBackspace: taps = taps.concat(["<"])
        onClear: taps = taps.concat(["C"])
    })", QSize(420, 640));
    ASSERT_TRUE(s.loaded);
    QQuickItem* pin = s.item("pin");
    const auto dotColour = [&](int i) {
        return below(below(pin, QStringLiteral("onboardingPinDot_%1").arg(i)), "onboardingPinDotDisc")
            ->property("color").value<QColor>();
    };
    const QColor indigo = s.harness.theme().firstRunIndigo();
    const QColor red = s.harness.theme().firstRunError();

    // More filled than there are dots fills every dot; none filled shows none.
    pin->setProperty("filled", 9);
    ASSERT_TRUE(test::waitUntil([&] { return dotColour(3) == indigo; }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dotColour(i), indigo) << i;
    EXPECT_FALSE(below(pin, "onboardingPinDot_4"));
    pin->setProperty("filled", 0);
    ASSERT_TRUE(test::waitUntil([&] { return dotColour(0) == s.harness.theme().firstRunHairline(); }));

    // An error without a text turns the dots red only: the headline and the frame stay.
    pin->setProperty("showError", true);
    ASSERT_TRUE(test::waitUntil([&] { return dotColour(0) == red; }));
    EXPECT_EQ(below(pin, "onboardingPinHeadline")->property("text").toString(), "Create your PIN");
    EXPECT_EQ(below(pin, "onboardingPinCard")->property("border").value<QObject*>()->property("color").value<QColor>(),
              s.harness.theme().firstRunHairline());
    pin->setProperty("errorText", QStringLiteral("Those PINs differ"));
    ASSERT_TRUE(s.harness.waitForFrame());
    EXPECT_EQ(below(pin, "onboardingPinHeadline")->property("text").toString(), "Those PINs differ");
    EXPECT_EQ(below(pin, "onboardingPinCard")->property("border").value<QObject*>()->property("color").value<QColor>(), red);

    // Every tap reaches the owner, two quick ones on one key too; nothing is written anywhere.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        logged << m;
    });
    QQuickItem* seven = below(pin, "onboardingPinKey_r2c0");
    s.harness.click(seven);
    s.harness.click(seven);
    EXPECT_TRUE(seven->property("pressedLook").toBool());
    s.harness.click(below(pin, "onboardingPinKey_r3c1"));
    s.harness.click(below(pin, "onboardingPinKey_r3c2"));
    s.harness.click(below(pin, "onboardingPinKey_r3c0"));
    EXPECT_TRUE(test::waitUntil([&] { return !seven->property("pressedLook").toBool(); })) << "the press look ends";
    qInstallMessageHandler(previous);
    EXPECT_EQ(pin->property("taps").toStringList(), (QStringList{"7", "7", "0", "<", "C"}));
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

    // Done: the keypad gives way to nothing when no done icon is given; the dots stay.
    pin->setProperty("keypadVisible", false);
    ASSERT_TRUE(s.harness.waitForFrame());
    EXPECT_FALSE(below(pin, "onboardingPinKeypad")->isVisible());
    EXPECT_FALSE(below(pin, "onboardingPinDone")->isVisible());
    EXPECT_TRUE(below(pin, "onboardingPinDot_0")->isVisible());
}

TEST_F(FirstRunKit, ButtonsTakeTapsByTheirLook) {
    // Tall enough for the whole first column at the canvas scale.
    QmlHarness h(QSize(1280, 1400));
    h.theme().setDark(false);
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/FirstRunGallery.qml")));
    ASSERT_TRUE(h.waitForFrame());
    QObject* gallery = h.root();
    const auto tapped = [&](const char* name) {
        gallery->setProperty("lastTap", QString());
        h.click(h.findItem(QString::fromLatin1(name)));
        return gallery->property("lastTap").toString();
    };

    EXPECT_EQ(tapped("galleryCta"), "cta");
    // Dimmed still calls its owner; busy (even when dimmed) calls nobody and says so.
    EXPECT_EQ(tapped("galleryCtaDimmed"), "dimmed");
    EXPECT_EQ(h.findItem("galleryCtaDimmed")->property("look").toString(), "dimmed");
    EXPECT_EQ(tapped("galleryCtaBusy"), "");
    EXPECT_EQ(h.findItem("galleryCtaBusy")->property("look").toString(), "busy");
    EXPECT_TRUE(test::visibleText(h.findItem("galleryCtaBusy")).contains("LOADING..."));
    // The default busy words follow the language, as every other text does.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(h.findItem("galleryCtaBusy")).contains("載入中..."); }));
    setActiveLanguage(AppLanguage::English);
    // A back button without a tap is drawn at half strength and takes none.
    EXPECT_EQ(tapped("galleryBack"), "back");
    EXPECT_EQ(tapped("galleryBackDisabled"), "");
    EXPECT_DOUBLE_EQ(h.findItem("galleryBackDisabled")->opacity(), 0.5);
    // A busy outline button takes no tap.
    EXPECT_EQ(tapped("galleryOutline"), "outline");
    EXPECT_EQ(tapped("galleryOutlineBusy"), "");
    // A choice card without a tap is drawn at half strength and takes none.
    EXPECT_EQ(tapped("galleryChoiceDisabled"), "");
    EXPECT_DOUBLE_EQ(h.findItem("galleryChoiceDisabled")->opacity(), 0.5);

    // The pointer over a ready button turns it to its hovered look; over a dimmed one it does not.
    QQuickItem* cta = h.findItem("galleryCta");
    QTest::mouseMove(&h.view(), cta->mapToScene(QPointF(cta->width() / 2, cta->height() / 2)).toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return cta->property("look").toString() == "hovered"; }));
    QQuickItem* dimmed = h.findItem("galleryCtaDimmed");
    QTest::mouseMove(&h.view(), dimmed->mapToScene(QPointF(dimmed->width() / 2, dimmed->height() / 2)).toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return dimmed->property("hovered").toBool(); }));
    EXPECT_EQ(dimmed->property("look").toString(), "dimmed");
}

TEST_F(FirstRunKit, FieldsAndMenusReportToTheirOwner) {
    KitSnippet s(R"(Column {
        width: 400; spacing: 10
        property var events: []
        OnboardingTextField { objectName: "field"; width: 400; errorText: "Please enter your name"
                              onFocusChange: has => parent.events = parent.events.concat(["focus " + has])
                              onEdited: t => parent.events = parent.events.concat(["edit " + t]) }
        OnboardingSelectBox { objectName: "select"; width: 400; selectedLabel: "California"
                              options: [{ label: "California", value: "CA" }, { label: "Oregon", value: "OR" }]
                              onChosen: v => parent.events = parent.events.concat(["chose " + v])
                              onClosed: parent.events = parent.events.concat(["closed"]) }
        OnboardingSelectBox { objectName: "empty"; width: 400; options: [] }
        OnboardingTextField { objectName: "other"; width: 400 }
    })", QSize(600, 500));
    ASSERT_TRUE(s.loaded);
    QObject* column = s.root();
    QQuickItem* field = s.item("field");
    const auto events = [&] { return column->property("events").toStringList(); };
    EXPECT_EQ(field->property("look").toString(), "error");
    EXPECT_TRUE(test::visibleText(field).contains("Please enter your name"));

    // Focus in and out: once each. A focused field with a fault shows the focus border and the line.
    s.harness.click(below(field, "onboardingFieldBox"));
    EXPECT_EQ(field->property("look").toString(), "focused");
    EXPECT_TRUE(test::visibleText(field).contains("Please enter your name"));
    for (const char c : {'A', 'n', 'n'})
        QTest::keyClick(&s.harness.view(), c);
    field->setProperty("errorText", QString());
    s.harness.click(s.item("empty"));
    s.harness.click(below(s.item("other"), "onboardingFieldBox"));
    EXPECT_EQ(events(), (QStringList{"focus true", "edit A", "edit An", "edit Ann", "focus false"}));
    EXPECT_FALSE(s.item("empty")->property("open").toBool()) << "no options, no menu";

    // A pasted line break never reaches the text.
    field->setProperty("text", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("12 Market\nStreet"));
    s.harness.click(below(field, "onboardingFieldBox"));
    QTest::keyClick(&s.harness.view(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->property("text").toString(), "12 MarketStreet");

    // A choice reports the value, then the closing.
    s.harness.click(below(s.item("other"), "onboardingFieldBox"));
    column->setProperty("events", QStringList());
    s.harness.click(s.item("select"));
    ASSERT_TRUE(test::waitUntil([&] { return s.item("select")->property("open").toBool(); }));
    QQuickItem* oregon = test::findVisibleItem(s.harness.view().contentItem(), "onboardingSelectOption_1");
    ASSERT_TRUE(oregon);
    s.harness.click(oregon);
    EXPECT_TRUE(test::waitUntil([&] { return !s.item("select")->property("open").toBool(); }));
    EXPECT_EQ(events(), (QStringList{"chose OR", "closed"}));
}

TEST_F(FirstRunKit, GlowsAndShadowsFadeToNothingAtTheirEdge) {
    KitSnippet s(R"(Rectangle {
        width: 300; height: 200; color: "white"
        SoftGlow { x: 50; y: 10; width: 200; height: 60; color: "black" }
        FirstRunShadow { x: 50; y: 90; width: 100; height: 100; color: "black"; blur: 20; cornerRadius: 8 }
    })", QSize(300, 200));
    ASSERT_TRUE(s.loaded);
    const QImage shot = s.harness.shot(QStringLiteral("first-run-glow-edges"));
    // A glow wider than it is high: at the middle of its long side it has faded out (it used to
    // stop there at half strength, a hard arc), and it is strongest at its centre.
    EXPECT_GT(qGray(shot.pixel(150, 11)), 240);
    EXPECT_LT(qGray(shot.pixel(150, 40)), 60);
    // The shadow: nothing at its outer edge, rising smoothly inward, full under the card.
    const int edge = qGray(shot.pixel(51, 140));
    const int quarter = qGray(shot.pixel(55, 140));
    const int half = qGray(shot.pixel(60, 140));
    const int inside = qGray(shot.pixel(80, 140));
    EXPECT_GT(edge, 240);
    EXPECT_LT(quarter, edge);
    EXPECT_LT(half, quarter);
    EXPECT_LT(inside, 20);
    EXPECT_GT(half, 40) << "no hard band halfway in";
}

TEST_F(FirstRunKit, SidePanelsAndBannerFollowTheirOwner) {
    KitSnippet s(R"(Item {
        width: 900; height: 700
        OnboardingSidebar { objectName: "sidebar"; height: 700; steps: ["Store", "Owner", "Service", "Done"]; currentIndex: 0 }
        OnboardingSidebar { objectName: "single"; x: 300; height: 700; steps: ["Store"]; currentIndex: 0 }
        OnboardingOfflineBanner { objectName: "banner"; x: 560; width: 340 }
        OnboardingNarrowPage { objectName: "narrow"; x: 560; y: 100; width: 340; height: 100 }
        OnboardingNarrowPage { objectName: "wide"; y: 300; width: 900; height: 100 }
        OnboardingLanguageSwitch { objectName: "language"; x: 560; y: 400
                                   property var codes: []; onPicked: code => codes = codes.concat([code]) }
    })", QSize(900, 700));
    ASSERT_TRUE(s.loaded);
    QQuickItem* sidebar = s.item("sidebar");
    const auto state = [&](int i) {
        QQuickItem* step = below(sidebar, QStringLiteral("onboardingStep_%1").arg(i));
        return QStringLiteral("%1%2").arg(step->property("done").toBool() ? "done" : "")
            .arg(step->property("current").toBool() ? "current" : "");
    };
    EXPECT_EQ(state(0), "current");
    EXPECT_EQ(state(1), "");
    EXPECT_TRUE(named(sidebar, "onboardingStepCheck").isEmpty()) << "no check marks yet";
    sidebar->setProperty("currentIndex", 4);
    ASSERT_TRUE(s.harness.waitForFrame());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(state(i), "done") << i;
    EXPECT_EQ(named(sidebar, "onboardingStepCheck").size(), 4);
    int shownConnectors = 0;
    for (QQuickItem* c : named(s.item("single"), "onboardingStepConnector"))
        shownConnectors += c->isVisible();
    EXPECT_EQ(shownConnectors, 0) << "one step, no connector";

    // No report yet or online: no strip. Offline: the strip.
    QQuickItem* banner = s.item("banner");
    EXPECT_EQ(banner->height(), 0);
    banner->setProperty("online", false);
    EXPECT_TRUE(test::waitUntil([&] { return banner->height() > 30; }));
    EXPECT_TRUE(test::visibleText(banner).contains("Connection lost. Your progress is saved locally"));
    banner->setProperty("online", true);
    EXPECT_TRUE(test::waitUntil([&] { return banner->height() == 0; }));

    // A window narrower than the column gets no inset; a wider one centres it.
    EXPECT_EQ(s.item("narrow")->property("sideInset").toReal(), 0);
    EXPECT_EQ(s.item("wide")->property("sideInset").toReal(), (900 - 560) / 2);

    // Simplified Chinese shows 中文 as active; each tap reports its language, the active one too.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    ASSERT_TRUE(s.harness.waitForFrame());
    QQuickItem* language = s.item("language");
    EXPECT_DOUBLE_EQ(below(language, "onboardingLanguage_zh")->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(below(language, "onboardingLanguage_en")->opacity(), 0.35);
    s.harness.click(below(language, "onboardingLanguage_zh"));
    s.harness.click(below(language, "onboardingLanguage_en"));
    EXPECT_EQ(language->property("codes").toStringList(), (QStringList{"zh", "en"}));
}

TEST_F(FirstRunKit, GrainIsTheSameOnEveryBuild) {
    KitSnippet s(R"(Rectangle { width: 120; height: 90; color: "black"
        FirstRunBackdrop { objectName: "grain"; anchors.fill: parent; topColor: "black"; bottomColor: "black"; grain: true } })", QSize(120, 90));
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.item("grain")->property("grainDots").toInt(), 180) << "one dot for every 60 square units";
    const QImage first = s.harness.shot(QStringLiteral("first-run-grain"));
    int lit = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            lit += qGray(first.pixel(x, y)) > 0;
    EXPECT_GT(lit, 100) << "the dots show, faintly";
    // Another size in between, so that the page below is painted anew, not shown from the last paint.
    KitSnippet other(R"(FirstRunBackdrop { width: 60; height: 90; topColor: "black"; bottomColor: "black"; grain: true })",
                     QSize(60, 90));
    ASSERT_TRUE(other.loaded);
    KitSnippet again(R"(Rectangle { width: 120; height: 90; color: "black"
        FirstRunBackdrop { anchors.fill: parent; topColor: "black"; bottomColor: "black"; grain: true } })", QSize(120, 90));
    ASSERT_TRUE(again.loaded);
    EXPECT_EQ(again.harness.shot(QStringLiteral("first-run-grain-again")), first);
}

TEST_F(FirstRunKit, GalleryInEveryScriptAndTheme) {
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        // The page at the window's scale, as the program's root window sets it.
        KitSnippet s(R"(Item {
            id: root
            Binding { target: Ui; property: "windowSize"; value: Qt.size(root.width, root.height) }
            FirstRunGallery { objectName: "gallery"; anchors.fill: parent }
        })", size);
        ASSERT_TRUE(s.loaded);
        QmlHarness& h = s.harness;
        const QString name = QStringLiteral("first-run-gallery-%1").arg(size.width());
        h.shotEveryScript(name + "-top");
        QMetaObject::invokeMethod(s.item("gallery"), "scrollTo", Q_ARG(QVariant, 1.0));
        h.shotEveryScript(name + "-bottom");
        QMetaObject::invokeMethod(s.item("gallery"), "scrollTo", Q_ARG(QVariant, 0.0));
        h.look(name, AppLanguage::TraditionalChinese, false);
        const QString seen = test::visibleText(h.root());
        EXPECT_TRUE(seen.contains(QString::fromUtf8("之後再設定")));
        EXPECT_TRUE(seen.contains(QString::fromUtf8("連線中斷，您的進度已儲存在本機")));
        EXPECT_FALSE(seen.contains("Set up later"));
        h.look(name, AppLanguage::English, false);
    }
}

TEST_F(FirstRunKit, ASubmitScrollsTheFirstShownFaultIntoView) {
    KitSnippet s(R"(Flickable {
        id: form; objectName: "form"; width: 400; height: 300; contentHeight: 2000
        property var target: null
        Rectangle { id: gone; y: 200; width: 10; height: 10; visible: false }
        Rectangle { id: zip; objectName: "zip"; y: 1500; width: 10; height: 10 }
        Rectangle { id: city; y: 1800; width: 10; height: 10 }
        function submit() { target = FirstRunScroll.scrollToFirst(form, [null, gone, zip, city]) }
        function none() { target = FirstRunScroll.scrollToFirst(form, [gone]) }
    })", QSize(400, 300));
    ASSERT_TRUE(s.loaded);
    QObject* form = s.root();
    QMetaObject::invokeMethod(form, "submit");
    EXPECT_EQ(form->property("target").value<QObject*>(), s.item("zip")) << "the first one that shows";
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(form->property("contentY").toReal() - (1500 - 30)) < 0.5; }))
        << "a tenth of the way down";

    QMetaObject::invokeMethod(form, "none");
    EXPECT_EQ(form->property("target").value<QObject*>(), nullptr);
    ASSERT_TRUE(s.harness.waitForFrame());
    EXPECT_NEAR(form->property("contentY").toReal(), 1470, 0.5) << "nothing to show, nothing moves";
}
