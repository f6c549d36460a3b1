// A cloud report launch as a device asks it: the cloud reports repository over the device's API
// client, through the in-process primary's pipeline, whose web-launch route asks the stand-in cloud
// (over loopback) for a one-time address on its dashboard. Beside it, its floor: the primary's
// web-launch route called directly by the same client with the same request, its answer taken as it
// comes. What the launch adds is the reading of the answer, the check of its address against the
// device's own dashboard origin and the launch's overall time limit; it should stay within 1.2x of
// its floor. The two run in turn, each first in every other iteration.
// Counters: launch_ms and floor_ms (means), their medians, and the ratios of the means and of the
// medians (the medians are the steadier on a busy machine).

#include "support/await_task.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/reporting/data/cloud_reports_repository.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/reports/reports_module.h"
#include "standin_cloud/standin_modules.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace glimmerpad;
using Clock = std::chrono::steady_clock;

// A manager's device: its LAN session and an action token that may open the reports.
struct ManagerDeviceTransport final : network::HttpTransport {
    std::shared_ptr<network::InProcessTransport> inner;
    std::string session;
    std::string actionToken;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiRequest own = request;
        own.headers.set("Authorization", "Bearer " + session);
        own.headers.set("X-Action-Token", actionToken);
        network::ApiReply reply = co_await inner->send(own);
        co_return reply;
    }
};

struct LaunchRig {
    QTemporaryDir cloudDir;
    QTemporaryDir primaryDir;
    std::unique_ptr<standin::StandinServer> cloud;
    std::string dashboard;
    std::string storeId;
    std::string deviceToken;
    db::AppDatabase database{{primaryDir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> primary;
    std::shared_ptr<ManagerDeviceTransport> transport = std::make_shared<ManagerDeviceTransport>();
    std::shared_ptr<network::ApiClient> client;
    std::unique_ptr<reporting::CloudReportsRepository> repository;

    LaunchRig() {
        standin::StandinOptions options;
        options.dataDirectory = cloudDir.path().toStdString();
        options.port = 0;
        options.console = [](const std::string&) {};
        cloud = std::make_unique<standin::StandinServer>(std::move(options), standin::standinModules(0, true));
        cloud->start();
        dashboard = dynamic_cast<standin::ReportsModule&>(*cloud->module("reports")).dashboardOrigin();
        cloud->onStateThread([&](standin::StandinContext& c) {
            storeId = c.createStore("Bench Salon", std::nullopt, false).id;
            deviceToken = c.addDevice(storeId, std::nullopt).deviceToken;
        });

        database.connection();
        network::CloudBridgeDeps link;
        link.endpoint = [url = cloud->baseUrl()] { return std::optional<std::string>(url); };
        link.storeId = [id = storeId] { return std::optional<std::string>(id); };
        link.deviceToken = [token = deviceToken] { return std::optional<std::string>(token); };
        link.uploadEnabled = [] { return true; };
        link.dashboardAddress = dashboard;
        network::ApiServerOptions serverOptions;
        serverOptions.dataDirectory = primaryDir.path();
        serverOptions.obsLogger = obs::ObsLogger::open(primaryDir.path(), prefs, "dev-bench");
        serverOptions.cloudBridges = link;
        primary = std::make_unique<network::ApiServerHost>(database, serverOptions);
        const auto deps = primary->server().deps();
        transport->inner = std::make_shared<network::InProcessTransport>(network::buildPipeline(deps), "sha256:bench");
        transport->session = primary->lanAuth().mintSession(deps.deviceId).token;
        transport->actionToken =
            primary->actionTokens()
                .mint({network::Permission::accessReports}, true, 1, std::chrono::seconds(43200))
                .token;
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        client = std::make_shared<network::ApiClient>(transport, headers);
        repository = std::make_unique<reporting::CloudReportsRepository>(client, utils::parseDashboardOrigin(dashboard));
    }

    // The floor: the same request through the same client, its answer as it comes.
    std::size_t launchDirectly() {
        network::ApiRequest request = network::ApiClient::make(
            "POST", "/api/reports/web-launch", nlohmann::ordered_json{{"reportView", "sales"}, {"locale", "en"}});
        request.setFlag("noEmergencyBuffer");
        request.receiveTimeout = std::chrono::milliseconds(reporting::CloudReportsRepository::kLaunchReceiveLimit);
        const network::ApiReply reply = bench::await(client->send(std::move(request)));
        if (reply.status != 200)
            throw std::runtime_error("web-launch answered " + std::to_string(reply.status) + ": " + reply.body);
        return reply.body.size();
    }
    std::size_t launch() {
        const reporting::CloudLaunch launched = bench::await(repository->launch(utils::CloudReportView::sales, "en"));
        return static_cast<std::size_t>(launched.launchUrl.fragment().size());
    }
};

void BM_CloudReportLaunchBesideTheRouteCalledDirectly(benchmark::State& state) {
    LaunchRig rig;
    // The first of each: the dashboard's certificate and the loopback connections are made once.
    benchmark::DoNotOptimize(rig.launchDirectly());
    benchmark::DoNotOptimize(rig.launch());
    std::vector<double> launchMillis, floorMillis;
    bool launchFirst = false;
    for (auto _ : state) {
        launchFirst = !launchFirst;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isLaunch = (turn == 0) == launchFirst;
            const auto start = Clock::now();
            benchmark::DoNotOptimize(isLaunch ? rig.launch() : rig.launchDirectly());
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (isLaunch ? launchMillis : floorMillis).push_back(ms);
        }
    }
    double launchSum = 0, floorSum = 0;
    for (double ms : launchMillis)
        launchSum += ms;
    for (double ms : floorMillis)
        floorSum += ms;
    const double n = static_cast<double>(std::max<std::size_t>(launchMillis.size(), 1));
    state.counters["launch_ms"] = launchSum / n;
    state.counters["floor_ms"] = floorSum / n;
    const double launchMedian = bench::percentileMillis(launchMillis, 50);
    const double floorMedian = bench::percentileMillis(floorMillis, 50);
    state.counters["launch_p50_ms"] = launchMedian;
    state.counters["floor_p50_ms"] = floorMedian;
    state.counters["ratio"] = floorSum > 0 ? launchSum / floorSum : 0;
    state.counters["p50_ratio"] = floorMedian > 0 ? launchMedian / floorMedian : 0;
}
BENCHMARK(BM_CloudReportLaunchBesideTheRouteCalledDirectly)
    ->Iterations(bench::runs(1000))
    ->Unit(benchmark::kMillisecond);

} // namespace
