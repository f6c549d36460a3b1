// The device role page over the device role controller, whose steps here are the test's: the
// status card in each role, what only this device holds, and the two switches with every question
// they ask (the privilege, the confirmations, unfinished e-gift work, the primary's address with its
// check and scan, the rows never uploaded) and the toasts of their outcomes.

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "features/settings/data/device_role_controller.h"
#include "features/settings/presentation/device_role_view_model.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;

namespace device_role_test {

// Gives the answer of a PIN prompt without showing one: a default grant when granted is true, and
// nullopt for a refusal. RolePage passes pinGranted here, so a test picks the answer before it
// taps.
QCoro::Task<std::optional<staff::PrivilegeGrant>> elevation(bool granted) {
    if (granted)
        co_return staff::PrivilegeGrant();
    co_return std::nullopt;
}

// The parameters are taken by value on purpose. This is a coroutine, and the lambda in open() that
// calls it returns at once, so its local callables must live on in the coroutine's own frame until
// the elevation and the action are done.
QCoro::Task<> privileged(bool held, staff::PrivilegeElevation elevate, staff::ElevatedAction action) {
    co_await staff::runElevated(held, std::move(elevate), Permission::switchDeviceRole, std::move(action));
}

constexpr const char* kPrimaryThere = "192.168.1.20";

// Turns a QFuture into a task. The startServing step is a plain lambda that returns ready tasks,
// failed tasks or this one, so the waiting has to sit in a coroutine of its own. The copied future
// shares its state with the test's promise, whose finish() ends the wait.
QCoro::Task<> awaitGate(QFuture<void> gate) {
    co_await gate;
}

// The page under test with its real controller, view model and role notifiers, while the steps
// beneath them are lambdas over the fields below. A test builds it with a role, sets the fields,
// calls open(), then taps and reads the page. The lambdas read most fields when they are called,
// so a field changed after open() still counts. Members are destroyed in reverse order, so the
// view model goes before the controller it points to, and both go before the notifiers.
struct RolePage {
    test::ScreenRig rig;
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<device::DeviceRoleNotifier> roles;
    std::unique_ptr<device::PrimaryAddressProvider> address;
    cloudsync::CloudSyncStatusNotifier status;
    std::unique_ptr<DeviceRoleController> controller;
    // Before the window, which goes first.
    std::unique_ptr<DeviceRoleViewModel> vm;
    test::QmlHarness harness{QSize(1280, 800)};
    // Takes a callable rather than the root itself, because the page is loaded in open(), long
    // after this member is built.
    KitDialogs dialogs{[this] { return harness.root(); }};

    // What the device holds and answers.
    std::optional<std::string> storeId = std::string("store-9");
    std::optional<std::string> ownIp = std::string("192.168.1.5");
    std::optional<std::string> deviceToken;   // none: the device never talks to the cloud
    // The outbox and the marked rows are separate stocks. The outbox holds what a serving primary
    // has not uploaded, and a forced pass empties it. The marked rows are left from an earlier
    // time as primary, and they are uploaded or discarded by steps of their own.
    std::int64_t outbox = 0;
    std::int64_t marked = 0;
    bool egift = false;
    std::vector<sync::HeldOutageWrite> held;
    std::optional<std::string> located;
    // Read once, in open(), so it must be set before that. Without a client the status card is
    // expected to say Offline.
    bool withClient = true;
    // The session's hold of the privilege, and the answer of the PIN asked for it otherwise.
    bool privilegeHeld = true;
    bool pinGranted = false;
    int pinAsks = 0;
    // What the switch did.
    std::vector<std::string> calls;
    int heldPagesOpened = 0;
    int locates = 0;
    // The own server starts once this is finished; or it fails to start.
    std::optional<QFuture<void>> servingGate;
    bool servingFails = false;
    bool countFails = false;

    // The preferences are written before the notifiers are built over them, so role and address
    // are in place from the start. Without a stored address the key is left unset, which is the
    // case of a secondary that has not reached its primary. The page is not loaded here, so that a
    // test can still change the fields.
    explicit RolePage(device::DeviceRole role, std::optional<std::string> stored = std::nullopt) {
        prefs.set("device_role", device::deviceRoleName(role));
        if (stored)
            prefs.set("primary_device_ip", *stored);
        roles = std::make_unique<device::DeviceRoleNotifier>(prefs);
        address = std::make_unique<device::PrimaryAddressProvider>(prefs);
        harness.toast().attachHost();
    }
    // The active language is global, and the tests expect English unless they switch it. Resetting
    // it in the destructor also covers a test that an ASSERT ends early.
    ~RolePage() { setActiveLanguage(AppLanguage::English); }

