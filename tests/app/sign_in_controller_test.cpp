// The account sign-in over this device's own primary (the whole server pipeline, in process, reached
// as the device's own client reaches it) and the stand-in cloud: the code rules on the device's
// clock, where a right code leads in each mode, the creation nonce, the restore with its retry and
// its outcomes, and the wipe of a killed restore's residue before a store is bound.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "app/router/onboarding_redirect.h"
#include "boot_fixture.h"
#include "core/catalogue/catalog_fixture.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/onboarding/presentation/onboarding_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "core/cloud/accounts_client.h"
#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/network/client/api_client.h"
#include "core/settings/store_settings_repository.h"
#include "core/storage/secure_credential_store.h"
#include "core/sync/primary_claim.h"
#include "fakes/standin_cloud.h"
#include "features/onboarding/data/sign_in_controller.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/settings/data/store_settings_store.h"
#include "manual_timers.h"
#include "own_device_client.h"
#include "ready_task.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::onboarding;
using nlohmann::json;

namespace {

// The client and the PIN are taken by value because parameters of a coroutine live in its frame:
// both stay valid across the co_await whatever the caller does meanwhile. A status other than 200
// and a thrown ApiError give the same false, so a refused PIN and a failed request look alike to
// the caller.
QCoro::Task<bool> staffPinSignIn(std::shared_ptr<network::ApiClient> client, std::string pin) {
    nlohmann::ordered_json body{{"pin", pin}};
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/auth", body);
    try {
        const network::ApiReply reply = co_await client->send(std::move(request));
        co_return reply.status == 200;
    } catch (const network::ApiError&) {
        co_return false;
    }
}

// A device that is not yet part of a store, its sign-in wired as the program wires it, over the
// stand-in cloud; the device's clock is the test's.
struct SignInRig {
    test::StandinCloud cloud;
    test::CatalogServer server;
    storage::InMemorySecureStore secrets;
    std::shared_ptr<network::ApiClient> client;
    test::ManualTimers timers;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::shared_ptr<settings::SettingsRepository> settings;
    std::shared_ptr<settings::StoreInfoRepository> storeInfo;
    // Declared after the cloud, the server, the secrets, the client and the repositories, so it is
    // destroyed before them; its services hold raw pointers to some of these and reach the others
    // through the rig.
    std::unique_ptr<SignInController> controller;
    // Stands still until a test assigns to it, so waits and locks can be checked to the exact
    // second without real waiting.
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    // Read through a callback at the time of use, so a test can replace it after the rig is built,
    // as the case table of refused addresses does.
    std::string endpoint;
    std::vector<std::string> holds;   // "suspend:1", "restoring:1", … in the order they came
    std::vector<obs::ObsEventDraft> events;
    int onboardedMarks = 0;
    // Counts the calls that switch the hold on; a call that releases it adds nothing.
    int finishHolds = 0;
    int importPolls = 0;
    int networkPageFailures = 0;      // the next restore pages that fail for lack of network

    SignInRig() {
        test::useCachedCertificate(secrets, server.fx.primary.id);
        endpoint = cloud.url();
        client = test::ownDeviceClient(server);
        // The repository and the settings store need each other. The repository is made first with
        // a callback that looks up the store when asked, since the pointer is still null here and
        // is filled a few lines below.
        settings = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return settings; };
        deps.timers = timers.factory();
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
        store->build();
        // The store loads asynchronously, so the rig waits until it has left the loading status
        // before wiring the controller. EXPECT is used because the ASSERT macros return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(test::waitUntil([this] { return store->status() != settings::StoreSettingsStore::Status::loading; }));
        storeInfo = std::make_shared<settings::StoreInfoRepository>(client, [this] { return store.get(); },
                                                                   [](std::string) { return test::ready(); });

