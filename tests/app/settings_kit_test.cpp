/*
 * Loads small QML snippets or a blank page into a window, taps and types on them as a user would,
 * and checks the texts, properties and answers that come back. A SettingsSnippet writes its QML to
 * a temporary file and loads it; the handlers in that QML record events in properties of the root,
 * which the test reads afterwards. Dialog tests use KitDialogs instead: keepAnswer runs the flow
 * as a coroutine while the test taps, and the test waits for done before it reads the value.
 * Expected texts depend on the active language, so the fixture restores English around each test.
 */
#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// A snippet of QML over the settings kit, in a window of its own.
class SettingsSnippet {
public:
    // The imports are put in front of the body, so a snippet begins directly with its root
    // element. The file is closed before loading, as the text has to be on disk by then. A snippet
    // that fails to load leaves loaded false, and each test asserts it before touching an item.
    explicit SettingsSnippet(const QByteArray& body, QSize size = QSize(700, 500)) : harness(size) {
        QFile file(dir.filePath(QStringLiteral("SettingsSnippet.qml")));
        file.open(QIODevice::WriteOnly);
        file.write("import QtQuick\nimport QtQuick.Layouts\nimport Glimmerpad\n" + body);
        file.close();
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    }
    QQuickItem* item(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
    // Below a named item (through visual children: repeaters, slots).
    QQuickItem* inside(const char* owner, const char* name) {
        // Finds visible items only, so a null result is how the tests show that a part is hidden
        // or was never made.
        return test::findVisibleItem(item(owner), QString::fromLatin1(name));
    }
    // An unknown property name gives an invalid QVariant, which converts to 0 or an empty list, so
    // a misspelt name would pass a check for nothing.
    QVariant rootValue(const char* name) { return harness.root()->property(name); }
    // Declared before harness, so the directory with the QML file is removed only after the window
    // that loaded it is gone.
    QTemporaryDir dir;
    QmlHarness harness;
    bool loaded = false;
};

// What the open dialogs show: the window's overlay holds them.
QString overlayText(QmlHarness& harness) {
    for (QQuickItem* child : harness.view().contentItem()->childItems())
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay"))
            return test::visibleText(child);
    return {};
}

// Depth first through the visual children, starting with the given item itself. Called with the
// window's content item it also reaches the overlay, where open dialogs are. Hidden items do not
// match, so a closed dialog stops being found, but an item that is merely scrolled out of view
// still is.
QQuickItem* inWindow(QQuickItem* from, const QString& name) {
    if (from->objectName() == name && from->isVisible())
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = inWindow(child, name))
            return found;
    return nullptr;
}

// Keeps what a dialog flow answers; the flow runs on while the test taps.
template <class T>
struct Answer {
    // Empty until the flow has answered. For a picker T is itself an optional: the outer one tells
    // that an answer came, the inner one whether an option was chosen.
    std::optional<T> value;
    bool done = false;
};
template <class T>
QCoro::Task<> keepAnswer(QCoro::Task<T> task, std::shared_ptr<Answer<T>> into) {
    into->value = co_await std::move(task);
    into->done = true;
}

class SettingsKit : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

TEST_F(SettingsKit, ChipGroupReportsEveryTapAndHighlightsOnlyTheEqualValue) {
    SettingsSnippet s(R"(Item {
    property var picks: []
    property var current: "b"
    SettingsChipGroup {
        objectName: "group"; width: 600
        values: ["a", "b", "c"]; selected: parent.current
        labelOf: v => v.toUpperCase()
        onChosen: v => parent.picks = parent.picks.concat([v])
    }
})");
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(test::visibleText(s.item("group")), QStringLiteral("A\nB\nC"));
    // An unselected chip has a fully transparent background, so any alpha above 0 counts as
    // highlighted.
    const auto highlighted = [&](const char* chip) {
        return s.inside("group", chip)->property("color").value<QColor>().alpha() > 0;
    };
    EXPECT_FALSE(highlighted("settingsChip_0"));
    EXPECT_TRUE(highlighted("settingsChip_1"));
    // onChosen only records the value and leaves current at "b", so three taps must give three
    // picks while the highlight stays on the second chip.
    s.harness.click(s.inside("group", "settingsChip_1"));
    s.harness.click(s.inside("group", "settingsChip_1"));
    s.harness.click(s.inside("group", "settingsChip_2"));
    EXPECT_EQ(s.rootValue("picks").toStringList(), (QStringList{"b", "b", "c"})) << "the selected chip reports again";
    EXPECT_TRUE(highlighted("settingsChip_1")) << "the group never moves the selection itself";
    EXPECT_GE(s.inside("group", "settingsChip_0")->height(), 48);

    // Reaches the group through its binding on parent.current; "z" is not among the values, so the
    // old highlight has to go and no new one may appear.
    s.harness.root()->setProperty("current", QStringLiteral("z"));
    for (const char* chip : {"settingsChip_0", "settingsChip_1", "settingsChip_2"})
        EXPECT_FALSE(highlighted(chip)) << chip << ": no value equals the selection";
}

