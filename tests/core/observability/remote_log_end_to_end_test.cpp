/*
 * Drives cloud commands through the primary's poll and executor and checks the outcome in three
 * places: the command's status in the cloud, the stored request and the breadcrumbs. Each test
 * queues a command and then polls by hand, so the steps run in a known order. The second device
 * has its own logger and relay and talks to the primary's pipeline in process. Uploads, polls and
 * roster pulls finish on the event loop, so the tests wait for a visible effect before they check
 * further.
 */
#include "command_rig_fixture.h"

#include "core/catalogue/catalog_fixture.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_interceptor.h"
#include "core/observability/secondary_log_relay.h"
#include "manual_timers.h"

#include <QFile>
#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using Json = nlohmann::ordered_json;

// A secondary asked for its log: the cloud's command reaches the primary's executor, the primary
// keeps a request that its local server offers the secondary's relay, the relay uploads its bundle
// there, and the poll that upload starts sends it on to the cloud.
struct SecondaryLog : ::testing::Test, CommandRig {
    // The local server gets the same log queue and request store as the rig, so a bundle accepted
    // over the LAN is what the next poll finds. CommandRig is a base class and is therefore built
    // before this member, whose callback uses its parts. Without the afterUpload hook nothing
    // would start the poll that the first test waits for.
    CatalogServer primary{[this](network::ServerDeps& deps) {
        network::ObsIntakeDeps intake;
        intake.queue = logger->queue();
        intake.remoteLogs = &remoteLogs;
        intake.poke = [] {};
        intake.afterUpload = [this] { poll->start(); };
        intake.captureEnabled = [] { return true; };
        deps.obsIntake = intake;
    }};
    // The secondary has its own directory and preferences, so its log lines cannot mix with the
    // primary's.
    TempDir sideDir;
    device::InMemoryDevicePreferences sidePrefs;
    std::shared_ptr<obs::ObsLogger> side = obs::ObsLogger::open(sideDir.path(), sidePrefs, "dev-secondary");
    obs::ObsCaptureSwitch sideCapture{sidePrefs};
    ManualTimers timers;
    // Must stay the last of these members: makeRelay() uses primary, side, sideCapture and timers,
    // and members are initialised in the order they are declared. It is also destroyed first,
    // while those are still alive.
    std::unique_ptr<obs::SecondaryLogRelay> relay = makeRelay();

    SecondaryLog() {
        // The primary's roster names the secondary.
        roster.save(*primary.fx.roster.load());
    }
    // The X-Device-Id sent here has to equal the deviceId in the queued commands and the id given
    // to the side logger, since the primary hands out and accepts a request by device.
    std::shared_ptr<network::ApiClient> lanClient() {
        network::Headers defaults;
        defaults.set("Content-Type", "application/json");
        defaults.set("X-Device-Id", "dev-secondary");
        defaults.set("Authorization", "Bearer " + primary.lanToken);
        return std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, "sha256:primary"), defaults);
    }
    // The null first argument leaves the relay without a capability object to report to. With
    // manual timers it polls only when a test calls pollOnce().
    std::unique_ptr<obs::SecondaryLogRelay> makeRelay() {
        obs::SecondaryLogRelayOptions o;
        o.random = [] { return 0.5; };
        o.timer = timers.make();
        return std::make_unique<obs::SecondaryLogRelay>(nullptr, &sideCapture, lanClient(), side, side->ringStore(),
                                                        std::move(o));
    }
};

