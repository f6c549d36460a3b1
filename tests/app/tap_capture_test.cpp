/*
 * Checks the breadcrumbs that usage capture writes for taps, field edits, page moves and dialogs.
 * The tap tests send mouse and touch events to a real QML window and read the result back from the
 * logger; the route tests drive a router and a dialog host over a fake session. Both groups share
 * the idea of a current screen: the tap tests set its name by hand, while the route logger sets it
 * from the router. Turning the capture switch off stops the writing, but the screen name and the
 * open-dialog count go on being kept. Data is compared as dumped JSON, so key order matters as
 * well as values.
 */
#include "app/capture/capture_tree.h"
#include "app/capture/tap_capture.h"
#include "core/device/device_preferences.h"
#include "core/observability/capture/screen_names.h"
#include "core/observability/capture_switch.h"
#include "core/observability/obs_test_logger.h"
#include "qml_harness.h"
#include "wait.h"

#include <QFile>
#include <QPointingDevice>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// A window of the kit's controls with the capture on it, over a real logger.
class TapCaptureTest : public ::testing::Test {
protected:
    // The file is closed before loading so that the engine reads it whole. The last step waits for
    // a frame, so that the controls are laid out before a test works out where to click.
    void SetUp() override {
        QFile file(dir.filePath(QStringLiteral("CaptureSnippet.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(import QtQuick
import Glimmerpad
Item {
    Column {
        spacing: 10
        KitButton { objectName: "save"; text: "Save" }
        KitButton { objectName: "saveZh"; text: "儲存" }
        KitButton { objectName: "name"; text: "Maria Gonzalez" }
        KitButton { objectName: "off"; text: "Cancel"; enabled: false }
        Row {
            spacing: 8
            Text { text: "Tax Exempt" }
            KitSwitch { objectName: "switch"; checked: true }
        }
        SelectableChip { objectName: "chip"; label: "Cash" }
        GlassTextField { objectName: "field"; width: 200; hintText: "Phone" }
        GlassTextField { objectName: "other"; width: 200 }
        PinNumpad { objectName: "pad"; keySize: 40 }
    }
    // Enough items in front of the controls that a spent budget shows at its first reading.
    Repeater { model: 100; delegate: Item {} }
})");
        file.close();
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
        screens.set("Checkout");
        capture = std::make_unique<capture::ObsTapCapture>(log.logger, &captureSwitch, screens);
        capture->attach(&harness.view());
        ASSERT_TRUE(harness.waitForFrame());
    }

    QQuickItem* item(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
    // Scene coordinates are the window's own coordinates, which is what the simulated mouse and
    // touch events take.
    QPoint centre(QQuickItem* it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    void tap(const char* name) { QTest::mouseClick(&harness.view(), Qt::LeftButton, {}, centre(item(name))); }
    // The texts of the capture's breadcrumbs, oldest first.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& b : log.logger->recentBreadcrumbs())
            if (b.contains("text"))
                out.push_back(b["text"].get<std::string>());
        return out;
    }

    QTemporaryDir dir;
    test::QmlHarness harness{QSize(600, 900)};
    test::ObsTestLogger log;
    device::InMemoryDevicePreferences prefs;
    // Built from prefs, so it has to be declared after it.
    obs::ObsCaptureSwitch captureSwitch{prefs};
    obs::ObsScreenContext screens;
    // Declared last, so it is destroyed first, while the window, logger, switch and screen context
    // it was given still exist.
    std::unique_ptr<capture::ObsTapCapture> capture;
};

TEST_F(TapCaptureTest, ButtonsSwitchesAndChipsReadInEnglish) {
    tap("save");
    tap("saveZh");   // the Traditional Chinese label reads as its English form
    // The switch starts checked, so one tap turns it off. It has no text of its own; its label
    // comes from the Text beside it in the row.
    tap("switch");
    tap("chip");
    // The second tap came within a second of the first: it is counted before the next tap.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Tapped \"Save\" on Checkout", "(\xE2\x80\xA6" "and 1 more identical tap)",
                                                 "Turned off \"Tax Exempt\" in Checkout", "Selected \"Cash\" on Checkout"}));

    const auto toggles = log.crumbs("toggle");
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0]["data"].dump(), R"({"screen":"Checkout","label":"Tax Exempt","on":false})");
    const auto taps = log.crumbs("tap");
    EXPECT_EQ(taps[0]["data"].dump(), R"({"screen":"Checkout","widget":"button","label":"Save"})");
}

