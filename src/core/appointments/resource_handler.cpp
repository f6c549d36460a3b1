/*
 * Serves the HTTP routes for resources and their links to services: listing, editing, ordering,
 * and telling what is busy or in use. Requests pass through guarded(), and writes are also wrapped
 * in synced() with the syncNow_ callback. The writing methods check the accessSettings permission
 * before they read the body or touch the database. Removing a resource only makes it inactive; the
 * resource lists show active ones, and the main list can include the rest on request.
 */
#include "core/appointments/resource_handler.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/service_resources_table.h"
#include "core/database/tables/services_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// The types resourceTypeOf accepts, compared exactly, so "Room" is refused.
const std::set<std::string> kResourceTypes = {"room", "chair", "equipment"};

// The form in which a name is stored: white space at both ends goes, inner spaces and letter case
// stay.
std::string trimmedResourceName(const std::string& name) {
    return QString::fromStdString(name).trimmed().toStdString();
}

// For comparing only, not for storing: " Room A " and "ROOM A" both become "room a".
std::string foldedResourceName(const std::string& name) {
    return QString::fromStdString(name).trimmed().toLower().toStdString();
}

// An active resource other than `exceptId` whose name, trimmed and of any letter case, is `name`.
bool activeResourceNamed(db::AppDatabase& db, const std::string& name, std::optional<std::int64_t> exceptId) {
    // Only active rows are compared, so the name of a removed resource can be used again. update()
    // passes its own id, or saving a resource under its present name would count as a duplicate.
    const std::string folded = foldedResourceName(name);
    for (const auto& r : db.resources().select(db::Where("is_active = 1")))
        if ((!exceptId || r.id != *exceptId) && foldedResourceName(r.name) == folded)
            return true;
    return false;
}

// How many services may use a resource at once: a number with its fraction dropped, 1 when null.
// A number no whole count can hold is refused with the member's path.
std::int64_t resourceCapacityOf(const JsonBody& body) {
    const std::optional<double> sent = body.optionalNumber("capacity");
    if (!sent)
        return 1;
    // Truncation goes towards zero: 2.9 becomes 2.
    const double whole = std::trunc(*sent);
    // A 64-bit integer ends near 9.22e18, and casting a double beyond that is undefined behaviour.
    // The test is written as a negated range so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(whole > -9.2e18 && whole < 9.2e18))
        body.refuse("capacity");
    return static_cast<std::int64_t>(whole);
}

// The type as sent, which must be one of the three; `fallback`, when there is one, for absent or null.
std::string resourceTypeOf(const JsonBody& body, const std::optional<std::string>& fallback) {
    const auto type = body.optionalText("type", "invalid_type");
    // create() passes "equipment" as the fallback, while update() passes none, so a type sent
    // there as null falls through to the refusal below.
    if (!type && fallback)
        return *fallback;
    if (!type || !kResourceTypes.count(*type))
        throw HttpError(400, "invalid_type");
    return *type;
}

ordered_json resourceItem(const db::Resource& r) {
    return {{"id", r.id},
            {"name", r.name},
            {"type", r.type},
            {"capacity", r.capacity},
            {"isActive", r.isActive},
            {"sortOrder", r.sortOrder}};
}

// Returns the active resources among the ids in display order, not in the order of the ids. Ids
// that are unknown or inactive drop out silently, and an empty list returns early because
// apptPlaceholders needs at least one value.
std::vector<db::Resource> activeResourcesAmong(db::AppDatabase& db, const std::vector<std::int64_t>& ids) {
    if (ids.empty())
        return {};
    return db.resources().select(db::Where("is_active = 1 AND id IN " + apptPlaceholders(ids.size()), apptBinds(ids)),
                                 "ORDER BY sort_order, name, id");
}

// May include inactive resources; availability() and listOfService() pass the result through
// activeResourcesAmong to drop them.
std::vector<std::int64_t> linkedResourceIds(db::AppDatabase& db, std::int64_t serviceId) {
    std::vector<std::int64_t> out;
    for (const auto& link : db.serviceResources().select(db::Where("service_id = ?", {serviceId}), "ORDER BY id"))
        out.push_back(link.resourceId);
    return out;
}

// Sent after an edit without a look at how many rows matched, so this reply is no proof that the
// id exists.
HttpResponse emptyObjectReply() {
    return HttpResponse::json(200, ordered_json::object());
}

} // namespace

