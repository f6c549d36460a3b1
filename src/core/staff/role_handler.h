#pragma once

#include "core/network/http/router.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// Roles: named permission lists. The owner role always holds every permission; system roles can be
// renamed but not deleted.
class RoleHandler {
public:
    explicit RoleHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse update(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);

    db::AppDatabase& db_;
    std::function<void()> syncNow_;
    ActionTokenService& tokens_;
};

} // namespace glimmerpad::network
