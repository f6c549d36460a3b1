/*
 * Checks the glue between the client side and the observability services: where uploads get their
 * cloud target, how client events become queued events and counters, and when the log relay runs.
 * The tests use in-memory stores and call the glue functions directly, then look at what arrived
 * in the preferences, the event queue or the role. The relay test drives the keeper purely through
 * role changes and watches which clients its factory is handed.
 */
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/obs_wiring.h"
#include "core/observability/pending_event_queue.h"
#include "core/observability/secondary_log_relay.h"
#include "core/storage/secure_credential_store.h"
#include "wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// A set of observability services over a temporary directory. services is declared last so that it
// is destroyed first, while the preferences it points to still exist.
struct Assembly {
    QTemporaryDir dir;
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<obs::ObsServices> services;

    Assembly() {
        EXPECT_TRUE(dir.isValid());
        obs::ObsServicesInputs in;
        in.dataDirectory = dir.path();
        in.preferences = &prefs;
        in.deviceId = "dev-tablet";
        services = std::make_unique<obs::ObsServices>(std::move(in));
    }

    // The events queued for upload as this device's own.
    std::vector<nlohmann::ordered_json> queued() {
        // Flushed first, so that events just reported are in the queue before it is read. peek
        // leaves them there, and up to 100 are returned.
        services->logger()->flush();
        std::vector<nlohmann::ordered_json> out;
        for (auto& e : services->logger()->queue()->peek(100).result()) {
            EXPECT_EQ(e.sourceDeviceId, "dev-tablet");
            out.push_back(e.event);
        }
        return out;
    }
};

} // namespace

TEST(ObsWiring, CloudSettingsAreReadFromTheStoreWithoutWaitingOnIt) {
    std::vector<std::string> blocked;
    // The handler notes each call that makes the UI thread wait on the database, which lets the
    // end of the test prove that there were none.
    const db::UiThreadWaitHandler previous =
        db::setUiThreadWaitHandler([&](const char* call) { blocked.emplace_back(call); });
    auto database = db::AppDatabase::inMemory(true);
    // Waits with waitFor on the run task, so the test's own writes do not land in blocked. An
    // existing key is replaced, which is how store_id is emptied later.
    const auto setting = [&](std::string key, std::string value) {
        test::waitFor(database->run([key, value](db::AppDatabase& d) {
            d.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {key, value});
        }));
    };
    setting("cloud_sync_endpoint", "https://cloud.example.test");
    setting("store_id", "store-9");
    storage::InMemorySecureStore secrets;
    // Built once, before the token exists. The later target() calls must still see each new value,
    // so the settings have to be read on every call and not captured here.
    const obs::ObsCloudSettings settings = obs::cloudSettingsFromStore(*database, &secrets);
    const auto target = [&] { return test::waitFor(obs::readCloudTarget(settings)); };

    EXPECT_EQ(target(), std::nullopt) << "no token anywhere";
    setting("cloud_sync_token", "store-token");
    ASSERT_TRUE(target());
    EXPECT_EQ(target()->endpoint, "https://cloud.example.test");
    EXPECT_EQ(target()->storeId, "store-9");
    EXPECT_EQ(target()->deviceToken, "store-token") << "the store's token stands in for a device token";
    secrets.write("device_token", "device-token");
    // With both tokens present, the device's own wins over the store's.
    EXPECT_EQ(target()->deviceToken, "device-token");
    setting("store_id", "");
    EXPECT_EQ(target(), std::nullopt) << "an empty setting is no setting";
    EXPECT_EQ(blocked, std::vector<std::string>{}) << "nothing waited on the store";
    // The handler installed above refers to the local blocked, so the previous one is put back
    // before that goes away.
    db::setUiThreadWaitHandler(previous);
}

