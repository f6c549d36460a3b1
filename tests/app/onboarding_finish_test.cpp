// The end of the new-store wizard over this device's own primary (the whole server pipeline, in
// process, reached as the device's own client reaches it) and the stand-in cloud: the store is made
// in the cloud under the stored nonce, its identity and device token kept, its certificate claimed,
// and the profile, service flow, reference rows and owner written before the owner signs in.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "app/router/onboarding_redirect.h"
#include "boot_fixture.h"
#include "core/catalogue/catalog_fixture.h"
#include "core/cloud/accounts_client.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/network/client/api_client.h"
#include "core/settings/store_settings_repository.h"
#include "core/storage/secure_credential_store.h"
#include "core/sync/primary_claim.h"
#include "fakes/standin_cloud.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/onboarding/presentation/onboarding_module.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/settings/data/store_settings_store.h"
#include "manual_timers.h"
#include "own_device_client.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::onboarding;

namespace {

// The client and PIN are taken by value so that the coroutine's frame owns them while it is
// suspended. An ApiError counts as a refused sign-in, as does a status other than 200; other
// exceptions pass through.
QCoro::Task<bool> signInWith(std::shared_ptr<network::ApiClient> client, QString pin) {
    nlohmann::ordered_json body{{"pin", pin.toStdString()}};
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/auth", body);
    try {
        const network::ApiReply reply = co_await client->send(std::move(request));
        co_return reply.status == 200;
    } catch (const network::ApiError&) {
        co_return false;
    }
}

// The values are picked to exercise clean-up: the store name has spaces around it and must arrive
// as "Glow Beauty", while the store e-mail and owner phone are only spaces and must count as
// absent.
void fillDraft(OnboardingController& controller) {
    controller.update([](OnboardingDraft& d) {
        d.storeName = "  Glow Beauty  ";
        d.storePhone = "(212) 555-0100";
        d.storeStreet = "12 Oak Ave";
        d.storeCity = "Springfield";
        d.storeState = "IL";
        d.storeZip = "62704";
        d.storeAddress = "12 Oak Ave, Springfield, IL 62704";
        d.storeEmail = "   ";
        d.hours = {{1, {600, 1020}}, {2, {600, 1020}}};
        d.ownerName = "Mia Chen";
        d.ownerPin = "4821";
        d.ownerPhone = " ";
        d.ownerEmail = "mia@glow.test";
        d.autoAssignStaff = true;
        d.operatingMode = "walkInQueue";
    });
}

// A new primary over the in-process pipeline, its finish wired as the program wires it, over the
// stand-in cloud. The store, the secrets and the cloud outlive `restart()`.
struct NewStore {
    // Members are destroyed in reverse order, so the controller goes first, then the repositories,
    // store and timers, and last the secrets, server and cloud that its closures reach. Keep that
    // order when adding a field.
    test::StandinCloud cloud;
    test::CatalogServer server;
    storage::InMemorySecureStore secrets;
    // Read at each online check, so a test can change it between two finishes.
    bool online = true;
    int signInFailures = 0;   // the next sign-ins to refuse
    int signIns = 0;
    std::shared_ptr<network::ApiClient> client;
    test::ManualTimers timers;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::shared_ptr<settings::SettingsRepository> settings;
    std::shared_ptr<settings::StoreInfoRepository> storeInfo;
    std::unique_ptr<OnboardingController> controller;
    bool onboarded = false;

    NewStore() {
        test::useCachedCertificate(secrets, server.fx.primary.id);
        restart();
    }

    // A new program run on the same store: a new client, repositories and controller.
    void restart() {
        // The old controller goes before the store it works through. The server, secrets and cloud
        // are left alone, which is what makes this a restart rather than a new store.
        controller.reset();
        store.reset();
        client = test::ownDeviceClient(server);
        // The repository and the settings store need each other, so the repository gets a getter
        // instead of a pointer. The getter yields null until the store is made a few lines below.
        settings = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return settings; };
        deps.timers = timers.factory();
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
        store->build();
        // build() only begins the load, so the controller is not made until the status has left
        // loading. The assertion can stand here because restart() returns void; it could not be
        // written in the constructor.
        ASSERT_TRUE(test::waitUntil([this] { return store->status() != settings::StoreSettingsStore::Status::loading; }));
        storeInfo = std::make_shared<settings::StoreInfoRepository>(client, [this] { return store.get(); },
                                                                   [](std::string) { return test::ready(); });