        SignInController::Services s;
        s.endpoint = [this] { return test::ready(endpoint); };
        s.accounts = std::make_shared<network::AccountsClient>();
        // Raw pointer to a member of the rig: a test reads the tokens the controller stored from
        // the same object.
        s.secrets = &secrets;
        s.roster = &server.fx.roster;
        s.deviceId = server.fx.primary.id;
        s.deviceModel = "Front desk PC";
        s.publicKey = [this] { return server.fx.primary.publicKey(); };
        s.client = [this] { return client; };
        s.storeInfo = [this] { return storeInfo; };
        s.settings = [this] { return settings; };
        // The patch sets the time zone and goes straight to the primary's database, without
        // passing through the client. The write is finished when the ready task is returned.
        s.writeLocalTimezone = [this](std::string zone) {
            db::StoreSettingsCompanion patch;
            patch.timezone = zone;
            network::StoreSettingsRepository(*server.db).update(patch);
            return test::ready();
        };
        s.timezone = [] { return std::string("America/Chicago"); };
        // The seeds run at once on the primary's own database, so they are in place before the
        // controller resumes from awaiting the ready task.
        s.seedFirstRunDefaults = [this] {
            db::seedDefaultRolesIfEmpty(*server.db);
            db::seedDefaultTimeOffTypesIfEmpty(*server.db);
            db::seedVoidReasonTypesIfEmpty(*server.db);
            db::seedDefaultMembershipTiersIfEmpty(*server.db);
            return test::ready();
        };
        s.signInStaff = [this](std::string pin) { return staffPinSignIn(client, std::move(pin)); };
        s.markOnboarded = [this] { ++onboardedMarks; };
        s.holdRestoreFinish = [this](bool on) { finishHolds += on ? 1 : 0; };
        s.clearRestoreResidue = [this] { return test::ready(cloudsync::clearRestoreResidueIfAny(*server.db, nullptr)); };
        // This lambda is no coroutine itself: it fills the inputs and hands them to an inner
        // lambda that is one. The inner lambda captures nothing and takes the inputs as a
        // parameter, because captures of a temporary lambda die with it while parameters move into
        // the coroutine's frame. The claim object lives in that frame too, until publish has
        // finished.
        s.publishPrimaryClaim = [this]() -> QCoro::Task<bool> {
            sync::PrimaryClaim::Inputs in;
            in.accounts = std::make_shared<network::AccountsClient>();
            in.certificates = &server.fx.primary.certs;
            in.secrets = &secrets;
            in.endpoint = [this] { return test::ready(std::optional<std::string>(endpoint)); };
            // Looked up when the claim asks for it, so the claim is made for the store bound by
            // then and not for the state at wiring time.
            in.storeId = [this] { return test::ready(setting("store_id")); };
            return [](sync::PrimaryClaim::Inputs in) -> QCoro::Task<bool> {
                sync::PrimaryClaim claim(std::move(in));
                co_return co_await claim.publish();
            }(std::move(in));
        };
        s.pollImportsNow = [this] { ++importPolls; };
        s.markPartialCopy = [this](std::string storeId) {
            cloudsync::markRestorePartialCopy(*server.db, storeId);
            return test::ready();
        };
        s.boundStoreId = [this] { return test::ready(setting("store_id")); };
        // Same pattern as the primary claim: database, store id and page source are parameters of
        // the inner coroutine, so they and the applier last as long as the run. Rows go into the
        // primary's real database, where the tests count them.
        s.applyRestore = [this](std::string storeId, cloudsync::RestorePageFetch pages) {
            return [](db::AppDatabase* db, std::string id, cloudsync::RestorePageFetch fetch)
                       -> QCoro::Task<cloudsync::RestoreResult> {
                cloudsync::RestoreApplier applier(*db, nullptr, id, true);
                cloudsync::RestoreResult result = co_await applier.run(std::move(fetch));
                co_return result;
            }(server.db.get(), std::move(storeId), std::move(pages));
        };
        // Both switches write to one list, so a test can check how the two interleave and not just
        // that each was thrown.
        s.suspendCloudSync = [this](bool on) { holds.push_back(std::string("suspend:") + (on ? "1" : "0")); };
        s.setRestoreInProgress = [this](bool on) { holds.push_back(std::string("restoring:") + (on ? "1" : "0")); };
        // Gives a function that fetches one page per call. Address, store id and token are fixed
        // when it is made, the cursor comes with each call, and the captured shared pointer keeps
        // the cloud client alive as long as the function.
        s.restorePages = [this](std::string url, std::string storeId, std::string token) {
            auto sync = std::make_shared<network::CloudSyncClient>();
            return cloudsync::RestorePageFetch([this, sync, url, storeId, token](std::optional<std::string> cursor) {
                if (networkPageFailures > 0) {
                    --networkPageFailures;
                    network::RestoreRowsPage lost;
                    lost.network = true;
                    return test::ready(lost);
                }
                return sync->getRestoreRows(std::move(cursor), url, storeId, token);
            });
        };
        s.report = [this](obs::ObsEventDraft draft) { events.push_back(std::move(draft)); };
        s.now = [this] { return clock; };
        // Made last, since the services are moved into it and have to be complete by then.
        controller = std::make_unique<SignInController>(std::move(s));
    }

    const SignInState& state() const { return controller->state(); }
    // Reads the row from the database and not from the controller, so a test sees what was really
    // stored. No value means the key has no row.
    std::optional<std::string> setting(const std::string& key) {
        return server.text("SELECT value FROM app_settings WHERE key = ?", {key});
    }
    std::string error() const { return state().error.value_or(""); }

