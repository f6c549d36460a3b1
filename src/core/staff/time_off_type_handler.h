#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The store's time-off types. A type is found by its name from every time off that names it, so a
// name never changes, and a retired type stays readable. Every device lists them; changing them
// takes a token that may manage staff.
class TimeOffTypeHandler {
public:
    explicit TimeOffTypeHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse patch(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
};

} // namespace glimmerpad::network
