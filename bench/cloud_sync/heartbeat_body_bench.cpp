// The heartbeat's body: the metrics read from the diagnostics counters and the outbox count, with 50
// live device ids, written as the accounts client sends it; beside its floor, the same body written
// from values already held in memory. Reported: the time of each per body, and their ratio (the goal:
// within 2).

#include "support/smoke.h"

#include "core/cloud/accounts_client.h"
#include "core/device/device_preferences.h"
#include "core/observability/obs_metrics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace glimmerpad;
using BeatClock = std::chrono::steady_clock;
using nlohmann::ordered_json;

// Builds the same heartbeat body in two ways and compares the time they take. The metrics object
// is loaded with known counts first, and the source reads it again for each body of the first
// loop, while the second loop writes the same numbers as literals. Both loops use one list of
// device ids made before the clock starts, and run equally often within an iteration, so their
// summed times can be divided directly.
std::vector<std::string> liveIds(int n) {
    std::vector<std::string> ids;
    // Starting at 100000 keeps the number at six digits, so the ids are equally long: the first is
    // device_100000a1b2c3d4, the fiftieth device_100049a1b2c3d4.
    for (int i = 0; i < n; ++i)
        ids.push_back("device_" + std::to_string(100000 + i) + "a1b2c3d4");
    return ids;
}

void BM_HeartbeatBodyBesideItsFloor(benchmark::State& state) {
    const int bodies = static_cast<int>(state.range(0));
    device::InMemoryDevicePreferences prefs;
    auto metrics = std::make_shared<obs::ObsMetrics>(prefs);
    // Seven errors here and one API failure below are the values that the floor writes by hand;
    // the two have to be changed together.
    for (int i = 0; i < 7; ++i)
        metrics->incErrorCount();
    metrics->incApiFailureCount();
    // The backlog and the log level come from callbacks returning constants, so no database query
    // falls into the measured time.
    obs::HeartbeatMetricsSource source(metrics, [] { return std::int64_t{42}; },
                                       [] { return obs::ObsLogLevel::normal; });
    const std::vector<std::string> ids = liveIds(50);
    double builtSeconds = 0;
    double floorSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = BeatClock::now();
        for (int i = 0; i < bodies; ++i) {
            network::HeartbeatRequest request;
            request.storeId = "store_9f8e7d6c5b4a3921";
            request.metrics = source.build();
            request.liveDeviceIds = ids;
            const std::string body = network::AccountsClient::heartbeatBody(request).dump();
            bytes = body.size();
            benchmark::DoNotOptimize(body);
        }
        const auto built = BeatClock::now();
        for (int i = 0; i < bodies; ++i) {
            // Written key by key, without the request type or the metrics source. A change to the
            // real body has to be repeated here, or the ratio compares different texts.
            ordered_json floor = ordered_json::object();
            floor["storeId"] = "store_9f8e7d6c5b4a3921";
            floor["appVersion"] = network::kAccountsAppVersion;
            ordered_json m = ordered_json::object();
            m["schemaVersion"] = 138;
            m["errorCount"] = 7;
            m["apiFailureCount"] = 1;
            m["outboxBacklog"] = 42;
            m["emergencySwitchCount"] = 0;
            m["logLevel"] = "normal";
            floor["metrics"] = std::move(m);
            floor["liveDeviceIds"] = ids;
            const std::string body = floor.dump();
            benchmark::DoNotOptimize(body);
        }
        // The middle time stamp ends the first loop and starts the second, so the two durations
        // meet without a gap.
        const auto done = BeatClock::now();
        builtSeconds += std::chrono::duration<double>(built - start).count();
        floorSeconds += std::chrono::duration<double>(done - built).count();
    }
    // Counts bodies, not iterations: 20 iterations of 2,000 make 40,000, so 0.4 s in total is 10
    // microseconds per body.
    const double n = static_cast<double>(state.iterations()) * bodies;
    state.counters["body_us"] = builtSeconds / n * 1e6;
    state.counters["floor_us"] = floorSeconds / n * 1e6;
    state.counters["ratio"] = floorSeconds > 0 ? builtSeconds / floorSeconds : 0;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HeartbeatBodyBesideItsFloor)
    ->Arg(glimmerpad::bench::sized(2000, 2))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glimmerpad::bench::runs(20));

} // namespace