TEST_F(SettingsKit, FieldsTilesAndHeadersShowWhatTheyAreGiven) {
    SettingsSnippet s(R"(ColumnLayout {
    width: 680
    property int backs: 0
    property var flips: []
    SettingsField { objectName: "both"; label: "Tax"; helpText: "Percent of the price"; errorText: "Enter a number" }
    SettingsField { objectName: "help"; label: "Tax"; helpText: "Percent of the price" }
    SettingsField { objectName: "decimal"; label: "Rate"; keyboard: "decimal"; text: "8.875"; suffixText: "%" }
    SettingsField { objectName: "plain"; label: "Name"; text: "Glow Studio" }
    SettingsToggleTile { objectName: "locked"; title: "Blind close"; value: true; canChange: false }
    SettingsToggleTile { objectName: "free"; title: "Auto start"; description: "Start when checked in"
                         onToggled: v => parent.flips = parent.flips.concat([v]) }
    SettingsToggleTile { objectName: "custom"; title: "Printer"; trailing: Text { text: "Ready" } }
    SettingsScreenHeader { objectName: "faint"; title: "General"; backEnabled: false; onBackTapped: parent.backs++ }
    SettingsScreenHeader { objectName: "noBack"; title: "Language"; backShown: false }
})", QSize(700, 900));
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(test::visibleText(s.item("both")), QStringLiteral("Tax\nEnter a number")) << "the error hides the help";
    EXPECT_EQ(test::visibleText(s.item("help")), QStringLiteral("Tax\nPercent of the price"));
    EXPECT_EQ(test::visibleText(s.item("decimal")), QStringLiteral("Rate\n8.875\n%"));

    // A decimal field selects its whole text at every focus, so typing replaces the value.
    QQuickItem* decimal = s.inside("decimal", "glassFieldInput");
    s.harness.click(decimal, QPointF(20, decimal->height() / 2));
    // Waited for rather than checked at once, because the selection may follow the click in a
    // later turn of the event loop.
    ASSERT_TRUE(test::waitUntil([&] { return decimal->property("selectedText").toString() == QStringLiteral("8.875"); }));
    // With 8.875 selected as a whole, the key leaves "9"; with only a caret it would have been
    // inserted among the old digits.
    QTest::keyClick(&s.harness.view(), Qt::Key_9);
    EXPECT_EQ(s.item("decimal")->property("text").toString(), QStringLiteral("9"));
    // A text field keeps the caret where the tap put it.
    QQuickItem* plain = s.inside("plain", "glassFieldInput");
    s.harness.click(plain, QPointF(20, plain->height() / 2));
    ASSERT_TRUE(test::waitUntil([&] { return plain->hasActiveFocus(); }));
    // Gives a late select-all the chance to run. Without this the empty selection could be read
    // too early and prove nothing.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(plain->property("selectedText").toString(), QString());
    // The focus went to the plain field in between, so this is a new focus on the decimal one,
    // whose text is now "9".
    s.harness.click(decimal, QPointF(20, decimal->height() / 2));
    ASSERT_TRUE(test::waitUntil([&] { return decimal->property("selectedText").toString() == QStringLiteral("9"); }))
        << "again at the next focus";

    EXPECT_FALSE(s.inside("locked", "settingsToggleSwitch")->isEnabled()) << "no change callback: a disabled switch";
    // The tile starts with value true, so a click that got through would show as an unchecked
    // switch.
    s.harness.click(s.inside("locked", "settingsToggleSwitch"));
    EXPECT_TRUE(s.inside("locked", "settingsToggleSwitch")->property("checked").toBool());
    s.harness.click(s.inside("free", "settingsToggleSwitch"));
    // The tile reports the value being asked for: it shows false, so the tap sends true. The
    // handler only records that, hence the switch stays unchecked below.
    EXPECT_EQ(s.rootValue("flips").toList(), (QVariantList{true}));
    EXPECT_FALSE(s.inside("free", "settingsToggleSwitch")->property("checked").toBool()) << "the owner sets the value";
    EXPECT_EQ(s.inside("custom", "settingsToggleSwitch"), nullptr) << "a trailing control replaces the switch";
    EXPECT_TRUE(test::visibleText(s.item("custom")).contains(QStringLiteral("Ready")));

    QQuickItem* faint = s.inside("faint", "settingsBackIcon");
    ASSERT_TRUE(faint);
    // A back that is not enabled is still drawn, at less than half opacity, whereas backShown:
    // false leaves no visible back item at all.
    EXPECT_LT(faint->property("color").value<QColor>().alphaF(), 0.5);
    s.harness.click(s.inside("faint", "settingsBack"));
    EXPECT_EQ(s.rootValue("backs").toInt(), 0) << "a back that is not enabled ignores taps";
    EXPECT_EQ(s.inside("noBack", "settingsBack"), nullptr);
    QQuickItem* title = s.inside("noBack", "settingsTitle");
    // Measured in the header's own coordinates: x near 0 means that no room is kept for the back
    // button that is not shown.
    EXPECT_NEAR(title->mapToItem(s.item("noBack"), QPointF(0, 0)).x(), 0, 1) << "the title starts the row";
}

