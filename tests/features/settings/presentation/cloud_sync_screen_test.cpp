// The cloud sync page: the card's lines in each state of the sync (what is shown, and what a state
// hides), the outcome of a manual pass as a toast, and the enable-cloud-upload button, which shows
// only while the store has no registered account and the device has the flow.

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/observability/obs_event.h"
#include "features/settings/data/device_role_controller.h"
#include "features/settings/presentation/cloud_sync_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "wait.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;

namespace {

// The lines that lines() looks for. A line of the card that is missing here is never compared, so
// a new one has to be added for the tests to notice it.
const char* const kLines[] = {"cloudSyncAccountLine",   "cloudSyncSupportCodeLine", "cloudSyncLastSyncLine",
                              "cloudSyncPendingLine",   "cloudSyncRejectedLine",    "cloudSyncOfflineLine",
                              "cloudSyncActivationLine", "cloudSyncAuthorizationLine", "cloudSyncConflictLine",
                              "cloudSyncRetriesLine",   "cloudSyncLastErrorLine"};

struct SyncPage {
    test::ScreenRig rig;
    // Before the window, which goes first.
    cloudsync::CloudSyncStatusNotifier status;
    // Declared before the view model, which holds a raw pointer to it and so must be destroyed
    // first.
    std::unique_ptr<DeviceRoleController> controller;
    std::unique_ptr<CloudSyncViewModel> vm;
    test::QmlHarness harness{QSize(1280, 800)};
    // What the account reads return, looked up at each call. Left unset it stands for a store
    // without an account, which the card shows as "Not set up".
    std::optional<std::string> userStatus;
    std::optional<std::string> storeCode;
    bool running = false;
    bool failPass = false;
    // Counts the passes that were started, failed ones included; a tap turned away because a pass
    // is already running leaves it as it was.
    int passes = 0;
    std::vector<std::string> reports;
    // What the pass leaves in the status.
    std::function<void(cloudsync::CloudSyncStatusNotifier&)> pass = [](cloudsync::CloudSyncStatusNotifier&) {};
    // Read once, in open(), so it has to be set before that call. The other fields are read
    // whenever their lambda runs.
    bool withRegistration = false;
    int backupOffers = 0;
    std::vector<std::string> crumbs;

    SyncPage() { harness.toast().attachHost(); }
    // Restores English even when an ASSERT leaves a test early, so a failure in a Chinese part
    // does not spread to the next test.
    ~SyncPage() { setActiveLanguage(AppLanguage::English); }