        OnboardingController::Services s;
        s.client = [this] { return client; };
        s.storeInfo = [this] { return storeInfo; };
        s.settings = [this] { return settings; };
        // The reference rows are seeded straight into the server's database, without passing
        // through the client.
        s.seedFirstRunDefaults = [this] {
            db::seedDefaultRolesIfEmpty(*server.db);
            db::seedDefaultTimeOffTypesIfEmpty(*server.db);
            db::seedVoidReasonTypesIfEmpty(*server.db);
            db::seedDefaultMembershipTiersIfEmpty(*server.db);
            return test::ready();
        };
        // Refused sign-ins are counted too. With signInFailures at 1, the first call returns false
        // without touching the server and the second makes a real request.
        s.signIn = [this](QString pin) -> QCoro::Task<bool> {
            ++signIns;
            if (signInFailures > 0) {
                --signInFailures;
                return test::ready(false);
            }
            return signInWith(client, std::move(pin));
        };
        s.markOnboarded = [this] { onboarded = true; };
        s.clearRestoreResidue = [this] {
            return test::ready(cloudsync::clearRestoreResidueIfAny(*server.db, nullptr));
        };
        s.registrar = [this] {
            CloudStoreRegistrar::Inputs in;
            in.accounts = std::make_shared<network::AccountsClient>();
            in.secrets = &secrets;
            in.storeInfo = storeInfo;
            in.writeLocalTimezone = [this](std::string zone) {
                // Only the timezone is set in the patch, and it is written to the server's
                // database directly rather than through the client.
                db::StoreSettingsCompanion patch;
                patch.timezone = zone;
                network::StoreSettingsRepository(*server.db).update(patch);
                return test::ready();
            };
            in.endpoint = [this] { return test::ready(cloud.url()); };
            in.online = [this] { return test::ready(online); };
            in.deviceId = server.fx.primary.id;
            in.publicKey = [this] { return server.fx.primary.publicKey(); };
            in.deviceModel = "Test desk";
            in.timezone = [] { return std::string("America/Chicago"); };
            return std::make_unique<CloudStoreRegistrar>(std::move(in));
        };
        // The inner lambda captures nothing and takes its inputs as a parameter, so they live in
        // the coroutine's frame. Captures would belong to the temporary lambda, which is gone
        // before the task ends. The claim is a local of that coroutine for the same reason: it
        // must last across the co_await.
        s.publishPrimaryClaim = [this]() -> QCoro::Task<bool> {
            sync::PrimaryClaim::Inputs in;
            in.accounts = std::make_shared<network::AccountsClient>();
            in.certificates = &server.fx.primary.certs;
            in.secrets = &secrets;
            in.endpoint = [this] { return test::ready(std::optional<std::string>(cloud.url())); };
            // The store id is looked up in app_settings when the claim asks for it, so the
            // registration has to have stored it by then.
            in.storeId = [this] { return test::ready(setting("store_id")); };
            return [](sync::PrimaryClaim::Inputs in) -> QCoro::Task<bool> {
                sync::PrimaryClaim claim(std::move(in));
                co_return co_await claim.publish();
            }(std::move(in));
        };
        s.timezone = [] { return std::string("America/Chicago"); };
        controller = std::make_unique<OnboardingController>(std::move(s));
    }