TEST_F(SettingsKit, PlaceholdersAndSaveButtons) {
    SettingsSnippet s(R"(ColumnLayout {
    width: 680
    property int saves: 0
    property bool busy: false
    SettingsState { objectName: "failed"; error: "connection refused"; hint: "never shown" }
    SettingsState { objectName: "empty"; iconName: "tag"; title: "No holidays"; hint: "Add one below" }
    SettingsField { objectName: "typing"; label: "Name" }
    SettingsSaveIconButton { objectName: "icon"; tooltip: "Save"; saving: parent.busy; onActivated: parent.saves++ }
    SettingsInlineSaveButton { objectName: "inline"; label: "Save"; saving: parent.busy; onActivated: parent.saves++ }
})", QSize(700, 700));
    ASSERT_TRUE(s.loaded);
    // With an error set, the hint is left out; only the state without an error shows its title and
    // hint.
    EXPECT_EQ(test::visibleText(s.item("failed")), QStringLiteral("Load failed: connection refused"));
    EXPECT_EQ(test::visibleText(s.item("empty")), QStringLiteral("No holidays\nAdd one below"));
    // The snippet is not loaded again, so the text already on screen must follow the language by
    // itself. The error detail is passed through untranslated in all three.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(test::visibleText(s.item("failed")), QString::fromUtf8("載入失敗：connection refused"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(test::visibleText(s.item("failed")), QString::fromUtf8("载入失败：connection refused"));
    setActiveLanguage(AppLanguage::English);

    // A save while typing ends the typing first.
    QQuickItem* typing = s.inside("typing", "glassFieldInput");
    s.harness.click(typing);
    ASSERT_TRUE(test::waitUntil([&] { return typing->hasActiveFocus(); }));
    // One click has to do both things: take the focus from the field and run the save. A click
    // used up by ending the typing would leave saves at 0.
    s.harness.click(s.item("icon"));
    EXPECT_FALSE(typing->hasActiveFocus());
    EXPECT_EQ(s.rootValue("saves").toInt(), 1);
    s.harness.click(s.item("inline"));
    EXPECT_EQ(s.rootValue("saves").toInt(), 2);

    // Both buttons bind saving to this property, so one write puts both into their busy look.
    s.harness.root()->setProperty("busy", true);
    // The lookup sees visible items only, so this pair shows that the spinner takes the icon's
    // place instead of joining it.
    EXPECT_FALSE(s.inside("icon", "settingsSaveIcon"));
    EXPECT_TRUE(s.inside("icon", "settingsSaveSpinner"));
    EXPECT_EQ(test::visibleText(s.item("inline")), QString::fromUtf8("…"));
    s.harness.click(s.item("icon"));
    s.harness.click(s.item("inline"));
    EXPECT_EQ(s.rootValue("saves").toInt(), 2) << "taps while saving do nothing";
}