    // Builds the controller's steps over this page's fields. Those that matter for the order of a
    // switch add their name to calls; the rest, such as the cloud sync and push steps, answer in
    // silence. A test that compares calls therefore checks the order of the recorded steps and
    // nothing about the silent ones.
    boot::DeviceRoleSteps steps() {
        boot::DeviceRoleSteps s;
        s.ownDeviceId = "device-here";
        // Asks the notifier each time, so the answer changes as soon as a switch has set the new
        // role.
        s.isPrimaryRole = [this] { return roles->role() == device::DeviceRole::primary; };
        s.storeId = [this] { return test::ready(storeId); };
        s.deviceToken = [this] { return test::ready(deviceToken); };
        s.claimPrimary = [this] {
            calls.push_back("claim");
            return test::ready(true);
        };
        s.restore = [this](std::string) {
            calls.push_back("restore");
            return test::ready(boot::RoleRestoreOutcome{});
        };
        s.setRestoreInProgress = [](bool) {};
        s.cloudSyncEnabled = [] { return test::ready(true); };
        s.onboardingComplete = [] { return test::ready(true); };
        s.markOnboardingComplete = [] { return test::ready(); };
        // With countFails the task carries an exception instead of a number, so the caller meets
        // it when it awaits the count.
        s.outboxCount = [this] {
            if (countFails)
                return test::failed<std::int64_t>(std::make_exception_ptr(std::runtime_error("database is locked")));
            return test::ready(outbox);
        };
        // Rows are taken to be numbered from 1 without gaps, so the highest number equals the
        // count: an outbox of 5 gives 5. An empty outbox has no highest number and gives nullopt.
        s.outboxHighestSeq = [this] { return test::ready(outbox > 0 ? std::optional<std::int64_t>(outbox) : std::nullopt); };
        // Ignores the bound it is given, since no row here is added while a switch runs.
        s.outboxRowsUpTo = [this](std::int64_t) { return test::ready(outbox); };
        // std::exchange hands back the old count and leaves zero, so an outbox of 5 reports 5
        // deleted rows and is empty afterwards.
        s.deleteOutbox = [this] {
            calls.push_back("deleteOutbox");
            return test::ready(std::exchange(outbox, 0));
        };
        s.unsyncedPrimaryRows = [this] { return test::ready(marked); };
        s.markUnsyncedPrimaryRows = [this] { return test::ready(marked); };
        s.discardUnsyncedPrimaryRows = [this] {
            calls.push_back("discardMarked");
            return test::ready(std::exchange(marked, 0));
        };
        // Does not touch the outbox: this uploads the marked rows alone, and clears them as a
        // successful upload would.
        s.uploadUnsyncedPrimaryRows = [this] {
            calls.push_back("uploadMarked");
            marked = 0;
            return test::ready(true);
        };
        s.egiftUnfinishedWork = [this] { return test::ready(egift); };
        // The return type is spelled out because the three returns come from different helpers.
        // The failure is looked at first, so servingFails wins over a gate. With neither set, the
        // server has started at once.
        s.startServing = [this]() -> QCoro::Task<> {
            calls.push_back("startServing");
            if (servingFails)
                return test::failed<void>(std::make_exception_ptr(std::runtime_error("port 8080 is in use")));
            if (servingGate)
                return awaitGate(*servingGate);
            return test::ready();
        };
        s.stopServing = [this] {
            calls.push_back("stopServing");
            return test::ready();
        };
        // Changes the real notifier rather than a flag, so the page's role text and button follow
        // the switch as they would in use. The address provider is invalidated after the role is
        // stored, so that what it reads next is the new state.
        s.switchToPrimary = [this] {
            roles->switchToPrimary();
            address->invalidate();
            return test::ready();
        };
        // Stores the new primary's address along with the role. The invalidation must follow it,
        // or the status card could go on showing the address from before the switch.
        s.switchToSecondary = [this](std::string ip) {
            roles->switchToSecondary(ip);
            address->invalidate();
            return test::ready();
        };
        s.selfCheck = [] { return test::ready(); };
        // Records the host exactly as it arrives, which lets a test see that the typed address was
        // trimmed.
        s.probePrimary = [this](std::string host) {
            calls.push_back("probe " + host);
            std::optional<boot::ProbedPrimary> answer;
            // The answer names another device than ownDeviceId and the same store id as this page
            // holds, so it describes a different device that is the primary of the same store.
            if (host == kPrimaryThere)
                answer = boot::ProbedPrimary{"primary", "device-there", storeId};
            return test::ready(answer);
        };
        s.startCloudSync = [] { return test::ready(); };
        s.stopCloudSync = [] { return test::ready(); };
        s.startPush = [] { return test::ready(); };
        s.stopPush = [] { return test::ready(); };
        s.startRosterRefresher = [] { return test::ready(); };
        return s;
    }

