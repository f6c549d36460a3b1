#pragma once

// Runs one request through the whole server pipeline from a benchmark, spinning the event loop until
// the answer is there (the handlers finish on the store thread and answer through the loop).

#include "core/network/http/pipeline.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <optional>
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

} // namespace glimmerpad::bench