    // Wires the controller to this struct's fields, hands it to the view model, then loads the
    // page and the account. A test sets its fields first, calls this once, and then publishes
    // states or clicks.
    void open() {
        DeviceRoleController::Deps c;
        c.syncRunning = [this] { return running; };
        c.runForcedPass = [this] {
            ++passes;
            // The failure comes as a task that has already failed, not as a throw from the call,
            // so it takes the path of a pass that breaks while it runs.
            if (failPass)
                return test::failed<void>(std::make_exception_ptr(std::runtime_error("the worker is gone")));
            // The status changes before the task is ready. The controller reads the outcome from
            // the status, so it must already be there when the pass ends.
            pass(status);
            return test::ready();
        };
        c.report = [this](obs::ObsEventDraft d) { reports.push_back(d.message); };
        c.status = [this] { return status.state(); };
        controller = std::make_unique<DeviceRoleController>(std::move(c));
        CloudSyncViewModel::Deps d;
        d.services = rig.services();
        d.services.toast = &harness.toast();
        d.controller = controller.get();
        d.status = &status;
        d.readUserStatus = [this] { return test::ready(userStatus); };
        d.readStoreCode = [this] { return test::ready(storeCode); };
        // Otherwise both functions stay empty, which is how the view model knows that this device
        // has no registration flow.
        if (withRegistration) {
            // Changes what the next read of the user status returns, so the account line turns to
            // "Registered" only if the view model reads it again.
            d.registerAccount = [this] {
                userStatus = "registered";
                return test::ready(true);
            };
            d.offerFirstBackup = [this](std::function<bool()>) {
                ++backupOffers;
                return test::ready();
            };
        }
        d.userAction = [this](const std::string& action, const std::string& screen) { crumbs.push_back(action + "@" + screen); };
        vm = std::make_unique<CloudSyncViewModel>(std::move(d));
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/CloudSyncScreen.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        // Waits for the load to end, as the tests read the card straight after open().
        test::waitFor(vm->load());
    }
    // Gives null for a line that is hidden as well as for one that does not exist.
    QQuickItem* shown(const char* name) {
        return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    // The card's lines on show, by name, with their texts.
    std::map<std::string, QString> lines() {
        // Waits for a frame so that the bindings have taken in the last published state. Hidden
        // lines are left out of the map, so comparing the whole map also proves which lines a
        // state hides.
        EXPECT_TRUE(harness.waitForFrame());
        std::map<std::string, QString> out;
        for (const char* name : kLines)
            if (QQuickItem* item = shown(name))
                out[name] = item->property("text").toString();
        return out;
    }
};

// The starting point of each case: nothing synced, no failure, and 4 changes waiting, which gives
// the "Pending: 4" expected throughout.
cloudsync::CloudSyncStatusState base() {
    cloudsync::CloudSyncStatusState s;
    s.pendingCount = 4;
    return s;
}

} // namespace

TEST(CloudSyncScreen, TheCardInEachStateOfTheSync) {
    struct Case {
        const char* name;
        std::function<cloudsync::CloudSyncStatusState()> state;
        std::map<std::string, QString> extra;   // lines besides the account, last sync and pending lines
        QString lastSync = QStringLiteral("Not synced yet");
    };
    // Built from local time and shown as local time, so the card reads 09:05 in whatever time zone
    // the test runs.
    const std::int64_t at = QDateTime(QDate(2026, 3, 2), QTime(9, 5)).toMSecsSinceEpoch();
    // Rejected rows are summed over the tables, so 1 ticket and 2 customers make 3 changes.
    // Offline hides both the retry count and the last error, though the state carries 2 failures
    // and a text. Pending activation, unauthorized and device conflict hide the retry count but
    // keep the last error. Failures with none of these flags show both.
    const Case cases[] = {
        {"never_synced", base, {}},
        {"synced", [at] { auto s = base(); s.lastSuccessAtMs = at; return s; }, {}, QStringLiteral("Last synced: 09:05")},
        {"one_rejected", [] { auto s = base(); s.rejectedRows = {{"tickets", 1}}; return s; },
         {{"cloudSyncRejectedLine", "1 change was rejected by the cloud and will not be retried."}}},
        {"three_rejected", [] { auto s = base(); s.rejectedRows = {{"tickets", 1}, {"customers", 2}}; return s; },
         {{"cloudSyncRejectedLine", "3 changes were rejected by the cloud and will not be retried."}}},
        {"offline_with_error",
         [] { auto s = base(); s.offline = true; s.consecutiveFailures = 2; s.lastError = "connection refused"; return s; },
         {{"cloudSyncOfflineLine", "Offline — changes will upload when reconnected"}}},
        {"pending_activation",
         [] { auto s = base(); s.pendingActivation = true; s.consecutiveFailures = 3; s.lastError = "pending activation"; return s; },
         {{"cloudSyncActivationLine", "Pending activation — uploads start once your store is activated."},
          {"cloudSyncLastErrorLine", "Last error: pending activation"}}},
        {"unauthorized",
         [] { auto s = base(); s.unauthorized = true; s.consecutiveFailures = 1; s.lastError = "unauthorized"; return s; },
         {{"cloudSyncAuthorizationLine", "Not authorized — token invalid or revoked. Re-enable cloud upload."},
          {"cloudSyncLastErrorLine", "Last error: unauthorized"}}},
        {"device_conflict",
         [] { auto s = base(); s.deviceConflict = true; s.consecutiveFailures = 1; s.lastError = "device conflict"; return s; },
         {{"cloudSyncConflictLine", "Another device is the active uploader for this store. This device will take over "
                                    "automatically once the other is idle."},
          {"cloudSyncLastErrorLine", "Last error: device conflict"}}},
        {"retrying",
         [] { auto s = base(); s.consecutiveFailures = 2; s.lastError = "HTTP 502"; return s; },
         {{"cloudSyncRetriesLine", "Retrying (failures: 2)"}, {"cloudSyncLastErrorLine", "Last error: HTTP 502"}}},
    };
    SyncPage page;
    page.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Publishes a complete state, not a change to the last one, so no flag of an earlier case
        // carries over.
        page.status.publish(c.state());
        // The case names just the lines peculiar to its state; the three that show in every state
        // are added here. The comparison is exact, so one line too many fails as surely as one
        // missing.
        std::map<std::string, QString> expected = c.extra;
        expected["cloudSyncAccountLine"] = QStringLiteral("Cloud account: Not set up");
        expected["cloudSyncLastSyncLine"] = c.lastSync;
        expected["cloudSyncPendingLine"] = QStringLiteral("Pending: 4");
        EXPECT_EQ(page.lines(), expected);
        page.harness.look(QStringLiteral("cloud_sync_") + QString::fromLatin1(c.name) + QStringLiteral("_en"),
                          AppLanguage::English, false);
        page.harness.look(QStringLiteral("cloud_sync_") + QString::fromLatin1(c.name) + QStringLiteral("_zh_Hant"),
                          AppLanguage::TraditionalChinese, false);
        page.harness.look(QStringLiteral("cloud_sync_") + QString::fromLatin1(c.name) + QStringLiteral("_zh_Hans"),
                          AppLanguage::SimplifiedChinese, false);
        // The looks above go through both Chinese scripts, and the next case compares English
        // texts.
        setActiveLanguage(AppLanguage::English);
    }
    // The Chinese texts have no singular.
    page.status.publish(cases[2].state());
    // The state published above is the one_rejected case, picked by its place in the table, so
    // moving or inserting cases before it changes what is checked here. The wait is needed because
    // the texts change after the language does.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    ASSERT_TRUE(test::waitUntil([&] { return page.lines()["cloudSyncRejectedLine"] == QStringLiteral("有 1 筆變更被雲端拒絕，不會再重試。"); }))
        << page.lines()["cloudSyncRejectedLine"].toStdString();
    EXPECT_EQ(page.lines()["cloudSyncPendingLine"], QStringLiteral("待傳：4"));
}