TEST_F(SettingsKit, ACardRunsItsActionOnlyForATouchLiftedOnIt) {
    SettingsSnippet s(R"(Column {
    property int taps: 0
    SettingsCard { objectName: "card"; width: 300; tappable: true; onTapped: parent.taps++; Text { text: "Business day cutoff" } }
    SettingsCard { objectName: "still"; width: 300; Text { text: "Info" } }
})");
    ASSERT_TRUE(s.loaded);
    QQuickItem* card = s.item("card");
    // Scene coordinates, as the mouse events below are sent to the window. Press and release are
    // sent separately because the pressed state exists only between them.
    const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    QTest::mousePress(&s.harness.view(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(card->property("pressed").toBool()) << "pressed colours while touched";
    QTest::mouseRelease(&s.harness.view(), Qt::LeftButton, {}, centre);
    EXPECT_FALSE(card->property("pressed").toBool());
    EXPECT_EQ(s.rootValue("taps").toInt(), 1);
    // A touch that slides off the card clears the mark and runs nothing.
    QTest::mousePress(&s.harness.view(), Qt::LeftButton, {}, centre);
    // Near the foot of the 500 high window, well below the card, so the release happens outside it
    // while the press began on it.
    QTest::mouseMove(&s.harness.view(), QPoint(centre.x(), 480));
    QTest::mouseRelease(&s.harness.view(), Qt::LeftButton, {}, QPoint(centre.x(), 480));
    EXPECT_FALSE(card->property("pressed").toBool());
    EXPECT_EQ(s.rootValue("taps").toInt(), 1);
    // This card is not tappable, so it must not take the pressed look either.
    s.harness.click(s.item("still"));
    EXPECT_FALSE(s.item("still")->property("pressed").toBool());
}

TEST_F(SettingsKit, AScaffoldAlwaysScrollsEndsTypingOnEmptySpaceAndRefreshesOncePerPull) {
    SettingsSnippet s(R"(SettingsScaffold {
    property int refreshes: 0
    property bool withRefresh: false
    title: "General"; subtitle: "Taxes, tips and sessions"
    refreshAction: withRefresh ? function() { refreshes++ } : null
    SettingsSectionHeader { title: "Taxes"; iconName: "percent" }
    SettingsField { objectName: "first"; label: "Service tax" }
    SettingsField { objectName: "second"; label: "Product tax" }
})", QSize(800, 600));
    ASSERT_TRUE(s.loaded);
    EXPECT_TRUE(test::visibleText(s.harness.root()).contains(QStringLiteral("TAXES"))) << "section titles in upper case";
    auto* body = s.item("settingsBody");
    ASSERT_TRUE(body);
    // The content is made taller than the view even for a few rows; this keeps the page draggable,
    // which the pulls below depend on.
    EXPECT_GT(body->property("contentHeight").toDouble(), body->height()) << "short content still scrolls";

    QQuickItem* first = s.inside("first", "glassFieldInput");
    QQuickItem* second = s.inside("second", "glassFieldInput");
    s.harness.click(first);
    ASSERT_TRUE(test::waitUntil([&] { return first->hasActiveFocus(); }));
    s.harness.click(second);
    EXPECT_TRUE(second->hasActiveFocus()) << "a tap on another field moves the editing there";
    // 20 above the bottom edge of the body, far below the last of the three short rows, so the tap
    // meets no field.
    s.harness.click(body, QPointF(body->width() / 2, body->height() - 20));
    EXPECT_FALSE(second->hasActiveFocus()) << "a tap on empty space ends it";

    // Drags from 20 below the top of the body in 30 moves of 10, each after 16 ms, so 300 down in
    // about half a second. Moving in small steps lets the scrolling body follow the drag as it
    // would a finger.
    const auto pull = [&] {
        const QPoint top = body->mapToScene(QPointF(body->width() / 2, 20)).toPoint();
        QTest::mousePress(&s.harness.view(), Qt::LeftButton, {}, top);
        for (int dy = 10; dy <= 300; dy += 10)
            QTest::mouseMove(&s.harness.view(), top + QPoint(0, dy), 16);
        QTest::mouseRelease(&s.harness.view(), Qt::LeftButton, {}, top + QPoint(0, 300), 16);
        // The body springs back after the release. The next pull and the refresh count wait until
        // it rests, so that two pulls cannot run into each other.
        EXPECT_TRUE(test::waitUntil([&] { return !body->property("moving").toBool(); }, 5000));
    };
    // refreshAction is null at this point, so this pull is the control: the gesture alone must not
    // count as a refresh.
    pull();
    EXPECT_EQ(s.rootValue("refreshes").toInt(), 0) << "without an action pulling refreshes nothing";
    s.harness.root()->setProperty("withRefresh", true);
    pull();
    EXPECT_EQ(s.rootValue("refreshes").toInt(), 1);
    // A second pull must add exactly one again. A refresh that fired on each move would have
    // counted more already, and one that stayed latched after the first pull would leave 1.
    pull();
    EXPECT_EQ(s.rootValue("refreshes").toInt(), 2) << "once per pull";
}

