#pragma once

#include "core/network/http/router.h"
#include "core/network/server/route_deps.h"

#include <QCoro/QCoroFwd>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::network {

// The primary's end of the hand-over of observability data from the other devices: the events they
// forward (into the primary's upload queue), the log requests the cloud made for them, and the log
// files they upload. Every caller is the device of its LAN session; a device may forward events on
// behalf of another secondary of the roster.
class ObsHandler {
public:
    // Whether a device is a secondary of the store's roster.
    using SecondaryCheck = std::function<bool(const std::string& deviceId)>;
    ObsHandler(const RouteDeps& deps, const ObsIntakeDeps& intake, SecondaryCheck isSecondary);
    void mount(Router& router);

private:
    QCoro::Task<HttpResponse> postEvents(HttpRequest& request);
    HttpResponse logRequests(HttpRequest& request);
    HttpResponse logUpload(HttpRequest& request);
    void maybePrune();

    ObsIntakeDeps intake_;
    SecondaryCheck isSecondary_;
    std::shared_ptr<obs::ObsLogger> logger_;
    Clock clock_;
    std::set<std::string> uploading_;
    std::optional<std::chrono::system_clock::time_point> lastPrune_;
};

} // namespace glimmerpad::network
