/*
 * Checks the rules start-up rests on, then start-up itself. The tests without a fixture cover role
 * and interval parsing, late-filled slots, the provider context and teardown order, and build no
 * root. The Boot tests set fields of env, call start() to build and run a real CompositionRoot,
 * and then read the outcome through root. A root that is replaced or left over goes through
 * retire, which shuts it down and keeps it alive. Store work and page changes finish on later
 * turns of the event loop, so results are waited for rather than read straight after the call.
 */
#include "app/boot/boot_role.h"
#include "app/boot/composition_root.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/device/notification_sound_service.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/server/api_server.h"
#include "core/notifications/notification_service.h"
#include "features/notifications/data/notification_center.h"
#include "features/notifications/presentation/notifications_module.h"
#include "features/notifications/presentation/notifications_view_model.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/presentation/staff_module.h"
#include "manual_timers.h"
#include "router_fakes.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_objects.h"
#include "wait.h"

#include <QSet>
#include <QTest>
#include <QThread>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::boot;

namespace {

// The host is tested first because a root may have none. A host whose server has no bound port
// counts as not serving.
bool serving(CompositionRoot& root) {
    return root.serverHost() && root.serverHost()->server().boundPort().has_value();
}

} // namespace

TEST(BootRoles, WhatEachStoredRoleStarts) {
    using O = std::optional<std::string>;
    struct Case { O role; O address; RoleStart start; };
    const Case cases[] = {
        {std::nullopt, std::nullopt, RoleStart::primary},        // never chose a role
        {"primary", "10.0.0.2", RoleStart::primary},
        {"secondary", "10.0.0.2", RoleStart::secondary},
        {"secondary", std::nullopt, RoleStart::secondary},        // held on the setup screen
        {"emergencyBuffer", std::nullopt, RoleStart::primary},
        {"emergencyBuffer", "", RoleStart::primary},
        {"emergencyBuffer", "null", RoleStart::primary},
        {"emergencyBuffer", "10.0.0.2", RoleStart::emergencyBuffer},
        {"kiosk", "10.0.0.2", RoleStart::none},
        {"Primary", std::nullopt, RoleStart::none},
    };
    for (const Case& c : cases) {
        // One loop runs all the rows, so the trace has to name the row that failed. An absent
        // value prints as <absent> to tell it from empty text.
        SCOPED_TRACE(c.role.value_or("<absent>") + " / " + c.address.value_or("<absent>"));
        // Comparing the names makes a failure print readable roles instead of bare enum values.
        EXPECT_STREQ(roleStartName(roleStartFor(c.role, c.address)), roleStartName(c.start));
    }
}

// Text that is not a whole number above zero gives 30 seconds; that includes "12.5" and " 40" with
// its leading space. A valid number below 10 is raised to 10, so "1" and "9" both give 10, and
// from 10 up the number is kept, as 45 and 3600 are.
TEST(BootRoles, CloudSyncIntervalHasADefaultAndAFloor) {
    using O = std::optional<std::string>;
    const std::pair<O, std::int64_t> cases[] = {
        {std::nullopt, 30}, {"", 30}, {"abc", 30}, {"12.5", 30}, {" 40", 30}, {"0", 30}, {"-5", 30},
        {"1", 10}, {"9", 10}, {"10", 10}, {"45", 45}, {"3600", 3600},
    };
    for (const auto& [setting, seconds] : cases)
        EXPECT_EQ(cloudSyncIntervalSeconds(setting), seconds) << setting.value_or("<absent>");
}

TEST(LateSlots, ACallReadsTheSlotWhenItIsMade) {
    // The second argument answers calls until fill runs. With 5 as input the reader gives -1
    // before the fill and 5 * 2 = 10 after it.
    LateSlot<int(int)> slot("demo", [](int) { return -1; });
    const auto handedOut = slot.reader();   // given to an early object before the slot is filled
    EXPECT_EQ(handedOut(5), -1) << "the empty behaviour";
    slot.fill([](int x) { return x * 2; });
    EXPECT_EQ(handedOut(5), 10) << "the filled slot, without wiring anything again";
    try {
        // The second fill must throw std::logic_error. The line below is reached only if it does
        // not, and an exception of another type passes the catch and fails the test.
        slot.fill([](int x) { return x; });
        ADD_FAILURE() << "a slot is filled once";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("demo"), std::string::npos) << "the error names the slot";
    }
}