TEST_F(SettingsKit, AConfirmationClosesOnlyByItsButtons) {
    QmlHarness harness(QSize(900, 700));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();

    // confirm plays two parts: it is passed as the danger flag and it picks the button to press.
    // The pass with false sees the accent colour and cancels, the one with true sees the error
    // colour and confirms.
    for (const bool confirm : {false, true}) {
        auto answer = std::make_shared<Answer<bool>>();
        // No argument holds the word Cancel, so the dialog supplies that label itself, in the
        // active language.
        auto flow = keepAnswer(dialogs.confirmSettings(QStringLiteral("Delete holiday?"), QStringLiteral("It goes from the list."),
                                                       QStringLiteral("Delete"), {}, confirm, QStringLiteral("trash")),
                               answer);
        ASSERT_TRUE(test::waitUntil([&] { return inWindow(window, QStringLiteral("settingsConfirmConfirm")); }));
        EXPECT_EQ(overlayText(harness), QStringLiteral("Delete holiday?\nIt goes from the list.\nCancel\nDelete"));
        const QColor button = inWindow(window, QStringLiteral("settingsConfirmConfirm"))->property("color").value<QColor>();
        EXPECT_EQ(button, confirm ? harness.theme().error() : harness.theme().accent()) << "danger is the error colour";
        // A corner of the 900 x 700 window, clear of the dialog in it.
        harness.click(harness.root(), QPointF(10, 10));
        QTest::keyClick(&harness.view(), Qt::Key_Escape);
        // A dialog that was going to close needs event-loop turns to do so and to resume the flow;
        // only after these does done being false mean that it stayed open.
        EXPECT_TRUE(test::drainEvents());
        EXPECT_FALSE(answer->done) << "neither a tap outside nor Escape closes it";
        harness.click(inWindow(window, confirm ? QStringLiteral("settingsConfirmConfirm") : QStringLiteral("settingsConfirmCancel")));
        ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
        EXPECT_EQ(*answer->value, confirm);
    }
}