    // Wires everything and loads the page. Call it once, after the fields are set. The controller
    // comes first because the view model takes a pointer to it, and the view model comes before
    // the load because the page gets it as a property.
    void open() {
        DeviceRoleController::Deps c;
        c.syncRunning = [] { return false; };
        // The upload of the outbox before a switch runs through here and not through a recorded
        // step. It shows in outbox dropping to 0, while calls stays as it was.
        c.runForcedPass = [this] {
            outbox = 0;   // the pass uploads the whole outbox
            return test::ready();
        };
        c.status = [this] { return status.state(); };
        c.steps = steps();
        c.timers = rig.timers.factory();
        controller = std::make_unique<DeviceRoleController>(std::move(c));

        DeviceRoleViewModel::Deps d;
        d.services = rig.services();
        if (!withClient)
            d.services.client = [] { return std::shared_ptr<network::ApiClient>(); };
        d.services.dialogs = &dialogs;
        d.services.toast = &harness.toast();
        d.controller = controller.get();
        d.roles = roles.get();
        d.primaryAddress = address.get();
        d.ownIp = [this] { return test::ready(ownIp); };
        d.unsentPrimaryRows = [this] { return test::ready(marked); };
        d.held = [this] { return test::ready(held); };
        // Stands for the session's privilege check. The action takes no grant, so it is wrapped in
        // one that drops it. privilegeHeld is read at each tap and pinGranted when the PIN is
        // asked, so one page can be refused first and let through on the next tap.
        d.withSwitchDeviceRole = [this](std::function<QCoro::Task<>()> action) {
            staff::ElevatedAction granted = [action](staff::PrivilegeGrant) { return action(); };
            staff::PrivilegeElevation elevate = [this](Permission p, QString) {
                EXPECT_EQ(p, Permission::switchDeviceRole);
                ++pinAsks;
                return elevation(pinGranted);
            };
            return privileged(privilegeHeld, elevate, std::move(granted));
        };
        // Must come after client, dialogs and toast are set in d.services, so that the scan works
        // with the same ones as the page.
        d.scan.services = d.services;
        d.scan.storeId = [this] { return test::ready(storeId); };
        d.scan.locate = [this](std::string) {
            ++locates;
            return test::ready(located);
        };
        d.openHeldWrites = [this] { ++heldPagesOpened; };
        vm = std::make_unique<DeviceRoleViewModel>(std::move(d));
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/DeviceRoleScreen.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        // Both are awaited before a test looks at the page: load() brings in what the device
        // holds, and ping() settles the Online or Offline text.
        test::waitFor(vm->load());
        test::waitFor(vm->ping());
        ASSERT_TRUE(harness.waitForFrame());
    }

