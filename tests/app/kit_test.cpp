/*
 * Checks the shared QML controls by loading them in a window, driving them with clicks and keys,
 * and reading back properties, visible text and pixels. Most tests write a few lines of QML
 * through Snippet; others load a whole page such as the gallery. Items are found by object name,
 * from the root or, for popups, from the window's content item. Tests wait for a state such as
 * full opacity or an opened popup before they measure or take a picture, because the controls
 * animate. The language is shared by the whole process, so the fixture resets it around each test.
 */
#include "shared/l10n/app_localizations.h"
#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "qml_warnings.h"
#include "wait.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_rules.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// Loads a snippet of QML that uses the kit.
class Snippet {
public:
    // The theme is set before the page loads, so the page is built in it. A failed load is kept in
    // loaded, since a constructor cannot assert for the test; check it before using items.
    explicit Snippet(const QByteArray& body, QSize size = QSize(600, 400), bool dark = false) : harness(size) {
        harness.theme().setDark(dark);
        QFile file(dir.filePath(QStringLiteral("Snippet.qml")));
        file.open(QIODevice::WriteOnly);
        file.write("import QtQuick\nimport Glimmerpad\n" + body);
        file.close();
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    }
    QQuickItem* item(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
    // A member, so that the file stays on disk as long as the page made from it.
    QTemporaryDir dir;
    QmlHarness harness;
    bool loaded = false;
};

// Popups live on the window's overlay, beside the root item: search the whole window.
QQuickItem* findInWindow(QQuickItem* from, const QString& name) {
    // Depth first, and the first match wins. Visibility is not looked at, so a hidden item can
    // come back; callers that care must check it themselves.
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findInWindow(child, name))
            return found;
    return nullptr;
}

// Goes on below a match too, so a named item inside another of the same name is also counted.
QList<QQuickItem*> allNamed(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> found;
    if (from->objectName() == name)
        found << from;
    for (QQuickItem* child : from->childItems())
        found << allNamed(child, name);
    return found;
}

// Looks at the host's direct children and leaves out hidden cards, so the size is the number of
// cards on show.
QList<QQuickItem*> visibleCards(QQuickItem* host) {
    QList<QQuickItem*> cards;
    for (QQuickItem* child : host->childItems())
        if (child->objectName() == QLatin1String("appToastCard") && child->isVisible())
            cards << child;
    return cards;
}

class Kit : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    // Also runs when an assertion ends a test early, so a test that switched language does not
    // leave it to the next one.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

TEST_F(Kit, OneToastCardAtATimeAndItLeavesOnce) {
    // The root frame without an application in it: the toasts draw above whatever it shows.
    QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("app/AppRoot.qml")));
    QQuickItem* host = harness.findItem(QStringLiteral("toastHost"));
    ASSERT_TRUE(host);

    AppToast& toast = harness.toast();
    toast.error(QStringLiteral("first"));
    toast.error(QStringLiteral("second"), true);
    // Read with no wait after the two calls, so the second error must have taken the first one's
    // place already, with no exit animation between them.
    QList<QQuickItem*> cards = visibleCards(host);
    ASSERT_EQ(cards.size(), 1) << "the first card disappears at once";
    EXPECT_EQ(test::visibleText(cards.first()), QStringLiteral("second"));
    // The second argument of error() is what gives the card its close button.
    EXPECT_TRUE(cards.first()->findChild<QQuickItem*>(QStringLiteral("appToastClose"))->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return cards.first()->opacity() == 1.0; })) << "the card has come in";
    // Measured after the entrance, since a card still moving in would give a passing position. A
    // centre of 640 is the middle of a scene 1280 wide.
    const QRectF placed = cards.first()->mapRectToScene(QRectF(0, 0, cards.first()->width(), cards.first()->height()));
    EXPECT_NEAR(placed.top(), 16, 1) << "16 units below the top";
    EXPECT_NEAR(placed.center().x(), 640, 1) << "centred";
    harness.shot(QStringLiteral("toast-error"));

    // Two quick taps: one exit, one removal.
    QSignalSpy changed(&toast, &AppToast::currentChanged);
    harness.click(cards.first());
    // Lands while the first tap's exit may still be running, and must not start a second one.
    harness.click(cards.first());
    EXPECT_TRUE(test::waitUntil([&] { return !toast.showing(); }));
    // Gives a late second removal the chance to arrive before the signals are counted.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(visibleCards(host).isEmpty());

    // A short toast leaves by itself after its time and its exit.
    toast.success(QStringLiteral("done"), 100);
    ASSERT_EQ(visibleCards(host).size(), 1);
    EXPECT_FALSE(visibleCards(host).first()->findChild<QQuickItem*>(QStringLiteral("appToastClose"))->isVisible())
        << "success is never closable";
    // Nothing is tapped here: the 100 ms given to success() and the exit have to end the toast.
    EXPECT_TRUE(test::waitUntil([&] { return !toast.showing(); }));
    EXPECT_TRUE(visibleCards(host).isEmpty());
}