TEST_F(SettingsKit, APickerAnswersTheValueOfTheTappedOptionOrNothing) {
    QmlHarness harness(QSize(900, 700));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();

    auto empty = std::make_shared<Answer<std::optional<QString>>>();
    // A picker without options still opens, with its title and Cancel, and waits for the user like
    // any other.
    auto first = keepAnswer(dialogs.pickSettingsOption({}, QStringLiteral("Printer")), empty);
    ASSERT_TRUE(test::waitUntil([&] { return inWindow(window, QStringLiteral("settingsPickerCancel")); }));
    EXPECT_EQ(overlayText(harness), QStringLiteral("Printer\nCancel"));
    harness.click(inWindow(window, QStringLiteral("settingsPickerCancel")));
    ASSERT_TRUE(test::waitUntil([&] { return empty->done; }));
    // The outer optional is set because done was seen; the inner one is empty because nothing was
    // chosen.
    EXPECT_FALSE(empty->value->has_value());

    // Only the dialog's own word changes with the language. The title and the option labels are
    // shown as the caller gave them.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    auto picked = std::make_shared<Answer<std::optional<QString>>>();
    // An option is a label, the value to answer with and a detail line. The first one has an empty
    // detail, and the expected text shows that it takes no blank line.
    auto second = keepAnswer(dialogs.pickSettingsOption({{QStringLiteral("Kitchen printer"), QStringLiteral("192.168.1.40"), {}},
                                                         {QStringLiteral("Front desk"), QStringLiteral("192.168.1.41"), QStringLiteral("Port 9100")}},
                                                        QStringLiteral("Printer")),
                             picked);
    ASSERT_TRUE(test::waitUntil([&] { return inWindow(window, QStringLiteral("settingsPickerOption_1")); }));
    EXPECT_EQ(overlayText(harness),
              QString::fromUtf8("Printer\nKitchen printer\nFront desk\nPort 9100\n取消"));
    harness.shot(QStringLiteral("settings-picker_zh_Hant_light"));
    harness.click(inWindow(window, QStringLiteral("settingsPickerOption_0")));
    ASSERT_TRUE(test::waitUntil([&] { return picked->done; }));
    // Falling back to an empty string makes a missing choice fail as a plain mismatch.
    EXPECT_EQ(picked->value->value_or(QString()), QStringLiteral("192.168.1.40")) << "the value, not the label";

    auto outside = std::make_shared<Answer<std::optional<QString>>>();
    auto third = keepAnswer(dialogs.pickSettingsOption({{QStringLiteral("A"), QStringLiteral("a"), {}}}, QStringLiteral("Printer")), outside);
    ASSERT_TRUE(test::waitUntil([&] { return inWindow(window, QStringLiteral("settingsPickerOption_0")); }));
    // Unlike a settings confirmation, a picker closes on a tap outside it, and that counts as no
    // choice, the same as Cancel.
    harness.click(harness.root(), QPointF(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return outside->done; }));
    EXPECT_FALSE(outside->value->has_value());
}

TEST_F(SettingsKit, ADropdownShowsItsChoiceAndReportsTheValue) {
    SettingsSnippet s(R"(Item {
    property var picks: []
    GlassDropdownMenu {
        objectName: "brand"; x: 20; y: 20; width: 300
        label: "Terminal brand"
        initialValue: "codepay"
        entries: [{ value: "codepay", label: "CodePay" }, { value: "dejavoo", label: "Dejavoo" }, { value: "none", label: "Off", enabled: false }]
        onChosen: v => parent.picks = parent.picks.concat([v])
    }
})");
    ASSERT_TRUE(s.loaded);
    QQuickItem* dropdown = s.item("brand");
    EXPECT_EQ(test::visibleText(dropdown), QStringLiteral("Terminal brand\nCodePay"));
    EXPECT_EQ(s.inside("brand", "glassDropdownChevron")->property("name").toString(), QStringLiteral("chevron-down"));
    s.harness.click(dropdown);
    QQuickItem* window = s.harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return inWindow(window, QStringLiteral("glassDropdownEntry_1")); }));
    EXPECT_EQ(s.inside("brand", "glassDropdownChevron")->property("name").toString(), QStringLiteral("chevron-up"));
    QQuickItem* entry = inWindow(window, QStringLiteral("glassDropdownEntry_1"));
    // The open list keeps an inset of spaceXs at both sides, so an entry is narrower than the
    // field by twice that amount.
    EXPECT_NEAR(entry->width(), dropdown->width() - 2 * s.harness.theme().spaceXs(), 2) << "as wide as the field";
    s.harness.shot(QStringLiteral("glass-dropdown-open_en_light"));
    // The list has to stay open after this tap, because the next click uses the entry that was
    // looked up before it.
    s.harness.click(inWindow(window, QStringLiteral("glassDropdownEntry_2")));
    EXPECT_TRUE(s.rootValue("picks").toList().isEmpty()) << "a disabled entry does nothing";
    s.harness.click(entry);
    ASSERT_TRUE(test::waitUntil([&] { return !inWindow(window, QStringLiteral("glassDropdownEntry_1")); }));
    // One pick for two taps: the disabled entry left no trace.
    EXPECT_EQ(s.rootValue("picks").toStringList(), QStringList{QStringLiteral("dejavoo")});
    // onChosen only records the value, yet the field now shows the new label. The dropdown keeps
    // its own choice after initialValue, unlike the chip group, whose owner has to move the
    // selection.
    EXPECT_EQ(test::visibleText(dropdown), QStringLiteral("Terminal brand\nDejavoo"));
}