    // Returns nullopt when the finish succeeded, otherwise an error code such as "offline",
    // "onboard_failed" or "login_failed".
    std::optional<std::string> finish() { return test::waitFor(controller->finishMainOnline(), 20000); }
    std::optional<std::string> setting(const std::string& key) {
        return server.text("SELECT value FROM app_settings WHERE key = ?", {key});
    }
    std::vector<std::string> onboardNonces() {
        std::vector<std::string> out;
        for (const auto& r : cloud.requestsTo("POST", "/v1/onboard"))
            out.push_back(nlohmann::json::parse(r.body).value("nonce", ""));
        return out;
    }
    // The stand-in's stores, each with its devices' ids.
    std::vector<std::pair<std::string, std::vector<std::string>>> cloudStores() {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        cloud.server().onStateThread([&](standin::StandinContext& c) {
            for (const auto& row : c.db().query("SELECT id FROM stores ORDER BY id")) {
                std::vector<std::string> devices;
                for (const auto& d : c.db().query("SELECT id FROM devices WHERE store_id = ? ORDER BY id",
                                                  {standin::textOf(row[0])}))
                    devices.push_back(standin::textOf(d[0]));
                out.emplace_back(standin::textOf(row[0]), devices);
            }
        });
        return out;
    }
    // The device whose certificate the stand-in holds as the store's primary one, if any.
    std::optional<std::string> claimedPrimary(const std::string& storeId) {
        std::optional<std::string> out;
        cloud.server().onStateThread([&](standin::StandinContext& c) {
            if (const auto row = c.db().queryOne("SELECT device_id FROM roster_claims WHERE store_id = ?", {storeId}))
                out = standin::textOf((*row)[0]);
        });
        return out;
    }
    // Owners are found through the role's is_owner flag, not by name, so the count still holds
    // after a test renames the owner.
    std::int64_t ownerRows() {
        return server.integer("SELECT COUNT(*) FROM staff s JOIN roles r ON r.id = s.role_id WHERE r.is_owner = 1");
    }
};

} // namespace

// The online check has to come before everything else in the finish: no request, no nonce, no
// store id, no staff and no store name may be left behind.
TEST(OnboardingFinish, OfflineWritesNothingAndMakesNoNonce) {
    NewStore s;
    fillDraft(*s.controller);
    s.online = false;
    EXPECT_EQ(s.finish(), "offline");
    EXPECT_TRUE(s.cloud.requestsTo("POST", "/v1/onboard").empty());
    EXPECT_FALSE(s.setting("cloud_onboard_nonce"));
    EXPECT_FALSE(s.setting("store_id"));
    EXPECT_EQ(s.server.count("staff"), 0);
    EXPECT_EQ(s.server.text("SELECT store_name FROM store_settings").value_or(""), "");
    EXPECT_FALSE(s.onboarded);
}

TEST(OnboardingFinish, AFailedRegistrationAndASecondTapMakeOneStoreUnderOneNonceAlsoAfterARestart) {
    NewStore s;
    fillDraft(*s.controller);
    s.cloud.script("POST", "/v1/onboard", 503, R"({"error": "busy"})");
    EXPECT_EQ(s.finish(), "onboard_failed");
    const auto nonce = s.setting("cloud_onboard_nonce");
    ASSERT_TRUE(nonce) << "the nonce stays for the next tap";
    EXPECT_FALSE(s.setting("store_id"));
    EXPECT_EQ(s.server.count("staff"), 0) << "nothing of the draft is written";

    s.restart();
    // The restart made a new controller, so the draft is filled in again; the nonce, in contrast,
    // has to come from the database.
    fillDraft(*s.controller);
    EXPECT_EQ(s.finish(), std::nullopt);
    // Two requests went out, the refused one and the good one, both with the stored nonce. A fresh
    // nonce on the second tap would show here as a different value.
    EXPECT_EQ(s.onboardNonces(), (std::vector<std::string>{*nonce, *nonce}));
    const auto stores = s.cloudStores();
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].second, std::vector<std::string>{s.server.fx.primary.id});
    EXPECT_EQ(s.setting("store_id"), stores[0].first);

    EXPECT_EQ(s.ownerRows(), 1);
}

