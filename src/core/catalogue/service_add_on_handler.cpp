/*
 * Lists the add-on links of all services and replaces the links of one service as a whole. A
 * replacement first reads the ids from the body, then tests the list itself, then loads the
 * service's present links and the named services to test the newcomers. Nothing is written until
 * those tests have passed; then the old links are deleted and the list is inserted again in the
 * order sent.
 */
#include "core/catalogue/service_add_on_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/service_add_ons_table.h"
#include "core/database/tables/services_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/request_values.h"

#include <algorithm>
#include <map>
#include <set>

namespace glimmerpad::network {

namespace {
constexpr std::size_t kMaxAddOns = 10;
} // namespace

ServiceAddOnHandler::ServiceAddOnHandler(const RouteDeps& deps) : db_(*deps.database), tokens_(*deps.actionTokens) {}

void ServiceAddOnHandler::mount(Router& r) {
    r.get("/api/service-add-ons", [this](HttpRequest& q) { return guarded(q, [&] { return listAll(q); }); });
    r.put("/api/services/<serviceId>/add-ons",
          [this](HttpRequest& q) { return guarded(q, [&] { return replace(q); }); });
}

HttpResponse ServiceAddOnHandler::listAll(HttpRequest&) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& link : db_.serviceAddOns().selectAll("ORDER BY service_id, sort_order"))
        out.push_back(
            {{"serviceId", link.serviceId}, {"addOnServiceId", link.addOnServiceId}, {"sortOrder", link.sortOrder}});
    return HttpResponse::json(200, out);
}

HttpResponse ServiceAddOnHandler::replace(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const auto serviceId = pathIdIfValid(q, 0);
    if (!serviceId)
        throw HttpError(404, "service_not_found");
    const JsonBody body = JsonBody::parseObject(q.body, kInvalidBody, kInvalidBody);
    const JsonList list = body.requiredArray("addOnServiceIds");
    std::vector<std::int64_t> ids;
    // Only integers as written: 2.0 is refused here, unlike the ids of the other routes.
    for (std::size_t i = 0; i < list.size(); ++i)
        ids.push_back(list.integer(i));
    // This lookup follows the reading of the body, so a malformed list is reported before an
    // unknown service.
    if (!db_.services().selectOne(db::Where("id = ?", {*serviceId})))
        throw HttpError(404, "service_not_found");
    if (ids.size() > kMaxAddOns)
        throw HttpError(400, "add_on_too_many");
    // The set drops repeats: 4, 7, 4 leaves 2 ids against 3 sent.
    if (std::set<std::int64_t>(ids.begin(), ids.end()).size() != ids.size())
        throw HttpError(400, "add_on_duplicate");
    if (std::find(ids.begin(), ids.end(), *serviceId) != ids.end())
        throw HttpError(400, "add_on_self");

    // These links must be read before the delete below, as they decide which ids skip the tests.
    std::set<std::int64_t> linked;
    for (const auto& link : db_.serviceAddOns().select(db::Where("service_id = ?", {*serviceId})))
        linked.insert(link.addOnServiceId);
    std::map<std::int64_t, db::Service> services;
    // An empty list is valid and clears the service's add-ons. It needs no lookup, and the guard
    // avoids an IN clause with nothing in it.
    if (!ids.empty()) {
        std::string placeholders;
        std::vector<db::SqlValue> binds;
        for (auto id : ids) {
            placeholders += placeholders.empty() ? "?" : ", ?";
            binds.emplace_back(id);
        }
        for (auto& s : db_.services().select(db::Where("id IN (" + placeholders + ")", std::move(binds))))
            services.emplace(s.id, std::move(s));
    }
    // With 5 linked already and 5, 9 sent, only 9 is tested: it must exist and not have an open
    // price, while 5 passes even if its price has since become open.
    for (auto id : ids) {
        if (linked.count(id))
            continue; // a link made before is kept as it is
        const auto s = services.find(id);
        if (s == services.end())
            throw HttpError(400, "add_on_not_found");
        if (s->second.priceType == "open")
            throw HttpError(400, "add_on_open_price");
    }
    const std::string device = requestDevice(q, "primary");
    // Delete and inserts share one transaction, so a failure part way leaves the old list in
    // place.
    db_.transaction([&] {
        db_.serviceAddOns().deleteWhere(db::Where("service_id = ?", {*serviceId}));
        std::int64_t position = 0;
        for (auto id : ids) {
            // Only an id linked before can be missing here, since a new one was refused above. Its
            // link is dropped, and position moves on only after an insert, so no gap appears: 5,
            // 8, 9 with 8 gone stores 5 at 0 and 9 at 1.
            if (!services.count(id))
                continue;
            auto row = db::ServiceAddOnsCompanion::insert(*serviceId, id);
            row.sortOrder = position++;
            row.deviceId = device;
            db_.serviceAddOns().insert(row);
        }
    });
    return HttpResponse::json(200, nlohmann::ordered_json::object());
}

} // namespace glimmerpad::network