TEST_F(SettingsKit, ALongDropdownOpensAtItsValueNotAtItsFirstEntry) {
    SettingsSnippet s(R"(Item {
    GlassDropdownMenu {
        objectName: "closes"; x: 20; y: 20; width: 300
        label: "Closes"
        initialValue: 40
        entries: { const out = []; for (let i = 0; i < 48; ++i) out.push({ value: i, label: "Time " + i }); return out }
    }
})", QSize(600, 700));
    ASSERT_TRUE(s.loaded);
    s.harness.click(s.item("closes"));
    QQuickItem* window = s.harness.view().contentItem();
    QQuickItem* scroller = nullptr;
    // The assignment inside the condition is intended: the wait ends at the first non-null result,
    // and scroller keeps that item for the checks below.
    ASSERT_TRUE(test::waitUntil([&] { return (scroller = inWindow(window, QStringLiteral("glassDropdownScroller"))); }));
    // The positions are read only after a frame, when the list has been laid out and scrolled.
    ASSERT_TRUE(s.harness.waitForFrame());
    QQuickItem* chosen = inWindow(window, QStringLiteral("glassDropdownEntry_40"));
    ASSERT_TRUE(chosen);
    // Being found proves little here, since an entry outside the scrolled area is found as well.
    // Its rectangle is therefore mapped into the scroller, where 0 to the scroller's height is the
    // part on show.
    const QRectF shown = chosen->mapRectToItem(scroller, QRectF(0, 0, chosen->width(), chosen->height()));
    EXPECT_GE(shown.top(), 0) << "the field's entry is in the open list";
    EXPECT_LE(shown.bottom(), scroller->height());
    EXPECT_GT(scroller->property("contentY").toReal(), 0) << "scrolled past the first entries";
}

TEST_F(SettingsKit, GalleryInEveryLookAndScript) {
    struct Case { AppLanguage language; const char* tag; const char* title; const char* error; const char* form; };
    const Case cases[] = {
        {AppLanguage::English, "en", "General Settings", "Load failed: Can't reach the main device.", "Ask for a deposit when booked online"},
        {AppLanguage::TraditionalChinese, "zh_Hant", "一般設定", "載入失敗：連不上主機。", "線上預約時收取訂金"},
        {AppLanguage::SimplifiedChinese, "zh_Hans", "一般设置", "载入失败：连不上主机。", "线上预约时收取订金"},
    };
    for (const Case& c : cases) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(c.tag) + (dark ? " dark" : " light"));
            // Language and theme are both set before the gallery is loaded, so each of the six
            // passes builds its page in the final look.
            setActiveLanguage(c.language);
            QmlHarness harness;
            harness.theme().setDark(dark);
            ASSERT_TRUE(harness.load(QStringLiteral("shared/ui/SettingsKitGallery.qml")));
            const QString text = test::visibleText(harness.root());
            // The gallery holds much more text than this; one title, one error and one form label
            // per language stand for the rest, and the whole text is printed when one is missing.
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.error))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.form))) << text.toStdString();
            ASSERT_TRUE(harness.waitForFrame());
            const QImage image = harness.shot(QStringLiteral("settings-kit-gallery_%1_%2").arg(QLatin1String(c.tag), dark ? "dark" : "light"));
            // Samples the page background next to the bottom right corner. Lightness runs from 0
            // to 255, and a value below 100 counts as dark, which must agree with the theme that
            // was set.
            EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).lightness() < 100, dark) << "the page follows the theme";
        }
    }
}