TEST_F(TapCaptureTest, DataTextFieldsPadsAndDisabledControlsGiveNothing) {
    tap("name");    // a customer's name is not one of the program's texts
    tap("off");     // a disabled button
    tap("field");   // inside a text field
    // With 40-pixel keys the points step by 50: i = 0, 1, 2 give x = 10, 60, 110 at y = 10, and i
    // = 3 wraps to x = 10, y = 60.
    QQuickItem* pad = item("pad");
    for (int i = 0; i < 4; ++i)   // the PIN pad's digits
        QTest::mouseClick(&harness.view(), Qt::LeftButton, {},
                          pad->mapToScene(QPointF(10 + 50 * (i % 3), 10 + 50 * (i / 3))).toPoint());
    QTest::mouseClick(&harness.view(), Qt::RightButton, {}, centre(item("save")));
    // A drag from one button to another is no tap.
    QTest::mousePress(&harness.view(), Qt::LeftButton, {}, centre(item("save")));
    // 19 pixels is one more than the largest movement that still counts, which is tried below.
    QTest::mouseRelease(&harness.view(), Qt::LeftButton, {}, centre(item("save")) + QPoint(0, 19));
    // Covers everything above: the unknown label, the disabled button, the field, the pad, the
    // right click and the drag. The next check shows that no other kind of breadcrumb with a text
    // was written either.
    EXPECT_EQ(log.crumbs("tap").size(), 0u);
    EXPECT_EQ(texts().size(), 0u);
    // Exactly 18 pixels of movement still counts as a tap.
    QTest::mousePress(&harness.view(), Qt::LeftButton, {}, centre(item("save")));
    QTest::mouseRelease(&harness.view(), Qt::LeftButton, {}, centre(item("save")) + QPoint(18, 0));
    EXPECT_EQ(texts(), std::vector<std::string>{"Tapped \"Save\" on Checkout"});
}

TEST_F(TapCaptureTest, QuickRepeatsFoldIntoACount) {
    for (int i = 0; i < 3; ++i)
        tap("save");
    // The first tap is written at once and the two repeats are only counted. No further tap comes
    // to push the count out, so it has to appear by itself after a while.
    ASSERT_TRUE(test::waitUntil([&] { return texts().size() == 2; }));
    // The literal is split after \xA6 because a hex escape takes in every hex digit that follows,
    // and the "a" of "and" is one.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Tapped \"Save\" on Checkout", "(\xE2\x80\xA6" "and 2 more identical taps)"}));
    EXPECT_EQ(log.crumbs("tap").back()["data"].dump(), R"({"n":2})");
    // The same control on another screen is another tap.
    tap("save");
    // The screen is part of what makes two taps identical, so the next tap gets its own line
    // although the button is the same.
    screens.set("Sales");
    tap("save");
    EXPECT_EQ(texts().back(), "Tapped \"Save\" on Sales");
}

TEST_F(TapCaptureTest, OverBudgetTapsAreCountedAndTwoFingersGiveNothing) {
    capture->setBudget(std::chrono::microseconds(0));   // spent at the first reading of the clock
    tap("chip");
    // A tap given up for lack of time leaves no text, but it is counted so that the gap can be
    // reported later.
    EXPECT_EQ(capture->skipped(), 1);
    EXPECT_TRUE(texts().empty());
    capture->setBudget(capture::ObsTapCapture::kBudget);
    tap("chip");
    // The skipped count is written just ahead of the next tap that stays within the budget, which
    // keeps the breadcrumbs in order.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Skipped 1 tap (capture over budget)", "Selected \"Cash\" on Checkout"}));
    EXPECT_EQ(log.crumbs("obs").back()["data"].dump(), R"({"note":"capture_over_budget","count":1})");

    // Registered with the window system for the rest of the run, as Qt expects of a test device.
    static QPointingDevice* const touch = QTest::createTouchDevice();
    const QPoint a = centre(item("save"));
    const QPoint b = centre(item("chip"));
    // A touch sequence is sent when its temporary object is destroyed, so each statement is one
    // event. The second finger goes down while the first is held, and then they lift one after the
    // other.
    QTest::touchEvent(&harness.view(), touch).press(0, a);
    QTest::touchEvent(&harness.view(), touch).stationary(0).press(1, b);
    QTest::touchEvent(&harness.view(), touch).release(0, a).stationary(1);
    QTest::touchEvent(&harness.view(), touch).release(1, b);
    // Still the two texts from before the touches: neither finger's release was taken for a tap.
    EXPECT_EQ(texts().size(), 2u);
    // One finger afterwards records again.
    QTest::touchEvent(&harness.view(), touch).press(0, a);
    QTest::touchEvent(&harness.view(), touch).release(0, a);
    EXPECT_EQ(texts().back(), "Tapped \"Save\" on Checkout");
}