    // An account of the stand-in with its own stores (each owned, in one organization of its own).
    std::vector<test::StandinCloud::Store> account(const std::string& email, std::vector<std::string> storeNames) {
        std::vector<test::StandinCloud::Store> made;
        cloud.server().onStateThread([&](standin::StandinContext& c) {
            // An address that already has an account keeps it, so a second call adds stores to the
            // same account. With no names the account is made without any store.
            std::optional<std::string> known = c.accountByEmail(email);
            const std::string accountId = known ? *known : c.createAccount(email, std::nullopt);
            for (const auto& name : storeNames) {
                const auto row = c.createStore(name, std::nullopt, false);
                c.db().execute("INSERT INTO accounts_members (account_id, store_id, role) VALUES (?, ?, 'owner')",
                               {accountId, row.id});
                // Made inside the loop: two store names give two organizations with one store
                // each, both owned by the account.
                const std::string org = c.newId("org");
                c.db().execute("INSERT INTO accounts_orgs (id, name, created_at) VALUES (?, ?, 0)", {org, name});
                c.db().execute("INSERT INTO accounts_org_members (org_id, account_id, role) VALUES (?, ?, 'owner')",
                               {org, accountId});
                c.db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, ?)", {row.id, org});
                made.push_back({row.id, row.code, "", ""});
            }
        });
        return made;
    }
    void script(const json& body) {
        const auto answer = test::cloudCall("POST", cloud.url() + "/standin/accounts/sign-in-script", body.dump());
        // ASSERT leaves this helper and not the test that called it, so a failed script is
        // recorded while the test goes on.
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    std::string lastCode(const std::string& email) {
        const json codes = test::jsonOf(test::cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=" + email));
        return codes["codes"].empty() ? std::string() : codes["codes"][0]["code"].get<std::string>();
    }
    // In parts the stand-in takes in one body.
    void loadRows(const std::string& storeId, const json& rows) {
        // 700 rows go out in four requests, starting at 0, 200, 400 and 600, the last with 100
        // rows. An empty list sends nothing.
        for (std::size_t from = 0; from < rows.size(); from += 200) {
            json part = json::array();
            for (std::size_t i = from; i < std::min(rows.size(), from + 200); ++i)
                part.push_back(rows[i]);
            const auto answer = test::cloudCall("POST", cloud.url() + "/standin/restore/" + storeId + "/rows",
                                                json{{"rows", part}}.dump());
            ASSERT_EQ(answer.status, 200) << answer.body;
        }
    }
    void scriptRestore(const std::string& storeId, const json& body) {
        const auto answer = test::cloudCall("POST", cloud.url() + "/standin/restore/" + storeId + "/scripts", body.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
    }

    // Waits for the coroutine to end, so the state can be checked on the next line. The same holds
    // for the submit helper.
    void requestCode(const std::string& email) { test::waitFor(controller->requestCode(email), 20000); }
    void submit(const std::string& code) { test::waitFor(controller->submitCode(code), 20000); }
    void signIn(const std::string& email) {
        requestCode(email);
        ASSERT_EQ(state().step, SignInStep::otp) << error();
        submit(lastCode(email));
    }
    std::size_t sent(const std::string& method, const std::string& path) { return cloud.requestsTo(method, path).size(); }
};

// Both ends are included: 1 to 3 gives three rows. The key is sent as text beside the payload and
// as a number inside it, and the device id marks the rows as coming from another device.
json ticketRows(int from, int to) {
    json rows = json::array();
    for (int i = from; i <= to; ++i)
        rows.push_back({{"table", "tickets"},
                        {"pk", std::to_string(i)},
                        {"payload",
                         {{"id", i}, {"status", "completed"}, {"subtotal", 40.0}, {"total", 43.2}, {"device_id", "old"}}}});
    return rows;
}

// Role 1, flagged as the owner's role. The staff row below points at it through its role id, so
// the two belong together; loaded without the staff row it gives a store that has roles but nobody
// to sign in.
json ownerRoleRow() {
    return {{"table", "roles"},
            {"pk", "1"},
            {"payload", {{"id", 1}, {"name", "Owner"}, {"is_system", 1}, {"is_owner", 1}, {"permissions_json", "[]"}}}};
}

// The PIN column holds a plain marker text, and no test signs in with it. It is the presence of a
// staff member that decides whether a restore ends or goes on to the owner step.
json staffRow() {
    return {{"table", "staff"},
            {"pk", "1"},
            {"payload", {{"id", 1}, {"name", "Mia Chen"}, {"role_id", 1}, {"pin", "restored-pin-hash"}, {"is_active", 1}}}};
}

} // namespace

// Follows one code from request to sign-in on the test's clock. Counted from the start: the third
// wrong code falls at 20 s and locks until 920 s, a new code is sent at 919 s, and the expired
// attempts come at 1220 s.
TEST(SignInCode, WrongCodesLockEntryOnTheThirdAndAnOldCodeIsExpiredWithoutALock) {
    SignInRig r;
    const std::string email = "mia@glow.test";
    r.account(email, {"Glow Beauty"});
    r.requestCode("  mia@glow.test ");
    ASSERT_EQ(r.state().step, SignInStep::otp) << r.error();
    EXPECT_EQ(r.state().email, email);
    EXPECT_EQ(r.state().codeSentAt, r.clock);
    EXPECT_EQ(r.state().resendWaitSecondsAt(r.clock.addSecs(10)), 20) << "another code after 30 s";
    EXPECT_EQ(r.state().resendWaitSecondsAt(r.clock.addSecs(30)), 0);

    r.submit("000000");
    EXPECT_EQ(r.error(), "signInOtpInvalid");
    EXPECT_EQ(r.state().otpFailedAttempts, 1);
    // Time passes between the first and the second wrong code to show that the count does not
    // depend on them coming at the same moment. It also moves the start of the lock to 20 s.
    r.clock = r.clock.addSecs(20);
    r.submit("000001");
    EXPECT_EQ(r.error(), "signInOtpInvalid");
    EXPECT_EQ(r.state().otpFailedAttempts, 2);
    r.submit("000002");
    EXPECT_EQ(r.error(), "signInOtpLocked");
    // Setting the lock puts the count back to zero, so once the lock ends there are three fresh
    // tries.
    EXPECT_EQ(r.state().otpFailedAttempts, 0);
    ASSERT_TRUE(r.state().otpLockedUntil);
    EXPECT_EQ(*r.state().otpLockedUntil, r.clock.addSecs(900));
    EXPECT_EQ(r.state().step, SignInStep::otp);

    // Remembers how many checks the cloud has seen, to prove that the next submit is refused on
    // the device. That submit carries the right code, so the refusal can come from the lock alone.
    const std::size_t checks = r.sent("POST", "/v1/auth/verify-otp");
    // One second short of the 900: the lock still holds and shows exactly 1 second left.
    r.clock = r.clock.addSecs(899);
    r.submit(r.lastCode(email));
    EXPECT_EQ(r.error(), "signInOtpLocked");
    EXPECT_EQ(r.sent("POST", "/v1/auth/verify-otp"), checks) << "nothing is sent while locked";
    EXPECT_EQ(r.state().lockSecondsLeftAt(r.clock), 1);

    // A new code resets the count but not the lock.
    test::waitFor(r.controller->resendCode(), 20000);
    EXPECT_EQ(r.state().resendNonce, 1);
    EXPECT_EQ(r.state().otpFailedAttempts, 0);
    EXPECT_TRUE(r.state().otpLockedAt(r.clock));

    // Past the lock and 300 s after that code: a wrong code is expired, counted, never a lock.
    r.clock = r.clock.addSecs(301);
    // Three tries are what locked entry before. Here the count also reaches 3, but each refusal
    // reads as expired and no lock is set.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        r.submit("123456");
        EXPECT_EQ(r.error(), "signInOtpExpired");
        EXPECT_EQ(r.state().otpFailedAttempts, attempt);
        EXPECT_FALSE(r.state().otpLockedAt(r.clock));
    }
    // The expiry is only looked at when the cloud refuses: a right code 301 s on still signs in.
    r.submit(r.lastCode(email));
    // The account owns exactly one store, so the step goes straight to its confirmation without a
    // list to pick from.
    EXPECT_EQ(r.state().step, SignInStep::confirmRestore) << r.error();
    EXPECT_EQ(r.secrets.accessToken().has_value(), true);
    EXPECT_EQ(r.setting("cloud_user_status"), "registered");
}

