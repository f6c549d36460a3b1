/*
 * Answers a GET for one coupon code, with mount registering the route and byCode turning the
 * matching row into JSON.
 */
#include "core/customers/coupon_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/coupons_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/route_deps.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

CouponHandler::CouponHandler(const RouteDeps& deps) : db_(*deps.database) {}

void CouponHandler::mount(Router& r) {
    // The route keeps this, so the handler must outlive the router's use of it.
    r.get("/api/coupons/<code>", [this](HttpRequest& q) { return guarded(q, [&] { return byCode(q); }); });
}

HttpResponse CouponHandler::byCode(HttpRequest& q) {
    const std::string& code = q.params.at(0);
    // The code is bound as a value, not spliced into the SQL; the active filter is why the reply
    // can state true outright.
    const auto coupon = db_.coupons().selectOne(db::Where("code = ? AND active = 1", {code}));
    if (!coupon)
        return HttpResponse::json(404, nlohmann::ordered_json::object());
    return HttpResponse::json(200, {{"code", coupon->code},
                                    {"discountType", coupon->discountType},
                                    {"value", coupon->value},
                                    {"active", true}});
}

} // namespace glimmerpad::network