// The database and actionTokens pointers are dereferenced at once, so both must be set in deps.
ResourceHandler::ResourceHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock), syncNow_(deps.syncNow) {}

void ResourceHandler::mount(Router& r) {
    // Wraps a member function as a Handler that captures `this`, so this object has to live as
    // long as the router may call it. `op` is captured by value because the handler outlasts this
    // call.
    auto route = [this](HttpResponse (ResourceHandler::*op)(HttpRequest&)) {
        return Handler([this, op](HttpRequest& q) { return guarded(q, [&] { return (this->*op)(q); }); });
    };
    // Puts synced() around the guarded route, so the write routes share one wrapping and the reads
    // go without it.
    auto write = [&](HttpResponse (ResourceHandler::*op)(HttpRequest&)) { return synced(route(op), syncNow_); };
    r.get("/api/resources", route(&ResourceHandler::list));
    r.get("/api/resources/availability", route(&ResourceHandler::availability));
    r.get("/api/resources/active-ticket-assignments", route(&ResourceHandler::activeTicketAssignments));
    r.get("/api/resources/<id>/usage", route(&ResourceHandler::usage));
    r.patch("/api/resources/reorder", write(&ResourceHandler::reorder));
    r.post("/api/resources", write(&ResourceHandler::create));
    r.put("/api/resources/<id>", write(&ResourceHandler::update));
    r.del("/api/resources/<id>", write(&ResourceHandler::remove));
    r.get("/api/services/<serviceId>/resources", route(&ResourceHandler::listOfService));
    r.put("/api/services/<serviceId>/resources", write(&ResourceHandler::replaceOfService));
    r.get("/api/service-resources", route(&ResourceHandler::listAllLinks));
}

HttpResponse ResourceHandler::list(HttpRequest& q) {
    // Only the exact text "true" brings in inactive rows; "1", "True" or no value at all lists the
    // active ones.
    const bool all = queryValue(q, "includeInactive") == std::optional<std::string>("true");
    const auto rows = all ? db_.resources().selectAll("ORDER BY sort_order, name, id")
                          : db_.resources().select(db::Where("is_active = 1"), "ORDER BY sort_order, name, id");
    ordered_json out = ordered_json::array();
    for (const auto& row : rows)
        out.push_back(resourceItem(row));
    return HttpResponse::json(200, out);
}