    // Gives nullptr for an item that is hidden as well as for one that does not exist, so a test
    // can use it for both.
    QQuickItem* shown(const char* name) {
        return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    // Waits for a frame first, so that a change just made has reached the item. An item that is
    // not on show gives an empty text, which fails the comparison instead of crashing the test.
    QString text(const char* name) {
        EXPECT_TRUE(harness.waitForFrame());
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    // The confirmation on show: its title and message.
    QString question() {
        // Waits for the question to appear, so tests also call this without using its text, just
        // to be sure that answer() finds a button.
        if (!test::waitUntil([&] { return shown("settingsConfirmConfirm") != nullptr; }))
            return QStringLiteral("(no question)");
        return text("settingsConfirmTitle") + QLatin1Char('\n') + text("settingsConfirmMessage");
    }
    // Does not wait for the question itself: call question() first, or the button may not be there
    // yet. The function returns void because ASSERT macros need that.
    void answer(bool confirm) {
        // A QPointer turns null when the item is deleted, so the wait below can tell a closed
        // dialog apart from a dangling pointer.
        QPointer<QQuickItem> button = shown(confirm ? "settingsConfirmConfirm" : "settingsConfirmCancel");
        ASSERT_NE(button, nullptr);
        harness.click(button);
        // Gone, or closed: another question may follow at once.
        ASSERT_TRUE(test::waitUntil([&] { return !button || !button->isVisible(); }));
    }
    void tapSwitch() { harness.click(shown("deviceRoleSwitchButton")); }
    // Types into the address dialog (once it shows) and confirms it.
    void enterAddress(const QString& typed) {
        // The dialog opens some time after the tap or the previous answer, so the field is waited
        // for.
        ASSERT_TRUE(test::waitUntil([&] { return shown("primaryAddressField") != nullptr; }));
        // Sets the text through the dialog's view model rather than with key presses, so spaces
        // and wrong addresses arrive as they are given.
        vm->addressDialog()->setText(typed);
        harness.click(shown("primaryAddressConfirm"));
    }
    QString toast() { return harness.toast().message(); }
};

} // namespace device_role_test

using namespace device_role_test;

TEST(DeviceRoleScreen, TheStatusCardInEachRole) {
    // One row of the status card: what the device is and holds, then the texts expected from it.
    // The name labels a failure and also becomes part of the picture's file name.
    struct Case {
        const char* name;
        device::DeviceRole role;
        std::optional<std::string> stored;
        std::optional<std::string> own;
        bool client;
        const char* roleText;
        const char* ipLine;
        const char* online;
        const char* button;
    };
    using R = device::DeviceRole;
    const Case cases[] = {
        {"primary", R::primary, std::string("0.0.0.0"), std::string("192.168.1.5"), true, "Primary",
         "This device IP (enter it on Secondary devices): 192.168.1.5", "Online", "Become Secondary"},
        {"primary off Wi-Fi", R::primary, std::nullopt, std::nullopt, true, "Primary",
         "This device IP (enter it on Secondary devices): (not connected to Wi-Fi)", "Online", "Become Secondary"},
        {"secondary", R::secondary, std::string(kPrimaryThere), std::string("192.168.1.5"), true, "Secondary",
         "Primary IP: 192.168.1.20", "Online", "Become Primary"},
        {"secondary without an address", R::secondary, std::nullopt, std::nullopt, false, "Secondary",
         "Primary IP: (set after Primary is reachable)", "Offline", "Become Primary"},
        {"emergency buffer", R::emergencyBuffer, std::string(kPrimaryThere), std::string("192.168.1.5"), false,
         "Secondary", "Primary IP: 192.168.1.20", "Offline", "Become Secondary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RolePage page(c.role, c.stored);
        // Both fields must be set before open(), which loads the address and chooses the client.
        page.ownIp = c.own;
        page.withClient = c.client;
        page.open();
        EXPECT_EQ(page.text("deviceRoleName"), QString::fromUtf8(c.roleText));
        EXPECT_EQ(page.text("deviceRoleIpLine"), QString::fromUtf8(c.ipLine));
        EXPECT_EQ(page.text("deviceRoleOnline"), QString::fromUtf8(c.online));
        EXPECT_EQ(page.text("deviceRoleSwitchLabel"), QString::fromUtf8(c.button));
        EXPECT_EQ(page.shown("deviceRoleBusyLine"), nullptr);
        // Leaves out the primary off Wi-Fi alone; the secondary without an address passes because
        // of its role. Spaces in the name become underscores, so "emergency buffer" is saved as
        // device_role_emergency_buffer.
        if (c.role != R::primary || c.own)
            page.harness.shotEveryScript(QStringLiteral("device_role_") + QString::fromUtf8(c.name).replace(u' ', u'_'));
    }

    // In Chinese.
    RolePage page(R::primary);
    page.open();
    // Switched after the page is open: its texts have to follow the language without a new load.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(page.text("deviceRoleName"), QStringLiteral("主機"));
    EXPECT_EQ(page.text("deviceRoleIpLine"), QStringLiteral("本機 IP（在副機上輸入此位址）: 192.168.1.5"));
    EXPECT_EQ(page.text("deviceRoleSwitchLabel"), QStringLiteral("切換為分機"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(page.text("deviceRoleOnline"), QStringLiteral("已连接"));
    // Calls the function behind the line directly, which covers a secondary without an address in
    // this language without opening another page.
    EXPECT_EQ(statusIpLine(std::nullopt, R::secondary, std::nullopt), QStringLiteral("主机 IP: （连到主机后自动取得）"));
}

// Checks the two notices about data held here alone, and that each goes once its count is zero.
// The unsent rows are told in every role, the held writes on a primary only.
TEST(DeviceRoleScreen, WhatOnlyThisDeviceHoldsAndTheHeldWritesOnAPrimary) {
    sync::HeldOutageWrite write;
    write.id = 1;
    write.method = "POST";
    write.path = "/api/tickets";
    {
        RolePage page(device::DeviceRole::primary);
        page.marked = 3;
        // The same write twice is enough, because the button shows how many there are: two entries
        // give "2 records".
        page.held = {write, write};
        page.open();
        EXPECT_EQ(page.text("deviceRoleUnsent"),
                  QStringLiteral("This device still holds 3 records it never uploaded. You'll be asked what to do with "
                                 "them when it becomes the main POS again."));
        ASSERT_NE(page.shown("deviceRoleHeldWrites"), nullptr);
        EXPECT_TRUE(test::visibleText(page.shown("deviceRoleHeldWrites")).contains(QStringLiteral("2 records from the outage need review")));
        page.harness.shotEveryScript(QStringLiteral("device_role_data_at_risk"));
        page.harness.click(page.shown("deviceRoleHeldWrites"));
        EXPECT_EQ(page.heldPagesOpened, 1);

        // Back from the held writes page with all of them answered: the button goes.
        page.held.clear();
        // Clearing the fields changes nothing on the page by itself. The counts are read again by
        // the load() that follows.
        page.marked = 0;
        test::waitFor(page.vm->load());
        EXPECT_EQ(page.shown("deviceRoleHeldWrites"), nullptr);
        EXPECT_EQ(page.shown("deviceRoleUnsent"), nullptr);
    }
    // Both other roles hold one write as well, so the missing button comes from the role and not
    // from an empty list.
    for (device::DeviceRole role : {device::DeviceRole::secondary, device::DeviceRole::emergencyBuffer}) {
        RolePage page(role, std::string(kPrimaryThere));
        page.marked = 1;
        page.held = {write};
        page.open();
        EXPECT_EQ(page.shown("deviceRoleHeldWrites"), nullptr) << "held writes are reviewed on a primary only";
        setActiveLanguage(AppLanguage::SimplifiedChinese);
        EXPECT_EQ(page.text("deviceRoleUnsent"), QStringLiteral("这台机器还保留 1 笔没上传的资料；之后要成为主机时会询问怎么处理。"));
    }
}

// Walks the way to primary twice. The first page has no cloud token and no leftover rows, and goes
// through the PIN and one confirmation. The second is a former primary with four rows, which have
// to be settled before the switch may start.
TEST(DeviceRoleScreen, BecomingPrimaryAsksThePrivilegeAndConfirmsAndSettlesAFormerPrimarysRows) {
    RolePage page(device::DeviceRole::secondary, std::string(kPrimaryThere));
    page.privilegeHeld = false;
    page.open();

    // A refused PIN asks nothing more.
    page.tapSwitch();
    ASSERT_TRUE(test::waitUntil([&] { return page.pinAsks == 1; }));
    // The missing question can't be waited for, so the page gets a frame in which it could have
    // shown up.
    page.harness.waitForFrame();
    EXPECT_EQ(page.shown("settingsConfirmConfirm"), nullptr);

    // Confirmed without rows at risk: no question about them, the switch, its toast.
    page.pinGranted = true;
    page.tapSwitch();
    EXPECT_EQ(page.question(), QStringLiteral("Become Primary?\nThis device will host the database for all other devices. "
                                              "Network is required to download the latest data from the cloud. Continue?"));
    page.harness.shotEveryScript(QStringLiteral("device_role_become_primary_dialog"));
    page.answer(false);
    EXPECT_TRUE(page.calls.empty()) << "declined: nothing switched";
    page.tapSwitch();
    page.question();
    page.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return page.roles->role() == device::DeviceRole::primary; }));
    // Without a device token there is nothing to claim or restore in the cloud, so starting the
    // own server is the one recorded step.
    EXPECT_EQ(page.calls, std::vector<std::string>{"startServing"});
    ASSERT_TRUE(test::waitUntil([&] { return page.toast() == QStringLiteral("Now running as Primary"); }));
    EXPECT_EQ(page.text("deviceRoleName"), QStringLiteral("Primary"));
    EXPECT_EQ(page.text("deviceRoleSwitchLabel"), QStringLiteral("Become Secondary"));

    // A former primary's rows: the upload offered first, then their discard; both declined end it.
    RolePage former(device::DeviceRole::secondary, std::string(kPrimaryThere));
    former.marked = 4;
    // With a token the switch also goes through the cloud, which adds the claim and the restore to
    // the recorded steps.
    former.deviceToken = "device-token";
    former.open();
    former.tapSwitch();
    former.question();
    former.answer(true);
    EXPECT_EQ(former.question(),
              QStringLiteral("4 records not uploaded yet\nThis device was the main POS before and still holds records it "
                             "never uploaded. They go to the cloud for review first (they never overwrite newer data), "
                             "then this device downloads the store's latest data."));
    EXPECT_EQ(former.text("settingsConfirmCancel"), QStringLiteral("Don't upload"));
    former.harness.shot(QStringLiteral("device_role_unsent_primary_en_light"));
    // Refusing the upload does not end the switch: it leads to the question about discarding the
    // same rows. Refusing that one too ends it with nothing done.
    former.answer(false);
    EXPECT_EQ(former.question(),
              QStringLiteral("Discard 4 records?\nThey exist only on this device and will be permanently lost."));
    former.harness.shotEveryScript(QStringLiteral("device_role_discard_dialog"));
    former.answer(false);
    former.harness.waitForFrame();
    EXPECT_TRUE(former.calls.empty());
    EXPECT_EQ(former.roles->role(), device::DeviceRole::secondary);

    // The same way again, now with yes to the switch, no to the upload and yes to the discard. The
    // question() calls are there to wait for each dialog.
    former.tapSwitch();
    former.question();
    former.answer(true);
    former.question();
    former.answer(false);
    former.question();
    former.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return former.roles->role() == device::DeviceRole::primary; }));
    // The order matters. The rows are discarded once the claim has gone through and before the
    // restore brings in the store's data, and the server starts last.
    EXPECT_EQ(former.calls, (std::vector<std::string>{"claim", "discardMarked", "restore", "startServing"}));
    EXPECT_EQ(former.marked, 0);
    EXPECT_EQ(former.controller->state().done, std::optional<std::string>("primary"));
}

