// A log bundle of a full ring (16 segments of 512 KiB of events and breadcrumbs) built and uploaded
// to the in-process stand-in cloud, beside its floor: gzip at level 6 of the same ring bytes alone.
// Reported: the upload (reading the ring, the readable text, compression, the request and the
// stand-in keeping it), the floor, their ratio; the parts of the upload (the ring read, the readable
// text, its compression, one send of a built bundle), and the upload's own time without that send
// with its ratio to the floor.

#include "support/await_task.h"
#include "support/smoke.h"

#include "core/observability/log_bundle.h"
#include "core/observability/obs_client.h"
#include "core/observability/obs_cloud_settings.h"
#include "core/observability/ring_buffer_store.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/standin_modules.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace glimmerpad;
using Clock = std::chrono::steady_clock;
using bench::await;

// Ring lines as the logger writes them: an event now and then among breadcrumbs.
std::string ringLine(std::int64_t i, std::int64_t stamp) {
    if (i % 10 == 0)
        return nlohmann::ordered_json{{"eventId", "e" + std::to_string(i)},
                                      {"type", "sync_failure"},
                                      {"severity", "warning"},
                                      {"occurredAt", stamp},
                                      {"message", "cloud push failed after " + std::to_string(i % 7) + " tries"},
                                      {"context", {{"reason", "timeout"}, {"count", i % 13}}}}
            .dump();
    return nlohmann::ordered_json{{"t", stamp},
                                  {"kind", "api"},
                                  {"text", "GET /api/tickets?status=open \u2192 200 (" + std::to_string(i % 90) + "ms)"},
                                  {"data", {{"m", "GET"}, {"p", "/api/tickets"}, {"status", 200}, {"ms", i % 90}}}}
        .dump();
}

void BM_BundleOfAFullRingUploadedBesideGzipAlone(benchmark::State& state) {
    const std::int64_t segmentBytes = bench::sized<std::int64_t>(obs::RingBufferStore::kSegmentBytes, 16384);
    QTemporaryDir dir;
    auto ring = std::make_shared<obs::RingBufferStore>(dir.filePath(QStringLiteral("ring")), segmentBytes,
                                                       obs::RingBufferStore::kSegmentsKept);
    const std::int64_t start = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    const std::int64_t full = segmentBytes * obs::RingBufferStore::kSegmentsKept;
    std::int64_t written = 0;
    for (std::int64_t i = 0; written < full; ++i) {
        std::string line = ringLine(i, start + i);
        written += static_cast<std::int64_t>(line.size()) + 1;
        ring->append(std::move(line));
    }
    ring->flush();
    const std::string ringBytes = ring->readAll(start - 1);

    standin::StandinOptions options;
    options.dataDirectory = dir.filePath(QStringLiteral("cloud")).toStdString();
    options.port = 0;
    options.console = [](const std::string&) {};
    standin::StandinServer cloud(options, standin::standinModules());
    cloud.start();
    std::string storeId, token;
    cloud.onStateThread([&](standin::StandinContext& c) {
        storeId = c.createStore("Bench Salon", std::nullopt, false).id;
        token = c.addDevice(storeId, std::nullopt).deviceToken;
    });
    obs::BundleUploader::Inputs in;
    in.ring = ring;
    in.client = std::make_shared<obs::ObsClient>();
    const std::string url = cloud.baseUrl();
    in.cloud.endpoint = obs::immediateSetting([url] { return std::optional<std::string>(url); });
    in.cloud.storeId = obs::immediateSetting([storeId] { return std::optional<std::string>(storeId); });
    in.cloud.deviceToken = obs::immediateSetting([token] { return std::optional<std::string>(token); });
    in.deviceId = "bench-primary";
    obs::BundleUploader uploader(std::move(in));

    double uploadSeconds = 0, floorSeconds = 0;
    int n = 0;
    for (auto _ : state) {
        const auto began = Clock::now();
        const bool uploaded = await(uploader.upload("cmd-" + std::to_string(n++), start - 1));
        const auto uploadedAt = Clock::now();
        const std::optional<QByteArray> floor = obs::gzipCompress(ringBytes, 6, obs::kMaxLogBundleBytes);
        const auto floorAt = Clock::now();
        if (!uploaded || !floor) {
            state.SkipWithError("the bundle was not uploaded");
            return;
        }
        benchmark::DoNotOptimize(floor->size());
        uploadSeconds += std::chrono::duration<double>(uploadedAt - began).count();
        floorSeconds += std::chrono::duration<double>(floorAt - uploadedAt).count();
    }
    // Where the upload's time goes: the bundle alone, and its readable text alone.
    const auto buildStart = Clock::now();
    const std::optional<obs::LogBundle> built = await(obs::buildLogBundle(*ring, start - 1, std::nullopt));
    const auto formatStart = Clock::now();
    const std::string readable = obs::formatReadableLog(ringBytes);
    const auto formatEnd = Clock::now();
    benchmark::DoNotOptimize(ring->readAll(start - 1).size());
    const auto readEnd = Clock::now();
    benchmark::DoNotOptimize(obs::gzipCompress(readable, 6, obs::kMaxLogBundleBytes)->size());
    const auto zipEnd = Clock::now();
    state.counters["read_ms"] = std::chrono::duration<double, std::milli>(readEnd - formatEnd).count();
    state.counters["gzip_readable_ms"] = std::chrono::duration<double, std::milli>(zipEnd - readEnd).count();
    benchmark::DoNotOptimize(built->gzipBytes.size());
    const auto sendStart = Clock::now();
    benchmark::DoNotOptimize(await(uploader.uploadPrebuilt("cmd-prebuilt", "bench-primary", start, built->gzipBytes, std::nullopt)));
    const double sendMs = std::chrono::duration<double, std::milli>(Clock::now() - sendStart).count();
    state.counters["send_ms"] = sendMs;
    state.counters["build_ms"] = std::chrono::duration<double, std::milli>(formatStart - buildStart).count();
    state.counters["readable_ms"] = std::chrono::duration<double, std::milli>(formatEnd - formatStart).count();
    state.counters["bundle_bytes"] = static_cast<double>(built->gzipBytes.size());
    const double runs = static_cast<double>(state.iterations());
    state.counters["ring_bytes"] = static_cast<double>(ringBytes.size());
    state.counters["upload_ms"] = uploadSeconds / runs * 1000;
    state.counters["gzip6_floor_ms"] = floorSeconds / runs * 1000;
    state.counters["ratio"] = floorSeconds > 0 ? uploadSeconds / floorSeconds : 0;
    // The upload without its round trip to the stand-in (which keeps the bundle on its disk).
    const double ownMs = uploadSeconds / runs * 1000 - sendMs;
    state.counters["own_ms"] = ownMs;
    state.counters["own_ratio"] = floorSeconds > 0 ? ownMs / (floorSeconds / runs * 1000) : 0;
    cloud.stop();
}
BENCHMARK(BM_BundleOfAFullRingUploadedBesideGzipAlone)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));

} // namespace