// A 429 from the cloud locks entry at once, however few wrong codes there were. The lock is the
// same 900 s as the one after three wrong codes, but the count is not reset by it.
TEST(SignInCode, ARateLimitedCheckLocksEntryAndTheStepStays) {
    SignInRig r;
    const std::string email = "busy@glow.test";
    r.requestCode(email);
    ASSERT_EQ(r.state().step, SignInStep::otp);
    r.submit("000000");
    ASSERT_EQ(r.state().otpFailedAttempts, 1);
    r.script({{"email", email}, {"status", 429}});
    // The right code is sent on purpose: the lock then comes from the scripted status and not from
    // a wrong code.
    r.submit(r.lastCode(email));
    EXPECT_EQ(r.error(), "signInOtpLocked");
    EXPECT_EQ(r.state().step, SignInStep::otp);
    EXPECT_EQ(r.state().otpFailedAttempts, 1) << "the count is left as it was";
    EXPECT_EQ(r.state().otpLockedUntil, r.clock.addSecs(900));
    EXPECT_FALSE(r.state().busy);

    // Any other failure of the check returns to the e-mail.
    r.script({{"email", email}, {"status", 503}});
    // Exactly the length of the lock. The next submit reaches the cloud and gets the 503, which
    // shows that entry is open again at the very second the lock ends.
    r.clock = r.clock.addSecs(900);
    r.submit("111111");
    EXPECT_EQ(r.state().step, SignInStep::email);
    EXPECT_EQ(r.error(), "signInError");
}

TEST(SignInCode, TheCodeRequestRefusesAnAddressThatWouldSendItInTheClear) {
    struct Case {
        const char* endpoint;
        const char* error;
        const char* host;
    };
    const Case cases[] = {
        {"http://10.0.0.5", "signInEndpointInvalid", "10.0.0.5"},
        {" https://a.example", "signInEndpointInvalid", "a.example"},
        {"", "signInEndpointInvalid", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        // A new rig for each address, so the request and event lists start empty and can be
        // checked as a whole.
        SignInRig r;
        r.endpoint = c.endpoint;
        r.requestCode("mia@glow.test");
        EXPECT_EQ(r.state().step, SignInStep::email);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_FALSE(r.state().busy);
        EXPECT_TRUE(r.cloud.requests().empty()) << "nothing is sent";
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].message, "sign-in: requestCode failed");
        // The report carries the host alone and not the address as typed. The address with the
        // leading blank is refused although it is https, and its host is still reported without
        // the blank.
        EXPECT_EQ(r.events[0].context.value("endpointHost", ""), c.host);
    }
    SignInRig limited;
    // A refused login request leaves the step at the e-mail. The two statuses are told apart by
    // their messages: 429 as rate limited, 503 as a server error.
    limited.cloud.script("POST", "/v1/auth/login", 429, R"({"error": "rate_limited"})");
    limited.requestCode("mia@glow.test");
    EXPECT_EQ(limited.error(), "signInErrorRateLimited");
    limited.cloud.script("POST", "/v1/auth/login", 503, R"({"error": "busy"})");
    limited.requestCode("mia@glow.test");
    EXPECT_EQ(limited.error(), "signInErrorServer");
    EXPECT_EQ(limited.state().step, SignInStep::email);
}