TEST_F(Kit, AToastShowsAboveAnOpenDialogAndATapOnItLeavesTheDialogOpen) {
    // The dialog's content is 520 high in a window of 500, so the dialog reaches up to where the
    // toast appears and the two must overlap. With a smaller dialog the colour check below would
    // prove nothing.
    Snippet page(R"(
Item {
    ToastHost { anchors.fill: parent }
    KitDialog {
        objectName: "dialog"
        title: "Add Staff"
        Rectangle { width: 400; height: 520; color: "white" }
    }
}
)",
                 QSize(600, 500));
    ASSERT_TRUE(page.loaded);
    // Looked up as a QObject because a popup is not an item itself; its open method is then called
    // by name.
    QObject* dialog = page.harness.find(QStringLiteral("dialog"));
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    // The opened property turns true when the entrance has finished, so the toast meets a dialog
    // that is fully up.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->property("opened").toBool(); }));

    page.harness.toast().error(QStringLiteral("That PIN is already in use"), true);
    QQuickItem* card = findInWindow(page.harness.view().contentItem(), QStringLiteral("appToastCard"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(test::waitUntil([&] { return card->opacity() == 1.0; }));
    ASSERT_TRUE(page.harness.waitForFrame());
    const QImage image = page.harness.shot(QStringLiteral("toast-over-dialog"));
    // Six units in from the left edge at half height, where the card shows its plain background
    // and not its text.
    const QPointF inside = card->mapToScene(QPointF(6, card->height() / 2));
    EXPECT_EQ(image.pixelColor(inside.toPoint()).rgb(), page.harness.theme().toastError().rgb())
        << "the card's own colour, not the dialog over it";

    page.harness.click(card);
    EXPECT_TRUE(test::waitUntil([&] { return !page.harness.toast().showing(); }));
    EXPECT_TRUE(dialog->property("opened").toBool()) << "the tap was the toast's, not one outside the dialog";
}

TEST_F(Kit, NumpadKeysDriveTheShownAmount) {
    // Digits fill in from the cents: 5, 0, 0, 0 make 5000 cents, or $50.00. That equals the
    // maximum and is still accepted.
    Snippet s("AmountNumpad { width: 380; height: 760; title: 'Enter Amount'; Component.onCompleted: vm.maxValue = 50 }", QSize(400, 780));
    ASSERT_TRUE(s.loaded);
    for (const char* key : {"numpadKey_5", "numpadKey_0", "numpadKey_0", "numpadKey_0"})
        s.harness.click(s.item(key));
    EXPECT_EQ(s.item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$50.00"));
    EXPECT_FALSE(s.item("amountNumpadMaxWarning")->isVisible());
    EXPECT_TRUE(s.item("amountNumpadOk")->isEnabled());
    s.harness.click(s.item("numpadKey_1"));
    // One more digit makes 50001 cents. The amount over the limit is shown with a warning, not
    // refused, and OK is what blocks it.
    EXPECT_EQ(s.item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$500.01"));
    EXPECT_TRUE(s.item("amountNumpadMaxWarning")->isVisible());
    EXPECT_EQ(s.item("amountNumpadMaxWarning")->property("text").toString(), QStringLiteral("Max $50.00"));
    EXPECT_FALSE(s.item("amountNumpadOk")->isEnabled());
    s.harness.click(s.item("numpadKey_backspace"));
    s.harness.click(s.item("numpadKey_C"));
    EXPECT_EQ(s.item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$0.00"));

    // The page is already loaded, so the buttons have to change their texts in place.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(test::visibleText(s.item("amountNumpadOk")), QString::fromUtf8("確認"));
    EXPECT_EQ(test::visibleText(s.item("amountNumpadCancel")), QString::fromUtf8("取消"));
}

TEST_F(Kit, NumpadQuickAmountsInBothThemesAndLanguages) {
    struct Case { bool dark; AppLanguage language; const char* shot; const char* ok; };
    const Case cases[] = {
        {false, AppLanguage::English, "amount-numpad-light-en", "OK"},
        {true, AppLanguage::English, "amount-numpad-dark-en", "OK"},
        {false, AppLanguage::TraditionalChinese, "amount-numpad-light-zh-hant", "確認"},
        {true, AppLanguage::SimplifiedChinese, "amount-numpad-dark-zh-hans", "确认"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Set before the snippet is built, so each case also covers loading in that language and
        // theme.
        setActiveLanguage(c.language);
        Snippet s("AmountNumpad { width: 380; height: 620; title: Loc.tr3('Enter Amount', '輸入金額', '输入金额')\n"
                  " quickAmounts: [20, 1234.5, 0.5]; showChange: true; Component.onCompleted: vm.changeDue = 7.5 }",
                  QSize(400, 640), c.dark);
        ASSERT_TRUE(s.loaded);
        QStringList labels;
        for (const char* quick : {"amountNumpadQuick_0", "amountNumpadQuick_1", "amountNumpadQuick_2"})
            labels << test::visibleText(s.item(quick));
        // A quick label groups thousands and pads the cents: 1234.5 reads $1,234.50. The amount
        // line, checked below, pads but does not group: $1234.50.
        EXPECT_EQ(labels, (QStringList{"$20.00", "$1,234.50", "$0.50"})) << "money reads the same in every language";
        EXPECT_EQ(test::visibleText(s.item("amountNumpadOk")), QString::fromUtf8(c.ok));
        s.harness.shot(QString::fromLatin1(c.shot));

        s.harness.click(s.item("amountNumpadQuick_1"));
        EXPECT_EQ(s.item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$1234.50"));
        // A quick amount replaces what is there and does not add to it: after $1234.50 this one
        // leaves $0.50.
        s.harness.click(s.item("amountNumpadQuick_2"));
        EXPECT_EQ(s.item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$0.50"));
    }
}

TEST_F(Kit, NumpadDialogAnswersTheAmountOrNothing) {
    // The page collects each answer in order and turns undefined, a dialog closed without an
    // amount, into 'none', so that both kinds can be counted and told apart from C++.
    Snippet s("Item { property var answers: []\n"
              " AmountNumpadDialog { id: d; objectName: 'dialog'; onFinished: v => answers = answers.concat([v === undefined ? 'none' : v]) }\n"
              " function openIt() { d.open('Price', { initial: 12.5, allowDecimal: false }) } }",
              QSize(800, 800));
    ASSERT_TRUE(s.loaded);
    // Searches the whole window, because the dialog's content is on the overlay, and looks it up
    // afresh on each call, so no pointer is kept from one opening to the next.
    const auto item = [&](const char* name) {
        return findInWindow(s.harness.view().contentItem(), QString::fromLatin1(name));
    };
    const auto answers = [&] { return s.harness.root()->property("answers").toList(); };
    // The dialog's content exists once it has opened; wait for that rather than for a fixed time.
    const auto open = [&] {
        QMetaObject::invokeMethod(s.harness.root(), "openIt");
        return test::waitUntil([&] {
            QQuickItem* key = item("numpadKey_3");
            return key && key->isVisible() && item("amountNumpadAmount") && item("amountNumpadOk");
        });
    };
    ASSERT_TRUE(open());
    // The initial 12.5 is shown as given, without a padded zero. The key 3 then goes on the end
    // and makes 12.53, which is answered as 1253 cents.
    EXPECT_EQ(item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$12.5"));
    s.harness.click(item("numpadKey_3"));
    s.harness.click(item("amountNumpadOk"));
    ASSERT_TRUE(test::waitUntil([&] { return answers().size() == 1; }));
    ASSERT_TRUE(open());
    // The first round left 12.53, so seeing 12.5 again shows that opening resets the entry.
    EXPECT_EQ(item("amountNumpadAmount")->property("text").toString(), QStringLiteral("$12.5")) << "a fresh entry";
    s.harness.click(s.harness.root(), QPointF(5, 5));  // a tap outside
    ASSERT_TRUE(test::waitUntil([&] { return answers().size() == 2; }));
    EXPECT_EQ(answers().at(0).toLongLong(), 1253) << "whole cents";
    EXPECT_EQ(answers().at(1).toString(), QStringLiteral("none"));
}

TEST_F(Kit, SmallControlsKeepTheirRules) {
    // One page holds each control in the states that matter: with and without a count, a count of
    // zero, an action label with and without a handler, and a text too long for its width.
    Snippet s("Column { property int taps: 0; property int tileTaps: 0\n"
              " IconActionButton { objectName: 'icon'; onTapped: parent.taps++ }\n"
              " BrandTintTabChip { objectName: 'plain'; label: 'Done' }\n"
              " BrandTintTabChip { objectName: 'zero'; label: 'Queue'; count: 0; selected: true }\n"
              " AllergyBadge { objectName: 'allergy'; maximumWidth: 60; label: 'ALLERGY: LATEX, ACETONE, NUTS' }\n"
              " HeaderNoticeBar { objectName: 'labelOnly'; width: 500; message: 'Notice'; actionLabel: 'Fix' }\n"
              " HeaderNoticeBar { objectName: 'full'; width: 500; message: 'Notice'; actionLabel: 'Fix'; hasAction: true; dismissible: true }\n"
              " GlassPressable { objectName: 'tile'; width: 100; height: 50; pressedScale: 0.96 }\n"
              " Skeleton { objectName: 'bone'; width: 50; height: 10 }\n}");
    ASSERT_TRUE(s.loaded);
    QQuickItem* icon = s.item("icon");
    EXPECT_DOUBLE_EQ(icon->width(), 48);
    // A face of 36 centred in 48 spans 6 to 42, so x = 2 hits just the margin around it.
    s.harness.click(icon, QPointF(2, 24));  // inside the touch target, outside the 36 x 36 face
    EXPECT_EQ(s.harness.root()->property("taps").toInt(), 1);

    // Searches the children of the chip's first child and returns null when no count is there. The
    // cast gives both returns the same type, which the lambda needs.
    const auto pill = [&](const char* chip) {
        for (QQuickItem* c : s.item(chip)->childItems().first()->childItems())
            if (c->objectName() == QLatin1String("tabChipCount"))
                return c;
        return static_cast<QQuickItem*>(nullptr);
    };
    EXPECT_FALSE(pill("plain")->isVisible());
    // A count of zero still shows; what hides the pill is having no count at all.
    EXPECT_TRUE(pill("zero")->isVisible());
    EXPECT_EQ(test::visibleText(pill("zero")), QStringLiteral("0"));
    EXPECT_GE(s.item("plain")->height(), 48);

    QQuickItem* allergy = s.item("allergy");
    EXPECT_LE(allergy->width(), 60);
    QQuickItem* label = allergy->findChild<QQuickItem*>(QStringLiteral("allergyBadgeLabel"));
    ASSERT_TRUE(label);
    // A text too long for 60 is cut short on one line and does not wrap, so the badge keeps its
    // height.
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_EQ(label->property("lineCount").toInt(), 1);

    const auto shown = [&](const char* bar, const char* part) {
        // The lookup finds hidden parts too, so a part that is not offered must still exist in the
        // bar and be invisible.
        return s.item(bar)->findChild<QQuickItem*>(QString::fromLatin1(part))->isVisible();
    };
    EXPECT_FALSE(shown("labelOnly", "headerNoticeAction")) << "a label without a handler shows no button";
    EXPECT_FALSE(shown("labelOnly", "headerNoticeClose"));
    EXPECT_TRUE(shown("full", "headerNoticeAction"));
    EXPECT_TRUE(shown("full", "headerNoticeClose"));

    QQuickItem* tile = s.item("tile");
    // Counts the steps of the scale animation, which is how a restarted animation would show.
    QSignalSpy scaleChanges(tile, SIGNAL(scaleChanged()));
    QMetaObject::invokeMethod(tile, "setHighlight", Q_ARG(QVariant, true));
    QMetaObject::invokeMethod(tile, "setHighlight", Q_ARG(QVariant, true));
    EXPECT_TRUE(tile->property("pressed").toBool());
    // The press eases in over 180 ms: wait for its last step, which lands exactly on the pressed
    // scale, rather than for a time that a loaded machine may not give the animation.
    ASSERT_TRUE(test::waitUntil([&] { return tile->scale() == 0.96; })) << tile->scale();
    // Taken once the scale has settled, so a step counted later can come just from the call that
    // follows.
    const int changesWhilePressed = scaleChanges.count();
    QMetaObject::invokeMethod(tile, "setHighlight", Q_ARG(QVariant, true));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(scaleChanges.count(), changesWhilePressed) << "a second highlight-on changes nothing";

    EXPECT_DOUBLE_EQ(s.item("bone")->property("radius").toDouble(), 4) << "a skeleton without a radius uses 4";
}

TEST(KitRules, DepositBadgeStatusesAndPickerStart) {
    // The match is exact: "Held" with a capital, an empty status and one not on the list all show
    // no badge.
    EXPECT_TRUE(KitRules::depositStatusBadgeShows(QStringLiteral("held")));
    EXPECT_TRUE(KitRules::depositStatusBadgeShows(QStringLiteral("refunded_externally")));
    EXPECT_FALSE(KitRules::depositStatusBadgeShows(QString()));
    EXPECT_FALSE(KitRules::depositStatusBadgeShows(QStringLiteral("Held")));
    EXPECT_FALSE(KitRules::depositStatusBadgeShows(QStringLiteral("decision_pending")));

    const QDate january(2025, 1, 15);
    // With no range chosen, the left pane shows the month before the current one: for 15 January
    // 2025 that is December 2024.
    auto start = KitRules::dateRangePickerStart(january, QDate(2020, 1, 1), std::nullopt);
    EXPECT_EQ(start.leftMonth, QDate(2024, 12, 1));
    EXPECT_FALSE(start.start);
    // The same day would again start at December 2024, but the first selectable date is 3 January
    // 2025, so the left pane moves up to January.
    start = KitRules::dateRangePickerStart(january, QDate(2025, 1, 3), std::nullopt);
    EXPECT_EQ(start.leftMonth, QDate(2025, 1, 1)) << "never before the first selectable month";
    start = KitRules::dateRangePickerStart(january, QDate(2020, 1, 1),
                                           std::make_pair(QDateTime(QDate(2024, 10, 5), QTime(14, 30)), QDateTime(QDate(2024, 10, 9), QTime(9, 0))));
    // A range already chosen decides the left pane, whatever today is. Its times are dropped, so 5
    // October at 14:30 becomes plain 5 October.
    EXPECT_EQ(start.leftMonth, QDate(2024, 10, 1));
    EXPECT_EQ(*start.start, QDate(2024, 10, 5));
    EXPECT_EQ(*start.end, QDate(2024, 10, 9));
}

TEST_F(Kit, GalleryInBothThemesAndAllLanguages) {
    struct Case { bool dark; AppLanguage language; const char* shot; const char* expected; };
    // Each case looks for a different text of the gallery, so the cases together cover several of
    // its controls as well as the languages.
    const Case cases[] = {
        {false, AppLanguage::English, "kit-gallery-light-en", "Kit gallery"},
        {true, AppLanguage::English, "kit-gallery-dark-en", "Not connected to the main device."},
        {false, AppLanguage::TraditionalChinese, "kit-gallery-light-zh-hant", "未連上主機。重新連線前無法開單或收款。"},
        {true, AppLanguage::TraditionalChinese, "kit-gallery-dark-zh-hant", "尚未標記任何員工"},
        {false, AppLanguage::SimplifiedChinese, "kit-gallery-light-zh-hans", "组件一览"},
        {true, AppLanguage::SimplifiedChinese, "kit-gallery-dark-zh-hans", "已标记 1 位员工"},
    };
    // Holds the last case's picture. Neighbouring cases differ in theme or language, so two equal
    // pictures would mean the switch had no effect. The first case compares with a null image.
    QImage previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        setActiveLanguage(c.language);
        // A new window for each case, built after the language is set, so nothing carries over
        // from the one before.
        QmlHarness harness;
        harness.theme().setDark(c.dark);
        ASSERT_TRUE(harness.load(QStringLiteral("shared/ui/KitGallery.qml")));
        ASSERT_TRUE(test::waitUntil([&] {
            const QList<QQuickItem*> cards = allNamed(harness.root(), QStringLiteral("appToastCard"));
            // Waits for all three cards at full opacity; a picture taken during their entrance
            // would differ from run to run.
            return cards.size() == 3 && std::all_of(cards.begin(), cards.end(), [](QQuickItem* c) { return c->opacity() == 1.0; });
        })) << "the gallery's toast cards have come in";
        const QString text = test::visibleText(harness.root());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.language == AppLanguage::English ? QStringLiteral("OK")
                                  : c.language == AppLanguage::TraditionalChinese ? QString::fromUtf8("確認") : QString::fromUtf8("确认")));
        const QImage image = harness.shot(QString::fromLatin1(c.shot));
        // A pixel near the top right corner, taken as page background. Lightness runs from 0 to
        // 255, and below 100 counts as dark. Comparing with the case's flag checks both themes.
        const QColor corner = image.pixelColor(image.width() - 2, 2);
        EXPECT_EQ(corner.lightness() < 100, c.dark) << "the page follows the theme";
        EXPECT_NE(image, previous);
        previous = image;
    }
}

TEST_F(Kit, AMenuClosesOnEscapeOrAPressOutsideAndThatPressReachesWhatItLandsOn) {
    // The page counts what the row does and what the area behind the menu receives, so the test
    // can tell a press that just closes the menu from one that also arrives.
    Snippet s(R"(Item {
    width: 600; height: 400
    property int archived: 0
    property int behindTaps: 0
    Rectangle { id: opener; objectName: "opener"; x: 20; y: 20; width: 120; height: 36 }
    KitMenu {
        id: menu
        objectName: "menu"
        opener: opener
        KitMenuRow { objectName: "archiveRow"; text: "Archive"; onTriggered: archived++ }
        KitMenuRow { text: "Delete"; destructive: true }
    }
    Rectangle {
        objectName: "behind"; x: 400; y: 300; width: 120; height: 60
        MouseArea { anchors.fill: parent; onClicked: behindTaps++ }
    }
}
)");
    ASSERT_TRUE(s.loaded);
    QObject* menu = s.harness.root()->findChild<QObject*>(QStringLiteral("menu"));
    ASSERT_TRUE(menu);
    auto open = [&] {
        QMetaObject::invokeMethod(menu, "open");
        return test::waitUntil([&] { return menu->property("opened").toBool(); });
    };

    ASSERT_TRUE(open());
    // The rows are on the overlay, so the search starts at the window's content item. The pointer
    // is used again after the menu has been closed and reopened.
    QQuickItem* row = findInWindow(s.harness.view().contentItem(), QStringLiteral("archiveRow"));
    ASSERT_TRUE(row);
    QQuickItem* opener = s.item("opener");
    // The opener's lower edge: 20 + 36 puts it 56 below the page's top, and the row has to start
    // there or lower.
    const QPointF below = opener->mapToScene(QPointF(0, opener->height()));
    EXPECT_GE(row->mapToScene(QPointF(0, 0)).y(), below.y()) << "the menu opens below its opener";
    QTest::keyClick(&s.harness.view(), Qt::Key_Escape);
    // Waits on visible and not on opened, because a popup stays visible until its exit has
    // finished. The next open() then starts from a closed menu.
    EXPECT_TRUE(test::waitUntil([&] { return !menu->property("visible").toBool(); })) << "Escape closes it";

    ASSERT_TRUE(open());
    s.harness.click(row);
    EXPECT_TRUE(test::waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(s.harness.root()->property("archived").toInt(), 1) << "a row closes the menu and does its work";

    ASSERT_TRUE(open());
    s.harness.click(s.item("behind"));
    EXPECT_TRUE(test::waitUntil([&] { return !menu->property("visible").toBool(); })) << "a press outside closes it";
    // A single click both closes the menu and reaches the area, so a user does not have to press
    // twice.
    EXPECT_EQ(s.harness.root()->property("behindTaps").toInt(), 1) << "and is not swallowed";
}

TEST_F(Kit, AMenuWithoutRoomBelowItsOpenerOpensAboveIt) {
    // The opener starts 56 above the page's bottom and is 36 high, which leaves 20 below it, too
    // little for four rows.
    Snippet s(R"(Item {
    Rectangle { id: low; objectName: "low"; x: 20; y: parent.height - 56; width: 120; height: 36 }
    KitMenu {
        objectName: "menu"
        opener: low
        Repeater {
            model: 4
            KitMenuRow { objectName: "row" + index; text: "Choice " + index }
        }
    }
}
)");
    ASSERT_TRUE(s.loaded);
    QObject* menu = s.harness.root()->findChild<QObject*>(QStringLiteral("menu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(test::waitUntil([&] { return menu->property("opened").toBool(); }));
    QQuickItem* last = findInWindow(s.harness.view().contentItem(), QStringLiteral("row3"));
    ASSERT_TRUE(last);
    QQuickItem* opener = s.item("low");
    // Compares the last row's lower edge with the opener's top. The last row is the one that would
    // cover the opener if the menu were placed too low.
    EXPECT_LE(last->mapToScene(QPointF(0, last->height())).y(), opener->mapToScene(QPointF(0, 0)).y())
        << "the menu opens above its opener and leaves it uncovered";
    // The first row is the other end of the menu: moving up must not push it past the window's
    // top.
    EXPECT_GE(findInWindow(s.harness.view().contentItem(), QStringLiteral("row0"))->mapToScene(QPointF(0, 0)).y(), 0.0)
        << "inside the window";
}

TEST_F(Kit, KitTextIsPlainUnlessAskedForRichText) {
    Snippet s(R"(Column {
    KitText { objectName: "plain"; text: "<b>Lena</b>" }
    KitText { objectName: "rich"; rich: true; text: "<b>Lena</b>" }
}
)");
    ASSERT_TRUE(s.loaded);
    // Plain text shows the tags as typed; rich text reads them as bold and shows the name alone.
    const double plain = s.item("plain")->property("implicitWidth").toDouble();
    const double rich = s.item("rich")->property("implicitWidth").toDouble();
    // The typed form has 11 characters against the 4 of the name alone, so it is far wider even
    // though the rich one is bold. The factor leaves room for differences between fonts.
    EXPECT_GT(plain, rich * 1.8) << plain << " against " << rich;
}

TEST_F(Kit, AnUnknownTextStyleIsAWarningNamingItAndDrawsAsBody) {
    // A known style is quiet; an unknown one names itself and the line that asked for it, and still
    // shows its text in the body style.
    glimmerpad::test::ExpectQmlWarning unknown(
        QStringLiteral(R"(Snippet\.qml:9: Theme has no text style "labelTiny")"));
    Snippet s(R"(Column {
    KitText { objectName: "known"; textStyle: "caption"; text: "Lena" }
    KitText { objectName: "body"; textStyle: "bodyLarge"; text: "Lena" }
    Text {
        objectName: "unknown"
        text: "Lena"
        font: Theme.font("labelTiny", Ui.sx)
    }
}
)");
    ASSERT_TRUE(s.loaded);
    // Exactly one, so neither of the known styles matched the warning and the unknown one did not
    // repeat it.
    EXPECT_EQ(unknown.seen(), 1);
    const QFont body = s.item("body")->property("font").value<QFont>();
    const QFont shown = s.item("unknown")->property("font").value<QFont>();
    EXPECT_EQ(shown.pixelSize(), body.pixelSize());
    EXPECT_EQ(shown.weight(), body.weight());
    // The caption has to be smaller than body. If known names fell back to body as well, the
    // comparisons above would pass without showing anything.
    EXPECT_LT(s.item("known")->property("font").value<QFont>().pixelSize(), body.pixelSize());
}

TEST_F(Kit, AnIconDrawsItsLinesInItsColourAndAPopupShowsItAgainAfterClosing) {
    // Red lines on white, 48 px: the check mark runs through (9.5, 17) of its 24-point grid.
    Snippet page(R"(
import QtQuick.Controls
Rectangle {
    color: "white"
    AppIcon { objectName: "check"; x: 0; y: 0; name: "check"; size: 48; color: "#ff0000" }
    AppIcon { objectName: "unknown"; x: 60; y: 0; name: "no-such-icon"; size: 48; color: "#ff0000" }
    AppIcon { objectName: "ring"; x: 120; y: 0; name: "radio-off"; size: 48; color: "#0000ff"; filled: true }
    AppIcon { objectName: "thin"; x: 180; y: 0; name: "close"; size: 48; color: "#ff0000"; strokeWidth: 1 }
    AppIcon { objectName: "thick"; x: 240; y: 0; name: "close"; size: 48; color: "#ff0000" }
    Popup {
        objectName: "popup"; x: 0; y: 100; width: 80; height: 80; padding: 0
        background: Rectangle { color: "white" }
        AppIcon { name: "check"; size: 48; color: "#ff0000" }
    }
}
)");
    ASSERT_TRUE(page.loaded);
    ASSERT_TRUE(page.harness.waitForFrame());
    const auto at = [](const QImage& image, int x, int y) { return image.pixelColor(x, y); };
    // The limits are loose because the edges of the lines are smoothed into the white around them.
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
    const auto isWhite = [](const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; };
    QImage image = page.harness.shot(QStringLiteral("kit_icons"));
    const qreal dpr = image.devicePixelRatio();
    // Positions are written in page units and turned into image pixels here, so the test also
    // holds on a scaled display.
    const auto px = [&](qreal v) { return static_cast<int>(v * dpr); };
    // At 48 px one point of the 24-point grid is 2 px, so (9.5, 17) on the check mark lands at
    // (19, 34).
    EXPECT_TRUE(isRed(at(image, px(19), px(34)))) << "on the check mark's stroke";
    EXPECT_TRUE(isWhite(at(image, px(6), px(6)))) << "beside it";
    for (int y = 0; y < 48; y += 4)
        for (int x = 60; x < 108; x += 4)
            ASSERT_TRUE(isWhite(at(image, px(x), px(y)))) << "an unknown name draws nothing, at " << x << "," << y;
    // Filled: the circle's inside is tinted with the colour, lighter than its line.
    const QColor inside = at(image, px(144), px(24));
    EXPECT_TRUE(inside.blue() > 240 && inside.red() > 150 && inside.red() < 235) << inside.name().toStdString();
    // The stroke width is in grid points: the cross drawn at 1 has thinner lines than at the usual 2.
    const auto inked = [&](int left) {
        int count = 0;
        for (int x = left; x < left + 48; ++x)
            count += isRed(at(image, px(x), px(32))) ? 1 : 0;
        return count;
    };
    // At least one sample for each arm. Without this the comparison below would also pass for a
    // cross that was not drawn.
    EXPECT_GE(inked(180), 2);
    EXPECT_LT(inked(180), inked(240));

    // An icon on a popup draws each time the popup opens, however often it closes between.
    QObject* popup = page.harness.find(QStringLiteral("popup"));
    ASSERT_TRUE(popup);
    for (int round = 0; round < 5; ++round) {
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(test::waitUntil([&] { return popup->property("opened").toBool(); }));
        ASSERT_TRUE(page.harness.waitForFrame());
        image = page.harness.shot(QStringLiteral("kit_icons_popup"));
        // The popup is at y = 100 with no padding, so the point at 34 on the check mark is now at
        // 134.
        EXPECT_TRUE(isRed(at(image, px(19), px(134)))) << "round " << round;
        QMetaObject::invokeMethod(popup, "close");
        ASSERT_TRUE(test::waitUntil([&] { return !popup->property("visible").toBool(); }));
        // Lets a frame without the popup be drawn, so that the next round has to bring the icon
        // back.
        ASSERT_TRUE(page.harness.waitForFrame());
    }
}

TEST_F(Kit, ADialogStaysAboveTheOnScreenKeyboardWhileItIsUp) {
    Snippet page(R"(
Item {
    KitDialog {
        objectName: "dialog"
        title: "Choose add-ons"
        Rectangle { width: 200; height: 200; color: "transparent" }
    }
}
)",
                 QSize(600, 800));
    ASSERT_TRUE(page.loaded);
    QObject* dialog = page.harness.find(QStringLiteral("dialog"));
    ASSERT_TRUE(dialog);
    // An inset of 0 means no keyboard. It is set before opening, so the first position checked is
    // the plain centre.
    dialog->setProperty("keyboardInset", 0);
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(test::waitUntil([&] { return dialog->property("opened").toBool(); }));
    const qreal height = dialog->property("height").toReal();
    // The title adds to the content's 200, so the height is read from the dialog and the expected
    // positions are worked out from it.
    ASSERT_GT(height, 200);
    EXPECT_NEAR(dialog->property("y").toReal(), (800 - height) / 2, 1.0) << "centred without a keyboard";
    EXPECT_NEAR(dialog->property("x").toReal(), (600 - dialog->property("width").toReal()) / 2, 1.0);
    // A keyboard over the lower half: centred in the room above it.
    dialog->setProperty("keyboardInset", 400);
    // The room above the keyboard is 800 - 400 = 400, and the dialog is centred in it but kept at
    // least 8 from the top. A height of 300 would give 50; one of 390 would give 5 and so be held
    // at 8.
    EXPECT_NEAR(dialog->property("y").toReal(), std::max(8.0, (400 - height) / 2), 1.0);
    EXPECT_LE(dialog->property("y").toReal() + height, 400 + 1.0);
    // A keyboard that leaves less room than the dialog needs: it starts 8 from the top.
    dialog->setProperty("keyboardInset", 700);
    // Just 100 is left here, less than the dialog's height, so centring would give a negative
    // position and the minimum of 8 applies. The title then stays in view and the lower part runs
    // under the keyboard.
    EXPECT_NEAR(dialog->property("y").toReal(), 8.0, 1.0);
}

// A tier pill shrinks to the width its holder gives it, and keeps its own where the holder's width
// follows the pill (a row of marks): never down to its star alone.
TEST_F(Kit, ATierPillKeepsItsWidthInAHolderThatFollowsIt) {
    // The two rows take their width from the pill, while the last holder has a fixed 30. A pill
    // that simply took its holder's width would have nothing to go by in the rows.
    Snippet s(R"(Item {
    width: 400; height: 200
    Row { objectName: "marks"; MembershipTierPill { objectName: "inRow"; tierName: "Gold Member" } }
    Row { y: 40; spacing: 4; MembershipTierPill { objectName: "beside"; tierName: "Gold Member" } VipBadge {} }
    Item { y: 80; width: 30; height: 20; MembershipTierPill { objectName: "narrow"; tierName: "Gold Member" } }
})");
    ASSERT_TRUE(s.loaded);
    ASSERT_TRUE(s.harness.waitForFrame());
    for (const char* name : {"inRow", "beside"}) {
        SCOPED_TRACE(name);
        QQuickItem* pill = s.item(name);
        ASSERT_TRUE(pill);
        // Shows that the name needs more than 30, so the narrow holder at the end really has to
        // shrink the pill.
        EXPECT_GT(pill->implicitWidth(), 30);
        EXPECT_DOUBLE_EQ(pill->width(), pill->implicitWidth()) << "the whole name shows";
    }
    EXPECT_DOUBLE_EQ(s.item("narrow")->width(), 30) << "a holder of its own width bounds it";
}