TEST(CloudSyncScreen, ARegisteredStoreShowsItsSupportCodeAndNoEnableButton) {
    SyncPage page;
    page.userStatus = "registered";
    page.storeCode = "GLM-4821";
    // With the flow present, the missing button can be explained by the registered account alone.
    page.withRegistration = true;
    page.open();
    const auto lines = page.lines();
    EXPECT_EQ(lines.at("cloudSyncAccountLine"), QStringLiteral("Cloud account: Registered"));
    EXPECT_EQ(lines.at("cloudSyncSupportCodeLine"), QStringLiteral("Support code: GLM-4821"));
    EXPECT_TRUE(page.shown("cloudSyncRegisteredNote"));
    EXPECT_FALSE(page.shown("enableCloudUploadButton"));
    page.harness.shotEveryScript(QStringLiteral("cloud_sync_registered"));
}

TEST(CloudSyncScreen, EnableCloudUploadIsOfferedOnlyWithItsFlowAndEndsWithTheFirstBackupAndItsToast) {
    {
        // An unset account and no flow: the button needs the flow, and the note needs a registered
        // account, so neither shows.
        SyncPage without;
        without.open();
        EXPECT_FALSE(without.shown("enableCloudUploadButton")) << "no registration flow on this device yet";
        EXPECT_FALSE(without.shown("cloudSyncRegisteredNote"));
    }
    SyncPage page;
    // An anonymous user does not count as a registered account, so the button is still offered.
    page.userStatus = "anonymous";
    page.withRegistration = true;
    page.open();
    ASSERT_TRUE(page.shown("enableCloudUploadButton"));
    page.harness.click(page.shown("enableCloudUploadButton"));
    // The toast closes the whole flow: the tap registers the account, the first backup is offered,
    // and then the message appears. The checks that follow can therefore run without waits of
    // their own.
    ASSERT_TRUE(test::waitUntil([&] { return page.harness.toast().message() == QStringLiteral("Cloud upload enabled."); }));
    EXPECT_EQ(page.backupOffers, 1);
    EXPECT_EQ(page.crumbs, std::vector<std::string>{"tap_enable_cloud_upload@cloud_sync"});
    EXPECT_EQ(page.lines().at("cloudSyncAccountLine"), QStringLiteral("Cloud account: Registered"));
    // The button goes as soon as the new account status is read, with no reload of the page.
    EXPECT_FALSE(page.shown("enableCloudUploadButton"));
}

