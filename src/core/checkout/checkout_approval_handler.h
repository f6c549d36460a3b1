#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// POST /api/tickets/<id>/checkout-approval: records a manager's approval of a discounted checkout
// before a card is charged, so that a replay of that checkout under the approved idempotency key can
// still run once the manager's token has expired.
class CheckoutApprovalHandler {
public:
    explicit CheckoutApprovalHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse checkoutApproval(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
};

} // namespace glimmerpad::network