TEST(OnboardingFinish, AFailedSignInLeavesOnboardingOpenAndTheNextRunUpdatesTheSameOwner) {
    NewStore s;
    fillDraft(*s.controller);
    // Sign-in comes after the owner has been written, so this failure leaves one owner row in
    // place while onboarding_complete stays unset.
    s.signInFailures = 1;
    EXPECT_EQ(s.finish(), "login_failed");
    EXPECT_FALSE(s.setting("onboarding_complete"));
    EXPECT_FALSE(s.onboarded);
    EXPECT_EQ(s.ownerRows(), 1);

    // Changing both name and PIN shows that the second run rewrites the existing owner: there is
    // still one row, now with the new name, and the new PIN has to pass a real sign-in.
    s.controller->update([](OnboardingDraft& d) {
        d.ownerName = "Mia Chen-Ross";
        d.ownerPin = "5930";
    });
    EXPECT_EQ(s.finish(), std::nullopt);
    EXPECT_EQ(s.ownerRows(), 1) << "the owner made the first time is updated";
    EXPECT_EQ(s.server.text("SELECT name FROM staff"), "Mia Chen-Ross");
    EXPECT_EQ(s.setting("onboarding_complete"), "true");
    EXPECT_TRUE(s.onboarded);
    // The second finish must also reuse the cloud store that the first one made.
    EXPECT_EQ(s.cloudStores().size(), 1u);
}

TEST(OnboardingFinish, ASuccessLeavesTheStoreLinkedWrittenAndSignedIn) {
    NewStore s;
    fillDraft(*s.controller);
    ASSERT_EQ(s.finish(), std::nullopt);

    const auto stores = s.cloudStores();
    ASSERT_EQ(stores.size(), 1u);
    const std::string storeId = stores[0].first;
    const test::Reply identity = s.server.get("/api/cloud/identity");
    EXPECT_EQ(identity.body.value("storeId", ""), storeId);
    EXPECT_FALSE(identity.body.value("storeCode", "").empty());
    EXPECT_EQ(s.setting("cloud_user_status"), "anonymous");
    EXPECT_TRUE(s.setting("user_id"));
    ASSERT_TRUE(s.secrets.deviceToken());
    const auto claims = s.cloud.requestsTo("POST", "/v1/stores/<storeId>/primary-cert");
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(claims[0].body).value("certFingerprint", ""), s.server.fx.cert.fingerprint);
    EXPECT_EQ(s.claimedPrimary(storeId), s.server.fx.primary.id) << "the stand-in took the claim";

    const auto sent = nlohmann::json::parse(s.cloud.requestsTo("POST", "/v1/onboard")[0].body);
    EXPECT_EQ(sent["name"], "Glow Beauty");
    EXPECT_EQ(sent["address"], "12 Oak Ave, Springfield, IL 62704");
    EXPECT_TRUE(sent["contactEmail"].is_null()) << "an e-mail of spaces is sent as absent";
    EXPECT_EQ(sent["contactPhone"], "(212) 555-0100");
    EXPECT_EQ(sent["timezone"], "America/Chicago");

    const test::Reply row = s.server.get("/api/store-settings");
    EXPECT_EQ(row.body.value("storeName", ""), "Glow Beauty");
    EXPECT_EQ(row.body.value("storeAddress", ""), "12 Oak Ave, Springfield, IL 62704");
    EXPECT_EQ(row.body.value("storeEmail", ""), "");
    // The two hours entries of the draft come back as one JSON object keyed by day, with each pair
    // split into open and close.
    EXPECT_EQ(row.body.value("storeHoursJson", ""), R"({"1":{"open":600,"close":1020},"2":{"open":600,"close":1020}})");
    EXPECT_EQ(row.body.value("timezone", ""), "America/Chicago");
    EXPECT_EQ(row.body.value("operatingMode", ""), "walkInQueue");
    // The fallbacks are the opposite of the expected values, so a missing field fails the check
    // instead of passing by accident. The draft sets only autoAssignStaff; autoStartService keeps
    // its starting value.
    EXPECT_EQ(row.body.value("autoAssignStaff", false), true);
    EXPECT_EQ(row.body.value("autoStartService", true), false);

    for (const char* table : {"roles", "time_off_types", "void_reason_types", "membership_tiers"})
        EXPECT_GT(s.server.count(table), 0) << table;
    EXPECT_EQ(s.ownerRows(), 1);
    EXPECT_EQ(s.server.text("SELECT email FROM staff"), "mia@glow.test");
    EXPECT_FALSE(s.server.text("SELECT phone FROM staff")) << "a phone of spaces is not sent";
    EXPECT_EQ(s.signIns, 1);
    EXPECT_EQ(s.setting("onboarding_complete"), "true");
    EXPECT_TRUE(s.onboarded);
}