// Tells which resources of one service are full from now until that service would be done. Work in
// progress on tickets and booked holds are added up and set against the capacity of each resource.
HttpResponse ResourceHandler::availability(HttpRequest& q) {
    const auto sent = queryValue(q, "serviceId");
    if (!sent)
        throw HttpError(400, "serviceId_required");
    const auto serviceId = parseId(*sent);
    if (!serviceId)
        throw HttpError(400, kInvalidPathId, {{"field", "serviceId"}});
    ordered_json busy = ordered_json::array();
    // An unknown service gets no linked resources and so ends in an empty busy list, not in a 404.
    const auto service = db_.services().selectOne(db::Where("id = ?", {*serviceId}));
    const auto linked = service ? linkedResourceIds(db_, *serviceId) : std::vector<std::int64_t>{};
    const auto resources = activeResourcesAmong(db_, linked);
    // This return also guards `service` below: without a service the linked list is empty, so past
    // this point service can be dereferenced and the id list has at least one entry.
    if (resources.empty())
        return HttpResponse::json(200, {{"busy", busy}});

    const db::DateTime now = instantOf(clock_);
    // Minutes to milliseconds: a service of 45 minutes looks 2,700,000 ms ahead.
    const db::DateTime end = db::DateTime::fromMsSinceEpoch(now.msSinceEpoch() + service->estimatedMinutes * 60'000);
    std::vector<std::int64_t> resourceIds;
    for (const auto& r : resources)
        resourceIds.push_back(r.id);
    // Every service linked to each resource, not only the one asked about: a resource is in use
    // whichever of its services is being done.
    std::map<std::int64_t, std::set<std::int64_t>> servicesOf;
    for (const auto& link : db_.serviceResources().select(
             db::Where("resource_id IN " + apptPlaceholders(resourceIds.size()), apptBinds(resourceIds))))
        servicesOf[link.resourceId].insert(link.serviceId);
    // Counts the lines in service for each service in one query. A service with none in progress
    // has no entry, hence the find() below.
    std::map<std::int64_t, std::int64_t> inServiceOfService;
    for (const auto& row : db_.select("SELECT service_id, COUNT(*) FROM ticket_services WHERE status = 'in_service' "
                                      "GROUP BY service_id"))
        inServiceOfService[apptInt(row[0])] = apptInt(row[1]);
    std::map<std::int64_t, std::int64_t> booked;
    for (const auto& b : liveResourceBookingsOverlapping(db_, now, end))
        ++booked[b.resourceId];

    for (const auto& r : resources) {
        // Work in progress is counted by service and not by the resource a ticket line names, so a
        // service linked to two rooms counts in full against both.
        std::int64_t inService = 0;
        for (const std::int64_t s : servicesOf[r.id])
            if (const auto it = inServiceOfService.find(s); it != inServiceOfService.end())
                inService += it->second;
        const std::int64_t bookings = booked.count(r.id) ? booked[r.id] : 0;
        // Full means the sum reaches the capacity: with capacity 2, one line in service and one
        // booking give 1 + 1 >= 2, and the resource is busy. hasAppointment tells the client
        // whether bookings are part of the reason.
        if (inService + bookings >= r.capacity)
            busy.push_back({{"id", r.id}, {"name", r.name}, {"hasAppointment", bookings > 0}});
    }
    return HttpResponse::json(200, {{"busy", busy}});
}

HttpResponse ResourceHandler::activeTicketAssignments(HttpRequest&) {
    ordered_json out = ordered_json::array();
    // The line and its ticket must both be open: a pending line on a ticket that is no longer
    // waiting or in service is ignored. DISTINCT lists a resource once however many lines use it.
    for (const auto& row : db_.select("SELECT DISTINCT ts.resource_id FROM ticket_services ts JOIN tickets t ON t.id = "
                                      "ts.ticket_id WHERE ts.resource_id IS NOT NULL AND ts.status IN ('pending', "
                                      "'in_service') AND t.status IN ('waiting', 'in_service') ORDER BY ts.resource_id"))
        out.push_back({{"resourceId", apptInt(row[0])}});
    return HttpResponse::json(200, out);
}

// Shows what depends on a resource: the active services linked to it and its live holds from now
// on.
HttpResponse ResourceHandler::usage(HttpRequest& q) {
    const std::int64_t id = pathId(q);
    // The subquery inside IN counts a service once even if it is linked to the resource twice.
    const auto services = db_.selectValue("SELECT COUNT(*) FROM services WHERE is_active = 1 AND id IN (SELECT "
                                          "service_id FROM service_resources WHERE resource_id = ?)",
                                          {id});
    const db::DateTime now = instantOf(clock_);
    // A date far ahead stands in for "no end". Since the test is for overlap, a visit already
    // under way counts as upcoming too.
    const db::DateTime farEnd = db::DateTime::fromQDateTime(QDateTime(QDate(2999, 1, 1), QTime(0, 0), Qt::LocalTime));
    std::int64_t upcoming = 0;
    for (const auto& b : liveResourceBookingsOverlapping(db_, now, farEnd))
        if (b.resourceId == id)
            ++upcoming;
    return HttpResponse::json(200, {{"serviceCount", services ? apptInt(*services) : 0},
                                    {"upcomingAppointmentCount", upcoming}});
}

HttpResponse ResourceHandler::reorder(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    // Read in full before the transaction, so a body that is refused changes nothing.
    const auto order = readReorderBody(q.body);
    const std::string device = requestDevice(q, "primary");
    // One transaction for the whole list, so a failure part way does not leave a mix of old and
    // new positions.
    db_.transaction([&] {
        for (const auto& [id, sortOrder] : order) {
            db::ResourcesCompanion change;
            change.sortOrder = sortOrder;
            change.deviceId = device;
            // Clears the synced mark, as the row now differs from what was last marked as synced;
            // update() and remove() do the same.
            change.syncedToCloud = false;
            db_.resources().update(change, db::Where("id = ?", {id}));
        }
    });
    return emptyObjectReply();
}

HttpResponse ResourceHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto sentName = body.optionalText("name", "name_required");
    // A name that is absent, null or only white space becomes empty here and gets the same
    // "name_required".
    const std::string name = trimmedResourceName(sentName.value_or(std::string()));
    if (name.empty())
        throw HttpError(400, "name_required");
    const std::string type = resourceTypeOf(body, std::string("equipment"));
    if (activeResourceNamed(db_, name, std::nullopt))
        throw HttpError(400, "duplicate_name");
    // The refusals for name, type and capacity all come before the insert, so a bad body stores
    // nothing.
    auto row = db::ResourcesCompanion::insert(name, instantOf(clock_));
    row.type = type;
    row.capacity = resourceCapacityOf(body);
    row.deviceId = requestDevice(q, "primary");
    const std::int64_t id = db_.resources().insert(row);
    return HttpResponse::json(200, {{"id", id}});
}

