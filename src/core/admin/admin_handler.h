#pragma once

#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// Maintenance of the store's data: loading the demonstration data set (a route that needs
// `accessSettings`) and deleting all data (called in-process by the backup screen's flow).
class AdminHandler {
public:
    AdminHandler(const RouteDeps& deps, std::function<void(db::AppDatabase&)> seedDemoData);
    void mount(Router& router);

    // Drops the rebooking capture's triggers, adds the data set, then invalidates the capture
    // stream (also when seeding failed, whose failure is passed on) and marks onboarding complete.
    void seedDemo();
    // Deletes every row of every table in one transaction, then empties the sync outbox again so
    // that none of the deletions reaches the cloud.
    static void resetAll(db::AppDatabase& db);

private:
    HttpResponse seedDemoRoute(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<void(db::AppDatabase&)> seed_;
};

} // namespace glimmerpad::network