// The two ways to read differ when nothing was overridden: readOr returns the caller's fallback,
// here 0, while read throws ProviderNotOverridden.
TEST(AppContexts, AReadWithoutItsOverrideSaysSo) {
    AppContext context;
    constexpr Provider<int> answer{"answerProvider"};
    context.override(answer, 42);
    EXPECT_EQ(context.read(answer), 42);
    EXPECT_EQ(context.readOr(providers::cloudSyncBacklog, 0), 0);
    // The wording is not the same for each provider ("must be overridden" against "not
    // overridden"), so the whole message is compared and not just the name in it.
    const std::pair<const char*, const char*> cases[] = {
        {providers::startServing.name, "startServingProvider must be overridden"},
        {providers::exitProgramService.name, "exitProgramServiceProvider must be overridden"},
        {providers::pushService, "pushServiceProvider not overridden"},
    };
    for (const auto& [name, message] : cases) {
        try {
            // The key is made again from the name alone. The lookup finds no override and throws
            // before a value is converted, so Provider<int> can stand in for providers of other
            // types.
            context.read(Provider<int>{name});
            ADD_FAILURE() << name;
        } catch (const ProviderNotOverridden& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// The root's one object list names each object by its own type and destroys them last built first.
TEST(RootObjectLists, LabelsComeFromTheTypesAndTeardownRunsBackwards) {
    // Writes its id to the caller's vector when destroyed, which turns the vector into a record of
    // teardown order. The destructor also runs for temporaries, so building a probe from another
    // one leaves an entry too.
    struct Probe {
        std::vector<int>* gone;
        int id;
        ~Probe() { gone->push_back(id); }
    };
    // Adds nothing to Probe, so the label "Other" can only come from the type the object was kept
    // as.
    struct Other : Probe {};
    // Declared outside the block so that it outlives the list and the probes, which write to it
    // through a raw pointer.
    std::vector<int> gone;
    {
        RootObjects objects;
        objects.keep(std::make_unique<Probe>(Probe{&gone, 1}));
        auto shared = objects.keep(std::make_shared<Other>(Other{{&gone, 2}}));
        objects.keep(std::make_unique<Probe>(Probe{&gone, 3}));
        // Adds a label with no object behind it: there are four labels, yet only three ids at
        // teardown.
        objects.listPart("Part");
        EXPECT_EQ(objects.labels(), (QStringList{"Probe", "Other", "Probe", "Part"}));
        // Without this the ids written by the dying temporaries would stand in front of the
        // teardown order and the comparison with {3, 2, 1} would fail.
        gone.clear(); // the temporaries above
        // The test's own reference has to go first. While it is held, clearing the list would not
        // destroy the second probe, and 2 would be missing from the order.
        shared.reset();
        objects.clear();
        EXPECT_EQ(gone, (std::vector<int>{3, 2, 1}));
        objects.clear();
        EXPECT_EQ(gone.size(), 3u) << "a second teardown destroys nothing again";
    }
}

// Fixture for the tests that need a whole root. googletest makes a new one for each test, so
// changes to env do not carry over, and TearDown retires whatever root the test leaves.
struct Boot : ::testing::Test {
    test::BootEnvironment env;
    std::unique_ptr<CompositionRoot> root;
    void TearDown() override { test::retire(std::move(root)); }
    // Builds a root from env as it stands now and waits up to 30 seconds for its start-up. The
    // port, the timers and the store choice are copied at this call, so set them before it; later
    // changes reach only the next root. An earlier root is retired first, so a test may start
    // several times. Failure shows in two ways: false with the error in bootError(), or an
    // exception thrown out of the wait.
    bool start() {
        test::retire(std::move(root));
        root = std::make_unique<CompositionRoot>(env.environment());
        return test::waitFor(root->start(), 30000);
    }
};

// The objects start-up builds, each named by its own type, and the container overrides it fills,
// against the design's table of what the root builds (the routes the server mounts are the handler
// registry's, not the root's). What is still missing belongs to subsystems not built yet; each of
// them adds its rows.
TEST_F(Boot, InventoryOfWhatTheRootBuildsAndWhatItStillLacks) {
    ASSERT_TRUE(start());
    // This list is used twice: for which names must be there and for the order in which they must
    // have been built. Moving a row changes what the test demands.
    const QStringList designed = {
        "CloudSyncConfig", "SecureCredentialStore", "RosterStore", "DeviceCertService", "DeviceKeypair",
        "LanAuthService", "ActionTokenService", "ObsLogLevelStore", "ObsCaptureSwitch", "ObsPrimaryCapability",
        "ObsMetrics", "RingBufferStore", "PendingEventQueue", "ObsSeq", "ObsLogger", "ObsClient", "CloudEventSink",
        "PrimaryForwardSink", "RoleAwareSink", "ErrorEventUploader", "RemoteLogRequestStore", "BookingOutboxClient",
        "BookingRejectQueue", "EgiftCloudClient", "EgiftService", "LocalServer",
        "CloudSyncStatusNotifier", "SyncObsBridge", "CloudConfigWorker", "ImportPollWorker", "IdempotencyKeyPruner",
        "MerchantRequestLogPruner", "CloudSyncWorker", "BookingOutboxWorker", "MerchantRequestWorker", "BellChanges",
        "PushService", "EgiftWorker", "CloudSyncScheduler", "RosterService", "HeartbeatScheduler",
        // The command executor is built over the cloud roster service, after the sync module.
        "BundleUploader", "CommandExecutor", "LeaseDemotionService",
    };
    // Empty, so a designed object the root does not build fails the test and is printed by name.
    const QStringList stillLacking = {};
    const QStringList built = root->builtObjects();
    // The screens' side, each module's objects under their own names.
    for (const char* name : {"StaffSessionService", "DomainBus", "StaffScheduleCache", "ShiftBadgeViewModel", "AppRouter",
                             "ScreenFactory", "KitDialogs", "MainScaffoldModel"})
        EXPECT_TRUE(built.contains(name)) << name;
    QStringList lacking;
    QStringList present;
    // The conditional picks one of the two lists by reference, so each name lands in exactly one
    // of them and present keeps the design's order.
    for (const QString& name : designed)
        (built.contains(name) ? present : lacking) << name;
    EXPECT_EQ(lacking, stillLacking);
    // What is built comes in the designed order.
    QStringList builtDesigned;
    // Walks what was built, not the design, so the result keeps build order, and objects the
    // design does not list are passed over. With A, B designed and B, X, A built, this gives B, A
    // against A, B and the check fails. A designed object listed twice would fail it as well.
    for (const QString& name : built)
        if (designed.contains(name))
            builtDesigned << name;
    EXPECT_EQ(builtDesigned, present);

    // Each module publishes as it is built, so the cloud sync's providers come with the sync module,
    // after the server's.
    const QStringList overrides = {
        "sharedPreferencesProvider", "databaseProvider", "onboardingCompleteProvider", "deviceIdSyncProvider",
        "deviceModelSyncProvider", "primaryOwnCertFingerprintProvider",
        "lanAuthServiceProvider", "obsLoggerProvider",
        "obsCaptureSwitchProvider", "obsPrimaryCapabilityProvider", "obsMetricsProvider", "errorEventUploaderProvider",
        "stopServingProvider", "exitProgramServiceProvider", "startServingProvider", "tourSandboxDepsProvider",
        "cloudSyncStatusProvider", "cloudSyncWorkerProvider", "cloudSyncSchedulerProvider",
        // Built over the LAN trust and the cloud configuration, so published with the cloud tick, as
        // is the push service, whose retry is a step of that tick.
        "heartbeatSchedulerProvider", "pushServiceProvider", "rosterServiceProvider", "cloudSyncRunOnceProvider",
        "cloudSyncIsRunningProvider", "cloudSyncBacklogProvider", "cloudRestoreServiceProvider", "tourPrefsProvider",
        "importServiceProvider", "importPollNowProvider",
    };
    const QStringList overridesLacking = {};
    QStringList filled, missing;
    for (const QString& name : overrides)
        (root->context().has(name.toStdString()) ? filled : missing) << name;
    EXPECT_EQ(missing, overridesLacking);
    QStringList filledInOrder;
    // The same order check for the overrides: one that is not in the list is ignored, while a
    // listed one must come in its place.
    for (const QString& name : root->context().overrides())
        if (overrides.contains(name))
            filledInOrder << name;
    EXPECT_EQ(filledInOrder, filled) << "the overrides are filled in the designed order";
    // This is the text returned by the fixture's deviceModel callback, so the override carries
    // what the environment gave.
    EXPECT_EQ(root->context().read(providers::deviceModelSync), "Test desk");
    EXPECT_TRUE(root->context().read(providers::notificationSoundService)->enabled()) << "on until it is set";
    EXPECT_TRUE(root->context().read(providers::screenServices)) << "the screens' services are published";
    EXPECT_TRUE(root->context().read(providers::staffScreenServices));
}

TEST_F(Boot, ThePrimaryReadsItsStoreSettingsEveryTenSecondsUntilShutdown) {
    using namespace std::chrono_literals;
    test::ManualTimers timers;
    // The factory has to be in env before start(), which hands it to the root. From then on time
    // moves only through advance, and the ten seconds are checked without waiting for them.
    env.timers = timers.factory();
    ASSERT_TRUE(start());
    settings::StoreSettingsStore* store = root->context().read(providers::storeSettingsStore);
    // The first read must be in before requests are counted; otherwise it could be mistaken for
    // the one the timer causes.
    ASSERT_TRUE(test::waitUntil([&] { return store->status() == settings::StoreSettingsStore::Status::data; }));
    ASSERT_TRUE(store->snapshot()->revision) << "the primary names its revision";
    EXPECT_TRUE(store->snapshot()->values.contains("serviceTaxRate"));
    settings::StoreSettingsFreshness* freshness = root->context().read(providers::storeSettingsFreshness);
    EXPECT_EQ(freshness->activeTimers(), 1);
    const int before = store->requests();
    const std::optional<std::string> revision = store->snapshot()->revision;
    timers.advance(10s);
    ASSERT_TRUE(test::waitUntil([&] { return store->requests() == before + 1; }));
    // Lets work already queued run, so that the revision is compared after it and not in the
    // middle of it.
    test::drainEvents();
    EXPECT_EQ(store->snapshot()->revision, revision) << "unchanged: a 304 left the row as it was";

    root->shutdown();
    // shutdown stops the root but does not destroy it, which is why the pointers taken earlier can
    // still be read here.
    EXPECT_EQ(freshness->activeTimers(), 0);
    // At one read every ten seconds this would make six more requests, so a timer left running
    // would show in the count.
    timers.advance(60s);
    test::drainEvents();
    EXPECT_EQ(store->requests(), before + 1) << "nothing after shutdown";
}

TEST_F(Boot, OnlyAPrimaryServesAndAnUnknownRoleStartsNoRoleWork) {
    // A null role or address means the preference is not written at all, which is a different case
    // from the text "null" in the second row.
    struct Case { const char* role; const char* address; RoleStart start; bool serves; };
    const Case cases[] = {
        {nullptr, nullptr, RoleStart::primary, true},
        {"emergencyBuffer", "null", RoleStart::primary, true},
        {"secondary", "127.0.0.9", RoleStart::secondary, false},
        {"emergencyBuffer", "127.0.0.9", RoleStart::emergencyBuffer, false},
        {"kiosk", nullptr, RoleStart::none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role ? c.role : "<no role>");
        env.prefs = std::make_shared<device::InMemoryDevicePreferences>();
        if (c.role)
            env.prefs->set("device_role", c.role);
        if (c.address)
            env.prefs->set("primary_device_ip", c.address);
        ASSERT_TRUE(start());
        EXPECT_EQ(root->roleStart(), c.start);
        EXPECT_EQ(serving(*root), c.serves);
        // Every device gets the whole root, whatever its role.
        EXPECT_TRUE(root->builtObjects().contains("LocalServer"));
        EXPECT_TRUE(root->router());
        // Moving the root out leaves the member null, and retire accepts null, so the next start()
        // and TearDown do not retire it a second time.
        test::retire(std::move(root));
    }
}

// A screen whose reads each need a manager asks once for them all; Cancel answers every one, and the
// page's later reads do not ask again until another page shows. A write still asks.
TEST_F(Boot, RefusedReadsOfOnePermissionAskOnceAndADeclineHoldsForThePage) {
    test::FakeStaffSession session;
    test::ScriptedPrompt prompt(session);
    // The root takes both fakes from env as raw pointers when it is built, so they have to be set
    // before start().
    env.staffSession = &session;
    env.privilegePrompt = &prompt;
    ASSERT_TRUE(start());
    network::AuthorizationRecovery& recovery = *root->authorizationRecovery();
    const auto current = [] { return true; };
    QObject overlay;
    // Without an attached overlay a recovery returns nothing and puts no question, so the prompt
    // below would never be waiting.
    root->dialogs()->attach(&overlay);

    // The last argument is true for a read and false for a write. None of the three is awaited
    // before the next begins, so all are pending when the single answer comes.
    auto first = recovery.recover(false, Permission::accessReports, current, true);
    auto second = recovery.recover(false, Permission::accessReports, current, true);
    auto third = recovery.recover(false, Permission::accessReports, current, true);
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    prompt.answer(false);
    EXPECT_EQ(test::waitFor(std::move(first)), std::nullopt);
    EXPECT_EQ(test::waitFor(std::move(second)), std::nullopt);
    EXPECT_EQ(test::waitFor(std::move(third)), std::nullopt);
    EXPECT_EQ(prompt.asked.size(), 1u) << "one question for the three reads";

    // No answer is given here. The decline already held has to settle this read by itself, and
    // asked stays at one.
    EXPECT_EQ(test::waitFor(recovery.recover(false, Permission::accessReports, current, true)), std::nullopt);
    EXPECT_EQ(prompt.asked.size(), 1u) << "the page's next read does not ask again";

    // Same permission and same page as the refused reads; only the flag differs, and that is
    // enough to bring up a second question.
    auto write = recovery.recover(false, Permission::accessReports, current, false);
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); })) << "a write still asks";
    prompt.answer(false);
    EXPECT_EQ(test::waitFor(std::move(write)), std::nullopt);

    // The first start of the router moves its location from empty to a page, and that change lifts
    // the held decline.
    root->router()->start();   // another page
    ASSERT_TRUE(test::waitUntil([&] { return !root->router()->location().isEmpty(); }));
    auto later = recovery.recover(false, Permission::accessReports, current, true);
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); })) << "another page asks again";
    prompt.answer(false);
    EXPECT_EQ(test::waitFor(std::move(later)), std::nullopt);
    // One question shared by the first three reads, one for the write and one for the read on the
    // new page.
    EXPECT_EQ(prompt.asked.size(), 3u);
    // Detached while the overlay still exists: it is local to this test, and TearDown shuts the
    // root down only after it is gone.
    root->dialogs()->detach(&overlay);
}

