#pragma once

#include "core/network/http/pipeline.h"
#include "core/observability/obs_event.h"

#include <memory>
#include <string>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

// The server's first stage when it has an event logger: keeps the request's ServerErrorHolder,
// answers an escaping exception with a sanitised 500, marks 5xx answers "x-obs-reported", leaves
// a "server" breadcrumb per request worth remembering (successes from other devices at most once per
// 5 s and key, rejects 401/403/404 collapsed per 60 s) and files one error event per method, path
// and status in 600 s.
Middleware obsRequestMiddleware(std::shared_ptr<obs::ObsLogger> logger, std::string ownDeviceId,
                                obs::ObsClock clock = obs::systemNowMs);

} // namespace glimmerpad::network