TEST_F(SecondaryLog, TravelsThroughThePrimaryToTheCloud) {
    side->breadcrumb("nav", Json::object(), std::string("Opened the checkout"));
    // Gets the breadcrumb into the ring before the relay reads it for the bundle.
    side->flush();
    // From the first moment on: a ring segment counts from its file's time, which a test clock moved
    // ahead of the file system's would pass by.
    const std::string id = queue("upload_logs", Json{{"deviceId", "dev-secondary"}, {"fromTs", 1}});
    // This first poll only records the request for the other device. The command therefore stays
    // pending in the cloud until a bundle has arrived.
    pollOnce();
    const std::optional<obs::RemoteLogRequest> asked = remoteLogs.find(id);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->deviceId, "dev-secondary");
    EXPECT_FALSE(asked->received);
    EXPECT_TRUE(crumbed("remote_log_requested"));
    EXPECT_EQ(command(id)["status"], "pending");

    // One relay poll fetches the request and uploads the bundle. Sending it on happens in a
    // separate poll of the primary, so the end of this wait does not yet mean that the cloud has
    // it.
    test::waitFor(relay->pollOnce(), 30000);
    ASSERT_TRUE(test::waitUntil([&] { return executed.contains(id); }, 30000)) << "the upload started a poll";
    const Json bundle = bundleOf(id);
    ASSERT_TRUE(bundle.is_object());
    EXPECT_EQ(bundle["deviceId"], "dev-secondary");
    EXPECT_NE(bundle["text"].get<std::string>().find("[INFO] Opened the checkout"), std::string::npos) << bundle["text"];
    EXPECT_EQ(command(id)["status"], "uploaded");
    EXPECT_FALSE(remoteLogs.find(id)) << "the request goes with its upload";
    EXPECT_TRUE(crumbed("remote_log_uploaded"));
}

// Pins the limit to the millisecond: at an age of 86,400,000 ms the request still waits, and at
// 86,400,001 ms the command fails.
TEST_F(SecondaryLog, ARequestNoDeviceAnswersWithinADayIsGivenUp) {
    const std::string id = queue("upload_logs", Json{{"deviceId", "dev-secondary"}});
    pollOnce();
    ASSERT_TRUE(remoteLogs.find(id));
    // Moves the clock that request ages are measured with, so a day passes without waiting.
    requestClockMs += 86'400'000;
    pollOnce();
    EXPECT_EQ(command(id)["status"], "pending") << "a day is not more than a day";
    requestClockMs += 1;
    pollOnce();
    EXPECT_EQ(command(id)["status"], "failed");
    EXPECT_EQ(command(id)["error"], "device_did_not_respond");
    EXPECT_FALSE(remoteLogs.find(id));
    EXPECT_TRUE(crumbed("remote_log_expired"));
}

// A record may say "received" while its file is gone. The poll must then put the request back to
// waiting instead of sending an empty bundle or failing the command.
TEST_F(SecondaryLog, AStoredLogThatVanishedBeforeItsUploadIsAskedForAgain) {
    const std::string id = queue("upload_logs", Json{{"deviceId", "dev-secondary"}});
    pollOnce();
    // Stores the bundle directly, without the relay, so that no upload hook starts a poll before
    // the file is removed.
    ASSERT_TRUE(remoteLogs.storeBytes(id, "dev-secondary", *obs::gzipCompress("line\n", 6, 1024), 10, 20));
    ASSERT_TRUE(QFile::remove(remoteLogs.filePathFor(id)));
    pollOnce();
    const std::optional<obs::RemoteLogRequest> again = remoteLogs.find(id);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->received);
    // The range belonged to the lost bundle, so it is cleared together with the received flag.
    EXPECT_FALSE(again->actualFromTs);
    EXPECT_EQ(remoteLogs.pendingFor("dev-secondary").size(), 1u) << "the device is offered it again";
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/logs/bundle").empty());
    EXPECT_EQ(command(id)["status"], "pending");
}