// The setting is written into the in-memory store as start-up makes it, so the first page shows
// what was read back from the store. TRUE and 1 count the same as no setting at all.
TEST_F(Boot, OnlyTheExactTextTrueFinishesOnboarding) {
    const std::pair<const char*, const char*> cases[] = {
        {"true", "/pin"}, {"TRUE", "/onboarding"}, {"1", "/onboarding"}, {nullptr, "/onboarding"},
    };
    for (const auto& [value, first] : cases) {
        SCOPED_TRACE(value ? value : "<absent>");
        // env lasts through the whole loop, so the value of the case before must go or the absent
        // case would not be absent.
        env.appSettings.clear();
        if (value)
            env.appSettings["onboarding_complete"] = value;
        ASSERT_TRUE(start());
        root->router()->start();
        EXPECT_TRUE(test::waitUntil([&] { return root->router()->location() == QString::fromLatin1(first); }))
            << root->router()->location().toStdString();
        test::retire(std::move(root));
    }
}

TEST_F(Boot, ASyncAskedForOnceStartUpIsDoneStartsAForcedPass) {
    ASSERT_TRUE(start());
    EXPECT_EQ(root->syncNow(), SyncNowOutcome::started);
    auto* worker = root->context().read(boot::providers::cloudSyncWorkerObject);
    // The event loop does not turn between syncNow and this line, so the worker must already count
    // as running when syncNow returns.
    EXPECT_TRUE(worker->isRunning()) << "started, not awaited";
    EXPECT_TRUE(test::waitUntil([&] { return !worker->isRunning(); }));
}

