#pragma once

#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The weekday windows in which a service may be booked (a service without windows may be booked at
// any time): the windows of one service, one window added or removed, and all of a service's windows
// replaced at once. The values are stored as given. Reads need no permission; writes need
// `accessSettings` and nudge the sync.
class ServiceAvailabilityHandler {
public:
    explicit ServiceAvailabilityHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse listOfService(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);
    HttpResponse replace(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
