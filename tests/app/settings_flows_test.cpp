/*
 * Drives the exit-program flow, the save toasts and two small QML pieces, and checks what a user
 * would read and what the flow ends up doing. An ExitRig builds the callbacks of an
 * ExitProgramFlow over its own plain fields, so a test sets those fields, starts the coroutine,
 * waits for a dialog button, clicks it and waits for finished before it counts exits. The expected
 * texts depend on the active language, which outlives a test, so the fixture puts it back to
 * English before and after each one.
 */
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/exit_program_flow.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/save_feedback.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// Dialogs hang in the window's overlay, beside the loaded root and not below it, so the search
// goes over the content item's direct children by class name. An empty string means there is no
// overlay child.
QString overlayTextOf(QmlHarness& harness) {
    for (QQuickItem* child : harness.view().contentItem()->childItems())
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay"))
            return test::visibleText(child);
    return {};
}

// The exit flow on a blank screen, with a privilege that is held or refused and an exit that counts.
struct ExitRig {
    QmlHarness harness{QSize(1000, 760)};
    // Declared after harness, so it is destroyed first, while the window its callback reads still
    // exists.
    std::unique_ptr<KitDialogs> dialogs;
    bool granted = true;
    bool primary = false;
    // What the flow hears when it asks whether its screen is still mounted; a test may flip it
    // while the dialog is open.
    bool shown = true;
    int privilegeAsks = 0;
    int exits = 0;
    bool finished = false;