// A partial change: keys absent from the body leave their columns as they are.
HttpResponse ResourceHandler::update(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    db::ResourcesCompanion change;
    // No fallback is given, so null does not quietly reset the type to "equipment" as it would in
    // create().
    if (body.state("type") != JsonBody::State::absent)
        change.type = resourceTypeOf(body, std::nullopt);
    if (body.state("name") != JsonBody::State::absent) {
        // Stored trimmed, as a new resource's name is; a blank one is refused, not stored.
        const std::string name = trimmedResourceName(body.optionalText("name", "name_required").value_or(""));
        if (name.empty())
            throw HttpError(400, "name_required");
        if (activeResourceNamed(db_, name, id))
            throw HttpError(400, "duplicate_name");
        change.name = name;
    }
    if (body.state("capacity") != JsonBody::State::absent)
        change.capacity = resourceCapacityOf(body);
    if (body.state("isActive") != JsonBody::State::absent)
        change.isActive = body.requiredBool("isActive");
    // Set whatever the body holds, so even an empty object writes the row.
    change.deviceId = requestDevice(q, "primary");
    change.syncedToCloud = false;
    db_.resources().update(change, db::Where("id = ?", {id}));
    return emptyObjectReply();
}

// Switches the resource off instead of deleting it. Its service links and holds stay in their
// tables and are left out by the reads that ask for active resources; update() can set isActive
// again.
HttpResponse ResourceHandler::remove(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    db::ResourcesCompanion change;
    change.isActive = false;
    change.deviceId = requestDevice(q, "primary");
    change.syncedToCloud = false;
    db_.resources().update(change, db::Where("id = ?", {id}));
    return emptyObjectReply();
}

// An unknown service, or one with no active resource, answers an empty array.
HttpResponse ResourceHandler::listOfService(HttpRequest& q) {
    const std::int64_t serviceId = pathId(q);
    ordered_json out = ordered_json::array();
    for (const auto& r : activeResourcesAmong(db_, linkedResourceIds(db_, serviceId)))
        out.push_back({{"id", r.id}, {"name", r.name}, {"type", r.type}, {"capacity", r.capacity}});
    return HttpResponse::json(200, out);
}

// The list sent becomes the service's whole set of links, so an empty list removes them all.
HttpResponse ResourceHandler::replaceOfService(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t serviceId = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    const JsonList list = body.requiredArray("resourceIds");
    // A service needs a resource once: a repeated id is linked once, where it first appears.
    std::vector<std::int64_t> ids;
    // The ids are all read before the transaction, so an entry that is refused leaves the old
    // links in place. Sent as 5, 3, 5 they are kept as 5, 3.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int64_t id = list.id(i);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    const std::string device = requestDevice(q, "primary");
    // Delete and inserts belong together: if an insert fails, the service must not be left without
    // its former links.
    db_.transaction([&] {
        db_.serviceResources().deleteWhere(db::Where("service_id = ?", {serviceId}));
        for (const std::int64_t id : ids) {
            auto link = db::ServiceResourcesCompanion::insert(serviceId, id);
            link.deviceId = device;
            db_.serviceResources().insert(link);
        }
    });
    return emptyObjectReply();
}

// The join drops links whose resource is inactive or gone. The service's own state is not looked
// at, so links of an inactive service are listed too.
HttpResponse ResourceHandler::listAllLinks(HttpRequest&) {
    ordered_json out = ordered_json::array();
    for (const auto& row : db_.select("SELECT sr.service_id, sr.resource_id FROM service_resources sr JOIN resources r "
                                      "ON r.id = sr.resource_id WHERE r.is_active = 1 ORDER BY sr.id"))
        out.push_back({{"serviceId", apptInt(row[0])}, {"resourceId", apptInt(row[1])}});
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
