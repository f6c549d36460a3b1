#pragma once

// Runs one request through the whole server pipeline from a benchmark, spinning the event loop until
// the answer is there (the handlers finish on the store thread and answer through the loop).

#include "core/network/http/pipeline.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::bench {

inline network::HttpResponse handleThroughPipeline(network::Pipeline& pipeline, network::HttpRequest& request) {
    std::optional<network::HttpResponse> answer;
    auto run = [](network::Pipeline& p, network::HttpRequest& q,
                  std::optional<network::HttpResponse>& out) -> QCoro::Task<> { out = co_await p.handle(q); };
    auto task = run(pipeline, request, answer);
    while (!answer)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return std::move(*answer);
}

// The timing at the given percentile (0 to 100), the nearest rank at or below it.
inline double percentileMillis(std::vector<double> millis, int percentile) {
    if (millis.empty())
        return 0;
    std::sort(millis.begin(), millis.end());
    return millis[std::min(millis.size() - 1, millis.size() * static_cast<std::size_t>(percentile) / 100)];
}

// A tail timing and the name it is reported under. A percentile is only one when at least ten samples
// lie beyond it (the 99th needs 1,000 samples, the 95th 200); over fewer, the nearest rank is the slowest
// sample or next to it, and it is reported for what it is, the maximum.
struct TailMillis {
    double millis = 0;
    std::string name; // "p99" or "max"
};

inline TailMillis tailMillis(const std::vector<double>& millis, int percentile) {
    if (millis.size() * static_cast<std::size_t>(100 - percentile) >= 1000)
        return {percentileMillis(millis, percentile), "p" + std::to_string(percentile)};
    return {millis.empty() ? 0 : *std::max_element(millis.begin(), millis.end()), "max"};
}

// Sets the counter "<prefix><p99|max>_ms" and answers the tail it set.
inline TailMillis reportTail(benchmark::State& state, const std::vector<double>& millis, int percentile,
                             const std::string& prefix = {}) {
    TailMillis tail = tailMillis(millis, percentile);
    state.counters[prefix + tail.name + "_ms"] = tail.millis;
    return tail;
}

} // namespace glimmerpad::bench
