#pragma once

// The routes of the per-ticket card reversal hold: a device takes it before its terminal gives card
// money back, drops it when it gives up, and a manager clears one whose device is gone once the
// terminal's batch shows no reversal. The list feeds every device's Refund and Void gates.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <memory>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

class CardReversalHoldHandler {
public:
    explicit CardReversalHoldHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse acquire(HttpRequest& request);
    HttpResponse release(HttpRequest& request);
    HttpResponse clear(HttpRequest& request);
    HttpResponse list(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    Clock clock_;
};

} // namespace glimmerpad::network