// The floating add button never covers a row: the scrolling body ends above it, at rest and
// scrolled to the end alike; a page whose button is hidden gets its whole height back.
TEST_F(SettingsKit, TheFloatingButtonCoversNoRowOfThePage) {
    // Seven rows of 72 take 504 of the 600 high window, which leaves under 96 for the title, the
    // spacing and the button, so the list comes down close to where the button sits.
    SettingsSnippet s(R"(SettingsScaffold {
    title: "Retail"
    property bool adding: true
    floatingButton: KitButton { objectName: "add"; visible: adding; filled: true; text: "+  Add Item" }
    Repeater {
        model: 7
        Rectangle { objectName: "row" + index; Layout.fillWidth: true; implicitHeight: 72; color: "white" }
    }
})", QSize(800, 600));
    ASSERT_TRUE(s.loaded);
    ASSERT_TRUE(s.harness.waitForFrame());
    QQuickItem* body = s.item("settingsBody");
    QQuickItem* add = s.item("add");
    ASSERT_TRUE(body && add);
    // Rows, body and button have different parents, so they can be compared only in scene
    // coordinates.
    const auto inScene = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    const QRectF button = inScene(add);
    const QRectF view = inScene(body);
    EXPECT_LE(view.bottom(), button.top()) << "the body ends above the button";
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "scrolled to the end" : "at rest");
        // The largest scroll offset that still fills the view: content height less the visible
        // height.
        if (atEnd)
            body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
        ASSERT_TRUE(s.harness.waitForFrame());
        for (int i = 0; i < 7; ++i) {
            // The temporary string lives until the end of the full expression, so the pointer from
            // c_str() is valid for the whole lookup.
            QQuickItem* row = s.item(("row" + std::to_string(i)).c_str());
            ASSERT_TRUE(row);
            // The row is cut to the part the body shows. What is scrolled out of view cannot be
            // covered, and a row wholly outside gives an empty rectangle, which intersects
            // nothing.
            const QRectF shown = inScene(row).intersected(view);
            EXPECT_FALSE(shown.intersects(button)) << "row " << i << " under the button";
        }
    }
    // Taken before the button is hidden, because the body grows as soon as adding turns false.
    const qreal withButton = body->height();
    s.harness.root()->setProperty("adding", false);
    ASSERT_TRUE(s.harness.waitForFrame());
    EXPECT_GT(body->height(), withButton) << "without the button the body reaches the bottom again";
}

TEST_F(SettingsKit, APlaceholderSectionFillsTheFreeHeightBelowTheSectionsAbove) {
    SettingsSnippet s(R"(SettingsScaffold {
    title: "Holidays"
    SettingsSectionHeader { objectName: "above"; title: "Upcoming" }
    SettingsState { objectName: "empty"; asSliver: true; iconName: "calendar"; title: "No holidays yet" }
})", QSize(800, 600));
    ASSERT_TRUE(s.loaded);
    ASSERT_TRUE(s.harness.waitForFrame());
    QQuickItem* body = s.item("settingsBody");
    QQuickItem* empty = s.item("empty");
    QQuickItem* above = s.item("above");
    // Both rectangles are mapped into the body, so that the section and the header above it are
    // measured from the same origin.
    const QRectF placed = empty->mapRectToItem(body, QRectF(0, 0, empty->width(), empty->height()));
    // The placeholder must begin below the header; the 1 allows for rounding where the two meet.
    EXPECT_GT(placed.top(), above->mapRectToItem(body, QRectF(0, 0, above->width(), above->height())).bottom() - 1);
    EXPECT_GT(empty->height(), body->height() / 2) << "it takes the free height";
    QQuickItem* title = s.inside("empty", "settingsStateTitle");
    const QPointF centre = title->mapToItem(empty, QPointF(title->width() / 2, title->height() / 2));
    EXPECT_NEAR(centre.x(), empty->width() / 2, 2) << "centred across";
    // The title shares the section with an icon, so it need not sit in the exact middle: across it
    // must be within 2 of the centre, but down the page the middle third is enough.
    EXPECT_GT(centre.y(), empty->height() / 3) << "and down in its space";
    EXPECT_LT(centre.y(), empty->height() * 2 / 3);
}
