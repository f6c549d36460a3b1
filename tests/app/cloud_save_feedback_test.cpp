// The feedback after a save whose data the online booking page shows, read against the cloud sync
// of a primary linked to the stand-in: the toast, the waiting line until the next acknowledged pass,
// and the rejected-change notice once the cloud has set a row of the place aside.

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "fakes/standin_cloud.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/cloud_save_tracker.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad {
namespace {

using Waiting = CloudSaveStanding::Waiting;

// The order of the members matters. The link is made from the cloud, and the tracker is given the
// status. As members are destroyed in reverse, the worker goes before the status and the database,
// to which it holds plain pointers.
struct SaveFeedback : ::testing::Test {
    test::StandinCloud cloud;
    test::StandinCloud::Store link = cloud.createStore();
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(true);
    cloudsync::CloudSyncStatusNotifier status;
    // One clock, moved by hand, serves both the worker and the tracker, so the time of a save and
    // the time of a pass can be compared exactly.
    std::int64_t nowMs = 1'800'000'000'000;
    bool primary = true;
    std::unique_ptr<cloudsync::CloudSyncWorker> worker;
    // The flag and the clock are read through lambdas at each call, so a test can change either of
    // them halfway and the tracker sees the new value.
    CloudSaveTracker tracker{&status, [this] { return primary; }, [this] { return nowMs; }};
    CloudSaveNotices notices;
    AppToast toast{nullptr};

    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        // The store id and the token are in the settings before the configuration and the worker
        // are built on this database.
        sql("INSERT INTO app_settings (key, value) VALUES ('store_id', ?), ('cloud_sync_token', ?)",
            {link.storeId, link.deviceToken});
        cloudsync::CloudSyncWorkerInputs in;
        in.database = db.get();
        in.config = std::make_shared<network::CloudSyncConfig>(*db, cloud.url());
        in.client = std::make_shared<network::CloudSyncClient>();
        in.status = &status;
        in.deviceId = link.deviceId;
        in.nowMs = [this] { return nowMs; };
        worker = std::make_unique<cloudsync::CloudSyncWorker>(std::move(in));
        toast.attachHost();   // an overlay shows it
        tracker.attachTo(&toast);
        tracker.serve(&notices);
    }
    // The text and the values are copied into the function given to the database, and the wait
    // makes the change complete before the test goes on.
    void sql(const std::string& text, std::vector<db::SqlValue> binds = {}) {
        test::waitFor(db->run([text, binds](db::AppDatabase& d) { d.execute(text, binds); }));
    }
    void pass() {
        // The clock moves on first, so a pass that follows a save is later than it by 1000 ms.
        // Without this step both would carry the same time, and such a pass does not end the
        // waiting.
        nowMs += 1000;
        test::waitFor(worker->runOnce(true), 20000);
    }
};

TEST_F(SaveFeedback, AMenuSaveWaitsForTheNextAcknowledgedPass) {
    pass();   // the store's cloud is known from the first pass on
    sql("INSERT INTO categories (name, type) VALUES ('Nails', 'service')");
    showCloudSaveFeedback(&toast, CloudSaveScope::menu, true, "Category saved", [] { return false; });
    EXPECT_EQ(toast.message(), "Saved on this device. Now syncing to Online Booking.");
    EXPECT_EQ(toast.duration(), 6000);
    EXPECT_EQ(notices.waiting("menu"), "online");
    EXPECT_EQ(notices.waiting("appointmentSettings"), "") << "another place saved nothing";

    // Only the connection changes here and no new save is made: the same waiting save is reported
    // as offline and then as online again.
    status.setOffline();
    EXPECT_EQ(notices.waiting("menu"), "offline");
    status.clearOffline();
    status.recordSuccess(*tracker.savedAt(CloudSaveScope::menu), 0);
    EXPECT_EQ(notices.waiting("menu"), "online") << "a pass ending at the very time of the save does not count";
    // This pass is at the save's time plus 1000 ms, so it is the first one strictly later than the
    // save.
    pass();
    EXPECT_EQ(notices.waiting("menu"), "") << "the pass that took the save";

    // Not followed: a save whose data the page does not show, another device, no cloud store.
    showCloudSaveFeedback(&toast, CloudSaveScope::menu, false, "Product saved");
    EXPECT_EQ(toast.message(), "Product saved");
    primary = false;
    showCloudSaveFeedback(&toast, CloudSaveScope::appointmentSettings, true, "Settings saved");
    EXPECT_EQ(toast.message(), "Settings saved");
    EXPECT_EQ(notices.waiting("appointmentSettings"), "");
    primary = true;
    // Clearing the connection leaves the tracker with no cloud store to follow, so the save is not
    // even recorded, although this device is the primary again.
    status.setConnection(std::nullopt, std::nullopt);
    showCloudSaveFeedback(&toast, CloudSaveScope::appointmentSettings, true, "Settings saved");
    EXPECT_EQ(tracker.savedAt(CloudSaveScope::appointmentSettings), std::nullopt);
}

TEST_F(SaveFeedback, ARefusedServiceShowsTheRejectedNoticeOnThePrimaryOnly) {
    // The category gets a fixed id so that the service inserted below can name it.
    sql("INSERT INTO categories (id, name, type) VALUES (3, 'Hair', 'service')");
    pass();
    EXPECT_FALSE(notices.rejected("menu"));
    cloud.server().onStateThread([&](standin::StandinContext& c) {
        c.db().execute("INSERT INTO sync_refusals (store_id, table_name, reason) VALUES (?, 'services', 'bad_price')",
                       {link.storeId});
    });
    sql("INSERT INTO services (name, price, category_id) VALUES ('Cut', 40, 3)");
    for (int i = 0; i < 3; ++i)
        pass();
    // at() throws when the table has no entry, so a service that was not refused fails the test
    // here as well.
    EXPECT_EQ(status.state().rejectedRows.at("services"), 1);
    EXPECT_TRUE(notices.rejected("menu"));
    // A refused row of services counts against the menu alone.
    EXPECT_FALSE(notices.rejected("appointmentSettings"));
    primary = false;
    // The flag is a plain bool whose change announces nothing, so the tracker is told by hand
    // before the notice is read again.
    tracker.changed();
    EXPECT_FALSE(notices.rejected("menu")) << "told on the primary only";
}

TEST(CloudSaveMessages, EachStateInEachLanguage) {
    struct Case {
        AppLanguage language;
        CloudSaveState state;
        const char* text;
    };
    const Case cases[] = {
        {AppLanguage::English, CloudSaveState::offline, "Saved on this device. It will sync to Online Booking when the internet is back."},
        {AppLanguage::TraditionalChinese, CloudSaveState::pending, "已儲存在本機，正在同步到線上預約。"},
        {AppLanguage::SimplifiedChinese, CloudSaveState::offline, "已保存在本机。网络恢复后会同步到线上预约。"},
    };
    for (const Case& c : cases) {
        // The language is set before the message is asked for, since cloudSaveMessage takes only
        // the state and follows the active language.
        setActiveLanguage(c.language);
        EXPECT_EQ(cloudSaveMessage(c.state), QString::fromUtf8(c.text));
    }
    // The active language outlives this test, so English is put back for whatever runs after it in
    // the same process.
    setActiveLanguage(AppLanguage::English);
}

} // namespace
} // namespace glimmerpad
