// The first backup's offer and dialog over a primary in process: a small backlog is marked done with
// no dialog; a larger one shows the upload's progress, closes by itself once the outbox is empty or
// 25 s pass without progress, and marks the first backup done whatever it ended with.

#include "features/settings/data/settings_repository.h"
#include "features/settings/presentation/first_backup_dialog_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using namespace std::chrono_literals;

namespace {

// The offer's whole world for one test: the outbox is just a number, a forced pass lowers it by a
// set amount, and time moves when the test advances the rig's timers. The offer's lambdas capture
// this object, so it has to stay alive until `done` is set.
struct Backup {
    test::ScreenRig rig;
    test::QmlHarness harness{QSize(1280, 800)};
    std::unique_ptr<KitDialogs> dialogs;
    std::int64_t pending = 0;
    std::int64_t sentPerPass = 0;
    int passes = 0;
    bool done = false;

    Backup() {
        // With the row gone, whatever storedDone() reads later was written by the offer under
        // test.
        rig.demo().db->execute("DELETE FROM app_settings WHERE key = 'first_backup_done'");
        EXPECT_TRUE(harness.loadBlank());
        // The window draws toasts, as the program's root does.
        harness.toast().attachHost();
        // Declared after the harness, so it is destroyed before the window its lambda looks up.
        dialogs = std::make_unique<KitDialogs>([this] { return harness.root(); });
    }
    std::shared_ptr<SettingsRepository> settings() {
        return std::make_shared<SettingsRepository>(rig.client, [] { return static_cast<StoreSettingsStore*>(nullptr); });
    }
    // Starts the offer; `done` is set when it has ended.
    QCoro::Task<> start() {
        FirstBackupOffer offer;
        offer.settings = settings();
        offer.passes.backlog = [this] { return test::ready(pending); };
        offer.passes.runForcedPass = [this] {
            ++passes;
            // Clamped at 0 so that a last, partly filled pass ends the outbox exactly: 1 row left
            // minus 100 gives 0, not -99.
            pending = std::max<std::int64_t>(0, pending - sentPerPass);
            return test::ready();
        };
        offer.passes.status = [this] {
            boot::CloudSyncProgress p;
            p.pendingCount = pending;
            return p;
        };
        offer.timers = rig.timers.factory();
        // Read from the same timers that drive the polling, so the 25 s are counted in advanced
        // time and no test waits them out.
        offer.clock = [this] { return std::chrono::steady_clock::time_point(rig.timers.now()); };
        offer.dialogs = dialogs.get();
        offer.toast = &harness.toast();
        co_await offerFirstBackup(std::move(offer));
        done = true;
    }
    QQuickItem* shown(const char* name) {
        return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    std::string storedDone() {
        // A missing row gives an empty string, which differs from the stored "true".
        const auto v = rig.demo().db->selectValue("SELECT value FROM app_settings WHERE key = 'first_backup_done'");
        return v ? std::get<std::string>(*v) : std::string();
    }
};

} // namespace

// Tests both sides of the limit: 300 waiting rows end the offer without a dialog or a forced pass,
// and 301 open the dialog.
TEST(FirstBackupDialog, ThreeHundredRowsShowNoDialogAndMarkItDoneThreeHundredAndOneShowIt) {
    Backup b;
    b.pending = 300;
    auto run = b.start();
    ASSERT_TRUE(test::waitUntil([&] { return b.done; }));
    EXPECT_FALSE(b.shown("firstBackupTitle"));
    EXPECT_EQ(b.passes, 0);
    EXPECT_EQ(b.storedDone(), "true");

    Backup c;
    c.pending = 301;
    c.sentPerPass = 100;
    auto second = c.start();
    ASSERT_TRUE(test::waitUntil([&] { return c.shown("firstBackupTitle") != nullptr; }));
    // The first pass runs before any timer is advanced: 301 - 100 leaves 201, so 100 of the
    // original 301 are counted as sent.
    EXPECT_TRUE(test::waitUntil([&] { return c.shown("firstBackupCounter")->property("text") == QStringLiteral("100 / 301 uploaded"); }))
        << c.shown("firstBackupCounter")->property("text").toString().toStdString();
    EXPECT_EQ(c.shown("firstBackupTitle")->property("text"), QStringLiteral("Backing up your data"));
    c.harness.shotEveryScript(QStringLiteral("first_backup_dialog"));
    // Three polls finish the upload, 201 to 101 to 1 to 0; the bound of five keeps a stuck offer
    // from looping forever.
    for (int i = 0; i < 5 && !c.done; ++i)
        c.rig.timers.advance(FirstBackupController::kPollInterval);
    ASSERT_TRUE(test::waitUntil([&] { return c.done; }));
    EXPECT_EQ(c.pending, 0);
    EXPECT_EQ(c.harness.toast().message(), QStringLiteral("Backup complete"));
    EXPECT_EQ(c.storedDone(), "true");
}

TEST(FirstBackupDialog, AnOutboxThatStopsFallingIsLetGo25SecondsAfterItsLastFall) {
    Backup b;
    b.pending = 500;
    b.sentPerPass = 100;
    auto run = b.start();
    ASSERT_TRUE(test::waitUntil([&] { return b.shown("firstBackupTitle") != nullptr; }));
    b.rig.timers.advance(FirstBackupController::kPollInterval);   // 300 left
    ASSERT_TRUE(test::waitUntil([&] { return b.pending == 300; }));
    b.sentPerPass = 0;   // the cloud takes nothing more
    // Advances in whole polls up to the first multiple of the interval at or above 24.6 s. That
    // sum has to stay under 25 s for the checks below, so a changed kPollInterval may need a new
    // bound.
    for (auto waited = 0ms; waited < 24600ms; waited += FirstBackupController::kPollInterval)
        b.rig.timers.advance(FirstBackupController::kPollInterval);
    // Lets work already queued run first; otherwise a dialog closing too early could go unnoticed
    // by the next two checks.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_FALSE(b.done) << "still within 25 s of the last fall";
    EXPECT_TRUE(b.shown("firstBackupTitle"));
    // These polls carry the wait past 25 s since the fall to 300.
    for (int i = 0; i < 3; ++i)
        b.rig.timers.advance(FirstBackupController::kPollInterval);
    ASSERT_TRUE(test::waitUntil([&] { return b.done; }));
    EXPECT_TRUE(test::waitUntil([&] { return b.shown("firstBackupTitle") == nullptr; }));
    EXPECT_EQ(b.harness.toast().message(), QStringLiteral("Backup will continue in the background"));
    // Marked done with 300 rows still waiting: the flag records that the offer has ended, not that
    // the outbox is empty.
    EXPECT_EQ(b.storedDone(), "true");
}
