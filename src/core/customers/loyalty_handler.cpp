/*
 * Answers a customer's points balance together with its value in dollars at the store's redeem
 * rate. mount binds the route to byCustomer, which looks up the customer first and then reads the
 * settings.
 */
#include "core/customers/loyalty_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/pricing/checkout_pricing.h"

namespace glimmerpad::network {

LoyaltyHandler::LoyaltyHandler(const RouteDeps& deps) : db_(*deps.database) {}

// The route keeps a pointer to this handler, so the handler must live as long as the router can
// call it.
void LoyaltyHandler::mount(Router& router) {
    router.get("/api/customers/<id>/loyalty",
               [this](HttpRequest& q) { return guarded(q, [&] { return byCustomer(q); }); });
}

HttpResponse LoyaltyHandler::byCustomer(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const auto customer = db_.customers().selectOne(db::Where("id = ?", {id}));
    // An unknown id answers 404 with an empty object, and the settings are not read.
    if (!customer) {
        return HttpResponse::json(404, nlohmann::ordered_json::object());
    }
    const db::StoreSetting settings = db::readStoreSettings(db_);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // The balance and its value come from the same customer row, so the two figures agree with
    // each other.
    body["pointsBalance"] = customer->pointsBalance;
    body["pointsBalanceValue"] =
        pricing::pointsValue(customer->pointsBalance, settings.loyaltyRedeemPointsPerDollar).dollars();
    return HttpResponse::json(200, body);
}

} // namespace glimmerpad::network