    // The callback given to KitDialogs captures this, as do the lambdas in start(), so a rig has
    // to stay where it was built.
    ExitRig() {
        EXPECT_TRUE(harness.loadBlank());
        dialogs = std::make_unique<KitDialogs>([this] { return harness.root(); });
    }
    // A static coroutine with the rig as a parameter, because parameters are kept in the coroutine
    // frame while the captures of a lambda are not. action is taken by value for the same reason.
    // A refusal still completes the task, so the flow reaches its end without an exit.
    static QCoro::Task<> grantThen(ExitRig* rig, std::function<QCoro::Task<>()> action) {
        ++rig->privilegeAsks;
        if (rig->granted)
            co_await action();
    }
    static QCoro::Task<> countExit(ExitRig* rig) {
        ++rig->exits;
        co_return;
    }
    // The flow is owned by this frame, so its callbacks live until the dialog is answered.
    // finished is set after confirming, cancelling and refusal alike, which gives the tests one
    // thing to wait for before they assert that exits is still 0.
    static QCoro::Task<> runAndMark(ExitRig* rig, ExitProgramFlow flow) {
        co_await runExitProgramFlow(std::move(flow));
        rig->finished = true;
    }
    QCoro::Task<> start() {
        ExitProgramFlow flow;
        flow.withSwitchDeviceRole = [this](std::function<QCoro::Task<>()> action) { return grantThen(this, std::move(action)); };
        flow.dialogs = dialogs.get();
        flow.isPrimary = [this] { return primary; };
        flow.mounted = [this] { return shown; };
        flow.exit = [this] { return countExit(this); };
        return runAndMark(this, std::move(flow));
    }
    // Null when no visible item has the name, which serves both as a wait condition and as proof
    // that no dialog is open.
    QQuickItem* shownItem(const char* name) {
        return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
};

class SettingsFlows : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

TEST_F(SettingsFlows, ExitAsksThePrivilegeThenConfirmsThenEnds) {
    ExitRig rig;
    rig.primary = true;
    auto flow = rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return rig.shownItem("settingsConfirmConfirm"); }));
    EXPECT_EQ(rig.privilegeAsks, 1);
    EXPECT_EQ(overlayTextOf(rig.harness),
              QStringLiteral("Exit the program?\nThe POS will close. Open tickets and data stay saved.\n\n"
                             "Other devices will lose their connection until this one is started again.\nCancel\nExit program"));
    EXPECT_EQ(rig.shownItem("settingsConfirmIcon")->property("name").toString(), QStringLiteral("power"));
    rig.harness.shot(QStringLiteral("exit-program_en_light"));
    // The granted privilege alone must not end the program; the dialog is still waiting here.
    EXPECT_EQ(rig.exits, 0);
    rig.harness.click(rig.shownItem("settingsConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return rig.finished; }));
    EXPECT_EQ(rig.exits, 1);
}

TEST_F(SettingsFlows, ExitOnASecondaryInChineseAndCancelled) {
    struct Case { AppLanguage language; const char* expected; };
    const Case cases[] = {
        {AppLanguage::TraditionalChinese, "要結束程式嗎？\nPOS 將會關閉，未結帳的單據與資料都會保留。\n取消\n結束程式"},
        {AppLanguage::SimplifiedChinese, "要退出程序吗？\nPOS 将会关闭，未结账的单据和数据都会保留。\n取消\n退出程序"},
    };
    for (const Case& c : cases) {
        setActiveLanguage(c.language);
        ExitRig rig;
        auto flow = rig.start();
        ASSERT_TRUE(test::waitUntil([&] { return rig.shownItem("settingsConfirmCancel"); }));
        EXPECT_EQ(overlayTextOf(rig.harness), QString::fromUtf8(c.expected)) << "no note about other devices on a secondary";
        rig.harness.click(rig.shownItem("settingsConfirmCancel"));
        ASSERT_TRUE(test::waitUntil([&] { return rig.finished; }));
        EXPECT_EQ(rig.exits, 0) << "cancelling does nothing";
    }
}

TEST_F(SettingsFlows, ExitStopsWhenThePinIsRefusedOrTheScreenHasGone) {
    ExitRig refused;
    refused.granted = false;
    auto first = refused.start();
    ASSERT_TRUE(test::waitUntil([&] { return refused.finished; }));
    EXPECT_EQ(refused.privilegeAsks, 1);
    EXPECT_EQ(refused.shownItem("settingsConfirmConfirm"), nullptr);
    EXPECT_EQ(refused.exits, 0);

    ExitRig gone;
    // The privilege stays granted in this rig, so the absent dialog can only come from mounted
    // answering false.
    gone.shown = false;
    auto second = gone.start();
    ASSERT_TRUE(test::waitUntil([&] { return gone.finished; }));
    EXPECT_EQ(gone.shownItem("settingsConfirmConfirm"), nullptr) << "no dialog over a screen that is no longer shown";

    // The screen goes while the dialog is up: the confirmation no longer ends the program.
    ExitRig leaving;
    auto third = leaving.start();
    ASSERT_TRUE(test::waitUntil([&] { return leaving.shownItem("settingsConfirmConfirm"); }));
    // Flipped after the dialog opened, so the flow has to ask mounted again once it is answered. A
    // single check before the dialog would count one exit here.
    leaving.shown = false;
    leaving.harness.click(leaving.shownItem("settingsConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return leaving.finished; }));
    EXPECT_EQ(leaving.exits, 0);
}

TEST_F(SettingsFlows, SaveFeedbackToasts) {
    AppToast toast(nullptr);
    toast.attachHost();
    // The callback decides the duration: false gives 10000, true gives 3 x 10000 = 30000.
    showSaveFailedToast(&toast, QStringLiteral("Couldn't reach the main device."), [] { return false; });
    EXPECT_EQ(toast.message(), QStringLiteral("Couldn't reach the main device."));
    EXPECT_EQ(toast.kind(), AppToast::Kind::Error);
    EXPECT_TRUE(toast.closable());
    EXPECT_EQ(toast.duration(), 10000);
    showSaveFailedToast(&toast, QStringLiteral("Refused."), [] { return true; });
    EXPECT_EQ(toast.duration(), 30000) << "three times as long under accessible navigation";

    // The long error toast is still up, and without this showing() would be true on its account in
    // the next check.
    toast.dismissImmediate();
    showCloudSaveFeedback(&toast, CloudSaveScope::menu);
    EXPECT_FALSE(toast.showing()) << "an untracked save without a plain message shows nothing";
    showCloudSaveFeedback(&toast, CloudSaveScope::menu, false, QStringLiteral("Saved"));
    EXPECT_TRUE(toast.showing());
    EXPECT_EQ(toast.kind(), AppToast::Kind::Success);
    EXPECT_EQ(toast.message(), QStringLiteral("Saved"));
}

TEST_F(SettingsFlows, ATourAnchorShowsItsChildAndTheNoticesSectionNothing) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Anchors.qml")));
    file.open(QIODevice::WriteOnly);
    file.write(R"(import QtQuick
import QtQuick.Layouts
import Glimmerpad
ColumnLayout {
    id: page
    property int taps: 0
    TourAnchor {
        objectName: "anchor"
        anchorKey: "settings_menu.add_service"
        KitButton { objectName: "add"; text: "Add service"; onClicked: page.taps++ }
    }
    CloudSaveNoticesSliver { objectName: "notices"; scope: "menu" }
    Text { objectName: "after"; text: "Categories" }
}
)");
    // Closing flushes the buffered text to disk; the harness reads the file by its URL and could
    // otherwise find it incomplete.
    file.close();
    QmlHarness harness(QSize(600, 400));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
    QQuickItem* anchor = harness.findItem(QStringLiteral("anchor"));
    QQuickItem* add = harness.findItem(QStringLiteral("add"));
    EXPECT_EQ(test::visibleText(anchor), QStringLiteral("Add service"));
    // The anchor takes the size of its child to within a pixel, so wrapping a button in one leaves
    // the layout alone.
    EXPECT_NEAR(anchor->width(), add->width(), 1);
    EXPECT_NEAR(anchor->height(), add->height(), 1);
    harness.click(add);
    EXPECT_EQ(harness.root()->property("taps").toInt(), 1) << "the child takes its own taps";
    EXPECT_FALSE(harness.findItem(QStringLiteral("notices"))->isVisible());
    EXPECT_EQ(test::visibleText(harness.root()), QStringLiteral("Add service\nCategories"));
}
