// The wizard's sign-in road on screen, over this device's own primary and the stand-in cloud, walked
// as a person walks it: the welcome page's sign-in card, the landing page's three roads, the e-mail,
// the code (wrong, locked, expired, resent), the store choices, the restore's steps and the owner's
// PIN. Every step's words are read from the window; with GLIMMERPAD_SHOTS each step is saved light,
// in English and both Chinese scripts.

#include "core/catalogue/catalog_fixture.h"
#include "core/cloud/accounts_client.h"
#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/network/client/api_client.h"
#include "core/settings/store_settings_repository.h"
#include "core/storage/secure_credential_store.h"
#include "core/device/device_preferences.h"
#include "fakes/standin_cloud.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/onboarding/data/onboarding_draft.h"
#include "features/onboarding/data/sign_in_controller.h"
#include "features/onboarding/presentation/onboarding_screen_view_model.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/settings/data/store_settings_store.h"
#include "manual_timers.h"
#include "own_device_client.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::onboarding;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Signs a staff member in through the device's own API. Client and PIN are taken by value so that
// the coroutine's frame owns them while the request is on its way. Any status but 200 gives false,
// and so does an ApiError thrown by the send, so the sign-in flow sees one plain yes or no.
QCoro::Task<bool> panelPinSignIn(std::shared_ptr<network::ApiClient> client, std::string pin) {
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/auth", nlohmann::ordered_json{{"pin", pin}});
    try {
        const network::ApiReply reply = co_await client->send(std::move(request));
        co_return reply.status == 200;
    } catch (const network::ApiError&) {
        co_return false;
    }
}

// Builds the data set a restore brings down: one owner role, on request one active staff member
// holding it, and three completed tickets. The role goes first and the staff row points at it with
// role_id 1. A restore test later counts these three tickets in the device's database, so changing
// the loop changes that check as well.
json panelRoleRows(bool withStaff) {
    json rows = json::array();
    rows.push_back({{"table", "roles"},
                    {"pk", "1"},
                    {"payload", {{"id", 1}, {"name", "Owner"}, {"is_system", 1}, {"is_owner", 1}, {"permissions_json", "[]"}}}});
    if (withStaff)
        rows.push_back({{"table", "staff"},
                        {"pk", "1"},
                        {"payload", {{"id", 1}, {"name", "Mia Chen"}, {"role_id", 1}, {"pin", "kept"}, {"is_active", 1}}}});
    for (int i = 1; i <= 3; ++i)
        rows.push_back({{"table", "tickets"},
                        {"pk", std::to_string(i)},
                        {"payload", {{"id", i}, {"status", "completed"}, {"subtotal", 40.0}, {"total", 43.2}, {"device_id", "old"}}}});
    return rows;
}

// One restore page, held back while `hold` is set, or lost to the network while `lost` counts.
QCoro::Task<network::RestoreRowsPage> panelPage(const bool* hold, int* lost, std::shared_ptr<network::CloudSyncClient> sync,
                                                std::optional<std::string> cursor, std::string url, std::string storeId,
                                                std::string token) {
    // The flag is read through a pointer on every round, so a test can let the page go after the
    // request has started. Sleeping 10 ms at a time gives the event loop its turn, which keeps the
    // window alive while the restore hangs. Holding comes before losing: with both set, the page
    // first waits and then fails.
    while (*hold)
        co_await QCoro::sleepFor(10ms);
    // Each lost page uses up one count and asks the cloud nothing. With the count at 1 the first
    // fetch comes back as a network failure and the count falls to 0, so the fetch of a retry gets
    // through.
    if (*lost > 0) {
        --*lost;
        network::RestoreRowsPage page;
        page.network = true;
        co_return page;
    }
    co_return co_await sync->getRestoreRows(std::move(cursor), std::move(url), std::move(storeId), std::move(token));
}

// A device that is not yet part of a store, with the wizard's screen over its sign-in; the device's
// clock and the screen's timers are the test's, the restore's pages can be held back.
struct PanelRig {
    test::StandinCloud cloud;
    test::CatalogServer server;
    // Members are destroyed in reverse order of declaration, and the controller keeps a raw
    // pointer to this store, so it has to stay above the controller. The same holds for the
    // server, whose roster and database the controller's callbacks use.
    storage::InMemorySecureStore secrets;
    std::shared_ptr<network::ApiClient> client;
    // These timers move only when a test calls advance, so countdowns and settle delays run
    // without real waiting. They are separate from `clock`: advancing one leaves the other where
    // it was, and a test that needs both to pass has to move both.
    test::ManualTimers timers;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::shared_ptr<settings::SettingsRepository> settings;
    std::shared_ptr<settings::StoreInfoRepository> storeInfo;
    std::unique_ptr<SignInController> controller;
    device::InMemoryDevicePreferences prefs;
    OnboardingController wizard{OnboardingController::Services{}};
    // Built from `prefs`, which therefore has to be declared above it.
    std::shared_ptr<OnboardingDraftStore> drafts = std::make_shared<OnboardingDraftStore>(prefs);
    std::unique_ptr<OnboardingScreenViewModel> vm;
    // Declared after the view-model so that the window is torn down first and no QML binding
    // outlives the object it reads.
    test::QmlHarness harness;
    // The catalogue whose language switch re-words the view-models' texts.
    AppLocalizations catalogue{nullptr};
    // The controller reads its time from here through `now`. It stands still until a test sets it,
    // which lets the lock and the expiry of a code be placed to the second.
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    std::vector<QString> went;
    int secondaryRoles = 0;
    int domainReloads = 0;
    // Holds the last value the controller passed to holdRestoreFinish: true while the finish page
    // keeps the wizard open, false once the owner has moved on.
    bool finishHeld = false;
    // This flag and the failure count below are handed to panelPage by address, so changing them
    // acts even on a fetch that is already waiting.
    bool holdPages = false;
    int networkPageFailures = 0;

