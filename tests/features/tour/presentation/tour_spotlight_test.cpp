/*
 * Checks what the user sees of a tour: the darkened screen with a hole over the control, the hint
 * card, the banner, and the scrolling that brings a control into view. The card's position is
 * tested as plain arithmetic, while the other tests build small QML screens in a harness window
 * and read back properties, texts and pixels. Scrolls and layout need frames, so these tests wait
 * for a state or a frame before they compare. One test joins the parts: a run started in C++ makes
 * the overlay in the QML appear, and a click on the card's button ends that run.
 */
#include "features/tour/presentation/tour_runner.h"
#include "features/tour/presentation/tour_spotlight.h"
#include "qml_harness.h"
#include "core/utils/app_language.h"
#include "wait.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace glimmerpad;
using namespace glimmerpad::tour;
using glimmerpad::test::QmlHarness;

namespace {

// Leaves the optional empty until the run has returned. An exception is not caught here, so it
// would show as a result that never arrives.
QCoro::Task<> keepResult(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into) {
    const bool value = co_await std::move(task);
    *into = value;
}

// A list that scrolls, with the tour's control as its third row, under the tour's overlay.
constexpr const char* screenQml = R"(import QtQuick
import Glimmerpad
Item {
    anchors.fill: parent
    property int rowTaps: 0
    Flickable {
        objectName: "list"
        x: 0; y: 100; width: parent.width; height: 400
        contentHeight: 2000
        clip: true
        Column {
            Repeater {
                model: 10
                Rectangle {
                    width: 600; height: 180
                    color: Theme.cardSurface
                    border.color: Theme.divider
                    MouseArea { anchors.fill: parent; onClicked: rowTaps += 1 }
                }
            }
        }
        TourAnchor {
            objectName: "row"
            anchorKey: "tickets.ticket_card"
            x: 20; y: 380; width: 560; height: 160
        }
    }
    TourOverlayHost { anchors.fill: parent; z: 950 }
})";

} // namespace