// A device missing from the stored roster may simply be new, so the cloud's roster is fetched once
// before the command is refused. A refused command leaves no request behind.
TEST_F(SecondaryLog, ADeviceInNoRosterIsRefusedAfterTheRosterIsAskedAgain) {
    const std::string id = queue("upload_logs", Json{{"deviceId", "dev-stranger"}});
    pollOnce();
    EXPECT_EQ(command(id)["status"], "failed");
    EXPECT_EQ(command(id)["error"], "unknown_device");
    EXPECT_FALSE(remoteLogs.find(id));
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/stores/<storeId>/devices").size(), 1u) << "the roster was asked once";
    EXPECT_TRUE(crumbed("remote_log_rejected"));
}

// Without a stored roster the device is looked for in the cloud's; a pull that outlasts its limit
// leaves the command for a later poll.
TEST_F(SecondaryLog, ARosterPullThatOutlastsItsLimitLeavesTheCommandForLater) {
    prefs.remove("device_roster_cache");
    ASSERT_FALSE(roster.load());
    // The answer takes 1500 ms and the executor below waits 1 ms, so the limit is sure to pass
    // first.
    standin::ScriptedAnswer slow;
    slow.method = "GET";
    slow.path = "/v1/stores/<storeId>/devices";
    slow.status = 503;
    slow.delay = std::chrono::milliseconds(1500);
    cloud.script(slow);
    const std::unique_ptr<obs::CommandExecutor> hurried = makeExecutor(std::chrono::milliseconds(1));
    const std::string id = queue("upload_logs", Json{{"deviceId", "dev-secondary"}});
    // Repeats the queued command's id and arguments, because dispatch() is called directly here
    // and the cloud's copy is checked afterwards.
    const obs::ObsCommand asked{id, "upload_logs", Json{{"deviceId", "dev-secondary"}}};
    test::waitFor(hurried->dispatch({asked}), 30000);
    EXPECT_TRUE(crumbed("roster_refresh_timeout"));
    EXPECT_FALSE(remoteLogs.find(id)) << "no roster to find the device in";
    EXPECT_EQ(command(id)["status"], "pending");
    // Not being marked as executed is what lets a later poll take the command up again.
    EXPECT_FALSE(executed.contains(id));
    // The pull ends (refused) before the test does.
    ASSERT_TRUE(test::waitUntil([&] { return rosterReports == 1; }, 10000));
    // Lets the remaining event handlers run while the objects they use still exist.
    test::drainEvents();
}

// While verbose, the primary's own LAN requests carry their bodies into its log, secrets masked.
TEST_F(SecondaryLog, AVerboseLogShowsRequestBodiesWithThePinMasked) {
    // The level is set with an end time, so that time has to lie ahead of the system clock.
    const std::int64_t hourAhead = obs::systemNowMs() + 3600 * 1000;
    queue("set_log_level", Json{{"level", "verbose"}, {"untilTs", hourAhead}});
    pollOnce();
    ASSERT_EQ(logger->level(), obs::ObsLogLevel::verbose);
    network::ApiClient own(std::make_shared<network::InProcessTransport>(primary.pipeline, "sha256:primary"));
    // The interceptor has to be in place before the request is sent, since it is what writes the
    // body to the log.
    own.addInterceptor(std::make_shared<obs::ObsInterceptor>(logger, std::set<std::string>()));
    try {
        test::waitFor(own.send(network::ApiClient::make("POST", "/api/staff/auth", Json{{"pin", "4821"}})));
    } catch (const network::ApiError&) {
        // Refused here: the breadcrumb is what counts.
    }
    logger->flush();
    // Without a deviceId the command means the primary's own log, so a single poll both builds and
    // sends the bundle.
    const std::string id = queue("upload_logs", Json{{"fromTs", 1}});
    pollOnce();
    const std::string text = bundleOf(id)["text"].get<std::string>();
    EXPECT_NE(text.find(R"(POST /api/staff/auth)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(body={"pin":"***"})"), std::string::npos) << text;
    // Searches the whole text, not just the body, so the PIN cannot have slipped in through
    // another line.
    EXPECT_EQ(text.find("4821"), std::string::npos) << text;
}

} // namespace
} // namespace glimmerpad::test
