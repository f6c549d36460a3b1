// A primary linked to the stand-in cloud runs the cloud's diagnostic commands from the last step of
// its cloud tick: a log asked of it reaches the cloud, and a level change is acknowledged.
#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "boot_fixture.h"
#include "core/cloud_sync/cloud_tick.h"
#include "fakes/standin_cloud.h"
#include "manual_timers.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::boot;
using Json = nlohmann::ordered_json;

TEST(DiagnosticsBoot, TheCloudTicksLastStepRunsTheCloudsCommands) {
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore();
    test::ManualTimers timers;
    test::BootEnvironment env;
    env.timers = timers.factory();
    env.appSettings["cloud_sync_endpoint"] = cloud.url();
    env.appSettings["store_id"] = link.storeId;
    const std::string token = link.deviceToken;
    // The factory owns a copy of the token and builds a new store on each call, with the cached
    // key and certificate already in it.
    env.secureStore = [token](const QString&) {
        auto store = std::make_unique<storage::InMemorySecureStore>();
        test::useCachedLanKey(*store, "shell");
        test::useCachedCertificate(*store, "shell");
        store->setDeviceToken(token);
        return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
    };
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));

    const std::string commands = cloud.url() + "/standin/diagnostics/" + link.storeId + "/commands";
    const auto queued = test::cloudCall("POST", commands, R"({"type": "upload_logs", "commandId": "cmd-log"})");
    ASSERT_EQ(queued.status, 201) << queued.body;
    ASSERT_EQ(test::cloudCall("POST", commands, R"({"type": "set_log_level", "commandId": "cmd-level",
                                                     "params": {"level": "normal"}})")
                  .status,
              201);
    const auto steps = root->context().read(providers::cloudTickSteps);
    ASSERT_TRUE(steps->commandPoll) << "the tick's last step is filled";
    // The call does not hand back the outcome, so the cloud's state is polled below.
    steps->commandPoll();
    const auto state = [&] {
        return Json::parse(test::cloudCall("GET", cloud.url() + "/standin/diagnostics/" + link.storeId).body);
    };
    // Index 1 is the level command, queued second. Once it is acknowledged the log upload must be
    // done too, since the test relies on commands being run in the order they were queued.
    ASSERT_TRUE(test::waitUntil([&] { return state()["commands"][1]["status"] == "acked"; }, 30000));
    // One snapshot serves the checks that follow, so they all describe the same moment.
    const Json seen = state();
    EXPECT_EQ(seen["commands"][0]["status"], "uploaded");
    ASSERT_EQ(seen["bundles"].size(), 1u);
    EXPECT_EQ(seen["bundles"][0]["commandId"], "cmd-log");
    EXPECT_EQ(seen["bundles"][0]["deviceId"], root->serverHost()->deviceId());
    EXPECT_FALSE(seen["bundles"][0]["text"].get<std::string>().empty()) << "the primary's own start-up is in its log";
    // The root is retired while the cloud, timers and environment it was built from still exist.
    test::retire(std::move(root));
}
