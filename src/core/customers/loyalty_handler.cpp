#include "core/customers/loyalty_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/route_deps.h"
#include "core/pricing/checkout_pricing.h"

#include <charconv>
#include <stdexcept>

namespace glimmerpad::network {

namespace {

// The whole segment as an integer; anything else fails the request like any other bad read.
std::int64_t integerId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw std::invalid_argument("customer id is not an integer");
    }
    return id;
}

} // namespace

LoyaltyHandler::LoyaltyHandler(const RouteDeps& deps) : db_(*deps.database) {}

void LoyaltyHandler::mount(Router& router) {
    router.get("/api/customers/<id>/loyalty",
               [this](HttpRequest& q) { return guarded(q, [&] { return byCustomer(q); }); });
}

HttpResponse LoyaltyHandler::byCustomer(HttpRequest& request) {
    const std::int64_t id = integerId(request.params.at(0));
    const auto customer = db_.customers().selectOne(db::Where("id = ?", {id}));
    if (!customer) {
        return HttpResponse::json(404, nlohmann::ordered_json::object());
    }
    const db::StoreSetting settings = db::readStoreSettings(db_);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["pointsBalance"] = customer->pointsBalance;
    body["pointsBalanceValue"] = pricing::pointsValue(customer->pointsBalance, settings.loyaltyRedeemPointsPerDollar);
    return HttpResponse::json(200, body);
}

} // namespace glimmerpad::network
