#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The add-ons a service offers: every link of the store in one list, and the whole list of one
// service replaced in one request. At most 10 add-ons, no repeats, never the service itself; a newly
// linked add-on is an existing service with a fixed price (links made before are not tested again).
// Saving a list needs `accessSettings`; it does not nudge the sync.
class ServiceAddOnHandler {
public:
    explicit ServiceAddOnHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse listAll(HttpRequest& request);
    HttpResponse replace(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
};

} // namespace glimmerpad::network
