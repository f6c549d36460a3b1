// A primary linked to the stand-in cloud: at start-up it sends one heartbeat, pulls the device roster
// and refreshes the booking link at once, and its background stop ends the heartbeat and the roster
// pulls.
#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "app/platform/exit_program_service.h"
#include "boot_fixture.h"
#include "core/sync/cloud_roster_workers.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::boot;

TEST(CloudDevicesBoot, APrimaryBeatsAndPullsAtStartAndItsBackgroundStopEndsBoth) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    test::ManualTimers timers;
    test::BootEnvironment env;
    env.timers = timers.factory();
    env.appSettings["cloud_sync_endpoint"] = cloud.url();
    env.appSettings["store_id"] = link.storeId;
    const std::string token = link.deviceToken;
    env.secureStore = [token](const QString&) {
        auto store = std::make_unique<storage::InMemorySecureStore>();
        test::useCachedLanKey(*store, "shell");
        test::useCachedCertificate(*store, "shell");
        store->setDeviceToken(token);
        return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
    };
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));

    const auto arrived = [&](const char* method, const char* path) { return cloud.requestsTo(method, path).size(); };
    EXPECT_TRUE(test::waitUntil([&] { return arrived("POST", "/v1/heartbeat") == 1; }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return arrived("GET", "/v1/stores/<storeId>/devices") == 1; }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return arrived("GET", "/v1/booking/slug") == 1; }, 20000));
    const auto beat = nlohmann::json::parse(cloud.requestsTo("POST", "/v1/heartbeat")[0].body);
    EXPECT_EQ(beat["storeId"], link.storeId);
    EXPECT_EQ(beat["metrics"]["schemaVersion"], 138);
    EXPECT_EQ(beat["liveDeviceIds"], (nlohmann::json{root->serverHost()->deviceId()}));

    sync::HeartbeatScheduler* heartbeat = root->context().read(providers::heartbeatSchedulerObject);
    sync::RosterService* roster = root->context().read(providers::rosterServiceObject);
    EXPECT_TRUE(heartbeat->scheduled());
    EXPECT_TRUE(roster->scheduled());
    for (const auto& step : root->exitService()->steps())
        if (step.name == "stop-background")
            test::waitFor(step.run(), 20000);
    EXPECT_FALSE(heartbeat->scheduled());
    EXPECT_FALSE(roster->scheduled());
    test::retire(std::move(root));
}
