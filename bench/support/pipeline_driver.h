#pragma once

// Runs one request through the whole server pipeline from a benchmark, spinning the event loop until
// the answer is there (the handlers finish on the store thread and answer through the loop).

#include "core/network/http/pipeline.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <optional>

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

} // namespace glimmerpad::bench
