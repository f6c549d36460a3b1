// The backup page's two data tools over a primary in process: neither runs without the privilege to
// switch the device's role, a dismissed confirmation runs nothing, a reset wipes the store and
// leaves the device in the setup wizard, and a demonstration load fills an empty store and leaves it
// at the PIN pad.

#include "core/admin/admin_handler.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_store.h"
#include "core/network/server/local_server.h"
#include "core/database/demo/demo_random.h"
#include "features/settings/data/admin_repository.h"
#include "features/settings/presentation/backup_restore_view_model.h"
#include "features/staff/data/staff_session_service.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using namespace std::chrono_literals;

namespace {

// An empty store whose primary serves the demonstration data set, reached by a manager's token.
struct EmptyPrimary {
    test::StoreFixture store;
    test::TempDir dir;
    test::ScreenRigPrimary link() {
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        network::ServerDeps deps = store.fx.deps();
        deps.seedDemoData = [config](db::AppDatabase& db) {
            db::DemoRandom random(7);
            db::seedDemoStore(db, random, QDateTime::currentDateTime(), config, network::seedDemoSalesIfMissing);
        };
        store.pipeline = network::buildPipeline(deps, store.fx.routes());
        test::ScreenRigPrimary l{store.pipeline, store.fx.cert.fingerprint, {}};
        l.headers.set("Content-Type", "application/json");
        l.headers.set("Authorization", "Bearer " + store.lanToken);
        l.headers.set("X-Action-Token",
                      store.fx.tokens.mint({Permission::accessSettings}, true, 1, std::chrono::seconds(43200)).token);
        return l;
    }
};

QCoro::Task<std::optional<staff::PrivilegeGrant>> elevation(bool granted) {
    if (granted)
        co_return staff::PrivilegeGrant();
    co_return std::nullopt;
}

QCoro::Task<> privileged(bool held, staff::PrivilegeElevation elevate, staff::ElevatedAction action) {
    co_await staff::runElevated(held, std::move(elevate), Permission::switchDeviceRole, std::move(action));
}

struct BackupPage {
    std::unique_ptr<EmptyPrimary> empty;
    test::ScreenRig rig;
    // Before the window, which goes first.
    std::unique_ptr<BackupRestoreViewModel> vm;
    test::QmlHarness harness{QSize(1280, 800)};
    KitDialogs dialogs{[this] { return harness.root(); }};

    // The session's hold of the privilege, and the answer of the PIN asked for it otherwise.
    bool held = true;
    bool pinGranted = false;
    int pinAsks = 0;
    std::vector<bool> suspensions;
    int resets = 0;
    bool failReset = false;
    QString loaderDuringReset;
    bool switchedToPrimary = false;
    std::vector<bool> logouts;
    int promptResets = 0;
    std::optional<bool> onboarded;
    QStringList went;
    int ticketsTold = 0;
    int staffTold = 0;

    explicit BackupPage(std::unique_ptr<EmptyPrimary> primary = nullptr, test::ScreenRigOptions options = {})
        : empty(std::move(primary)), rig(optionsFor(empty.get(), std::move(options))) {
        harness.toast().attachHost();
        rig.bus.subscribe(QStringLiteral("test/tickets"), {models::DataDomain::tickets}, &harness.view(),
                          [this] { ++ticketsTold; });
        rig.bus.subscribe(QStringLiteral("test/staff"), {models::DataDomain::staff}, &harness.view(),
                          [this] { ++staffTold; });
    }
    static test::ScreenRigOptions optionsFor(EmptyPrimary* primary, test::ScreenRigOptions o) {
        if (primary)
            o.primary = [primary] { return primary->link(); };
        return o;
    }
    db::AppDatabase& store() { return empty ? *empty->store.db : *rig.demo().db; }
    std::int64_t count(const std::string& table) {
        return std::get<std::int64_t>(*store().selectValue("SELECT COUNT(*) FROM " + table));
    }