// A bell raised on the store thread reaches whoever shows bells once per committed change, on the
// root's own thread; one raised again unchanged changes nothing and tells nobody.
TEST_F(Boot, EveryCommittedBellChangeNudgesTheBellReaderOnce) {
    ASSERT_TRUE(start());
    // The notification centre's refresh signal is what the root nudges.
    auto* bells = root->context().read(boot::providers::notificationRefreshSignal);
    ASSERT_TRUE(bells);
    int nudges = 0;
    QThread* nudgedOn = nullptr;
    // With the signal object as context, the lambda runs on the thread that object belongs to. The
    // counter therefore needs no lock, and nudgedOn shows whether that is the test's own thread.
    QObject::connect(bells, &notifications::NotificationRefreshSignal::changed, bells, [&] {
        ++nudges;
        nudgedOn = QThread::currentThread();
    });
    // Raises the notice on the store thread and waits up to ten seconds for it to finish. The key
    // is captured as a pointer, so pass string literals or text that outlives the call.
    auto raise = [&](const char* key) {
        return test::waitFor(root->database()->run([key](db::AppDatabase& store) {
            notifications::NotificationService(store).notifyUnbookedCardCharge("A card charge of $12.00 is on no bill", 7, key);
            return true;
        }), 10000);
    };
    ASSERT_TRUE(raise("charge-7"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nudges == 1; }, 5000));
    EXPECT_EQ(nudgedOn, QThread::currentThread());
    ASSERT_TRUE(raise("charge-7"));
    // A nudge that must not come cannot be waited for. Draining the queue gives a second one the
    // chance to arrive and make the count 2.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(nudges, 1);
}

