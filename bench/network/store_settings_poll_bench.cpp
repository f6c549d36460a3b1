// A device's poll of the store settings with If-None-Match, answered 304 through the whole
// pipeline as the program builds it: request observation, LAN session, router, handler, store.

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace glimmerpad::network;

namespace {

void BM_StoreSettingsPoll304(benchmark::State& state) {

    QTemporaryDir dir;
    // The benchmark's thread is the store thread: the pipeline runs here, as it does on the store's.
    glimmerpad::db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    database.connection();
    glimmerpad::device::InMemoryDevicePreferences prefs;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = glimmerpad::obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    ApiServerHost host(database, options);
    auto pipeline = buildPipeline(host.server().deps());
    const std::string lan = host.lanAuth().mintSession("bench-device").token;

    HttpRequest first;
    first.method = "GET";
    first.path = "/api/store-settings";
    first.headers.set("Authorization", "Bearer " + lan);
    const std::string tag = glimmerpad::bench::handleThroughPipeline(*pipeline, first).headers.value("ETag");

    int notModified = 0;
    for (auto _ : state) {
        HttpRequest poll;
        poll.method = "GET";
        poll.path = "/api/store-settings";
        poll.headers.set("Authorization", "Bearer " + lan);
        poll.headers.set("If-None-Match", tag);
        poll.remoteAddress = "192.168.1.20";
        notModified += glimmerpad::bench::handleThroughPipeline(*pipeline, poll).status == 304;
    }
    if (notModified != static_cast<int>(state.iterations()))
        state.SkipWithError("a poll was not answered 304");
}

} // namespace

BENCHMARK(BM_StoreSettingsPoll304)->Unit(benchmark::kMicrosecond);