// Pins the rule for the card's top edge. Normally it is the control's bottom plus 16, as in 90 +
// 40 + 16 = 146, while a control centred at 560 of 800 sends the card up to 80.
TEST(TourSpotlight, TheHintCardSitsBelowAHighControlAtTheTopForALowOneAndMidScreenWithoutOne) {
    struct Case {
        const char* name;
        // Empty when the step has no control on screen; the card then starts at half the height.
        std::optional<QRectF> hole;
        qreal screenHeight, unit, top;
    };
    // The bounds show in the last three cases. Scaled by 1.5, 30 + 24 = 54 is raised to 80 * 1.5 =
    // 120. Next, 570 + 16 = 586 is cut to 800 - 220 = 580. On a screen 250 high the lower limit
    // would be 30, above the upper one, and 80 wins.
    const Case cases[] = {
        {"no control", std::nullopt, 800, 1, 400},
        {"control at 70 % of the height", QRectF(100, 540, 200, 40), 800, 1, 80},
        {"control at the top", QRectF(100, 90, 200, 40), 800, 1, 146},
        {"control near the top, scaled", QRectF(100, 10, 200, 20), 800, 1.5, 120},
        {"no lower than 220 above the bottom", QRectF(100, 380, 200, 190), 800, 1, 580},
        {"screen too short for both bounds", QRectF(0, 0, 100, 20), 250, 1, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(hintCardTop(c.hole, c.screenHeight, c.unit), c.top);
    }
}

TEST(TourSpotlight, AStepDarkensAllButItsControlWhichItBringsIntoViewAndTapsGoNowhere) {
    QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    QQmlEngine& engine = *harness.view().engine();
    QQmlComponent component(&engine);
    component.setData(screenQml, QUrl(QStringLiteral("qrc:/test/TourScreen.qml")));
    // The pointer owns the screen, as setParentItem() sets only the visual parent. Being declared
    // after the harness, the screen is destroyed before the window it sits in.
    std::unique_ptr<QObject> screen(component.create());
    ASSERT_TRUE(screen) << component.errorString().toStdString();
    qobject_cast<QQuickItem*>(screen.get())->setParentItem(harness.root());
    QQuickItem* list = harness.findItem(QStringLiteral("list"));
    ASSERT_TRUE(list);

    // Taken from the engine that built the screen, so the overlay host in the QML shows this very
    // run.
    TourRunner* runner = TourRunner::of(engine);
    ASSERT_TRUE(runner);
    TourContext context;
    // The only callback set: the tour's single action is end(), which needs no navigation, session
    // or dialog.
    context.mounted = [] { return true; };
    auto outcome = std::make_shared<std::optional<bool>>();
    TourDefinition tour{QStringLiteral("core"),
                        {TourStep{QStringLiteral("tickets.ticket_card"), [] { return QStringLiteral("Tap a ticket to open it."); },
                                  [] { return QStringLiteral("Tickets"); }, TourAction::end()}}};
    auto running = keepResult(runner->run(context, tour), outcome);

    QQuickItem* spotlight = nullptr;
    // Waits for the hole and not just for the spotlight, which can be visible before it has found
    // its control.
    ASSERT_TRUE(test::waitUntil([&] {
        spotlight = test::findVisibleItem(harness.root(), QStringLiteral("tourSpotlight"));
        return spotlight && spotlight->property("hasHole").toBool();
    }));
    // The row (380..540 in a 400 high list) was brought to the middle of the list.
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 260);
    QQuickItem* row = harness.findItem(QStringLiteral("row"));
    ASSERT_TRUE(test::waitUntil([&] {
        return spotlight->property("hole").toRectF() == row->mapRectToScene(QRectF(0, 0, 560, 160));
    }));
    // In the window the row's top is 100 for the list + 380 - 260 = 220.
    EXPECT_EQ(spotlight->property("hole").toRectF(), QRectF(20, 220, 560, 160));

    QQuickItem* card = test::findVisibleItem(harness.root(), QStringLiteral("tourHintCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(test::visibleText(card), QStringLiteral("1 / 1\nTickets\nTap a ticket to open it.\nSkip\nNext"));
    // The hole ends at 380, well above the limit for the card, so the plain rule of 16 below the
    // control applies.
    EXPECT_DOUBLE_EQ(card->y(), 220 + 160 + 16) << "below the control";
    EXPECT_DOUBLE_EQ(card->width(), 520);
    EXPECT_DOUBLE_EQ(card->x(), (1280 - 520) / 2.0);

    // This point is inside the hole, at 460 in the list's content and so on the third row, whose
    // MouseArea would count the tap if the overlay let it through. The second point is in the dark
    // area. Both lie clear of the hint card, so neither can press its buttons.
    harness.click(spotlight, QPointF(300, 300));
    harness.click(spotlight, QPointF(1000, 700));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(screen->property("rowTaps").toInt(), 0) << "the control in the hole cannot be tapped";
    EXPECT_TRUE(runner->showing());

    const QImage shot = harness.shot(QStringLiteral("tour-step_en_light"));
    EXPECT_EQ(shot.pixelColor(700, 780).alpha(), 255);
    // Measured in the light theme, where an undarkened background would be far brighter.
    EXPECT_LT(shot.pixelColor(700, 780).lightness(), 80) << "the screen is darkened outside the hole";
    harness.look(QStringLiteral("tour-step_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    // Only Skip and Next change, as they are the overlay's own. The title and the body come from
    // the step's functions, which return fixed English text here.
    EXPECT_EQ(test::visibleText(card), QString::fromUtf8("1 / 1\nTickets\nTap a ticket to open it.\n略過\n下一步"));
    harness.look(QStringLiteral("tour-step_zh_Hans_light"), AppLanguage::SimplifiedChinese, false);
    harness.look(QStringLiteral("tour-step_en_dark"), AppLanguage::English, true);
    harness.look(QStringLiteral("tour-step_en_light"), AppLanguage::English, false);

    // A real click on the card's button, so the path from the QML back to the waiting run is
    // covered too.
    harness.click(test::findVisibleItem(harness.root(), QStringLiteral("tourHintNext")));
    ASSERT_TRUE(test::waitUntil([&] { return outcome->has_value(); }));
    EXPECT_TRUE(**outcome) << "end on the last step reaches the end";
    EXPECT_FALSE(test::findVisibleItem(harness.root(), QStringLiteral("tourSpotlight"))) << "the spotlight is gone";
}

// The banner knows only its phase. It asks for the tour's end through a signal and stays as it is
// until the phase is changed from outside.
TEST(TourSpotlight, TheTourBannerShowsOnlyWhileATourStartsOrRuns) {
    struct Case {
        const char* phase;
        bool shown;
        const char* text;
    };
    // "running" has to stay last: the checks after the loop use the banner as the final case
    // leaves it, with its exit button visible.
    const Case cases[] = {
        {"", false, ""},
        {"stopped", false, ""},
        {"starting", true, "Starting tour…"},
        {"running", true, "Tour mode — you're viewing sample data\nExit tour"},
    };
    QmlHarness harness(QSize(1280, 200));
    ASSERT_TRUE(harness.load(QStringLiteral("features/tour/presentation/TourModeBanner.qml")));
    QQuickItem* banner = harness.root();
    // The signal is declared in QML and has no C++ member to point to, so it is connected by its
    // text signature.
    QSignalSpy exits(banner, SIGNAL(exitTour()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        banner->setProperty("phase", QString::fromUtf8(c.phase));
        // The size and visibility are compared after a frame, when the new phase has been laid
        // out.
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_EQ(banner->isVisible(), c.shown);
        EXPECT_EQ(banner->implicitHeight() > 0, c.shown) << "no room taken while hidden";
        if (c.shown) {
            EXPECT_EQ(test::visibleText(banner), QString::fromUtf8(c.text));
        }
    }
    harness.look(QStringLiteral("tour-banner_en_light"), AppLanguage::English, false);
    harness.click(test::findVisibleItem(banner, QStringLiteral("tourModeBannerExit")));
    EXPECT_EQ(exits.count(), 1);
    harness.look(QStringLiteral("tour-banner_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    // The click did not hide the banner: it still shows both texts, now in the other language.
    EXPECT_EQ(test::visibleText(banner), QString::fromUtf8("導覽模式 — 您正在檢視範例資料\n結束導覽"));
    harness.look(QStringLiteral("tour-banner_en_light"), AppLanguage::English, false);
}

// Uses the spotlight alone, with its anchor set in the QML and no runner. The list shows 400
// pixels: a control ending at 110 is inside, one ending at 401 is still left alone, and one from
// 350 to 450 is scrolled to 400 - 200 = 200.
TEST(TourSpotlight, AControlPartlyOutsideItsListIsScrolledToTheMiddleAndOneInsideIsLeftAlone) {
    struct Case {
        const char* name;
        int top, height;
        qreal contentY;
    };
    const Case cases[] = {
        {"inside", 10, 100, 0},
        {"one pixel past the bottom", 300, 101, 0},
        {"partly below", 350, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadBlank());
        QQmlEngine& engine = *harness.view().engine();
        QQmlComponent component(&engine);
        // Each arg() call fills the lowest marker left, so the first sets the control's y and the
        // second its height.
        component.setData(QStringLiteral(R"(import QtQuick
import Glimmerpad
Item {
    anchors.fill: parent
    Flickable {
        objectName: "list"
        y: 100; width: parent.width; height: 400
        contentHeight: 2000
        TourAnchor { anchorKey: "tickets.ticket_card"; y: %1; width: 300; height: %2 }
    }
    TourSpotlight { objectName: "spot"; anchors.fill: parent; anchorId: "tickets.ticket_card" }
})")
                              .arg(c.top)
                              .arg(c.height)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/KeepInView.qml")));
        std::unique_ptr<QObject> screen(component.create());
        ASSERT_TRUE(screen) << component.errorString().toStdString();
        qobject_cast<QQuickItem*>(screen.get())->setParentItem(harness.root());
        QQuickItem* list = harness.findItem(QStringLiteral("list"));
        QQuickItem* spot = harness.findItem(QStringLiteral("spot"));
        ASSERT_TRUE(list && spot);
        // Frames until the scroll (if any) has ended and the hole has followed it.
        const qreal expectedTop = 100 + c.top - c.contentY;
        ASSERT_TRUE(test::waitUntil([&] {
            // Produces the frames the scroll and the hole depend on, since the condition would
            // otherwise only be polled.
            harness.waitForFrame();
            return list->property("contentY").toReal() == c.contentY && !list->property("moving").toBool() &&
                   spot->property("hole").toRectF().top() == expectedTop;
        })) << list->property("contentY").toReal();
        // Where no scroll is expected, the wait above can succeed before one would have begun.
        // Three more frames let a late or repeated scroll show itself.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(harness.waitForFrame());
        EXPECT_EQ(list->property("contentY").toReal(), c.contentY) << "scrolled once, not again";
        EXPECT_EQ(spot->property("hole").toRectF(), QRectF(0, expectedTop, 300, c.height));
    }
}

namespace {

// Sets the flag only when the awaited scroll returns. The flag is shared, so it stays valid for
// the coroutine even if the test leaves early.
QCoro::Task<> noteEnd(QCoro::Task<> task, std::shared_ptr<bool> ended) {
    co_await std::move(task);
    *ended = true;
}

} // namespace

// Covers both ways the wait can end: the scroll arrives, or the list and the row are destroyed
// under it. In the second case there is nothing left to scroll, yet the awaiting coroutine must
// still be resumed.
TEST(TourSpotlight, TheScrollToAControlEndsItsWaitAtTheMiddleAndWhenItsListClosesHalfWay) {
    for (const bool closeHalfWay : {false, true}) {
        SCOPED_TRACE(closeHalfWay ? "list closed half way" : "scroll runs to its end");
        QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadBlank());
        QQmlComponent component(harness.view().engine());
        component.setData(R"(import QtQuick
Flickable {
    y: 100; width: 1280; height: 400
    contentHeight: 2000
    Item { objectName: "row"; y: 1200; width: 300; height: 100 }
})",
                          QUrl(QStringLiteral("qrc:/test/ScrollList.qml")));
        // A raw pointer, because the list has to be deleted by hand at a chosen moment; each
        // branch below deletes it once.
        auto* list = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(list) << component.errorString().toStdString();
        list->setParentItem(harness.root());
        // Becomes null by itself when the row is destroyed along with its list.
        QPointer<QQuickItem> row = list->findChild<QQuickItem*>(QStringLiteral("row"));
        ASSERT_TRUE(row);

        auto ended = std::make_shared<bool>(false);
        auto waiting = noteEnd(scrollToMiddle(row), ended);
        // Two frames get the scroll under way but are far too short for it to finish.
        ASSERT_TRUE(harness.waitForFrame());
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_FALSE(*ended) << "the scroll takes a quarter of a second";
        if (closeHalfWay) {
            // Still short of the target 1050, which proves that the list is deleted in mid-scroll.
            EXPECT_LT(list->property("contentY").toReal(), 1050);
            delete list;
        }
        // Looks only at the flag, as the list may already be gone.
        ASSERT_TRUE(test::waitUntil([&] { return *ended; }, 2000)) << "the wait is left behind";
        if (!closeHalfWay) {
            EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 1200 + 50 - 200) << "the row's middle is the list's";
            delete list;
        }
    }
}