TEST_F(Boot, ABellRaisedOnTheStoreThreadBecomesAToastAndABadgeAndATapMarksItRead) {
    ASSERT_TRUE(start());
    auto raise = [&](const char* key, std::int64_t charge) {
        return test::waitFor(root->database()->run([key, charge](db::AppDatabase& store) {
            notifications::NotificationService(store).notifyUnbookedCardCharge(
                "Card sale of $12.00 is not on any bill. Review it under Credit Card.", charge, key);
            return true;
        }), 10000);
    };
    // Raised before the bell is shown, so it belongs to what the bell finds at the start: it
    // counts on the badge but makes no toast.
    ASSERT_TRUE(raise("charge-1", 1));
    // The cast gives null if the root hands out an object of another type, and the next line stops
    // the test before it is used.
    auto* bells = qobject_cast<notifications::NotificationsViewModel*>(root->notifications());
    ASSERT_TRUE(bells);
    bells->shown(); // the scaffold's bell shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return bells->badgeText() == QStringLiteral("1"); }, 10000));
    EXPECT_TRUE(bells->toasts().isEmpty()) << "what was there before is not announced";

    ASSERT_TRUE(raise("charge-2", 2));
    // The wait ends after 10 seconds, well short of the poll, so the toast has to come from the
    // nudge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bells->toasts().size() == 1; }, 10000)) << "at once, without the 20 s poll";
    EXPECT_EQ(bells->badgeText(), QStringLiteral("2"));
    const QVariantMap toast = bells->toasts().front().toMap();
    EXPECT_EQ(toast.value(QStringLiteral("title")).toString(), QStringLiteral("Card charged, not booked"));
    // Not the message raised above: the toast has wording of its own for the same charge.
    EXPECT_EQ(toast.value(QStringLiteral("body")).toString(),
              QStringLiteral("Card charge (SALE) of $12.00 is not on any bill. Review it on the Credit Card screen under Not booked."));

    // The toast goes at once, but the read mark still has to reach the store, which is why the two
    // checks at the end wait.
    bells->tapToast(toast.value(QStringLiteral("key")).toInt());
    EXPECT_TRUE(bells->toasts().isEmpty());
    // Reads the row back on the store thread; 2 is the charge number raised with "charge-2". The
    // value is dereferenced without a check, so the row must exist, as the toast has shown by now.
    const auto readOnPrimary = [&] {
        return test::waitFor(root->database()->run([](db::AppDatabase& store) {
            return std::get<std::int64_t>(*store.selectValue("SELECT is_read FROM app_notifications WHERE related_id = 2"));
        }), 10000);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return readOnPrimary() == 1; }, 10000));
    // Two were unread and one was tapped, which leaves "charge-1" on the badge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bells->badgeText() == QStringLiteral("1"); }, 10000));
}

