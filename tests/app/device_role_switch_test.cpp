// A device that started as a secondary becomes the store's primary while the program runs, through
// the device role controller the settings publish, against the stand-in cloud: with or without a
// cloud store, with a former primary's rows waiting, with the cloud's data of a newer schema, and
// with a store to restore. After a switch the program's one API client reaches the device's own
// server.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "boot_fixture.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/server/api_server.h"
#include "fakes/standin_cloud.h"
#include "features/settings/data/device_role_controller.h"
#include "features/settings/presentation/settings_module.h"
#include "manual_timers.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::boot;
using nlohmann::ordered_json;

namespace glimmerpad::settings {
// A state as a failed expectation shows it.
inline void PrintTo(const DeviceRoleSwitchState& s, std::ostream* out) {
    *out << "{busy " << s.busy << ", error " << s.error.value_or("-") << ", done " << s.done.value_or("-") << "}";
}
} // namespace glimmerpad::settings

namespace {

struct SwitchingSecondary {
    test::StandinCloud cloud;
    test::StandinCloud::Store link = cloud.createStore();
    test::ManualTimers timers;
    test::BootEnvironment env;
    std::unique_ptr<CompositionRoot> root;

    explicit SwitchingSecondary(bool linked) {
        env.timers = timers.factory();
        env.prefs->set("device_role", "secondary");
        env.prefs->set("primary_device_ip", "127.0.0.9");
        env.appSettings["cloud_sync_endpoint"] = cloud.url();
        if (!linked)
            return;
        env.appSettings["store_id"] = link.storeId;
        env.appSettings["onboarding_complete"] = "true";
        const std::string token = link.deviceToken;
        env.secureStore = [token](const QString&) {
            auto store = std::make_unique<storage::InMemorySecureStore>();
            test::useCachedLanKey(*store, "shell");
            test::useCachedCertificate(*store, "shell");
            store->setDeviceToken(token);
            return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
        };
    }
    ~SwitchingSecondary() { test::retire(std::move(root)); }

    bool start() {
        root = std::make_unique<CompositionRoot>(env.environment());
        return test::waitFor(root->start(), 30000);
    }
    settings::DeviceRoleController& controller() const { return *root->context().read(providers::deviceRoleController); }
    bool serving() const { return root->serverHost()->server().boundPort().has_value(); }
    std::string storedRole() const { return env.prefs->get("device_role").value_or(""); }
    bool restoring() const { return root->context().read(providers::restoreInProgress)->isSet(); }
    std::size_t cloudCalls(const char* method, const char* path) { return cloud.requestsTo(method, path).size(); }
    // What the program's one client gets from the server it aims at now.
    network::ApiReply ask(const std::string& path) const {
        const std::shared_ptr<network::ApiClient> client = root->networkProviders()->apiClientProvider().client();
        return test::waitFor(client->get(path), 20000);
    }
    void standin(const std::string& tail, const ordered_json& body) {
        const auto answer = test::cloudCall("POST", cloud.url() + "/standin/restore/" + link.storeId + tail, body.dump());
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    void sql(std::string statement) {
        test::waitFor(root->database()->run([statement](db::AppDatabase& db) { db.execute(statement); }));
    }
};

} // namespace

TEST(DeviceRoleSwitch, ASecondaryBecomesPrimaryAsItsCloudLinkAndItsRowsAllow) {
    struct Case {
        const char* name;
        bool linked;
        std::function<void(SwitchingSecondary&)> before;
        settings::DeviceRoleSwitchState outcome;
        bool cloudCalled;
    };
    const Case cases[] = {
        {"no cloud store: no cloud call", false, [](SwitchingSecondary&) {}, {false, std::nullopt, "primary"}, false},
        {"a former primary's rows and no choice", true,
         [](SwitchingSecondary& d) {
             d.sql("INSERT INTO sync_outbox (table_name, row_pk, op, changed_at) VALUES ('categories', '1', 'upsert', 1)");
             d.sql("INSERT INTO app_settings (key, value) VALUES ('unsynced_primary_max_seq', '1000000')");
         },
         {false, "unsynced_rows_pending", std::nullopt}, false},
        {"the cloud's data of schema 139", true,
         [](SwitchingSecondary& d) { d.standin("/scripts", ordered_json{{"schemaVersion", 139}}); },
         {false, "restore_blocked_schema_too_new", std::nullopt}, true},
        {"a store to restore", true,
         [](SwitchingSecondary& d) {
             d.standin("/rows", ordered_json{{"rows", {{{"table", "categories"},
                                                         {"pk", "7"},
                                                         {"payload", {{"id", 7}, {"name", "Nails"}, {"type", "service"}}}}}}});
         },
         {false, std::nullopt, "primary"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchingSecondary device(c.linked);
        ASSERT_TRUE(device.start());
        ASSERT_FALSE(device.serving());
        c.before(device);
        test::waitFor(device.controller().becomePrimary(), 30000);
        EXPECT_EQ(device.controller().state(), c.outcome);
        const bool switched = c.outcome.done.has_value();
        EXPECT_EQ(device.serving(), switched);
        // A secondary whose primary does not answer may have become an emergency buffer meanwhile:
        // either way it is no primary unless the switch went through.
        EXPECT_EQ(device.storedRole() == "primary", switched) << device.storedRole();
        EXPECT_FALSE(device.restoring());
        EXPECT_EQ(device.cloudCalls("POST", "/v1/stores/<storeId>/primary-cert") > 0, c.cloudCalled);
        EXPECT_EQ(device.cloudCalls("GET", "/v1/restore/rows") > 0, c.cloudCalled);
        if (!switched)
            continue;
        // The program's one client now aims at the device's own server, on the port it bound.
        const network::ApiReply settings = device.ask("/api/settings");
        EXPECT_EQ(settings.status, 200);
        if (c.linked) {
            const network::ApiReply categories = device.ask("/api/categories");
            ASSERT_EQ(categories.status, 200) << categories.body;
            EXPECT_NE(categories.body.find("Nails"), std::string::npos) << "the store came from the cloud";
        }
    }
}