    void open() {
        BackupRestoreViewModel::Deps d;
        d.services = rig.services();
        d.services.dialogs = &dialogs;
        d.services.toast = &harness.toast();
        d.repository = std::make_shared<AdminRepository>([c = rig.client] { return c; }, [this] {
            ++resets;
            loaderDuringReset = vm->loader() ? vm->loader()->text() : QString();
            if (failReset)
                return test::failed<void>(std::make_exception_ptr(std::runtime_error("disk I/O error")));
            network::AdminHandler::resetAll(store());
            return test::ready();
        });
        d.suspendCloudSync = [this](bool s) { suspensions.push_back(s); };
        // The privilege as the settings module asks for it.
        d.withSwitchDeviceRole = [this](std::function<QCoro::Task<>()> action) {
            staff::ElevatedAction granted = [action](staff::PrivilegeGrant) { return action(); };
            staff::PrivilegeElevation elevate = [this](Permission p, QString) {
                EXPECT_EQ(p, Permission::switchDeviceRole);
                ++pinAsks;
                return elevation(pinGranted);
            };
            return privileged(held, elevate, std::move(granted));
        };
        d.switchToPrimary = [this] { switchedToPrimary = true; };
        d.logout = [this](bool endShift) {
            logouts.push_back(endShift);
            return test::ready();
        };
        d.resetWelcomePrompt = [this] { ++promptResets; };
        d.setOnboarded = [this](bool complete) { onboarded = complete; };
        d.go = [this](QString location) { went << location; };
        vm = std::make_unique<BackupRestoreViewModel>(std::move(d));
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/BackupRestoreScreen.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
    }
    QQuickItem* shown(const char* name) {
        return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    void tap(const char* tile) {
        QQuickItem* item = shown(tile);
        ASSERT_TRUE(item) << tile;
        harness.click(item);
    }
    bool confirmShown() {
        return test::waitUntil([&] { return shown("settingsConfirmConfirm") != nullptr; });
    }
};

} // namespace

TEST(BackupRestoreScreen, NeitherToolRunsWithoutTheRightToSwitchTheDeviceRoleNorWhenItsQuestionIsDismissed) {
    for (const char* tile : {"resetAllDataTile", "loadDemoDataTile"}) {
        SCOPED_TRACE(tile);
        BackupPage page;
        page.open();
        const std::int64_t tickets = page.count("tickets");
        page.held = false;   // a manager: the settings, not the device's role
        page.tap(tile);
        ASSERT_TRUE(test::waitUntil([&] { return page.pinAsks == 1; }));
        EXPECT_TRUE(test::drainEvents());
        EXPECT_FALSE(page.shown("settingsConfirmDialog")) << "a refused PIN asks nothing more";
        EXPECT_TRUE(page.suspensions.empty());
        EXPECT_EQ(page.resets, 0);
        EXPECT_EQ(page.count("tickets"), tickets);
        EXPECT_TRUE(page.went.isEmpty());
        EXPECT_TRUE(page.harness.toast().message().isEmpty()) << "no seed request was sent";

        // A PIN that holds it opens the question; dismissing it runs nothing either.
        page.pinGranted = true;
        page.tap(tile);
        ASSERT_TRUE(page.confirmShown());
        page.harness.click(page.shown("settingsConfirmCancel"));
        EXPECT_TRUE(test::waitUntil([&] { return page.shown("settingsConfirmDialog") == nullptr; }));
        EXPECT_TRUE(test::drainEvents());
        EXPECT_EQ(page.pinAsks, 2);
        EXPECT_TRUE(page.suspensions.empty()) << "the cloud tick was never suspended";
        EXPECT_EQ(page.resets, 0);
        EXPECT_EQ(page.count("tickets"), tickets);
        EXPECT_TRUE(page.went.isEmpty());
    }
}

TEST(BackupRestoreScreen, AResetEmptiesThisDevicesStoreAndReturnsToTheSetupWizard) {
    BackupPage page;
    page.open();
    page.harness.shotEveryScript(QStringLiteral("backup_restore_screen"));
    ASSERT_GT(page.count("tickets"), 0);
    page.store().execute("INSERT INTO sync_outbox (table_name, row_pk, op, changed_at) VALUES ('tickets', '1', 'U', 0)");

    // The question in each language, dismissed; then in English, answered.
    const struct {
        AppLanguage language;
        const char* shot;
        QString title;
    } questions[] = {
        {AppLanguage::TraditionalChinese, "zh_Hant", QStringLiteral("確定重置所有資料？")},
        {AppLanguage::SimplifiedChinese, "zh_Hans", QStringLiteral("确定重置所有资料？")},
        {AppLanguage::English, "en", QStringLiteral("Reset all data?")},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.shot);
        setActiveLanguage(q.language);
        page.tap("resetAllDataTile");
        ASSERT_TRUE(page.confirmShown());
        EXPECT_EQ(page.shown("settingsConfirmTitle")->property("text").toString(), q.title);
        page.harness.look(QStringLiteral("backup_restore_reset_question_") + QString::fromLatin1(q.shot), q.language, false);
        if (q.language != AppLanguage::English) {
            page.harness.click(page.shown("settingsConfirmCancel"));
            ASSERT_TRUE(test::waitUntil([&] { return page.shown("settingsConfirmDialog") == nullptr; }));
        }
    }
    EXPECT_TRUE(page.suspensions.empty());
    EXPECT_EQ(test::visibleText(page.shown("settingsConfirmConfirm")), QStringLiteral("Reset"));
    page.harness.click(page.shown("settingsConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !page.went.isEmpty(); }));

    EXPECT_EQ(page.went, QStringList{QStringLiteral("/onboarding")});
    EXPECT_EQ(page.loaderDuringReset, QStringLiteral("Resetting…"));
    EXPECT_EQ(page.vm->loader(), nullptr) << "the loader closed";
    for (const char* table : {"tickets", "staff", "customers", "app_settings", "sync_outbox"})
        EXPECT_EQ(page.count(table), 0) << table;
    EXPECT_EQ(page.suspensions, (std::vector<bool>{true, false}));
    EXPECT_TRUE(page.switchedToPrimary);
    EXPECT_EQ(page.onboarded, std::optional<bool>(false));
    EXPECT_EQ(page.logouts, std::vector<bool>{false});
    EXPECT_EQ(page.promptResets, 1);
    EXPECT_EQ(page.ticketsTold, 1) << "every screen reads again";
    EXPECT_EQ(page.staffTold, 1);
    EXPECT_EQ(page.pinAsks, 0) << "the owner holds the privilege";
}

TEST(BackupRestoreScreen, AFailedResetSaysSoResumesTheCloudTickAndLeavesTheDeviceAsItWas) {
    BackupPage page;
    page.failReset = true;
    page.open();
    page.tap("resetAllDataTile");
    ASSERT_TRUE(page.confirmShown());
    page.harness.click(page.shown("settingsConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !page.harness.toast().message().isEmpty(); }));
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("Reset failed. Please try again."));
    EXPECT_EQ(page.suspensions, (std::vector<bool>{true, false}));
    EXPECT_FALSE(page.switchedToPrimary);
    EXPECT_TRUE(page.logouts.empty());
    EXPECT_FALSE(page.onboarded);
    EXPECT_TRUE(page.went.isEmpty());
    ASSERT_EQ(page.rig.events.size(), 1u);
    EXPECT_EQ(page.rig.events[0].message, "admin data: reset_all_data failed (runtime_error)");
    EXPECT_EQ(page.rig.events[0].context.value("reason", ""), "reset_all_data");
}

TEST(BackupRestoreScreen, ALoadFillsAnEmptyStoreWithTheDemonstrationStaffAndOpensThePinPad) {
    BackupPage page(std::make_unique<EmptyPrimary>());
    page.open();
    ASSERT_EQ(page.count("staff"), 0);

    page.tap("loadDemoDataTile");
    ASSERT_TRUE(page.confirmShown());
    EXPECT_EQ(page.shown("settingsConfirmTitle")->property("text"), QStringLiteral("Load demo data?"));
    page.harness.click(page.shown("settingsConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !page.went.isEmpty(); }, 60000));

    EXPECT_EQ(page.went, QStringList{QStringLiteral("/pin")});
    EXPECT_GE(page.count("staff"), 4) << "the demonstration staff";
    EXPECT_GT(page.count("services"), 0);
    EXPECT_EQ(std::get<std::string>(*page.store().selectValue("SELECT value FROM app_settings WHERE key = 'onboarding_complete'")),
              "true");
    EXPECT_EQ(page.suspensions, (std::vector<bool>{true, false}));
    EXPECT_TRUE(page.switchedToPrimary);
    EXPECT_EQ(page.onboarded, std::optional<bool>(true));
    EXPECT_EQ(page.logouts, std::vector<bool>{true});
    EXPECT_EQ(page.promptResets, 1);
    EXPECT_GE(page.staffTold, 1) << "the load's reply named the staff";
    EXPECT_EQ(page.resets, 0) << "a load wipes nothing";
    EXPECT_TRUE(page.harness.toast().message().isEmpty());
}

TEST(BackupRestoreScreen, ALoadWithoutAnAnswerWithinItsLongLimitSaysSoAndLeavesTheDeviceAsItWas) {
    std::optional<std::chrono::milliseconds> limit;
    test::ScreenRigOptions options;
    options.wrap = [&limit](std::shared_ptr<network::InProcessTransport> inProcess) {
        inProcess->inject = [&limit](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
            if (r.path != "/api/admin/seed-demo")
                return std::nullopt;
            limit = r.receiveTimeout;
            return network::ApiErrorKind::receiveTimeout;
        };
        return std::shared_ptr<network::HttpTransport>(inProcess);
    };
    BackupPage page(nullptr, std::move(options));
    page.open();
    page.tap("loadDemoDataTile");
    ASSERT_TRUE(page.confirmShown());
    page.harness.click(page.shown("settingsConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !page.harness.toast().message().isEmpty(); }));
    EXPECT_EQ(page.harness.toast().message(), QStringLiteral("Couldn't load demo data. Please try again."));
    EXPECT_EQ(limit, std::optional<std::chrono::milliseconds>(std::chrono::seconds(180)));
    EXPECT_EQ(page.suspensions, (std::vector<bool>{true, false}));
    EXPECT_FALSE(page.switchedToPrimary);
    EXPECT_TRUE(page.logouts.empty());
    EXPECT_FALSE(page.onboarded);
    EXPECT_TRUE(page.went.isEmpty());
    EXPECT_EQ(page.vm->loader(), nullptr);
    ASSERT_EQ(page.rig.events.size(), 1u);
    EXPECT_EQ(page.rig.events[0].context.value("reason", ""), "seed_demo_data");
}
