#pragma once
// POST /api/tickets/<id>/checkout: settles one ticket in one database transaction. The legs, the stored
// value they draw, the sale of gift cards, the line taxes, the tip split, the completion and the
// customer's visit, spend and points are written together or not at all; a repeat under the same
// idempotency key is answered from its receipt by the command wrapper.
#include "core/network/http/router.h"

#include <chrono>
#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct ServerDeps;

class CheckoutTransactionRoute {
public:
    explicit CheckoutTransactionRoute(const ServerDeps& deps);
    void mount(Router& router);

    // The settlement itself. A dry run (preflight) takes the same path and is rolled back by its caller.
    HttpResponse checkout(HttpRequest& request, bool preflight = false);

private:
    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<std::chrono::system_clock::time_point()> clock_;
};

} // namespace glimmerpad::network
