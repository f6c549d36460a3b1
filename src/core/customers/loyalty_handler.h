#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

// GET /api/customers/<id>/loyalty: what a customer's points are worth. Read-only and open to any
// device with a LAN session, whether or not loyalty is switched on.
class LoyaltyHandler {
public:
    explicit LoyaltyHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse byCustomer(HttpRequest& request);

    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
