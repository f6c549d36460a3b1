#include "command_rig_fixture.h"

#include "core/observability/obs_log_level_store.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using Json = nlohmann::ordered_json;

struct CommandExecution : ::testing::Test, CommandRig {};

// Each command as the cloud sends it, run by one poll, and what the cloud and the device show after.
TEST_F(CommandExecution, EachCommandTypeEndsAsTheCloudAndTheDeviceShow) {
    const std::int64_t hourAhead = obs::systemNowMs() + 3600 * 1000;
    logger->breadcrumb("api", Json{{"method", "GET"}}, std::string("Opened the ticket list"));
    logger->flush();
    // A LAN session of a device the roster keeps, and of one it no longer has.
    enrol("dev-kept");
    const std::string kept = lan.mintSession("dev-kept").token;
    const std::string gone = lan.mintSession("dev-gone").token;

    struct Case {
        const char* name;
        const char* type;
        Json params;
        const char* status;   // as the stand-in shows the command after one poll
        const char* error;    // nullptr: none
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        // From the first moment on: a ring segment counts from its file's time, which a test clock
        // moved ahead of the file system's would pass by.
        {"own log", "upload_logs", Json{{"fromTs", 1}}, "uploaded", nullptr,
         [&] {
             EXPECT_TRUE(command(executed.ids().back())["acks"].empty()) << "the bundle settles it, no acknowledgement";
         }},
        {"verbose for an hour", "set_log_level", Json{{"level", "verbose"}, {"untilTs", hourAhead}}, "acked", nullptr,
         [&] { EXPECT_EQ(logger->level(), obs::ObsLogLevel::verbose); }},
        {"verbose that already ended", "set_log_level", Json{{"level", "verbose"}, {"untilTs", 1000}}, "acked", nullptr,
         [&] { EXPECT_EQ(logger->level(), obs::ObsLogLevel::normal); }},
        {"verbose without an end", "set_log_level", Json{{"level", "verbose"}}, "failed", "unsupported level",
         [&] { EXPECT_EQ(logger->level(), obs::ObsLogLevel::normal); }},
        {"capture as text", "set_obs_capture", Json{{"enabled", "true"}}, "failed", "invalid_params",
         [&] { EXPECT_TRUE(capture.enabled()); }},
        {"capture as it is", "set_obs_capture", Json{{"enabled", true}}, "acked", nullptr,
         [&] { EXPECT_FALSE(crumbed("capture_switch_changed")); }},
        {"capture off", "set_obs_capture", Json{{"enabled", false}}, "acked", nullptr,
         [&] {
             EXPECT_FALSE(capture.enabled());
             EXPECT_TRUE(crumbed("capture_switch_changed"));
         }},
        {"roster changed", "roster_changed", Json::object(), "acked", nullptr,
         [&] {
             EXPECT_EQ(lan.sessionDeviceId(kept), "dev-kept");
             EXPECT_FALSE(lan.sessionDeviceId(gone)) << "a device the roster no longer has is let go";
         }},
        {"unknown type", "reboot_everything", Json::object(), "failed", "unsupported command type", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = queue(c.type, c.params);
        pollOnce();
        const Json seen = command(id);
        EXPECT_EQ(seen["status"], c.status);
        EXPECT_EQ(seen["error"], c.error ? Json(c.error) : Json(nullptr));
        EXPECT_TRUE(executed.contains(id)) << "finished on this device";
        c.check();
    }
    const Json bundle = bundleOf(executed.ids().front());
    ASSERT_TRUE(bundle.is_object());
    EXPECT_EQ(bundle["deviceId"], store.deviceId);
    EXPECT_NE(bundle["text"].get<std::string>().find("[INFO] Opened the ticket list"), std::string::npos)
        << bundle["text"];
}

TEST_F(CommandExecution, AnAcknowledgementTheCloudDidNotConfirmRunsAgainAtTheNextPoll) {
    const std::string id = queue("set_log_level", Json{{"level", "normal"}});
    cloud.script("POST", "/v1/commands/ack", 503, R"({"error": "busy"})");
    pollOnce();
    EXPECT_EQ(command(id)["status"], "pending");
    EXPECT_FALSE(executed.contains(id));
    pollOnce();
    EXPECT_EQ(command(id)["status"], "acked");
    EXPECT_EQ(command(id)["acks"].size(), 1u);
    EXPECT_TRUE(executed.contains(id));
    pollOnce();
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/commands/ack").size(), 2u) << "a finished command is not run again";
}

// A roster the cloud could not give is no refresh: the command stays pending for the next poll, and
// only a roster read from the cloud ends a removed device's sessions.
TEST_F(CommandExecution, ARosterChangeTheCloudCouldNotServeRunsAgainAtTheNextPoll) {
    enrol("dev-kept");
    const std::string kept = lan.mintSession("dev-kept").token;
    const std::string gone = lan.mintSession("dev-gone").token;
    const std::string id = queue("roster_changed");
    cloud.script("GET", "/v1/stores/" + store.storeId + "/devices", 503, R"({"error": "busy"})");
    pollOnce();
    EXPECT_EQ(command(id)["status"], "pending");
    EXPECT_TRUE(command(id)["acks"].empty());
    EXPECT_FALSE(executed.contains(id));
    pollOnce();
    EXPECT_EQ(command(id)["status"], "acked");
    EXPECT_TRUE(executed.contains(id));
    EXPECT_EQ(lan.sessionDeviceId(kept), "dev-kept");
    EXPECT_FALSE(lan.sessionDeviceId(gone));
}

// A command twice in one batch runs again only when its first run left it unfinished.
TEST_F(CommandExecution, ACommandTwiceInABatchRunsAgainOnlyWhenItIsNotFinished) {
    const std::string id = queue("reboot_everything");
    const obs::ObsCommand twice{id, "reboot_everything", Json::object()};
    test::waitFor(executor->dispatch({twice, twice}), 30000);
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/commands/ack").size(), 1u) << "finished at its first run";

    const std::string other = queue("reboot_everything");
    standin::ScriptedAnswer busy;
    busy.method = "POST";
    busy.path = "/v1/commands/ack";
    busy.status = 503;
    busy.times = 2;
    cloud.script(busy);
    const obs::ObsCommand unconfirmed{other, "reboot_everything", Json::object()};
    test::waitFor(executor->dispatch({unconfirmed, unconfirmed}), 30000);
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/commands/ack").size(), 3u) << "unfinished, so run again";
    EXPECT_FALSE(executed.contains(other));
    EXPECT_EQ(command(other)["status"], "pending");
}

TEST_F(CommandExecution, TheTwoHundredAndFirstFinishedIdPushesOutTheOldest) {
    for (int i = 1; i <= 201; ++i)
        executed.add("cmd-" + std::to_string(i));
    executed.add("cmd-150");   // a known id changes nothing
    const std::vector<std::string> ids = executed.ids();
    ASSERT_EQ(ids.size(), 200u);
    EXPECT_EQ(ids.front(), "cmd-2");
    EXPECT_EQ(ids.back(), "cmd-201");
    EXPECT_FALSE(executed.contains("cmd-1"));
}

// An upload the cloud refuses every time is tried again no sooner than 1, 2, 4 ... 60 minutes after
// each failure, and the eighth failure gives up with "upload_failed".
TEST_F(CommandExecution, AnUploadThatKeepsFailingPausesLongerEachTimeThenGivesUp) {
    standin::ScriptedAnswer refuse;
    refuse.method = "POST";
    refuse.path = "/v1/logs/bundle";
    refuse.status = 400;
    refuse.body = R"({"error": "invalid_bundle"})";
    refuse.times = std::nullopt;
    cloud.script(refuse);
    const std::string id = queue("upload_logs");
    const auto tries = [&] { return cloud.requestsTo("POST", "/v1/logs/bundle").size(); };

    pollOnce();
    ASSERT_EQ(tries(), 1u);
    const std::vector<int> pausesMinutes = {1, 2, 4, 8, 16, 32, 60};
    for (std::size_t i = 0; i < pausesMinutes.size(); ++i) {
        SCOPED_TRACE(pausesMinutes[i]);
        nowMs += pausesMinutes[i] * 60'000 - 1000;
        pollOnce();
        EXPECT_EQ(tries(), i + 1) << "not before its pause is over";
        nowMs += 1000;
        pollOnce();
        EXPECT_EQ(tries(), i + 2);
    }
    const Json seen = command(id);
    EXPECT_EQ(seen["status"], "failed");
    EXPECT_EQ(seen["error"], "upload_failed");
    EXPECT_TRUE(executed.contains(id));
    EXPECT_TRUE(crumbed("upload_gave_up"));
    EXPECT_FALSE(executor->failureOf(id));
    nowMs += 3600'000;
    pollOnce();
    EXPECT_EQ(tries(), 8u);
}

TEST_F(CommandExecution, ThePollAsksNothingWithoutTheCloudSettingsNorWhileAnotherRuns) {
    queue("set_log_level", Json{{"level", "normal"}});
    for (const char* missing : {"endpoint", "storeId", "deviceToken"}) {
        SCOPED_TRACE(missing);
        obs::ObsCloudSettings lacking = settings;
        const obs::SettingSource none = obs::immediateSetting([] { return std::optional<std::string>(); });
        if (std::string(missing) == "endpoint")
            lacking.endpoint = none;
        else if (std::string(missing) == "storeId")
            lacking.storeId = none;
        else
            lacking.deviceToken = none;
        obs::CommandPoll::Inputs in;
        in.client = client;
        in.cloud = lacking;
        in.executor = executor.get();
        in.logger = logger;
        obs::CommandPoll partial(std::move(in));
        test::waitFor(partial.run());
        EXPECT_FALSE(test::waitFor(obs::acknowledgeCommand(client, lacking, logger, "cmd-x", "acked", std::nullopt)));
    }
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/commands/poll").empty());
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/commands/ack").empty());

    // Two polls at once: the second returns at once without asking.
    QCoro::Task<> first = poll->run();
    EXPECT_TRUE(poll->running());
    test::waitFor(poll->run());
    test::waitFor(std::move(first), 30000);
    EXPECT_FALSE(poll->running());
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/commands/poll").size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