// Follows the whole chain on a primary: unfinished e-gift work, the address, the confirmation,
// then the rows not uploaded. Each answer opens the next question, so the steps of this test can't
// be reordered.
TEST(DeviceRoleScreen, BecomingSecondaryChecksTheEgiftWorkTheAddressAndTheRowsOnlyThisPrimaryHolds) {
    RolePage page(device::DeviceRole::primary, std::string("0.0.0.0"));
    page.egift = true;
    page.outbox = 5;
    page.open();

    page.tapSwitch();
    EXPECT_EQ(page.question(),
              QStringLiteral("Unfinished E-Gift payments\nThis device still has E-Gift payments or returns that are not "
                             "finished. Only the Primary sends them; after the switch they wait until this device is "
                             "Primary again. Switch anyway?"));
    page.answer(true);

    // The address: checked, trimmed, and its error cleared by an edit.
    ASSERT_TRUE(test::waitUntil([&] { return page.shown("primaryAddressField") != nullptr; }));
    EXPECT_EQ(page.vm->addressDialog()->text(), QStringLiteral("0.0.0.0")) << "prefilled with the stored address";
    // The first has a last part above 255, the second has three parts instead of four. Both must
    // be caught in the dialog, before a probe is sent.
    for (const char* wrong : {"192.168.1.256", "192.168.1"}) {
        page.enterAddress(QString::fromLatin1(wrong));
        EXPECT_EQ(page.vm->addressDialog()->errorText(), QStringLiteral("Enter a valid IP address, e.g. 192.168.1.10."));
        EXPECT_NE(page.shown("primaryAddressField"), nullptr) << "the dialog stays";
    }
    page.harness.shotEveryScript(QStringLiteral("device_role_address_error"));
    page.vm->addressDialog()->setText(QStringLiteral("192.168.1.2"));
    EXPECT_EQ(page.vm->addressDialog()->errorText(), QString()) << "typing clears the error";
    page.enterAddress(QStringLiteral("  192.168.1.20 "));
    EXPECT_EQ(page.question(), QStringLiteral("Primary IP Address\nThis device will switch to Secondary mode and connect to "
                                              "the Primary device."));
    page.answer(true);
    EXPECT_EQ(page.question(),
              QStringLiteral("5 records not uploaded yet\nThis device is the main POS and these records exist only here; a "
                             "secondary device never uploads. Upload them to the cloud before switching, or the store "
                             "loses them."));
    page.harness.shotEveryScript(QStringLiteral("device_role_unsent_secondary"));
    page.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return page.roles->role() == device::DeviceRole::secondary; }));
    // The new primary is probed before the own server stops, so a wrong address can't leave the
    // store without one. There is no deleteOutbox here: the five rows went out with the forced
    // pass.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"probe 192.168.1.20", "stopServing"}));
    EXPECT_EQ(page.outbox, 0) << "uploaded before the switch";
    ASSERT_TRUE(test::waitUntil([&] { return page.toast() == QStringLiteral("Now running as Secondary"); }));
    EXPECT_EQ(page.text("deviceRoleIpLine"), QStringLiteral("Primary IP: 192.168.1.20"));
    EXPECT_EQ(page.text("deviceRoleSwitchLabel"), QStringLiteral("Become Primary"));
}