    PanelRig() {
        // The active language is shared by the whole process and the tests compare English words.
        // It is set before any view-model makes a text, and the destructor sets it again so that a
        // test which stopped halfway leaves no other language behind.
        setActiveLanguage(AppLanguage::English);
        test::useCachedCertificate(secrets, server.fx.primary.id);
        client = test::ownDeviceClient(server);
        // The repository and the settings store need each other. The repository gets a function
        // instead of a pointer, so `store` is looked up at each call; at this point it is still
        // null and is filled a few lines below.
        settings = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return settings; };
        deps.timers = timers.factory();
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
        store->build();
        // The settings load over the device's API, so the rig waits until they have left the
        // loading state before it builds anything on them. EXPECT is used because a fatal ASSERT
        // cannot return from a constructor.
        EXPECT_TRUE(test::waitUntil([this] { return store->status() != settings::StoreSettingsStore::Status::loading; }));
        storeInfo = std::make_shared<settings::StoreInfoRepository>(client, [this] { return store.get(); },
                                                                   [](std::string) { return test::ready(); });

        SignInController::Services s;
        const std::string endpoint = cloud.url();
        s.endpoint = [endpoint] { return test::ready(endpoint); };
        s.accounts = std::make_shared<network::AccountsClient>();
        s.secrets = &secrets;
        s.roster = &server.fx.roster;
        s.deviceId = server.fx.primary.id;
        s.deviceModel = "Front desk PC";
        s.publicKey = [this] { return server.fx.primary.publicKey(); };
        s.client = [this] { return client; };
        s.storeInfo = [this] { return storeInfo; };
        s.settings = [this] { return settings; };
        s.writeLocalTimezone = [](std::string) { return test::ready(); };
        s.timezone = [] { return std::string("America/Chicago"); };
        // Writes the defaults straight into the device's database and hands back a finished task,
        // so the controller finds them there as soon as its await returns.
        s.seedFirstRunDefaults = [this] {
            db::seedDefaultRolesIfEmpty(*server.db);
            db::seedDefaultTimeOffTypesIfEmpty(*server.db);
            db::seedVoidReasonTypesIfEmpty(*server.db);
            db::seedDefaultMembershipTiersIfEmpty(*server.db);
            return test::ready();
        };
        s.signInStaff = [this](std::string pin) { return panelPinSignIn(client, std::move(pin)); };
        // The clearing runs at the moment of the call, before the task exists; the task only
        // carries the result.
        s.clearRestoreResidue = [this] { return test::ready(cloudsync::clearRestoreResidueIfAny(*server.db, nullptr)); };
        s.publishPrimaryClaim = [] { return test::ready(true); };
        s.markPartialCopy = [this](std::string storeId) {
            cloudsync::markRestorePartialCopy(*server.db, storeId);
            return test::ready();
        };
        // Read from the database on each call, so the controller sees the store the device is
        // bound to now, not the one it had when the rig was built.
        s.boundStoreId = [this] {
            return test::ready(server.text("SELECT value FROM app_settings WHERE key = 'store_id'"));
        };
        // The inner coroutine captures nothing and receives everything as parameters. Captures
        // live in the lambda object, which is gone once this function returns, while parameters
        // are moved into the coroutine's frame and last until the restore ends. Turning them into
        // captures would leave the running restore with dangling data.
        s.applyRestore = [this](std::string storeId, cloudsync::RestorePageFetch pages) {
            return [](db::AppDatabase* db, std::string id, cloudsync::RestorePageFetch fetch)
                       -> QCoro::Task<cloudsync::RestoreResult> {
                // The applier lives in the coroutine's frame, so it stays in place through all the
                // pages that `run` awaits.
                cloudsync::RestoreApplier applier(*db, nullptr, id, true);
                cloudsync::RestoreResult result = co_await applier.run(std::move(fetch));
                co_return result;
            }(server.db.get(), std::move(storeId), std::move(pages));
        };
        s.holdRestoreFinish = [this](bool on) { finishHeld = on; };
        // Makes the page fetcher for a restore. Address, store and token are bound here and only
        // the cursor changes from page to page; the shared client is kept alive by the fetcher
        // itself. Every page passes through panelPage, where it can be held back or lost.
        s.restorePages = [this](std::string url, std::string storeId, std::string token) {
            auto sync = std::make_shared<network::CloudSyncClient>();
            return cloudsync::RestorePageFetch([this, sync, url, storeId, token](std::optional<std::string> cursor) {
                return panelPage(&holdPages, &networkPageFailures, sync, std::move(cursor), url, storeId, token);
            });
        };
        s.now = [this] { return clock; };
        // The services are moved into the controller, so this comes after the last of them is set.
        // The view-model below takes a raw pointer to the controller and can only be built after
        // it.
        controller = std::make_unique<SignInController>(std::move(s));