// A table of account answers and the step each one leads to. Restore looks at the stores that can
// be bound, and create looks at the organizations a new store could go into. Entries held in
// another role stay in the answer but do not count as something to choose.
TEST(SignInRouting, ARightCodeLeadsEachModeWhereTheAccountAnswerSays) {
    const json owned = {{"storeId", "s1"}, {"storeCode", "A01"}, {"name", "Alpha"}, {"active", true},
                        {"organizationId", "o1"}, {"role", "owner"}};
    const json owned2 = {{"storeId", "s2"}, {"storeCode", "B02"}, {"name", "Beta"}, {"active", true},
                         {"organizationId", "o1"}, {"role", "owner"}};
    // Owned, but in no organization. In create mode with the older answer this is what separates a
    // new business from the choice of a store type.
    const json loose = {{"storeId", "s3"}, {"storeCode", "C03"}, {"name", "Gamma"}, {"active", true},
                        {"organizationId", nullptr}, {"role", "owner"}};
    // Held as manager: it stays in the list of stores but cannot be bound by a restore.
    const json managed = {{"storeId", "s4"}, {"storeCode", "D04"}, {"name", "Delta"}, {"active", true},
                          {"organizationId", "o2"}, {"role", "manager"}};
    const json salon = {{"organizationId", "o1"}, {"name", "Salon"}, {"role", "owner"}, {"isOwner", true},
                        {"storeIds", {"s1"}}};
    // A membership that is no ownership. It adds nothing to the choices: salon and this one
    // together give a count of 1.
    const json staffOrg = {{"organizationId", "o2"}, {"name", "Their salon"}, {"role", "stylist"},
                           {"isOwner", false}, {"storeIds", json::array()}};
    enum Mode { restore, create };
    struct Case {
        const char* name;
        Mode mode;
        json stores;
        json organizations;   // a string "absent": an answer without the member
        SignInStep step;
        bool creating;
        // Checked for the cases that end at the store list with creating set; in the other rows
        // the value just fills the place.
        CreateStoreKind kind;
        std::size_t choices;
    };
    // A text can never equal one of the lists in the table, so it marks the older answer clearly
    // apart from an empty list.
    const json absent = "absent";
    // The third row shows the rule for restore: an owned and a managed store make two entries, but
    // one can be bound, so the list is skipped and that store goes straight to confirmation.
    const Case cases[] = {
        {"restore: no store, an organization to open one in", restore, json::array(), {salon},
         SignInStep::chooseStoreType, false, CreateStoreKind::firstStore, 1},
        {"restore: only stores held in another role", restore, {managed}, {staffOrg}, SignInStep::pickStore, false,
         CreateStoreKind::firstStore, 0},
        {"restore: one store to bind", restore, {owned, managed}, {salon}, SignInStep::confirmRestore, false,
         CreateStoreKind::firstStore, 0},
        {"restore: two stores to bind", restore, {owned, owned2}, {salon}, SignInStep::pickStore, false,
         CreateStoreKind::firstStore, 0},
        {"restore: nothing at all", restore, json::array(), json::array(), SignInStep::pickStore, true,
         CreateStoreKind::firstStore, 0},
        {"create, older answer: owned stores in an organization", create, {owned}, absent,
         SignInStep::chooseStoreType, false, CreateStoreKind::firstStore, 0},
        {"create, older answer: stores without one", create, {loose}, absent, SignInStep::pickStore, true,
         CreateStoreKind::newBusiness, 0},
        {"create, older answer: no stores", create, json::array(), absent, SignInStep::pickStore, true,
         CreateStoreKind::firstStore, 0},
        {"create: an organization to choose", create, {owned}, {salon, staffOrg}, SignInStep::chooseStoreType, false,
         CreateStoreKind::firstStore, 1},
        {"create: organizations without a choice", create, {managed}, {staffOrg}, SignInStep::pickStore, true,
         CreateStoreKind::newBusiness, 0},
        {"create: an empty list and no stores", create, json::array(), json::array(), SignInStep::pickStore, true,
         CreateStoreKind::firstStore, 0},
    };
    // One rig serves all cases, so every pass has to begin by resetting the controller or starting
    // create mode, or the mode and lists of the case before would leak in. A new e-mail each time
    // keeps scripts and codes apart.
    SignInRig r;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string email = "route" + std::to_string(++n) + "@glow.test";
        json body{{"email", email}, {"stores", c.stores}};
        body["organizations"] = c.organizations == absent ? json(nullptr) : c.organizations;
        r.script(body);
        if (c.mode == create)
            r.controller->startCreateStoreMode();
        else
            r.controller->reset();
        r.signIn(email);
        EXPECT_EQ(r.state().step, c.step) << signInStepName(r.state().step) << " " << r.error();
        EXPECT_EQ(r.state().creating, c.creating);
        if (c.step == SignInStep::pickStore && c.creating) {
            EXPECT_EQ(r.state().createKind, c.kind);
        }
        EXPECT_EQ(r.state().organizations.size(), c.choices);
        // The whole list is kept, including stores that cannot be bound, so the count matches the
        // answer and not the choices.
        EXPECT_EQ(r.state().stores.size(), c.stores.size());
        EXPECT_FALSE(r.state().busy);
        if (c.step == SignInStep::confirmRestore) {
            ASSERT_TRUE(r.state().pendingStore);
            EXPECT_EQ(r.state().pendingStore->storeId, "s1");
            // Where cancelling leads depends on how the confirmation was reached. Here no list was
            // shown, so there is none to return to.
            r.controller->cancelRestoreConfirm();
            EXPECT_EQ(r.state().step, SignInStep::email) << "one store to bind: back to the e-mail";
        }
        // Only the case with two stores to bind matches. The second store is picked, and
        // cancelling returns to the list and forgets the pick.
        if (c.step == SignInStep::pickStore && c.stores.size() == 2) {
            test::waitFor(r.controller->pickStore(r.state().stores[1]), 20000);
            EXPECT_EQ(r.state().step, SignInStep::confirmRestore);
            r.controller->cancelRestoreConfirm();
            EXPECT_EQ(r.state().step, SignInStep::pickStore) << "two stores to bind: back to the list";
            EXPECT_FALSE(r.state().pendingStore);
        }
    }
}

// The nonce lets the cloud recognise a repeated creation, so it has to stay the same while name
// and kind do and change with either. Four attempts are made: two alike, one with another name,
// one with another kind.
TEST(SignInCreate, ASecondTryAfterANetworkFailureSendsTheSameNonceAndAnyChangeANewOne) {
    SignInRig r;
    const std::string email = "new@glow.test";
    r.controller->startCreateStoreMode();
    r.signIn(email);
    ASSERT_EQ(r.state().step, SignInStep::pickStore) << r.error();
    ASSERT_EQ(r.state().createKind, CreateStoreKind::firstStore);

    // Scripted for two requests, so the first and the second attempt both fail. The names differ
    // just by blanks, and the equal nonces show that the trimmed name is what is compared.
    r.cloud.script("POST", "/v1/stores/create", 503, R"({"error": "busy"})", 2);
    test::waitFor(r.controller->createStore("  Lotus Nail Bar "), 20000);
    EXPECT_EQ(r.error(), "createStoreNetworkError");
    test::waitFor(r.controller->createStore("Lotus Nail Bar"), 20000);
    EXPECT_EQ(r.error(), "createStoreNetworkError");
    r.cloud.script("POST", "/v1/stores/create", 503, R"({"error": "busy"})", 1);
    test::waitFor(r.controller->createStore("Lotus Nails"), 20000);
    r.controller->chooseStoreType(CreateStoreKind::newBusiness);
    test::waitFor(r.controller->createStore("Lotus Nails"), 20000);
    ASSERT_EQ(r.state().step, SignInStep::ownerPin) << r.error();

    std::vector<std::string> nonces;
    for (const auto& sent : r.cloud.requestsTo("POST", "/v1/stores/create"))
        nonces.push_back(json::parse(sent.body).value("nonce", ""));
    ASSERT_EQ(nonces.size(), 4u);
    EXPECT_EQ(nonces[0], nonces[1]) << "the same name and kind again: the same nonce";
    EXPECT_NE(nonces[2], nonces[1]) << "another name: a new nonce";
    EXPECT_NE(nonces[3], nonces[2]) << "another kind: a new nonce";
    EXPECT_EQ(json::parse(r.cloud.requestsTo("POST", "/v1/stores/create")[3].body).value("createNewOrganization", false),
              true);
    EXPECT_EQ(r.state().adoptedName, "Lotus Nails");
    // Dropped once the store exists, so a later creation cannot go out under a used nonce.
    EXPECT_FALSE(r.state().createNonce);
    EXPECT_TRUE(r.secrets.deviceToken());
    EXPECT_TRUE(r.setting("store_id"));

    // The owner step ends the road: the store is named, the owner made and signed in.
    EXPECT_EQ(test::waitFor(r.controller->finalize(" Mia Chen ", "4821"), 20000), std::nullopt);
    EXPECT_EQ(r.state().step, SignInStep::done);
    EXPECT_EQ(r.server.text("SELECT store_name FROM store_settings"), "Lotus Nails");
    EXPECT_EQ(r.server.text("SELECT s.name FROM staff s JOIN roles o ON o.id = s.role_id WHERE o.is_owner = 1"),
              "Mia Chen");
    EXPECT_EQ(r.setting("onboarding_complete"), "true");
    EXPECT_EQ(r.onboardedMarks, 1);
    EXPECT_EQ(r.importPolls, 1);
}