// Takes an address that passes the dialog's check but has no primary behind it, once per language,
// and expects role, server and stored address to be as before. The last part stops earlier, at the
// questions.
TEST(DeviceRoleScreen, AnAddressWhereNoPrimaryAnswersChangesNothing) {
    struct Case {
        AppLanguage language;
        const char* toast;
    };
    const Case cases[] = {
        {AppLanguage::English, "No Primary answers at this address. Nothing was changed."},
        {AppLanguage::TraditionalChinese, "這個位址沒有 Primary 回應，未做任何變更。"},
        {AppLanguage::SimplifiedChinese, "这个地址没有 Primary 回应，未做任何变更。"},
    };
    for (const Case& c : cases) {
        RolePage page(device::DeviceRole::primary, std::string("0.0.0.0"));
        page.open();
        // Set for each page anew, as the page of the previous round put English back when it was
        // destroyed.
        setActiveLanguage(c.language);
        page.tapSwitch();
        page.enterAddress(QStringLiteral("192.168.1.99"));
        page.question();
        page.answer(true);
        ASSERT_TRUE(test::waitUntil([&] { return page.toast() == QString::fromUtf8(c.toast); }));
        // The probe is the single step: without a stopServing the own server has gone on running.
        EXPECT_EQ(page.calls, std::vector<std::string>{"probe 192.168.1.99"}) << "still serving";
        EXPECT_EQ(page.roles->role(), device::DeviceRole::primary);
        EXPECT_EQ(page.address->address(), std::optional<std::string>("0.0.0.0"));
        if (c.language == AppLanguage::English)
            page.harness.shot(QStringLiteral("device_role_primary_unreachable_en_light"));
    }

    // Declining the upload and then the discard ends the switch before it starts.
    RolePage page(device::DeviceRole::primary, std::string("0.0.0.0"));
    page.outbox = 2;
    page.open();
    page.tapSwitch();
    page.enterAddress(QString::fromLatin1(kPrimaryThere));
    page.question();
    page.answer(true);
    page.question();
    page.answer(false);
    EXPECT_EQ(page.question(), QStringLiteral("Discard 2 records?\nThey exist only on this device and will be permanently lost."));
    page.answer(false);
    page.harness.waitForFrame();
    // Not even the probe was sent, although an address was entered and confirmed: the rows are
    // settled before the switch begins.
    EXPECT_TRUE(page.calls.empty());
    EXPECT_EQ(page.outbox, 2);
    // Equal to a default state, so neither a running switch nor an error was left behind.
    EXPECT_EQ(page.controller->state(), DeviceRoleSwitchState()) << "the controller was never called";
}