TEST(CloudSyncScreen, ManualPassesEndInAToastOfTheirOutcome) {
    struct Case {
        const char* name;
        bool running;
        std::function<void(cloudsync::CloudSyncStatusNotifier&)> pass;
        QString toast;
        int passes;
    };
    // Each pass here ends without an exception, so the toast is chosen from the status it leaves.
    // Being offline gets its own sentence instead of "Sync failed", and a recorded failure adds
    // its text. When a pass is already running, none is started and the toast says so.
    const Case cases[] = {
        {"a pass already runs", true, [](cloudsync::CloudSyncStatusNotifier&) {}, QStringLiteral("Sync already in progress"), 0},
        {"synced", false, [](cloudsync::CloudSyncStatusNotifier& s) { s.recordSuccess(1000, 0); },
         QStringLiteral("Sync complete"), 1},
        {"offline", false, [](cloudsync::CloudSyncStatusNotifier& s) { s.setOffline(); },
         QStringLiteral("Offline — changes will upload when reconnected"), 1},
        {"unauthorized", false, [](cloudsync::CloudSyncStatusNotifier& s) { s.setUnauthorized(1000); },
         QStringLiteral("Sync failed: unauthorized"), 1},
        {"failing", false, [](cloudsync::CloudSyncStatusNotifier& s) { s.recordFailure("HTTP 502", 1000); },
         QStringLiteral("Sync failed: HTTP 502"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case starts with an empty toast, so the wait below cannot be
        // satisfied by the message of the case before.
        SyncPage page;
        page.running = c.running;
        page.pass = c.pass;
        page.open();
        page.harness.click(page.shown("cloudSyncNowButton"));
        ASSERT_TRUE(test::waitUntil([&] { return !page.harness.toast().message().isEmpty(); }));
        EXPECT_EQ(page.harness.toast().message(), c.toast);
        EXPECT_EQ(page.passes, c.passes);
        // Whatever the outcome, the page must be free again, or the user could not start another
        // pass.
        EXPECT_FALSE(page.vm->busy());
        EXPECT_TRUE(page.shown("cloudSyncNowButton")->isEnabled());
        // A pass that ends with a failure in the status is an ordinary outcome and is not
        // reported; reports are for a pass that breaks on the device, as below.
        EXPECT_TRUE(page.reports.empty());
    }
    // A pass that fails on the device says so with its failure's text, and is reported.
    SyncPage page;
    page.failPass = true;
    page.open();
    page.harness.click(page.shown("cloudSyncNowButton"));
    ASSERT_TRUE(test::waitUntil([&] { return !page.harness.toast().message().isEmpty(); }));
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("Sync failed: the worker is gone"));
    // The report names the type of the exception and leaves out its text, which goes to the toast
    // and the controller's state.
    EXPECT_EQ(page.reports, std::vector<std::string>{"device role: syncNow failed (runtime_error)"});
    EXPECT_EQ(page.controller->state().error, std::optional<std::string>("the worker is gone"));
    EXPECT_FALSE(page.vm->busy());
}