TEST_F(TapCaptureTest, InputRecordsTheLengthOnlyAndTheSwitchStopsTapsAndInput) {
    // The text field wraps an inner editor, reached through its input property. Focus and text are
    // set on that editor, not on the outer item.
    QQuickItem* field = item("field")->property("input").value<QQuickItem*>();
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    field->setProperty("text", QStringLiteral("5551234567"));
    // An edit is recorded when the focus leaves the changed field, so moving to the other field is
    // what writes the breadcrumb.
    item("other")->property("input").value<QQuickItem*>()->forceActiveFocus();
    ASSERT_EQ(log.crumbs("input").size(), 1u);
    // The label is the field's hint text, and chars is the length of 5551234567, which is 10.
    EXPECT_EQ(log.crumbs("input")[0]["data"].dump(), R"({"screen":"Checkout","label":"Phone","chars":10})");
    EXPECT_EQ(log.crumbs("input")[0]["text"], "Edited the \"Phone\" field on Checkout (10 characters)");
    // A field without a known label, changed and left: no label, and never the text.
    QQuickItem* other = item("other")->property("input").value<QQuickItem*>();
    other->setProperty("text", QStringLiteral("abc"));
    field->forceActiveFocus();
    EXPECT_EQ(log.crumbs("input").back()["text"], "Edited a text field on Checkout (3 characters)");
    // The whole breadcrumb is searched, data included, for the first digits of the typed number.
    for (const auto& b : log.logger->recentBreadcrumbs())
        EXPECT_EQ(b.dump().find("555"), std::string::npos);

    captureSwitch.set(false);
    tap("save");
    field->setProperty("text", QStringLiteral("12"));
    // Leaving a changed field would write an input breadcrumb if the switch were on.
    other->forceActiveFocus();
    EXPECT_EQ(log.crumbs("tap").size(), 0u);
    // The two edits made before the switch went off, one labelled and one not.
    EXPECT_EQ(log.crumbs("input").size(), 2u);
}