// Scans three times from the open dialog: without a store id, with one but no primary found, and
// with one found. An address in the field is replaced by a found one and by nothing else.
TEST(DeviceRoleScreen, TheScanPutsTheFoundPrimaryIntoTheField) {
    RolePage page(device::DeviceRole::emergencyBuffer, std::string("10.0.0.4"));
    // If it were asked, its question would come in place of the address dialog, and the wait for
    // the field below would fail.
    page.egift = true;   // not asked on an emergency buffer
    page.storeId.reset();
    page.open();
    page.tapSwitch();
    ASSERT_TRUE(test::waitUntil([&] { return page.shown("primaryAddressField") != nullptr; }));
    EXPECT_EQ(page.vm->addressDialog()->text(), QStringLiteral("10.0.0.4"));
    page.harness.shotEveryScript(QStringLiteral("device_role_address_dialog"));

    // Without a store id the scan answers at once, without looking.
    page.harness.click(page.shown("primaryAddressScan"));
    ASSERT_TRUE(test::waitUntil([&] { return page.toast() == QStringLiteral("No Primary found on this network. Enter the IP manually."); }));
    EXPECT_EQ(page.locates, 0);

    // The step reads the field at each scan, so the open dialog can use the new id at once.
    page.storeId = "store-9";
    // Run and awaited directly instead of clicked: a scan that finds nothing leaves the field as
    // it was, so there would be no change in the field to wait for.
    test::waitFor(page.vm->addressDialog()->runScan());
    EXPECT_EQ(page.locates, 1);
    EXPECT_EQ(page.vm->addressDialog()->text(), QStringLiteral("10.0.0.4")) << "none found: the field is kept";
    page.located = kPrimaryThere;
    page.harness.click(page.shown("primaryAddressScan"));
    ASSERT_TRUE(test::waitUntil([&] { return page.vm->addressDialog()->text() == QLatin1String(kPrimaryThere); }));
    EXPECT_FALSE(page.vm->addressDialog()->scanning());
    page.harness.click(page.shown("primaryAddressCancel"));
    ASSERT_TRUE(test::waitUntil([&] { return page.shown("primaryAddressField") == nullptr; }));
    page.harness.waitForFrame();
    EXPECT_EQ(page.shown("settingsConfirmConfirm"), nullptr) << "cancelled: nothing more is asked";
    EXPECT_TRUE(page.calls.empty());
}

