#pragma once

// The primary's diagnostic commands over the stand-in cloud: the executor, the log bundles it
// uploads, the roster it refreshes and the poll that feeds it, as start-up builds them, with a
// clock the test moves by hand for the retries.

#include "core/device/device_preferences.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/observability/capture_switch.h"
#include "core/observability/command_executor.h"
#include "core/observability/command_poll.h"
#include "core/observability/log_bundle.h"
#include "core/observability/obs_client.h"
#include "core/observability/obs_logger.h"
#include "core/observability/remote_log_request_store.h"
#include "core/storage/secure_credential_store.h"
#include "core/sync/cloud_roster_workers.h"
#include "core/sync/roster_command.h"
#include "device_keys.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

struct CommandRig {
    using Json = nlohmann::ordered_json;

    TempDir dir;
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    std::int64_t nowMs = obs::systemNowMs();   // the executor's clock for its retries
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<obs::ObsLogger> logger = obs::ObsLogger::open(dir.path(), prefs, store.deviceId);
    obs::ObsCaptureSwitch capture{prefs};
    obs::ExecutedCommandStore executed{prefs};
    std::int64_t requestClockMs = obs::systemNowMs();   // the remote log requests' clock
    obs::RemoteLogRequestStore remoteLogs{prefs, dir.file("obs/remote_logs"), [this] { return requestClockMs; }};
    storage::InMemorySecureStore secrets;
    bool keyed = (useCachedLanKey(secrets, "command-rig-primary"), true);
    network::DeviceKeypair keypair{secrets};
    network::RosterStore roster{prefs};
    network::LanAuthService lan{keypair, roster, ""};
    std::shared_ptr<obs::ObsClient> client = std::make_shared<obs::ObsClient>();
    obs::ObsCloudSettings settings = cloudSettings();
    int rosterReports = 0;   // the roster service's failures
    std::unique_ptr<sync::RosterService> rosters = makeRosters();
    std::unique_ptr<obs::BundleUploader> uploader = makeUploader();
    std::unique_ptr<obs::CommandExecutor> executor = makeExecutor();
    std::unique_ptr<obs::CommandPoll> poll = makePoll();

    obs::ObsCloudSettings cloudSettings() {
        obs::ObsCloudSettings s;
        s.endpoint = obs::immediateSetting([url = cloud.url()] { return std::optional<std::string>(url); });
        s.storeId = obs::immediateSetting([id = store.storeId] { return std::optional<std::string>(id); });
        s.deviceToken = obs::immediateSetting([token = store.deviceToken] { return std::optional<std::string>(token); });
        return s;
    }
    static sync::CloudTextSource fixed(std::string value) {
        return [value] {
            return [](std::string v) -> QCoro::Task<std::optional<std::string>> { co_return v; }(value);
        };
    }
    std::unique_ptr<sync::RosterService> makeRosters() {
        sync::RosterService::Inputs in;
        in.accounts = std::make_shared<network::AccountsClient>();
        in.roster = &roster;
        in.storeId = fixed(store.storeId);
        in.deviceToken = fixed(store.deviceToken);
        in.endpoint = fixed(cloud.url());
        in.report = [this](const network::ClientEvent&) { ++rosterReports; };
        return std::make_unique<sync::RosterService>(std::move(in));
    }
    std::unique_ptr<obs::BundleUploader> makeUploader() {
        obs::BundleUploader::Inputs in;
        in.ring = logger->ringStore();
        in.client = client;
        in.cloud = settings;
        in.deviceId = store.deviceId;
        return std::make_unique<obs::BundleUploader>(std::move(in));
    }
    std::unique_ptr<obs::CommandExecutor> makeExecutor(std::chrono::milliseconds rosterLimit = std::chrono::seconds(15)) {
        obs::CommandExecutor::Inputs in;
        in.rosterRefreshLimit = rosterLimit;
        in.acknowledge = [c = client, s = settings, l = logger](std::string id, std::string status,
                                                                std::optional<std::string> error) {
            return obs::acknowledgeCommand(c, s, l, std::move(id), std::move(status), std::move(error));
        };
        in.captureSwitch = &capture;
        in.executed = &executed;
        in.secondaryIds = [this] { return sync::rosterSecondaryIds(roster); };
        in.levels = logger->logLevelStore();
        in.logger = logger;
        in.remoteLogs = &remoteLogs;
        in.refreshRoster = [this] {
            sync::RosterService* service = rosters.get();
            return sync::refreshRosterForCommand([service] { return service->pull(); }, &roster, &lan, logger);
        };
        in.deviceId = store.deviceId;
        obs::BundleUploader* up = uploader.get();
        in.upload = [up](std::string id, std::optional<std::int64_t> fromTs) { return up->upload(std::move(id), fromTs); };
        in.uploadPrebuilt = [up](std::string id, std::string device, std::optional<std::int64_t> fromTs, QByteArray bytes,
                                 std::optional<std::int64_t> toTs) {
            return up->uploadPrebuilt(std::move(id), std::move(device), fromTs, std::move(bytes), toTs);
        };
        in.clock = [this] { return nowMs; };
        return std::make_unique<obs::CommandExecutor>(std::move(in));
    }
    std::unique_ptr<obs::CommandPoll> makePoll() {
        obs::CommandPoll::Inputs in;
        in.client = client;
        in.cloud = settings;
        in.executor = executor.get();
        in.logger = logger;
        return std::make_unique<obs::CommandPoll>(std::move(in));
    }

    // The stand-in's inspection of the store.
    std::string inspection(const std::string& tail = {}) const {
        return cloud.url() + "/standin/diagnostics/" + store.storeId + tail;
    }
    std::string queue(const std::string& type, Json params = Json::object()) {
        const auto answer =
            cloudCall("POST", inspection("/commands"), Json{{"type", type}, {"params", params}}.dump());
        EXPECT_EQ(answer.status, 201) << answer.body;
        return Json::parse(answer.body).value("commandId", "");
    }
    Json diagnostics() {
        const auto answer = cloudCall("GET", inspection());
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Json::parse(answer.body);
    }
    Json command(const std::string& id) {
        const Json seen = diagnostics();
        for (const Json& c : seen["commands"])
            if (c["commandId"] == id)
                return c;
        return Json();
    }
    Json bundleOf(const std::string& id) {
        const Json seen = diagnostics();
        for (const Json& b : seen["bundles"])
            if (b["commandId"] == id)
                return b;
        return Json();
    }
    void pollOnce() { test::waitFor(poll->run(), 30000); }
    bool crumbed(const std::string& note) const {
        for (const auto& crumb : logger->recentBreadcrumbs())
            if (crumb.contains("data") && crumb["data"].value("note", "") == note)
                return true;
        return false;
    }
    // A device of the store in the stand-in's roster.
    void enrol(const std::string& deviceId) {
        const auto answer = cloudCall("POST", cloud.url() + "/standin/roster/" + store.storeId + "/devices",
                                      Json{{"deviceId", deviceId}, {"publicKey", "key-" + deviceId}, {"role", "secondary"}}.dump());
        ASSERT_LT(answer.status, 300) << answer.body;
    }
};

} // namespace glimmerpad::test
