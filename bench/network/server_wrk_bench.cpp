// Drives the real TLS server on 127.0.0.1 with wrk: /health and one route through the whole
// chain (LAN session, action-token guard). Run through bench/network/wrk_bench.sh.

#include "core/database/app_database.h"
#include "core/network/server/api_server.h"
#include "core/network/http/server_errors.h"
#include "core/device/device_preferences.h"
#include "core/observability/obs_logger.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/pipeline_driver.h"

#include <cstdio>
#include <regex>
#include <string>
#include <thread>

using namespace glimmerpad::network;

namespace {

// Starts the server on a free local port and has wrk load it as a child process, then picks the
// throughput, latencies and error count out of the text wrk prints. A pipe that cannot be opened
// yields an empty text, and a figure that is not found becomes -1, so a failed run shows in the
// counters. The guarded route needs two tokens, which are minted once the server has started and
// passed as headers.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    pclose(pipe);
    return out;
}

double firstNumber(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (std::regex_search(text, m, std::regex(pattern)))
        return std::stod(m[1]);
    return -1;
}

// Scales by unit: 50% followed by 635us gives 0.635, and 1.2s gives 1200. The label goes into the
// regex unescaped, so it must hold no special characters.
double toMs(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(\s+([\d.]+)(us|ms|s))")))
        return -1;
    double v = std::stod(m[1]);
    return m[2] == "us" ? v / 1000 : m[2] == "s" ? v * 1000 : v;
}

void wrkAgainst(benchmark::State& state, bool guardedRoute) {

    QTemporaryDir dir;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.settings.bindAddress = "127.0.0.1";
    // Port 0 lets the system choose a free port, read back from boundPort() once the server runs.
    options.settings.port = 0;
    // Every request observed, as in the program.
    glimmerpad::device::InMemoryDevicePreferences prefs;
    options.obsLogger = glimmerpad::obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    // The route must be in the options before the host exists, but the token service comes from
    // the host. The handler therefore holds a reference to this pointer, which is set before
    // start() lets requests in.
    ActionTokenService* tokens = nullptr;
    options.extraRoutes.push_back([&tokens](Router& r) {
        r.get("/api/bench/guarded", [&tokens](HttpRequest& q) {
            return guarded(q, [&] {
                const long long staff = requirePermission(q, Permission::accessReports, *tokens);
                return HttpResponse::json(200, {{"staffId", staff}});
            });
        });
    });
    glimmerpad::db::AppDatabase database({dir.filePath("glimmerpad.db"), true});
    // Opened from a thread of its own: the main thread never waits on the store.
    std::thread([&database] { database.openAndWait(); }).join();
    ApiServerHost host(database, options);
    tokens = &host.actionTokens();
    host.server().start();
    const int port = *host.server().boundPort();
    const std::string lan = host.lanAuth().mintSession("bench-device").token;
    const std::string action = host.actionTokens().mint({Permission::accessReports}, true, 1, std::chrono::hours(12)).token;

    std::string command = "wrk -t2 -c8 -d10s --latency";
    std::string path = "/health";
    if (guardedRoute) {
        command += " -H 'Authorization: Bearer " + lan + "' -H 'X-Action-Token: " + action + "'";
        path = "/api/bench/guarded";
    }
    // With stderr merged in, wrk's own errors also reach the text printed below.
    command += " https://127.0.0.1:" + std::to_string(port) + path + " 2>&1";
    std::string output;
    for (auto _ : state)
        output = run(command);
    std::fprintf(stderr, "%s\n", output.c_str());
    state.counters["req_per_s"] = firstNumber(output, R"(Requests/sec:\s+([\d.]+))");
    state.counters["p50_ms"] = toMs(output, "50%");
    state.counters["p99_ms"] = toMs(output, "99%");
    // wrk prints this line only when there were such responses, so -1 here means none, provided
    // the other figures were found.
    state.counters["non_2xx"] = firstNumber(output, R"(Non-2xx or 3xx responses:\s+(\d+))");
}

void BM_WrkHealth(benchmark::State& state) { wrkAgainst(state, false); }
void BM_WrkGuardedRoute(benchmark::State& state) { wrkAgainst(state, true); }

} // namespace

// One iteration is a full ten-second wrk run, over which wrk gathers its own samples.
BENCHMARK(BM_WrkHealth)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WrkGuardedRoute)->Iterations(1)->Unit(benchmark::kSecond);