        OnboardingScreenViewModel::Deps d;
        d.controller = &wizard;
        d.drafts = drafts;
        d.timers = timers.factory();
        d.signIn = controller.get();
        d.localizations = &catalogue;
        // Nothing navigates here: the routes asked for are collected in order, so a test can check
        // both where the wizard leads and that it went there once.
        d.go = [this](const QString& location) { went.push_back(location); };
        d.enrolledAsSecondary = [this] { ++secondaryRoles; };
        d.invalidateAllDomains = [this] { ++domainReloads; };
        vm = std::make_unique<OnboardingScreenViewModel>(std::move(d));
    }
    ~PanelRig() { setActiveLanguage(AppLanguage::English); }

    // Puts the screen on the window without a router, then lets the timers that are due at once
    // run. A failed ASSERT in this and the other void helpers leaves only the helper, not the
    // test, which is why the tests follow them with an ASSERT of their own on the step that should
    // appear.
    void open() {
        ASSERT_TRUE(harness.load(QStringLiteral("features/onboarding/presentation/OnboardingScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(vm.get())},
                                  {QStringLiteral("router"), QVariant::fromValue<QObject*>(nullptr)}}));
        timers.advance(0ms);
    }

    // An account of the stand-in with stores it owns, each in an organization of its own.
    std::vector<std::string> account(const std::string& email, std::vector<std::string> storeNames) {
        std::vector<std::string> ids;
        // The accounts are changed on the cloud's own state thread, where its requests are served.
        // The lambda fills `ids` by reference, so the return below relies on this call coming back
        // only when the work is done.
        cloud.server().onStateThread([&](standin::StandinContext& c) {
            // An address that already has an account keeps it, so a second call with the same
            // e-mail adds stores instead of another account.
            std::optional<std::string> known = c.accountByEmail(email);
            const std::string accountId = known ? *known : c.createAccount(email, std::nullopt);
            for (const auto& name : storeNames) {
                const auto row = c.createStore(name, std::nullopt, false);
                // Ownership is written twice for each store: as a member of the store itself and,
                // below, as owner of the organization the store is linked to. The number of stores
                // decides the road later: one goes straight to the restore question, two bring up
                // the picker.
                c.db().execute("INSERT INTO accounts_members (account_id, store_id, role) VALUES (?, ?, 'owner')",
                               {accountId, row.id});
                const std::string org = c.newId("org");
                c.db().execute("INSERT INTO accounts_orgs (id, name, created_at) VALUES (?, ?, 0)", {org, name});
                c.db().execute("INSERT INTO accounts_org_members (org_id, account_id, role) VALUES (?, ?, 'owner')",
                               {org, accountId});
                c.db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, ?)", {row.id, org});
                ids.push_back(row.id);
            }
        });
        return ids;
    }
    void script(const json& body) {
        const auto answer = test::cloudCall("POST", cloud.url() + "/standin/accounts/sign-in-script", body.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    void loadRows(const std::string& storeId, const json& rows) {
        const auto answer =
            test::cloudCall("POST", cloud.url() + "/standin/restore/" + storeId + "/rows", json{{"rows", rows}}.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    void scriptRestore(const std::string& storeId, const json& body) {
        const auto answer = test::cloudCall("POST", cloud.url() + "/standin/restore/" + storeId + "/scripts", body.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    // Reads the codes the cloud has sent to this address and takes the first entry as the latest.
    // Call it after the last send, since a resend or a return to the e-mail step asks for a code
    // again. With no code sent it gives an empty string, and enterCode then types nothing.
    std::string lastCode(const std::string& email) {
        const json codes = test::jsonOf(test::cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=" + email));
        return codes["codes"].empty() ? std::string() : codes["codes"][0]["code"].get<std::string>();
    }

    // Gives null both for an item that does not exist and for one that is hidden, so a false
    // result means only that the person cannot see it.
    QQuickItem* shown(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    bool appears(const char* name) {
        return test::waitUntil([&] { return shown(QString::fromLatin1(name)) != nullptr; }, 20000);
    }
    // Reads the window as it is now, without waiting, whereas showsText below polls for up to 20
    // seconds. Tests wait for one text of a step with showsText and then check its other texts
    // with this.
    QString windowText() { return test::visibleText(harness.view().contentItem()); }
    bool showsText(const QString& text) {
        return test::waitUntil([&] { return windowText().contains(text); }, 20000);
    }
    // Waits for the controller to finish its request. Callers that drop the result depend on their
    // next check to notice a request that never ended.
    bool idle() {
        return test::waitUntil([&] { return !controller->state().busy; }, 30000);
    }
    // The tap area of a kit card or button by its object name.
    void press(const char* name, const char* tapArea) {
        QQuickItem* item = shown(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        // Cards and buttons take the tap on a named inner area. Where none is visible under that
        // name, the item itself is clicked, so passing the item's own name twice works for a plain
        // key.
        if (QQuickItem* inner = test::findVisibleItem(item, QString::fromLatin1(tapArea)))
            item = inner;
        harness.click(item);
    }
    void next() { press("onboardingNext", "onboardingCtaTap"); }
    void back() { press("onboardingBack", "onboardingBackTap"); }
    void type(const char* field, const QString& text) {
        QQuickItem* item = shown(QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        // The click gives the field the focus; the letters then arrive as single key events, as
        // from a keyboard. Each one goes through toLatin1, so the text has to stay within Latin-1.
        harness.click(item);
        for (const QChar c : text)
            QTest::keyClick(&harness.view(), c.toLatin1());
    }
    void clearField(const char* field) {
        QQuickItem* item = shown(QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        harness.click(item);
        QTest::keyClick(&harness.view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&harness.view(), Qt::Key_Backspace);
    }
    // Keypad rows 1 2 3 / 4 5 6 / 7 8 9 / C 0 backspace.
    void key(char c) {
        const int digit = c - '0';
        // Digits 1 to 9 are counted from zero to find row and column: for 5, (5 - 1) / 3 is 1 and
        // (5 - 1) % 3 is 1, so r1c1. Zero would break this sum and has its own slot, r3c1, between
        // C and backspace.
        const QString slot = digit == 0 ? QStringLiteral("r3c1") : QStringLiteral("r%1c%2").arg((digit - 1) / 3).arg((digit - 1) % 3);
        QQuickItem* k = shown(QStringLiteral("onboardingPinKey_") + slot);
        ASSERT_TRUE(k) << c;
        harness.click(k);
    }
    int filled() {
        // Minus one stands for no keypad on screen, so a check for 0 filled cells fails when the
        // panel is missing instead of passing by accident.
        QQuickItem* panel = shown(QStringLiteral("onboardingPinPanel"));
        return panel ? panel->property("filled").toInt() : -1;
    }
    // Six digits, then the quarter second the step waits before it hands them over.
    void enterCode(const std::string& code) {
        for (const char c : code)
            key(c);
        // The timers stand still by themselves, so without this step the code would never be
        // handed over. After it the controller is busy with the cloud, and idle() waits for the
        // answer.
        timers.advance(SignInPanelViewModel::kCodeSettle);
        idle();
    }
    // Used twice in a row by a test: the first PIN settles and the step asks for it again, the
    // second one confirms it. It does not wait for what the confirmed PIN sets off; the caller has
    // to.
    void typeOwnerPin(const char* pin) {
        for (const char* c = pin; *c; ++c)
            key(*c);
        timers.advance(OnboardingScreenViewModel::kPinSettle);
    }
    // The step as it looks, light, in the three languages.
    void shoot(const QString& name) {
        harness.look(name + QStringLiteral("_en"), AppLanguage::English, false);
        harness.look(name + QStringLiteral("_zh_Hant"), AppLanguage::TraditionalChinese, false);
        harness.look(name + QStringLiteral("_zh_Hans"), AppLanguage::SimplifiedChinese, false);
        // English comes round again at the end so that the walk goes on in the language its text
        // checks expect.
        harness.look(name + QStringLiteral("_en"), AppLanguage::English, false);
    }
    // From the welcome page to the e-mail step of a road, the address typed and the code sent.
    void toCode(const char* road, const std::string& email) {
        // Needs the welcome page on screen, so open() comes first. `road` is the object name of a
        // landing card, and the address must have an account if the code is to be read back
        // afterwards.
        press("welcomeSignIn", "onboardingChoiceTap");
        ASSERT_TRUE(appears("signInLandingStep"));
        press(road, "onboardingChoiceTap");
        ASSERT_TRUE(appears("signInEmailStep"));
        type("field-sign-in-email", QString::fromStdString(email));
        next();
        ASSERT_TRUE(appears("signInOtpStep")) << controller->state().error.value_or("");
    }
};

} // namespace

// One long walk in which each part builds on the last. The wrong codes are counted across it:
// 000000, then 100000, then 000000 again, and the third locks the keypad. Adding or dropping an
// attempt moves the lock to another place.
TEST(SignInPanelScreen, TheCodeStepTellsAWrongALockedAndAnExpiredCodeAndOffersANewOneAfterHalfAMinute) {
    PanelRig r;
    const std::string email = "mia@glow.test";
    // Two stores, so that the right code at the end leads to the picker and not straight to the
    // restore question.
    r.account(email, {"Glow Beauty", "Glow Annex"});
    r.open();

    ASSERT_TRUE(r.appears("welcomeStep"));
    r.press("welcomeSignIn", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("signInLandingStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("01 Welcome")));
    for (const char* road : {"Add an extra device", "Restore main POS", "Open a new store under my account"})
        EXPECT_TRUE(r.windowText().contains(QString::fromLatin1(road))) << road;
    r.shoot(QStringLiteral("signin_landing"));

    r.press("signInRestoreMainPos", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("signInEmailStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("02 Enter Your Email")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("This email must belong to an Owner or Admin account.")));
    // Next with an address that is not one shows its fault and sends nothing.
    r.type("field-sign-in-email", QStringLiteral("mia@"));
    r.next();
    EXPECT_TRUE(r.showsText(QStringLiteral("Please enter a valid email")));
    EXPECT_EQ(r.cloud.requestsTo("POST", "/v1/auth/login").size(), 0u);
    r.clearField("field-sign-in-email");
    r.type("field-sign-in-email", QString::fromStdString(email));
    EXPECT_TRUE(test::waitUntil([&] { return !r.windowText().contains(QStringLiteral("Please enter a valid email")); }));
    r.shoot(QStringLiteral("signin_email"));
    r.next();
    ASSERT_TRUE(r.appears("signInOtpStep")) << r.controller->state().error.value_or("");
    EXPECT_TRUE(r.showsText(QStringLiteral("03 Enter Code")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Enter the 6-digit Code we emailed you")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Resend code in 30s")));
    r.timers.advance(1s);
    EXPECT_TRUE(r.showsText(QStringLiteral("Resend code in 29s")));
    r.shoot(QStringLiteral("signin_code"));

    // A wrong code empties the cells and says so; the next digit takes the message away.
    r.enterCode("000000");
    EXPECT_TRUE(r.showsText(QStringLiteral("Invalid code. Please check and try again")));
    EXPECT_EQ(r.filled(), 0);
    r.shoot(QStringLiteral("signin_code_wrong"));
    // This digit also begins the second wrong code: with the five zeros below it makes 100000,
    // which fills the six cells.
    r.key('1');
    EXPECT_EQ(r.filled(), 1);
    EXPECT_FALSE(r.windowText().contains(QStringLiteral("Invalid code")));
    // A seventh digit, and digits in the quarter second after the sixth, are not taken.
    for (const char c : std::string("00000"))
        r.key(c);
    r.key('9');
    EXPECT_EQ(r.filled(), 6);
    r.press("onboardingPinKey_r3c2", "onboardingPinKey_r3c2");
    EXPECT_EQ(r.filled(), 6) << "backspace waits for the code to be handed over";
    // Only now is 100000 handed over, as the second wrong attempt.
    r.timers.advance(SignInPanelViewModel::kCodeSettle);
    r.idle();

    // The third wrong code locks the keypad for a quarter of an hour.
    r.enterCode("000000");
    EXPECT_TRUE(r.showsText(QStringLiteral("Too many attempts. Please wait 15 minutes")));
    r.key('1');
    EXPECT_EQ(r.filled(), 0) << "the keypad takes nothing while locked";
    r.shoot(QStringLiteral("signin_code_locked"));
    // 15 minutes are 900 seconds, so 901 is just past the lock. The clock moves before the timers,
    // so whatever they set off already reads the later time. The same stretch also runs out the 30
    // second countdown, which is why Resend can be checked right after.
    r.clock = r.clock.addSecs(901);
    r.timers.advance(901s);
    r.key('1');
    EXPECT_EQ(r.filled(), 1) << "the lock is over";
    EXPECT_FALSE(r.windowText().contains(QStringLiteral("Too many attempts")));
    // r3c0 is the C key. It takes away the digit typed to probe the keypad, so that the next code
    // starts from empty cells.
    r.press("onboardingPinKey_r3c0", "onboardingPinKey_r3c0");
    EXPECT_EQ(r.filled(), 0);

    // Resend is offered once the countdown ends, and a new code restarts it.
    EXPECT_TRUE(r.showsText(QStringLiteral("Resend code")));
    EXPECT_FALSE(r.windowText().contains(QStringLiteral("Resend code in")));
    // The requests so far are counted first, so the check below sees the one request that the
    // resend adds. The spy has to exist before the press as well, or it would miss the signal.
    const std::size_t sent = r.cloud.requestsTo("POST", "/v1/auth/login").size();
    QSignalSpy resent(r.vm->signIn(), &SignInPanelViewModel::toastSuccess);
    r.press("signInResend", "signInResendTap");
    r.idle();
    EXPECT_EQ(r.cloud.requestsTo("POST", "/v1/auth/login").size(), sent + 1);
    ASSERT_EQ(resent.count(), 1);
    EXPECT_EQ(resent.takeFirst().at(0).toString(), QStringLiteral("Code resent"));
    EXPECT_TRUE(r.showsText(QStringLiteral("Resend code in 30s")));

    // A wrong code five minutes after it was sent is expired, without a lock.
    r.clock = r.clock.addSecs(301);
    r.enterCode("000000");
    EXPECT_TRUE(r.showsText(QStringLiteral("Code has expired. Please request a new one")));
    r.shoot(QStringLiteral("signin_code_expired"));
    r.key('5');
    EXPECT_EQ(r.filled(), 1) << "an expired code does not lock the keypad";
    r.press("onboardingPinKey_r3c0", "onboardingPinKey_r3c0");

    // Back returns to the e-mail; the code step comes back empty with its countdown at 30 s again.
    r.back();
    ASSERT_TRUE(r.appears("signInEmailStep"));
    // The address typed before is still in the field, so Next sends it again without any typing.
    r.next();
    ASSERT_TRUE(r.appears("signInOtpStep"));
    EXPECT_EQ(r.filled(), 0);
    EXPECT_TRUE(r.showsText(QStringLiteral("Resend code in 30s")));

    // The right code lists the two stores the account owns.
    r.enterCode(r.lastCode(email));
    ASSERT_TRUE(r.appears("signInStorePickerStep")) << r.controller->state().error.value_or("");
    EXPECT_TRUE(r.showsText(QStringLiteral("Choose your store")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Adopting this store makes THIS device the Primary")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Glow Annex")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Active")));
    r.shoot(QStringLiteral("signin_store_picker"));
}

// Follows one restore through failure and success. The device starts with none of the rows, the
// first attempt loses its only page, and the retry brings down the whole set.
TEST(SignInPanelScreen, ARestoreIsConfirmedFollowedThroughItsPhasesRetriedAfterALostNetworkAndFinished) {
    PanelRig r;
    const std::string email = "owner@glow.test";
    const auto stores = r.account(email, {"Glow Beauty"});
    r.loadRows(stores[0], panelRoleRows(true));
    r.open();
    ASSERT_TRUE(r.appears("welcomeStep"));
    r.toCode("signInRestoreMainPos", email);
    r.enterCode(r.lastCode(email));

    ASSERT_TRUE(r.appears("restoreConfirmStep")) << "one store to bind goes straight to the question";
    EXPECT_TRUE(r.showsText(QStringLiteral("04 Restore Store")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Restore main POS on this device?")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Yes, Restore Main POS")));
    r.shoot(QStringLiteral("signin_restore_confirm"));

    // Both are set before the tap, since the first page is asked for as soon as the restore
    // starts. The page first hangs, which leaves time to look at the progress step; once released
    // it reports a lost network and uses up the single failure.
    r.holdPages = true;
    r.networkPageFailures = 1;
    r.press("restoreConfirm", "restoreCardButtonTap");
    ASSERT_TRUE(r.appears("restoreProgressStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("Restoring your store...")));
    EXPECT_TRUE(r.showsText(QStringLiteral("Downloading store data...")));
    EXPECT_FALSE(r.shown(QStringLiteral("onboardingBack"))) << "no way back while the data comes down";
    r.shoot(QStringLiteral("signin_restore_progress"));
    // A second tap while the restore runs changes nothing.
    r.vm->signIn()->confirmRestore();
    r.holdPages = false;

    ASSERT_TRUE(r.appears("restoreFailedStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("Restore couldn't finish")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("No internet connection. Check your Wi-Fi and tap Retry")));
    r.shoot(QStringLiteral("signin_restore_failed"));

    r.press("restoreRetry", "restoreCardButtonTap");
    ASSERT_TRUE(r.appears("restoreFinishStep")) << r.controller->state().error.value_or("");
    EXPECT_TRUE(r.showsText(QStringLiteral("05 You're All Set!")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Store restored successfully.")));
    // The three tickets of panelRoleRows, now in the device's own database: the lost attempt left
    // none behind and the retry wrote each one once.
    EXPECT_EQ(r.server.count("tickets"), 3);
    EXPECT_FALSE(r.shown(QStringLiteral("onboardingBack")));
    EXPECT_TRUE(r.showsText(QStringLiteral("GO TO DASHBOARD →")));
    r.shoot(QStringLiteral("signin_restore_done"));
    EXPECT_TRUE(r.finishHeld) << "the finish page holds the wizard open";
    // Leaving the finish page lets go of the hold, reloads the data domains once and leads to
    // /pin. A newly opened store, whose owner has just typed a PIN, goes to /dashboard instead.
    r.next();
    EXPECT_FALSE(r.finishHeld);
    EXPECT_EQ(r.domainReloads, 1);
    EXPECT_EQ(r.went, (std::vector<QString>{QStringLiteral("/pin")}));
}

// The block comes after the owner has confirmed, because the version is learned from the restore's
// own answer. The script therefore has to be in place before the confirm tap.
TEST(SignInPanelScreen, ANewerCloudDataSetBlocksWithNoButtonAndBackReturnsToTheLanding) {
    PanelRig r;
    const std::string email = "owner@glow.test";
    const auto stores = r.account(email, {"Glow Beauty"});
    r.loadRows(stores[0], panelRoleRows(true));
    r.scriptRestore(stores[0], {{"schemaVersion", 139}});
    r.open();
    ASSERT_TRUE(r.appears("welcomeStep"));
    r.toCode("signInRestoreMainPos", email);
    r.enterCode(r.lastCode(email));
    ASSERT_TRUE(r.appears("restoreConfirmStep"));
    r.press("restoreConfirm", "restoreCardButtonTap");
    ASSERT_TRUE(r.appears("restoreBlockedStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("App update required")));
    EXPECT_FALSE(r.shown(QStringLiteral("restoreCardButtonTap")));
    r.shoot(QStringLiteral("signin_restore_blocked"));
    r.back();
    ASSERT_TRUE(r.appears("signInLandingStep"));
    // The landing page is the screen's own matter: while it shows, the controller already stands
    // at its e-mail step, ready for whichever road is picked next.
    EXPECT_EQ(r.controller->state().step, SignInStep::email);
}

TEST(SignInPanelScreen, ANewStoreIsNamedAfterItsTypeAndTheOwnersPinFinishesIt) {
    PanelRig r;
    r.open();
    ASSERT_TRUE(r.appears("welcomeStep"));

    // An account with two businesses: one it owns with one store, and one it administers, unnamed,
    // with two stores.
    const std::string chooser = "chooser@glow.test";
    // Written by hand because account() can only make stores with an owner in organizations of
    // their own. Beta and Gamma get no member row, so the account reaches them only through its
    // hq_admin role in org-hq.
    r.cloud.server().onStateThread([&](standin::StandinContext& c) {
        const std::string account = c.createAccount(chooser, std::nullopt);
        const auto alpha = c.createStore("Alpha", std::nullopt, false);
        c.db().execute("INSERT INTO accounts_members (account_id, store_id, role) VALUES (?, ?, 'owner')", {account, alpha.id});
        c.db().execute("INSERT INTO accounts_orgs (id, name, created_at) VALUES ('org-glow', 'Glow Group', 0)");
        c.db().execute("INSERT INTO accounts_org_members (org_id, account_id, role) VALUES ('org-glow', ?, 'owner')", {account});
        c.db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, 'org-glow')", {alpha.id});
        // The empty name is on purpose: the list then has to name the business by its place, which
        // gives "Business 2" further down.
        c.db().execute("INSERT INTO accounts_orgs (id, name, created_at) VALUES ('org-hq', '', 0)");
        c.db().execute("INSERT INTO accounts_org_members (org_id, account_id, role) VALUES ('org-hq', ?, 'hq_admin')", {account});
        for (const char* name : {"Beta", "Gamma"}) {
            const auto store = c.createStore(name, std::nullopt, false);
            c.db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, 'org-hq')", {store.id});
        }
    });
    r.toCode("signInOpenNewStore", chooser);
    r.enterCode(r.lastCode(chooser));
    ASSERT_TRUE(r.appears("signInStoreTypeStep")) << r.controller->state().error.value_or("");
    EXPECT_TRUE(r.showsText(QStringLiteral("Open a new store")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("New branch")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Brand-new independent business")));
    r.shoot(QStringLiteral("signin_store_type"));
    r.press("signInTypeBranch", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("signInStorePickerStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("Name your store")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("This new store will be added to your account.")));
    // The button is looked up once and its look read after each entry, which shows that the name
    // is judged as it is typed.
    QQuickItem* create = r.shown(QStringLiteral("signInCreateStore"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->property("look").toString(), QStringLiteral("dimmed")) << "no name, no store";
    r.type("field-sign-in-store-name", QStringLiteral("   "));
    EXPECT_EQ(create->property("look").toString(), QStringLiteral("dimmed")) << "spaces are no name";
    r.clearField("field-sign-in-store-name");
    r.type("field-sign-in-store-name", QStringLiteral(" Glow Midtown "));
    EXPECT_NE(create->property("look").toString(), QStringLiteral("dimmed"));
    r.press("signInCreateStore", "onboardingCtaTap");
    ASSERT_TRUE(r.appears("signInOrganizationStep"));
    // The spaces around the typed name are gone, and the name is kept as pending while the
    // business is still to be chosen.
    EXPECT_EQ(r.controller->state().pendingStoreName, "Glow Midtown");
    EXPECT_TRUE(r.showsText(QStringLiteral("Which business does this new store belong to?")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Glow Group")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("1 store")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Business 2")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("2 stores · You administer this business but don't own it")));
    r.shoot(QStringLiteral("signin_organization"));
    // Back steps through the choices: the name form, then the type; the name typed is kept.
    r.back();
    ASSERT_TRUE(r.appears("signInStorePickerStep"));
    // The field shows the trimmed name, so the form is filled from what the controller kept and
    // not from the raw typing.
    EXPECT_EQ(r.shown(QStringLiteral("field-sign-in-store-name"))->property("text").toString(), QStringLiteral("Glow Midtown"));
    r.back();
    ASSERT_TRUE(r.appears("signInStoreTypeStep"));
    r.press("signInTypeBranch", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("signInStorePickerStep"));
    r.press("signInCreateStore", "onboardingCtaTap");
    ASSERT_TRUE(r.appears("signInOrganizationStep"));

    // The business it administers takes the new store: a notice says whose it is; the owner's name
    // and PIN finish it.
    r.press("signInOrganization_1", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("ownerAccountStep")) << r.controller->state().error.value_or("");
    EXPECT_TRUE(r.controller->state().createdInOthersBusiness);
    EXPECT_TRUE(r.showsText(QStringLiteral("This store belongs to another owner's business")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("You cannot reconnect it with your own account.")));
    r.shoot(QStringLiteral("signin_others_business"));
    r.press("signInOthersBusinessGotIt", "signInOthersBusinessGotIt");
    EXPECT_TRUE(test::waitUntil([&] { return !r.windowText().contains(QStringLiteral("another owner's business")); }));
    EXPECT_TRUE(r.showsText(QStringLiteral("Owner Account")));
    EXPECT_FALSE(r.windowText().contains(QStringLiteral("02 Owner Account")));
    EXPECT_FALSE(r.shown(QStringLiteral("field-owner-phone"))) << "the name and the PIN alone";
    EXPECT_FALSE(r.shown(QStringLiteral("field-owner-email")));
    r.type("field-owner-name", QStringLiteral("Mia Chen"));
    r.shoot(QStringLiteral("signin_owner_pin"));
    r.typeOwnerPin("4821");
    EXPECT_TRUE(r.showsText(QStringLiteral("Confirm PIN")));
    r.typeOwnerPin("4821");
    // The confirmed PIN starts the last requests of the setup, so the test waits for the route and
    // not for a text. If none comes, the controller's error is printed.
    ASSERT_TRUE(test::waitUntil([&] { return !r.went.empty(); }, 30000)) << r.controller->state().error.value_or("");
    EXPECT_EQ(r.went.back(), QStringLiteral("/dashboard"));
    EXPECT_EQ(r.controller->state().step, SignInStep::done);
    // One staff row, the owner just entered, and the store's settings carry the trimmed name: the
    // setup reached the device's database and not just the screen.
    EXPECT_EQ(r.server.count("staff"), 1);
    EXPECT_EQ(r.server.text("SELECT store_name FROM store_settings"), "Glow Midtown");
}

// Enrolling as an extra device asks for no store when the account has just one: the right code
// leads directly out of the wizard. The steps are walked one by one instead of through toCode
// because the words on the way differ from those of the restore road.
TEST(SignInPanelScreen, AnExtraDeviceIsEnrolledAndWaitsForItsPrimaryAddress) {
    PanelRig r;
    const std::string email = "admin@glow.test";
    r.account(email, {"Glow Beauty"});
    r.open();
    ASSERT_TRUE(r.appears("welcomeStep"));
    r.press("welcomeSignIn", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("signInLandingStep"));
    r.press("signInAddDevice", "onboardingChoiceTap");
    ASSERT_TRUE(r.appears("signInEmailStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("02 Enter Owner or Admin Email")));
    // The text has a typographic apostrophe. The comparison is exact, so a straight one would not
    // match.
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("We’ll send a 6-digit code to verify this device.")));
    r.type("field-sign-in-email", QString::fromStdString(email));
    r.next();
    ASSERT_TRUE(r.appears("signInOtpStep"));
    EXPECT_TRUE(r.showsText(QStringLiteral("Don’t have access to this email? Contact store owner.")));
    EXPECT_FALSE(r.windowText().contains(QStringLiteral("If that email has an account")));
    EXPECT_TRUE(r.windowText().contains(QStringLiteral("Connect Device")));
    r.enterCode(r.lastCode(email));
    ASSERT_TRUE(test::waitUntil([&] { return !r.went.empty(); }, 30000)) << r.controller->state().error.value_or("");
    EXPECT_EQ(r.went, (std::vector<QString>{QStringLiteral("/setup")}));
    EXPECT_EQ(r.secondaryRoles, 1);
    EXPECT_EQ(r.controller->state().step, SignInStep::enrollDone);
    // Enrolment leaves a device token in the secure store.
    EXPECT_TRUE(r.secrets.deviceToken());
}