// The same restore twice, with and without a staff row. The owner role is loaded both times, so it
// is the staff member and not the role that decides whether the sign-in ends or asks for an owner.
TEST(SignInRestore, AStoreWithStaffEndsRestoredAndOneWithoutAsksForTheOwner) {
    for (const bool withStaff : {true, false}) {
        SCOPED_TRACE(withStaff ? "with staff" : "without staff");
        SignInRig r;
        const std::string email = "owner@glow.test";
        const auto stores = r.account(email, {"Glow Beauty"});
        json rows = ticketRows(1, 3);
        rows.push_back(ownerRoleRow());
        if (withStaff)
            rows.push_back(staffRow());
        r.loadRows(stores[0].storeId, rows);
        r.signIn(email);
        ASSERT_EQ(r.state().step, SignInStep::confirmRestore) << r.error();
        test::waitFor(r.controller->confirmRestoreStore(), 30000);
        EXPECT_FALSE(r.state().busy);
        EXPECT_EQ(r.server.count("tickets"), 3);
        EXPECT_EQ(r.setting("store_id"), stores[0].storeId);
        EXPECT_TRUE(r.secrets.deviceToken());
        EXPECT_EQ(r.state().adoptedName, "Glow Beauty");
        EXPECT_FALSE(r.setting("cloud_restore_partial_store")) << "every page is in";
        // Cloud sync is suspended before the restore is flagged and resumed before the flag is
        // cleared, so the flag is still up at the moment sync may run again.
        EXPECT_EQ(r.holds, (std::vector<std::string>{"suspend:1", "restoring:1", "suspend:0", "restoring:0"}));
        EXPECT_EQ(r.sent("POST", "/v1/stores/<storeId>/primary-cert"), 1u);
        if (withStaff) {
            EXPECT_EQ(r.state().step, SignInStep::restoredDone) << r.error();
            EXPECT_EQ(r.setting("onboarding_complete"), "true");
            EXPECT_EQ(r.onboardedMarks, 1);
            EXPECT_EQ(r.finishHolds, 1) << "the wizard stays on its finish screen";
            EXPECT_EQ(r.importPolls, 1);
        } else {
            EXPECT_EQ(r.state().step, SignInStep::ownerPin) << r.error();
            EXPECT_FALSE(r.setting("onboarding_complete"));
            EXPECT_EQ(test::waitFor(r.controller->finalize("Mia Chen", "4821"), 20000), std::nullopt);
            EXPECT_EQ(r.server.count("staff"), 1);
            // No settings row was loaded, so this name comes from the bound store and was written
            // by the owner step.
            EXPECT_EQ(r.server.text("SELECT store_name FROM store_settings"), "Glow Beauty");
            EXPECT_EQ(r.setting("onboarding_complete"), "true");
        }
    }
}

// Three runs of one restore: refused by the cloud on page 2, lost for lack of network, then
// finished. The binding and the rows already applied have to survive both failures.
TEST(SignInRestore, ARetryResumesFromTheCursorWithoutBindingAgain) {
    SignInRig r;
    const std::string email = "owner@glow.test";
    const auto stores = r.account(email, {"Glow Beauty"});
    const std::string storeId = stores[0].storeId;
    r.loadRows(storeId, ticketRows(1, 700));
    // A page holds 500 rows, so 700 tickets take two: the first is applied and the second is
    // refused.
    r.scriptRestore(storeId, {{"status", 400}, {"onPage", 2}});
    r.signIn(email);
    ASSERT_EQ(r.state().step, SignInStep::confirmRestore) << r.error();
    test::waitFor(r.controller->confirmRestoreStore(), 30000);
    EXPECT_EQ(r.state().step, SignInStep::restoreFailed);
    EXPECT_FALSE(r.state().restoreNetworkError);
    EXPECT_EQ(r.server.count("tickets"), 500) << "the first page stays applied";
    EXPECT_EQ(r.setting("cloud_restore_partial_store"), storeId);
    // The key contains the store id, so a cursor belongs to one store and is not picked up by the
    // restore of another.
    const auto cursor = r.setting("cloud_restore_cursor:" + storeId);
    ASSERT_TRUE(cursor);
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().message, "restore failed: bad_request");
    EXPECT_EQ(r.holds, (std::vector<std::string>{"suspend:1", "restoring:1", "suspend:0", "restoring:0"}));

    // Now for lack of network: the failure step says so, and the next state forgets it.
    r.networkPageFailures = 1;
    test::waitFor(r.controller->retryRestore(), 30000);
    EXPECT_EQ(r.state().step, SignInStep::restoreFailed);
    EXPECT_TRUE(r.state().restoreNetworkError);

    // Counted after both failures, so the difference is the last run alone. The 200 rows left fit
    // in one page, hence one more request.
    const std::size_t pagesBefore = r.sent("GET", "/v1/restore/rows");
    test::waitFor(r.controller->retryRestore(), 30000);
    EXPECT_EQ(r.state().step, SignInStep::ownerPin) << r.error();
    EXPECT_FALSE(r.state().restoreNetworkError);
    EXPECT_EQ(r.server.count("tickets"), 700);
    EXPECT_EQ(r.sent("POST", "/v1/stores/bind-device"), 1u) << "the device is not bound again";
    const auto pages = r.cloud.requestsTo("GET", "/v1/restore/rows");
    ASSERT_EQ(pages.size(), pagesBefore + 1);
    EXPECT_NE(pages.back().query.find("cursor="), std::string::npos) << "the retry starts at the stored cursor";
    EXPECT_FALSE(r.setting("cloud_restore_partial_store"));
    // Three runs with four switches each. The pair is released after a failure as well as after a
    // success.
    EXPECT_EQ(r.holds.size(), 12u);
    EXPECT_EQ(r.holds.back(), "restoring:0");
}

