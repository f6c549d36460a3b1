#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct RouteDeps;

// A coupon code typed at the checkout, looked up among the store's active coupons exactly as the
// path carries it (still percent-encoded, letter case kept). An unknown and an inactive code answer
// alike, 404 "{}", so a caller cannot tell them apart. The request trail writes the code as "***".
class CouponHandler {
public:
    explicit CouponHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse byCode(HttpRequest& request);

    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
