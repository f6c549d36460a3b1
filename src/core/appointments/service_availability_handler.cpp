/*
 * Serves the weekday windows of services over HTTP, turning query values and JSON bodies into
 * calls on the availability table and its rows back into JSON. The mounting method wraps each
 * operation in guarded, and the writing ones in synced as well. A write checks the permission
 * first, then its input, and touches the table last, so a request refused by those checks changes
 * nothing. Adding and removing are single statements, while replacing runs a delete and several
 * inserts in one transaction.
 */
#include "core/appointments/service_availability_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/service_availability_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

constexpr const char* kServiceIdRequired = "serviceId query parameter is required";
constexpr const char* kWindowRequired = "serviceId, weekday, startMinute, endMinute are required";
constexpr const char* kIdNotInteger = "id must be an integer";
constexpr const char* kReplaceRequired = "serviceId and rows are required";

// The ordered JSON type keeps insertion order, so clients receive the keys in the order written
// here.
ordered_json availabilityWindowJson(const db::ServiceAvailabilityData& w) {
    return {{"id", w.id},
            {"serviceId", w.serviceId},
            {"weekday", w.weekday},
            {"startMinute", w.startMinute},
            {"endMinute", w.endMinute}};
}

} // namespace

// Both pointers are dereferenced without a check, so they must be set. The database and token
// service are held by reference and must outlive the handler, while the sync callback is copied.
ServiceAvailabilityHandler::ServiceAvailabilityHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), syncNow_(deps.syncNow) {}

void ServiceAvailabilityHandler::mount(Router& r) {
    // The returned handler keeps this object's address, so the object must stay in place for as
    // long as the router can call a route.
    auto route = [this](HttpResponse (ServiceAvailabilityHandler::*op)(HttpRequest&)) {
        return Handler([this, op](HttpRequest& q) { return guarded(q, [&] { return (this->*op)(q); }); });
    };
    r.get("/api/service-availability", route(&ServiceAvailabilityHandler::listOfService));
    // The guarded handler is passed into synced, so synced works with what guarded gives back and
    // not with the bare operation.
    r.post("/api/service-availability", synced(route(&ServiceAvailabilityHandler::create), syncNow_));
    r.del("/api/service-availability/<id>", synced(route(&ServiceAvailabilityHandler::remove), syncNow_));
    r.put("/api/service-availability/replace", synced(route(&ServiceAvailabilityHandler::replace), syncNow_));
}

HttpResponse ServiceAvailabilityHandler::listOfService(HttpRequest& q) {
    const auto serviceId = parseDecimal(queryValue(q, "serviceId").value_or(std::string()));
    if (!serviceId)
        throw HttpError(400, kServiceIdRequired);
    ordered_json out = ordered_json::array();
    // The id breaks ties between windows with the same weekday and start, which keeps their order
    // stable between reads. A service id that matches no row gives an empty array with status 200.
    for (const auto& w : db_.serviceAvailability().select(db::Where("service_id = ?", {*serviceId}),
                                                          "ORDER BY weekday, start_minute, id"))
        out.push_back(availabilityWindowJson(w));
    return HttpResponse::json(200, out);
}

HttpResponse ServiceAvailabilityHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto serviceId = body.optionalInt("serviceId");
    const auto weekday = body.optionalInt("weekday");
    const auto startMinute = body.optionalInt("startMinute");
    const auto endMinute = body.optionalInt("endMinute");
    // This tests presence, not value: weekday 0 and start minute 0 both pass.
    if (!serviceId || !weekday || !startMinute || !endMinute)
        throw HttpError(400, kWindowRequired);
    const std::int64_t id = db_.serviceAvailability().insert(
        db::ServiceAvailabilityCompanion::insert(*serviceId, *weekday, *startMinute, *endMinute));
    return HttpResponse::json(201, {{"id", id}});
}

HttpResponse ServiceAvailabilityHandler::remove(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const auto id = pathIdIfValid(q);
    if (!id)
        throw HttpError(400, kIdNotInteger);
    // The number of deleted rows is not looked at, so repeating a delete for the same id still
    // answers ok.
    db_.serviceAvailability().deleteWhere(db::Where("id = ?", {*id}));
    return HttpResponse::json(200, {{"ok", true}});
}

HttpResponse ServiceAvailabilityHandler::replace(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto serviceId = body.optionalInt("serviceId");
    const auto rows = body.optionalArray("rows");
    // An empty array counts as present. It leads to a delete without inserts, which clears the
    // windows of the service.
    if (!serviceId || !rows)
        throw HttpError(400, kReplaceRequired);
    // Every element is read before anything is written: a bad one leaves the windows as they were.
    std::vector<db::ServiceAvailabilityCompanion> windows;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        // The service id comes from the body alone; one inside a row is not read.
        const JsonBody row = rows->object(i);
        windows.push_back(db::ServiceAvailabilityCompanion::insert(
            *serviceId, row.requiredInt("weekday"), row.requiredInt("startMinute"), row.requiredInt("endMinute")));
    }
    db_.transaction([&] {
        // The delete must come before the inserts, because it matches by service and would take
        // the new rows too.
        db_.serviceAvailability().deleteWhere(db::Where("service_id = ?", {*serviceId}));
        for (const auto& w : windows)
            db_.serviceAvailability().insert(w);
    });
    return HttpResponse::json(200, {{"ok", true}});
}

} // namespace glimmerpad::network