TEST(SignInRestore, ANewerCloudSchemaBlocksWithoutApplyingARow) {
    SignInRig r;
    const std::string email = "owner@glow.test";
    const auto stores = r.account(email, {"Glow Beauty"});
    r.loadRows(stores[0].storeId, ticketRows(1, 5));
    r.scriptRestore(stores[0].storeId, {{"schemaVersion", 139}});
    r.signIn(email);
    test::waitFor(r.controller->confirmRestoreStore(), 30000);
    EXPECT_EQ(r.state().step, SignInStep::blocked);
    EXPECT_EQ(r.server.count("tickets"), 0);
    EXPECT_FALSE(r.state().busy);
    EXPECT_EQ(r.holds.back(), "restoring:0");
}

// Runs the two ways that bind a store without restoring it. Neither replaces the old rows by
// itself, so the leftovers of another store would stay mixed into the new one if they were not
// wiped first.
TEST(SignInRestore, AKilledRestoresResidueIsWipedBeforeAStoreIsCreatedOrAnEnrolmentBinds) {
    for (const bool enrol : {false, true}) {
        SCOPED_TRACE(enrol ? "enrolment" : "store creation");
        SignInRig r;
        // Builds by hand what a killed restore leaves behind: the partial mark, the store id
        // already bound, and a ticket of the old device.
        cloudsync::markRestorePartialCopy(*r.server.db, "killed-store");
        r.server.db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('store_id', 'killed-store')");
        r.server.db->execute("INSERT INTO tickets (id, status, subtotal, total, device_id) "
                             "VALUES (9001, 'completed', 10, 10, 'old')");
        const std::string email = "owner@glow.test";
        std::vector<test::StandinCloud::Store> stores;
        if (enrol) {
            stores = r.account(email, {"Glow Beauty"});
            r.controller->startSecondaryMode();
            r.signIn(email);
            EXPECT_EQ(r.state().step, SignInStep::enrollDone) << "one store: enrolled at once; " << r.error();
            EXPECT_EQ(r.setting("store_id"), stores[0].storeId);
            EXPECT_EQ(r.setting("store_code"), stores[0].storeCode);
            EXPECT_EQ(r.sent("POST", "/v1/stores/devices"), 1u);
            EXPECT_EQ(r.sent("GET", "/v1/stores/<storeId>/devices"), 1u) << "the roster is seeded";
            // A secondary device takes part in a store that exists, so the poll for imports that
            // ends the other roads is not made.
            EXPECT_EQ(r.importPolls, 0);
        } else {
            r.controller->startCreateStoreMode();
            r.signIn(email);
            ASSERT_EQ(r.state().step, SignInStep::pickStore) << r.error();
            test::waitFor(r.controller->createStore("Lotus Nail Bar"), 20000);
            EXPECT_EQ(r.state().step, SignInStep::ownerPin) << r.error();
            // The fallback is the old id on purpose: a store id that is gone fails this check just
            // like one that was left unchanged.
            EXPECT_NE(r.setting("store_id").value_or("killed-store"), "killed-store");
        }
        EXPECT_TRUE(r.secrets.deviceToken());
        EXPECT_EQ(r.server.count("tickets"), 0) << "the partial copy is gone";
        EXPECT_FALSE(r.setting("cloud_restore_partial_store"));
    }
}

namespace {

// The program wants to own its secret store, while the test has to read the secrets and fill them
// beforehand. This wrapper can be owned and thrown away; the shared store behind it stays.
class SignInTestSecrets final : public storage::SecureCredentialStore {
public:
    explicit SignInTestSecrets(std::shared_ptr<storage::InMemorySecureStore> store) : store_(std::move(store)) {}
    std::optional<std::string> read(const std::string& key) override { return store_->read(key); }
    void write(const std::string& key, const std::string& value) override { store_->write(key, value); }
    void remove(const std::string& key) override { store_->remove(key); }

private:
    std::shared_ptr<storage::InMemorySecureStore> store_;
};

// A program on a data directory of its own over the stand-in, its secrets kept by the test.
struct SignInProgram {
    test::BootEnvironment env;
    std::shared_ptr<storage::InMemorySecureStore> secrets = std::make_shared<storage::InMemorySecureStore>();
    std::unique_ptr<boot::CompositionRoot> root;

    explicit SignInProgram(const std::string& cloudUrl) {
        env.storeFile = true;
        // Put into the shared store before the root is built, so they are there when the program
        // starts.
        test::useCachedLanKey(*secrets, "shell");
        test::useCachedCertificate(*secrets, "shell");
        // The factory captures its own shared pointer and not this object, so the store lives as
        // long as the factory does, and each store it makes reads and writes the same secrets.
        const auto kept = secrets;
        env.secureStore = [kept](const QString&) { return std::make_unique<SignInTestSecrets>(kept); };
        boot::RootEnvironment e = env.environment();
        e.cloudAddress = cloudUrl;
        root = std::make_unique<boot::CompositionRoot>(std::move(e));
        EXPECT_TRUE(test::waitFor(root->start(), 30000));
        // Replaces the check for a connection with one that always says yes, so the test does not
        // depend on the network of the machine it runs on.
        root->context().override(boot::providers::onlineCheck,
                                 std::function<QCoro::Task<bool>()>([] { return test::ready(true); }));
    }
    // The root is retired in the destructor's body, which runs before the members are destroyed,
    // so the environment and the secrets are still there while it shuts down.
    ~SignInProgram() { test::retire(std::move(root)); }

