#pragma once

#include "core/database/tables/services_table.h"
#include "core/network/http/router.h"

#include <functional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The services of the menu: list, create, edit, reorder, deactivate and reactivate. Beyond storage
// it keeps a service in a category of type "service", its price type, its booking deposit (and the
// store's "selected services" deposit scope never without a service), and the two block-minute
// columns derived from its minutes and extra times. Writes need `accessSettings` and nudge the
// cloud sync when they succeed.
class ServiceHandler {
public:
    explicit ServiceHandler(const RouteDeps& deps);
    void mount(Router& router);

    // The reply shape of every read and of the create: rows in the given order.
    nlohmann::ordered_json hydrateMany(const std::vector<db::Service>& rows);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse deactivate(HttpRequest& request);
    HttpResponse activate(HttpRequest& request);
    HttpResponse reorder(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<void()> syncNow_;
};

} // namespace glimmerpad::network