// The same finish as the program wires it: the container's controller over the program's own
// server, then a restart of the program on the same store.
TEST(OnboardingFinish, TheProgramsWizardFinishesAndTheNextStartOpensOnThePinScreen) {
    test::StandinCloud cloud;
    test::BootEnvironment env;
    // Both runs use this one environment; the second can only find onboarding complete if the
    // first run's store is still there.
    env.storeFile = true;
    auto secrets = std::make_shared<storage::InMemorySecureStore>();
    test::useCachedLanKey(*secrets, "shell");
    test::useCachedCertificate(*secrets, "shell");
    // Each root wants to own its credential store, but the secrets must survive the first root.
    // Every root therefore gets its own thin wrapper, and all wrappers forward to one shared
    // in-memory store.
    struct Shared final : storage::SecureCredentialStore {
        std::shared_ptr<storage::InMemorySecureStore> s;
        std::optional<std::string> read(const std::string& k) override { return s->read(k); }
        void write(const std::string& k, const std::string& v) override { s->write(k, v); }
        void remove(const std::string& k) override { s->remove(k); }
    };
    env.secureStore = [secrets](const QString&) {
        auto store = std::make_unique<Shared>();
        store->s = secrets;
        return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
    };
    const auto start = [&] {
        boot::RootEnvironment e = env.environment();
        e.cloudAddress = cloud.url();
        auto root = std::make_unique<boot::CompositionRoot>(std::move(e));
        // EXPECT is used because this lambda returns a value, and ASSERT works only in functions
        // that return void.
        EXPECT_TRUE(test::waitFor(root->start(), 30000));
        // The online check is replaced after the start and before any finish, so the result does
        // not depend on the network of the machine running the test.
        root->context().override(boot::providers::onlineCheck,
                                 std::function<QCoro::Task<bool>()>([] { return test::ready(true); }));
        return root;
    };

    auto root = start();
    ASSERT_FALSE(root->onboarding()->complete());
    // The controller belongs to the root's container, so this pointer must not be used once the
    // root is retired.
    OnboardingController* controller = root->context().read(boot::providers::onboardingController);
    fillDraft(*controller);
    ASSERT_EQ(test::waitFor(controller->finishMainOnline(), 30000), std::nullopt);
    EXPECT_TRUE(root->onboarding()->complete());
    EXPECT_TRUE(secrets->deviceToken());
    const auto stored = [&](const char* key) {
        return test::waitFor(root->context().read(boot::providers::appSetting)(key));
    };
    ASSERT_TRUE(stored("store_id"));
    const auto claims = cloud.requestsTo("POST", "/v1/stores/<storeId>/primary-cert");
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].status, 200) << "the stand-in took the claim";
    EXPECT_TRUE(stored("store_code"));
    EXPECT_EQ(stored("onboarding_complete"), "true");
    // The first program is shut down before the second one starts on the same store. The move
    // leaves root null, ready to take the new one.
    test::retire(std::move(root));

    root = start();
    EXPECT_TRUE(root->onboarding()->complete());
    root->router()->start();
    // The router is looked up again on each poll, and on failure the message gives the location it
    // stopped at.
    EXPECT_TRUE(test::waitUntil([&] { return root->router() && root->router()->location() == "/pin"; }, 10000))
        << (root->router() ? root->router()->location().toStdString() : std::string("no router"));
    test::retire(std::move(root));
}