    std::optional<std::string> stored(const char* key) {
        return test::waitFor(root->context().read(boot::providers::appSetting)(key));
    }
    // The query runs through the database's own run call, so the text is captured by value. A null
    // or a value that is no integer gives -1, which can never pass for an expected count.
    std::int64_t count(const std::string& sql) {
        db::AppDatabase* db = root->context().read(boot::providers::database);
        return test::waitFor(db->run([sql](db::AppDatabase& d) {
            const auto v = d.selectValue(sql);
            return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : std::int64_t(-1);
        }));
    }
};

} // namespace

// A store made by the wizard on one device is pushed to the cloud; a second device on a data
// directory of its own signs in to the account with "Restore main POS", takes the store's data and
// lets the wizard's owner in with the PIN chosen there.
TEST(SignInEndToEnd, AStoreMadeByTheWizardIsRestoredOnANewDeviceWhereTheOwnersPinSignsIn) {
    test::StandinCloud cloud;
    const std::string email = "owner@lotus.test";
    std::string storeId;
    {
        // The first program lives in this block alone and is shut down at its end, so the second
        // device can get the store's data from the cloud and nowhere else.
        SignInProgram first(cloud.url());
        OnboardingController* wizard = first.root->context().read(boot::providers::onboardingController);
        wizard->update([](OnboardingDraft& d) {
            d.storeName = "Lotus Nail Bar";
            d.storePhone = "(415) 555-0188";
            d.storeStreet = "88 Pine St";
            d.storeCity = "San Francisco";
            d.storeState = "CA";
            d.storeZip = "94108";
            d.storeAddress = "88 Pine St, San Francisco, CA 94108";
            d.ownerName = "Lena Park";
            d.ownerPin = "5930";
            d.operatingMode = "walkInQueue";
        });
        ASSERT_EQ(test::waitFor(wizard->finishMainOnline(), 30000), std::nullopt);
        // Copied out of the block, since the first program is gone when the second device's store
        // is compared with it.
        storeId = first.stored("store_id").value_or("");
        ASSERT_FALSE(storeId.empty());
        // The owner gives the store's account an e-mail, as the cloud upload's registration does.
        const auto token = first.secrets->read("device_token");
        ASSERT_TRUE(token);
        const auto registered = test::cloudCall("POST", cloud.url() + "/v1/auth/register-credentials",
                                                json{{"email", email}}.dump(), *token);
        ASSERT_EQ(registered.status, 202) << registered.body;
        cloudsync::CloudSyncWorker* worker = first.root->context().read(boot::providers::cloudSyncWorkerObject);
        // One pass need not empty the outbox, so it is run up to 30 times. The check after the
        // loop tells an empty outbox from passes that ran out; rows left behind would make the
        // restore below incomplete.
        for (int pass = 0; pass < 30 && first.count("SELECT COUNT(*) FROM sync_outbox") > 0; ++pass)
            test::waitFor(worker->runOnce(true), 30000);
        ASSERT_EQ(first.count("SELECT COUNT(*) FROM sync_outbox"), 0) << "the whole store reached the cloud";
    }

    SignInProgram second(cloud.url());
    // Makes sure the second device really starts as new; otherwise the checks on completion
    // further down would prove nothing.
    ASSERT_FALSE(second.root->onboarding()->complete());
    second.root->router()->start();
    ASSERT_TRUE(test::waitUntil([&] { return second.root->router()->location() == "/onboarding"; }, 10000));
    SignInController* signIn = second.root->context().read(boot::providers::signInController);
    signIn->reset();
    test::waitFor(signIn->requestCode(email), 20000);
    ASSERT_EQ(signIn->state().step, SignInStep::otp) << signIn->state().error.value_or("");
    const json codes = test::jsonOf(test::cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=" + email));
    ASSERT_FALSE(codes["codes"].empty());
    test::waitFor(signIn->submitCode(codes["codes"][0]["code"].get<std::string>()), 20000);
    ASSERT_EQ(signIn->state().step, SignInStep::confirmRestore) << signIn->state().error.value_or("");
    ASSERT_TRUE(signIn->state().pendingStore);
    EXPECT_EQ(signIn->state().pendingStore->storeId, storeId);

    test::waitFor(signIn->confirmRestoreStore(), 60000);
    ASSERT_EQ(signIn->state().step, SignInStep::restoredDone) << signIn->state().error.value_or("");
    // The restored data contains the owner made by the wizard, so no owner step follows and setup
    // is complete at once.
    EXPECT_TRUE(second.root->onboarding()->complete());
    EXPECT_EQ(second.stored("store_id"), storeId);
    EXPECT_EQ(second.stored("onboarding_complete"), "true");
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM staff WHERE name = 'Lena Park'"), 1);
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM store_settings WHERE store_name = 'Lotus Nail Bar'"), 1);
    EXPECT_FALSE(second.stored("cloud_restore_partial_store"));
    EXPECT_FALSE(second.root->context().read(boot::providers::restoreInProgress)->isSet());
    // Lets queued events run first, so a redirect caused by the completed setup would have
    // happened by now. The location is unchanged because the finish hold is on.
    test::drainEvents();
    EXPECT_EQ(second.root->router()->location(), "/onboarding") << "the wizard stays on its finish screen";
    EXPECT_TRUE(second.root->context().read(boot::providers::restoreFinishHold)());
    // The hold stays on until it is released explicitly; the end of the restore does not lift it.
    signIn->releaseRestoreFinishHold();
    EXPECT_FALSE(second.root->context().read(boot::providers::restoreFinishHold)());

    staff::StaffSessionService* session = second.root->context().read(boot::providers::staffSessionService);
    // The PIN was typed on the first device and reached this one through the cloud alone, so a
    // successful login shows that the stored form of it came across usable.
    EXPECT_TRUE(test::waitFor(session->login(QStringLiteral("5930")), 20000)) << "the wizard's owner PIN signs in";
}
