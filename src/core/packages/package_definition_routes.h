#pragma once

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The package definitions the store sells (sessions, stored value, uses within a number of days) and
// the gift certificate definitions beside them: listed for every device by kind, created, replaced
// whole, switched on and off by the catalogue administration. Writes need `managePackages` and nudge
// the sync. Whether a definition is a certificate is fixed when it is made.
class PackageDefinitionHandler {
public:
    explicit PackageDefinitionHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse setActive(HttpRequest& request, bool active);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