TEST(ObsWiring, TheEmergencySwitchIsCountedAndFiledForUpload) {
    Assembly a;
    // Kept apart from a.prefs, which holds the counters: the role lives in one set of preferences
    // and the metrics in the other.
    device::InMemoryDevicePreferences rolePrefs;
    rolePrefs.set("device_role", "secondary");
    rolePrefs.set("primary_device_ip", "192.168.1.20");
    device::DeviceRoleNotifier roles(rolePrefs);
    std::string started;
    // The switch gets its effects as callbacks: one reports the event, one counts the switch and
    // one receives the primary's address. A single call to sw() must trigger them all and change
    // the role.
    auto sw = network::makeEmergencySwitch(
        roles, "192.168.1.20", obs::clientEventReporter(a.services->logger()),
        [&] { a.services->metrics().incEmergencySwitchCount(); }, [&](const std::string& address) { started = address; });
    sw();

    EXPECT_EQ(roles.role(), device::DeviceRole::emergencyBuffer);
    EXPECT_EQ(started, "192.168.1.20");
    EXPECT_EQ(a.prefs.get("obs_m_emergency"), "1");
    const auto events = a.queued();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "emergency_switch");
    EXPECT_EQ(events[0]["severity"], "error");
    EXPECT_EQ(events[0]["message"], "Primary unreachable; entering emergency buffer");
    EXPECT_EQ(a.prefs.get("obs_m_error"), "1") << "every filed event counts as an error";
}

TEST(ObsWiring, ClientEventSeveritiesAndContextReachTheDraft) {
    network::ClientEvent e;
    e.type = "sync_failure";
    e.message = "roster copy failed";
    e.context = {{"reason", "roster_refresh"}, {"kind", "ApiError"}};
    // The last row is an empty severity, which falls back to error.
    for (const auto& [wire, severity] : std::vector<std::pair<std::string, obs::ObsSeverity>>{
             {"fatal", obs::ObsSeverity::fatal}, {"warning", obs::ObsSeverity::warning}, {"error", obs::ObsSeverity::error},
             {"", obs::ObsSeverity::error}}) {
        e.severity = wire;
        const obs::ObsEventDraft d = obs::draftFromClientEvent(e);
        EXPECT_EQ(d.severity, severity) << wire;
        EXPECT_EQ(d.type, "sync_failure");
        // Compared as text so that the order counts too: reason was put in first, and a map sorted
        // by key would print kind before it.
        EXPECT_EQ(d.context.dump(), R"({"reason":"roster_refresh","kind":"ApiError"})");
    }
}

// The relay follows the relay client: nothing runs on a primary, a new relay runs after each change
// of role or primary, and the primary's capability is asked again.
TEST(SecondaryLogRelayKeeper, RebuildsWithTheRelayClientAndRunsOnlyAwayFromThePrimary) {
    Assembly a;
    device::InMemoryDevicePreferences prefs;
    device::DeviceRoleNotifier roles(prefs);
    device::PrimaryAddressProvider address(prefs);
    network::RosterStore roster(prefs);
    storage::InMemorySecureStore keyStore;
    network::DeviceKeypair keypair(keyStore);
    network::ApiClientInputs in;
    in.deviceId = "dev-tablet";
    in.roster = &roster;
    in.keypair = &keypair;
    network::ObsLanDioProvider relayClient(in, roles, address);
    // Holds on to every client handed to the factory, so the pointer comparison below cannot be
    // fooled by a reused address. It is declared before the keeper, whose factory writes to it.
    std::vector<std::shared_ptr<network::ApiClient>> clients;
    obs::SecondaryLogRelayKeeper keeper(*a.services, relayClient, roles, [&](std::shared_ptr<network::ApiClient> client) {
        clients.push_back(client);
        obs::SecondaryLogRelayOptions options;
        // An hour until the first poll keeps the relay from sending requests while the test runs.
        options.firstPoll = std::chrono::hours(1);
        return std::make_unique<obs::SecondaryLogRelay>(nullptr, nullptr, std::move(client), a.services->logger(),
                                                        a.services->logger()->ringStore(), std::move(options));
    });

    ASSERT_EQ(clients.size(), 1u);
    EXPECT_FALSE(keeper.running()) << "a primary answers log requests itself";
    // On a primary this starts nothing, but it is remembered: the switch to secondary below sets
    // the relay running without a second start().
    keeper.start();
    EXPECT_FALSE(keeper.running());

    a.services->primaryCapability().markSupported();
    prefs.set("primary_device_ip", "192.168.1.20");
    roles.switchToSecondary("192.168.1.20");
    // At least two, because the test does not fix how many rebuilds one switch may cause.
    ASSERT_GE(clients.size(), 2u);
    EXPECT_NE(clients.back(), clients.front()) << "the new relay talks through the rebuilt client";
    EXPECT_TRUE(keeper.running());
    // It was marked supported above, and the switch must forget that, since the answer belonged to
    // the previous primary.
    EXPECT_EQ(a.services->primaryCapability().supported(), obs::ObsPrimaryCapability::Supported::unknown);

    roles.switchToPrimary();
    EXPECT_FALSE(keeper.running());
}