TEST_F(Boot, AStoreThatCannotBeOpenedStopsStartUpBeforeAnythingElse) {
    // Makes the fixture leave out its in-memory database, so start-up opens the file in the data
    // directory, which is written next.
    env.storeFile = true;
    // 54 characters a hundred times over make 5400 bytes, so the file is refused for its content.
    // An empty file could pass for a new store.
    env.writeStoreFile(QByteArray("this is not a database, just some text of some length ").repeated(100));
    // This failure is returned as false and kept in bootError(), unlike the port and credential
    // failures in the next test, which are thrown.
    EXPECT_FALSE(start());
    ASSERT_TRUE(root->bootError());
    EXPECT_EQ(root->builtObjects(), (QStringList{"DevicePreferences", "DeviceRoleNotifier", "PrimaryAddressProvider"}))
        << "nothing is built beyond the preferences and the role they give";
    try {
        // The error is kept as an exception pointer, so its text can be read only by throwing it
        // again and catching it.
        std::rethrow_exception(root->bootError());
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
}

TEST_F(Boot, LaterFailuresEndStartUpWithTheirError) {
    // The port is taken.
    QTcpServer taken;
    // Port 0 lets the system choose a free port. The listener then holds it while start-up is told
    // to use the same one.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    env.port = taken.serverPort();
    EXPECT_ANY_THROW(start());
    taken.close();
    EXPECT_TRUE(start()) << "the same start succeeds once the port is free";
    test::retire(std::move(root));

    // The credential store cannot be read.
    env.port = 0;
    QFile secrets(env.dir.file(QStringLiteral("secure_store.json")));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    // The file exists but does not parse. Start-up must report that and not go on as if there were
    // no credentials.
    secrets.write("{ not json");
    secrets.close();
    // Takes the place of the fixture's in-memory store, so that start-up reads the broken file
    // from its own data directory.
    env.secureStore = [](const QString& dir) -> std::unique_ptr<storage::SecureCredentialStore> {
        return std::make_unique<storage::OwnerOnlyFileSecureStore>(dir + QStringLiteral("/secure_store.json"));
    };
    EXPECT_THROW(start(), storage::SecureStoreError);
}

TEST_F(Boot, TheAuthorisationPromptAsksOnlyOnceSomethingIsOnScreen) {
    test::FakeStaffSession session;
    test::ScriptedPrompt prompt(session);
    env.staffSession = &session;
    env.privilegePrompt = &prompt;
    ASSERT_TRUE(start());
    network::AuthorizationRecovery& recovery = *root->authorizationRecovery();
    const auto current = [] { return true; };

    // No overlay is attached yet, so the recovery settles by itself with nothing, and no answer
    // has to be scripted.
    EXPECT_EQ(test::waitFor(recovery.recover(false, std::nullopt, current)), std::nullopt);
    EXPECT_TRUE(prompt.asked.empty()) << "nothing is shown before a screen is mounted";

    QObject overlay;
    root->dialogs()->attach(&overlay);
    auto pending = recovery.recover(false, std::nullopt, current);
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    // With no permission named, the question falls back to editOrderItems; the next recovery names
    // voidTicket and is asked for exactly that.
    EXPECT_EQ(prompt.asked.back().permission, Permission::editOrderItems) << "a refusal that names no permission";
    prompt.answer(false);
    EXPECT_EQ(test::waitFor(std::move(pending)), std::nullopt);

    // The first argument, true here, turns the question into a reauthentication. It is asked
    // although the one before it was declined.
    auto again = recovery.recover(true, Permission::voidTicket, current);
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    EXPECT_EQ(prompt.asked.back().permission, Permission::voidTicket);
    EXPECT_EQ(prompt.asked.back().mode, router::PromptMode::reauthenticate);
    prompt.answer(true);
    EXPECT_EQ(test::waitFor(std::move(again)), std::nullopt) << "nobody is signed in on the API client's side yet";
}