// Holds a switch in the middle with a promise to look at the page while it runs, then checks two
// failures: one inside the switch and one before it. It ends with the messages for single error
// codes.
TEST(DeviceRoleScreen, WhileASwitchRunsItsButtonWaitsAndAFailureIsShown) {
    RolePage page(device::DeviceRole::secondary, std::string(kPrimaryThere));
    QPromise<void> serving;
    // The promise has to be started before it can be finished. Until finish() is called below,
    // startServing stays pending and the switch with it.
    serving.start();
    page.servingGate = serving.future();
    page.open();
    page.tapSwitch();
    page.question();
    page.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return page.shown("deviceRoleBusyLine") != nullptr; }));
    EXPECT_EQ(page.text("deviceRoleBusyLine"), QStringLiteral("Switching…"));
    EXPECT_FALSE(page.shown("deviceRoleSwitchButton")->isEnabled());
    page.harness.shotEveryScript(QStringLiteral("device_role_switching"));
    // The button is still on show but disabled, so this click must not open a second confirmation.
    page.tapSwitch();
    page.harness.waitForFrame();
    EXPECT_EQ(page.shown("settingsConfirmConfirm"), nullptr) << "a second tap does nothing";
    // Lets the server start end, after which the switch goes on to its toast and the busy line
    // goes.
    serving.finish();
    ASSERT_TRUE(test::waitUntil([&] { return page.toast() == QStringLiteral("Now running as Primary"); }));
    EXPECT_EQ(page.shown("deviceRoleBusyLine"), nullptr);

    // A switch that fails says why, and the device keeps its role.
    RolePage failing(device::DeviceRole::secondary, std::string(kPrimaryThere));
    failing.servingFails = true;
    failing.open();
    failing.tapSwitch();
    failing.question();
    failing.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return failing.toast().startsWith(QStringLiteral("Sync failed: ")); }));
    EXPECT_TRUE(failing.toast().contains(QStringLiteral("port 8080 is in use"))) << failing.toast().toStdString();
    // The role is still secondary although the switch had begun, since the server failed to start.
    EXPECT_EQ(failing.roles->role(), device::DeviceRole::secondary);

    // Rows that cannot be counted: the switch does not start, and the page says why.
    RolePage uncounted(device::DeviceRole::primary, std::string("0.0.0.0"));
    // The count is needed after the address is confirmed, to decide whether to ask about unsent
    // rows. When it fails, the switch must stop there rather than go on as if there were none.
    uncounted.countFails = true;
    uncounted.open();
    uncounted.tapSwitch();
    uncounted.enterAddress(QString::fromLatin1(kPrimaryThere));
    uncounted.question();
    uncounted.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return uncounted.toast().contains(QStringLiteral("database is locked")); }));
    EXPECT_TRUE(uncounted.toast().startsWith(QStringLiteral("Sync failed: ")));
    // No probe and no stopServing, so this primary goes on serving.
    EXPECT_TRUE(uncounted.calls.empty());
    EXPECT_EQ(uncounted.roles->role(), device::DeviceRole::primary);

    // Some codes have a sentence of their own. Others, like primary_claim_failed, are shown as
    // they are after "Sync failed: ". The match is on the full code: restore_failed_network has
    // its own text, while plain restore_failed does not.
    EXPECT_EQ(deviceRoleSyncFailedMessage("restore_failed_network"),
              QStringLiteral("Sync failed: no internet connection. Check your network and try again."));
    EXPECT_EQ(deviceRoleSyncFailedMessage("unsynced_upload_failed"),
              QStringLiteral("Couldn't upload the records. Check the internet connection and try again; the role was not "
                             "switched."));
    EXPECT_EQ(deviceRoleSyncFailedMessage("primary_claim_failed"), QStringLiteral("Sync failed: primary_claim_failed"));
    // The pages above are still alive here, and their destructors put English back when the test
    // ends.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(deviceRoleSyncFailedMessage("restore_failed"), QStringLiteral("同步失敗：restore_failed"));
    EXPECT_EQ(deviceRoleSyncFailedMessage("unsynced_upload_failed"), QStringLiteral("資料沒能上傳。請檢查網路後再試一次；角色沒有切換。"));
}