TEST(CaptureScreenNames, DialogsPagesAndBudgets) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("ConfirmVoidDialog.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The declared property gives the root a type of its own, named after the file. The screen
    // name is made from that: ConfirmVoidDialog becomes "Confirm void dialog".
    file.write("import QtQuick\nItem { property int n; Item { objectName: \"inside\"; width: 10; height: 10 } }\n");
    file.close();
    QFile sheet(dir.filePath(QStringLiteral("CustomerPickerSheet.qml")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("import QtQuick\nItem { property int n; Item { objectName: \"inSheet\" } }\n");
    sheet.close();
    QFile page(dir.filePath(QStringLiteral("Page.qml")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The page finds the other three types by their file names in the same folder, so all the
    // files must be written before the page is loaded.
    page.write("import QtQuick\nItem { DashboardPanel { Item { objectName: \"inPanel\" } } CustomerPickerSheet {} "
               "ConfirmVoidDialog {} }\n");
    page.close();
    QFile panel(dir.filePath(QStringLiteral("DashboardPanel.qml")));
    ASSERT_TRUE(panel.open(QIODevice::WriteOnly));
    panel.write("import QtQuick\nItem { property int n }\n");
    panel.close();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(page.fileName())));
    obs::ObsScreenContext screens;
    // Outside a dialog or sheet, and with no screen set yet, a general name is used.
    EXPECT_EQ(capture::screenNameFor(harness.root(), screens), "the app");
    screens.set("Dashboard");
    EXPECT_EQ(capture::screenNameFor(harness.findItem("inside"), screens), "Confirm void dialog");
    EXPECT_EQ(capture::screenNameFor(harness.findItem("inSheet"), screens), "Customer picker sheet");
    // A dialog or sheet around the item wins over the current screen, but a panel does not: this
    // is the name set above, not "Dashboard panel".
    EXPECT_EQ(capture::screenNameFor(harness.findItem("inPanel"), screens), "Dashboard");
    // The clock stands still at 1, so the zero limit alone uses the budget up. It is stepped until
    // it says so, before the lookup starts.
    obs::CaptureBudget spent(std::chrono::microseconds(0), [] { return std::int64_t(1); });
    while (spent.step()) {
    }
    // Once the budget is spent the search stops with this name, although "inside" was found to be
    // in a dialog above.
    EXPECT_EQ(capture::screenNameFor(harness.findItem("inside"), screens, &spent), "unknown screen");
}

} // namespace

#include "app/capture/obs_route_logger.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/onboarding_redirect.h"
#include "core/network/client/client_state.h"
#include "router_fakes.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace {

// The route and dialog loggers over a router with a fake session and a real logger.
struct CaptureRouteTest : ::testing::Test {
    test::FakeStaffSession session;
    test::ScriptedPrompt prompt{session};
    router::DialogHost dialogs;
    router::OnboardingState onboarding{true};
    // Built in SetUp from pointers to the members above, which are declared earlier and so outlive
    // it.
    std::unique_ptr<router::AppRouter> router;
    test::ObsTestLogger log;
    device::InMemoryDevicePreferences prefs;
    obs::ObsCaptureSwitch captureSwitch{prefs};
    obs::ObsScreenContext screens;

    void SetUp() override {
        router::RouterInputs in;
        in.session = &session;
        in.onboarding = &onboarding;
        in.prompt = &prompt;
        in.dialogs = &dialogs;
        router = std::make_unique<router::AppRouter>(std::move(in));
        // The permissions match the settings and gift card pages that the tests open.
        session.signIn({Permission::accessSettings, Permission::manageGiftCards});
        QCoreApplication::processEvents();
    }
    // Waits for the move to finish, so breadcrumbs can be checked straight after the call.
    void go(const char* location) { test::waitFor(router->goTo(QString::fromLatin1(location))); }
};

TEST_F(CaptureRouteTest, EveryMoveToAnotherPageGivesOneNavAndTheScreenName) {
    capture::ObsRouteLogger routes(*router, log.logger, screens, &captureSwitch);
    go("/tickets");
    go("/settings/gift-cards/12");
    go("/settings/gift-cards/13");   // the same page for another card: no move
    ASSERT_EQ(log.crumbs("nav").size(), 2u);
    // The first move seen by the logger has no "from" and reads "Opened". Later ones name the page
    // left and read "Went to".
    EXPECT_EQ(log.crumbs("nav")[0]["data"].dump(), R"({"to":"Tickets"})");
    EXPECT_EQ(log.crumbs("nav")[0]["text"], "Opened Tickets");
    // The name comes from the page, not the address: card number 12 appears as "Detail".
    EXPECT_EQ(log.crumbs("nav")[1]["data"].dump(), R"({"to":"Settings > Gift cards > Detail","from":"Tickets"})");
    EXPECT_EQ(log.crumbs("nav")[1]["text"], "Went to Settings > Gift cards > Detail");
    EXPECT_EQ(screens.current(), "Settings > Gift cards > Detail");

    // Off, the page's name still follows the router, and nothing is written.
    captureSwitch.set(false);
    go("/dashboard");
    EXPECT_EQ(log.crumbs("nav").size(), 2u);
    EXPECT_EQ(screens.current(), "Dashboard");
}

TEST_F(CaptureRouteTest, DialogsOpenAndCloseByTheirNames) {
    network::SessionSafety safety;
    capture::ObsDialogLogger dialogLog(dialogs, log.logger, &captureSwitch, &safety);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("ConfirmVoidDialog.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { property int n }\n");
    file.close();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(file.fileName()));
    std::unique_ptr<QObject> named(component.create());
    ASSERT_TRUE(named);
    // A bare QObject has no type name to make a title from, so it is logged as "a dialog".
    QObject plain;
    dialogs.opened(named.get());
    captureSwitch.set(false);   // an open dialog keeps the session from locking, whatever the switch says
    dialogs.opened(&plain);
    EXPECT_FALSE(safety.canLock());
    captureSwitch.set(true);
    dialogs.closeAll();
    EXPECT_TRUE(safety.canLock());
    std::vector<std::string> texts;
    for (const auto& b : log.crumbs("dialog"))
        texts.push_back(b["text"].get<std::string>());
    // The unnamed dialog was opened with the switch off, so only its closing appears. closeAll
    // closes the newest first, hence its place before the named one.
    EXPECT_EQ(texts, (std::vector<std::string>{"Opened Confirm void dialog", "Closed a dialog", "Closed Confirm void dialog"}));
    // A dialog that goes away without closing holds nothing.
    dialogs.opened(named.get());
    EXPECT_FALSE(safety.canLock());
    // Destroying the object without closing it has to release its hold on the session too, or the
    // session could never lock again.
    named.reset();
    EXPECT_TRUE(safety.canLock());
    EXPECT_EQ(log.crumbs("dialog")[0]["data"].dump(), R"({"screen":"Confirm void dialog","event":"open"})");
}

} // namespace
