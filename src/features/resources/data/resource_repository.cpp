/*
 * Turns the store's resource routes into typed values and typed changes into request bodies. Reads
 * go through servedRead(), which gives no reply for an unserved route, and then through
 * replyObject() or replyObjects(), which check the JSON shape before members are read. Writes send
 * their body directly, so for them the same 404 is a failure. Every operation takes its client
 * anew from client() and keeps nothing for the next call.
 */
#include "features/resources/data/resource_repository.h"

#include "core/network/client/api_client.h"

#include <stdexcept>

namespace glimmerpad::resources {

using nlohmann::ordered_json;

namespace {

// A boolean member that may be absent or null (then `fallback`); any other kind fails the read.
bool resourceFlag(models::JsonView object, const char* key, bool fallback) {
    return models::json::member(object, key) ? models::json::boolean(object, key) : fallback;
}

// resourcePath(7, "/usage") gives "/api/resources/7/usage"; without a tail the path names the
// resource itself.
std::string resourcePath(std::int64_t id, const char* tail = "") {
    return "/api/resources/" + std::to_string(id) + tail;
}

std::string serviceResourcesPath(std::int64_t serviceId) {
    return "/api/services/" + std::to_string(serviceId) + "/resources";
}

// An empty body counts as blank too, since the search then finds nothing.
bool blankBody(const std::string& body) {
    return body.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The reply's JSON object; a missing body is an empty object, anything but an object fails.
models::JsonDocument replyObject(const std::string& body, const char* what) {
    // Blank text is not valid JSON, so it is swapped for an empty object before parsing.
    auto value = models::JsonDocument::tryParse(blankBody(body) ? std::string_view("{}") : std::string_view(body));
    // A body of literal null parses well, so it needs its own step to become the same empty
    // object.
    if (value && value->root().isNull())
        value.emplace("{}");
    if (!value)
        throw models::JsonDecodeError(what, "must be an object");
    models::json::requireObject(value->root(), what);
    return std::move(*value);
}

// The reply's JSON list of objects; a missing body is an empty list.
models::JsonDocument replyObjects(const std::string& body, const char* what) {
    auto value = models::JsonDocument::tryParse(blankBody(body) ? std::string_view("[]") : std::string_view(body));
    // As in replyObject(), a literal null counts as a missing body and not as a wrong shape.
    if (value && value->root().isNull())
        value.emplace("[]");
    if (!value || !value->root().isList())
        throw models::JsonDecodeError(what, "must be a list");
    // The index goes into the error: a bare number as third element of "resources" fails as
    // "resources[2]". One bad element fails the whole reply.
    std::size_t i = 0;
    for (const models::JsonView element : value->root().elements()) {
        if (!element.isObject())
            throw models::JsonDecodeError(std::string(what) + "[" + std::to_string(i) + "]", "must be an object");
        ++i;
    }
    return std::move(*value);
}

network::ApiRequest resourceRead(std::string path) {
    return network::ApiClient::make("GET", std::move(path), std::nullopt);
}

// ordered_json keeps insertion order, so the body is written as name, type, capacity.
ordered_json resourceCreateBody(const QString& name, const QString& type, std::int64_t capacity) {
    ordered_json body = ordered_json::object();
    body["name"] = name.toStdString();
    body["type"] = type.toStdString();
    body["capacity"] = capacity;
    return body;
}

// What counts is whether a member is set, not its value: isActive set to false is sent, and
// changes with only isActive = true give {"isActive":true}. Nothing set gives {}.
ordered_json resourceUpdateBody(const ResourceChanges& c) {
    ordered_json body = ordered_json::object();
    if (c.name)
        body["name"] = c.name->toStdString();
    if (c.type)
        body["type"] = c.type->toStdString();
    if (c.capacity)
        body["capacity"] = *c.capacity;
    if (c.isActive)
        body["isActive"] = *c.isActive;
    return body;
}

// The body starts as an array, so an empty list of entries is sent as [] and not as null.
ordered_json resourceOrderBody(const std::vector<ResourceOrder>& entries) {
    ordered_json body = ordered_json::array();
    for (const auto& e : entries) {
        ordered_json entry = ordered_json::object();
        entry["id"] = e.id;
        entry["sortOrder"] = e.sortOrder;
        body.push_back(std::move(entry));
    }
    return body;
}

// The array is put in before the loop, so that an empty list still sends "resourceIds": [] instead
// of leaving the member out.
ordered_json serviceResourcesBody(const std::vector<std::int64_t>& ids) {
    ordered_json body = ordered_json::object();
    body["resourceIds"] = ordered_json::array();
    for (const auto id : ids)
        body["resourceIds"].push_back(id);
    return body;
}

// The reply of a read, or none when the primary does not serve the route.
QCoro::Task<std::optional<network::ApiReply>> servedRead(std::shared_ptr<network::ApiClient> client,
                                                         network::ApiRequest request) {
    try {
        // The coroutine holds the client by shared pointer, so it lives until the reply is in even
        // when the source has moved on to another client.
        network::ApiReply reply = co_await client->send(std::move(request));
        co_return reply;
    } catch (const network::ApiError& e) {
        // Only the router's own 404 becomes "no reply". A 404 with an error code, another status
        // or a lost connection is rethrown unchanged.
        if (!isUnservedRoute(e))
            throw;
    }
    co_return std::nullopt;
}

// Shared by the two reads that give resources. No reply gives an empty list, which the caller
// cannot tell from a store without resources; a bad element throws, so a partial list is never
// returned.
std::vector<ResourceDto> resourceList(const std::optional<network::ApiReply>& reply, const char* what) {
    std::vector<ResourceDto> out;
    if (!reply)
        return out;
    const models::JsonDocument items = replyObjects(reply->body, what);
    std::size_t i = 0;
    for (const models::JsonView item : items.root().elements()) {
        try {
            out.push_back(ResourceDto::fromJson(item));
        } catch (const models::JsonDecodeError& e) {
            // The list's name and the index are added to the member's error, which tells which
            // resource of the reply was malformed.
            throw e.within(std::string(what) + "[" + std::to_string(i) + "]");
        }
        ++i;
    }
    return out;
}

} // namespace

ResourceDto ResourceDto::fromJson(models::JsonView object) {
    ResourceDto r;
    r.id = models::json::integer(object, "id");
    r.name = models::json::text(object, "name");
    // Any text is taken here; resourceTypeLabel() later shows an unknown type as equipment.
    r.type = models::json::text(object, "type");
    r.capacity = models::json::integer(object, "capacity");
    r.isActive = resourceFlag(object, "isActive", true);
    r.sortOrder = models::json::optInteger(object, "sortOrder");
    return r;
}

// Both counts fall back to 0, so an empty reply, which replyObject() turns into {}, reads as a
// resource nothing uses.
ResourceUsage ResourceUsage::fromJson(models::JsonView object) {
    ResourceUsage u;
    u.serviceCount = models::json::optInteger(object, "serviceCount").value_or(0);
    u.upcomingAppointmentCount = models::json::optInteger(object, "upcomingAppointmentCount").value_or(0);
    return u;
}

BusyResource BusyResource::fromJson(models::JsonView object) {
    BusyResource b;
    b.name = models::json::text(object, "name");
    b.hasAppointment = resourceFlag(object, "hasAppointment", false);
    return b;
}

// An error without a reply, such as a lost connection, is not an unserved route; the first test
// also guards the access to the status. A 404 that carries an error code came from a served route
// and is a real refusal.
bool isUnservedRoute(const network::ApiError& error) {
    return error.reply && error.reply->status == 404 && error.errorCode().empty();
}

// Throws both when no source was given and when the source has no client, so callers may use the
// result without a null test. The operations call it inside their coroutines, so the failure
// reaches whoever awaits the task.
std::shared_ptr<network::ApiClient> ResourceRepository::client() const {
    std::shared_ptr<network::ApiClient> c = client_ ? client_() : nullptr;
    if (!c)
        throw std::runtime_error("no primary to ask for resources");
    return c;
}

QCoro::Task<std::vector<ResourceDto>> ResourceRepository::fetchAll(bool includeInactive) {
    network::ApiRequest request = resourceRead("/api/resources");
    if (includeInactive)
        request.queryParameters["includeInactive"] = "true";
    const auto reply = co_await servedRead(client(), std::move(request));
    co_return resourceList(reply, "resources");
}

QCoro::Task<std::vector<ResourceDto>> ResourceRepository::fetchForService(std::int64_t serviceId) {
    const auto reply = co_await servedRead(client(), resourceRead(serviceResourcesPath(serviceId)));
    co_return resourceList(reply, "service resources");
}

// Collects the flat list of pairs by service: (1,5), (2,5), (1,6) give 1 -> [5,6] and 2 -> [5]. A
// service without links has no entry, and a pair served twice is kept twice.
QCoro::Task<ServiceResourceMap> ResourceRepository::fetchAllServiceLinks() {
    const auto reply = co_await servedRead(client(), resourceRead("/api/service-resources"));
    ServiceResourceMap links;
    if (!reply)
        co_return links;
    const models::JsonDocument items = replyObjects(reply->body, "service resources");
    std::size_t i = 0;
    for (const models::JsonView item : items.root().elements()) {
        try {
            const std::int64_t serviceId = models::json::integer(item, "serviceId");
            const std::int64_t resourceId = models::json::integer(item, "resourceId");
            links[serviceId].push_back(resourceId);
        } catch (const models::JsonDecodeError& e) {
            throw e.within("service resources[" + std::to_string(i) + "]");
        }
        ++i;
    }
    co_return links;
}

// The set merges repeats, so a resource served for two tickets appears once; the order of the
// reply is lost.
QCoro::Task<std::set<std::int64_t>> ResourceRepository::fetchActiveTicketAssignments() {
    const auto reply = co_await servedRead(client(), resourceRead("/api/resources/active-ticket-assignments"));
    std::set<std::int64_t> ids;
    if (!reply)
        co_return ids;
    const models::JsonDocument items = replyObjects(reply->body, "active ticket assignments");
    std::size_t i = 0;
    for (const models::JsonView item : items.root().elements()) {
        try {
            ids.insert(models::json::integer(item, "resourceId"));
        } catch (const models::JsonDecodeError& e) {
            throw e.within("active ticket assignments[" + std::to_string(i) + "]");
        }
        ++i;
    }
    co_return ids;
}

// On an unserved route the result is the same as when nothing is busy, so callers need no separate
// case for it.
QCoro::Task<std::vector<BusyResource>> ResourceRepository::fetchBusyResources(std::int64_t serviceId) {
    network::ApiRequest request = resourceRead("/api/resources/availability");
    request.queryParameters["serviceId"] = std::to_string(serviceId);
    const auto reply = co_await servedRead(client(), std::move(request));
    std::vector<BusyResource> busy;
    if (!reply)
        co_return busy;
    const models::JsonDocument body = replyObject(reply->body, "resource availability");
    busy = models::json::list<BusyResource>(body.root(), "busy");
    co_return busy;
}

QCoro::Task<ResourceUsage> ResourceRepository::fetchUsage(std::int64_t id) {
    const auto reply = co_await servedRead(client(), resourceRead(resourcePath(id, "/usage")));
    // A default ResourceUsage has both counts at 0, the same as an unused resource.
    if (!reply)
        co_return ResourceUsage();
    co_return ResourceUsage::fromJson(replyObject(reply->body, "resource usage").root());
}

// Only the new id is read from the reply; its other members are ignored.
QCoro::Task<std::int64_t> ResourceRepository::create(QString name, QString type, std::int64_t capacity) {
    const auto c = client();
    const auto reply =
        co_await c->send(network::ApiClient::make("POST", "/api/resources", resourceCreateBody(name, type, capacity)));
    // Tested before parsing, so a missing body fails with its own message. Unlike in the reads, it
    // cannot stand for an empty object, because there would be no id to return.
    if (blankBody(reply.body))
        throw models::JsonDecodeError("resource", "the reply has no body");
    co_return models::json::readBody(reply.body, [](models::JsonView body) {
        models::json::requireObject(body, "resource");
        return models::json::integer(body, "id");
    });
}

// The reply's body is not looked at: the write has succeeded once send() returns without throwing.
// The same holds for remove(), reorder() and setServiceResources().
QCoro::Task<> ResourceRepository::update(std::int64_t id, ResourceChanges changes) {
    // The local keeps this client alive until the request ends, even if the source hands out
    // another meanwhile.
    const auto c = client();
    co_await c->send(network::ApiClient::make("PUT", resourcePath(id), resourceUpdateBody(changes)));
}

QCoro::Task<> ResourceRepository::remove(std::int64_t id) {
    const auto c = client();
    co_await c->send(network::ApiClient::make("DELETE", resourcePath(id), std::nullopt));
}

// Entries are taken by value, so the coroutine owns them while the request is under way. An empty
// list still sends a request.
QCoro::Task<> ResourceRepository::reorder(std::vector<ResourceOrder> entries) {
    const auto c = client();
    co_await c->send(network::ApiClient::make("PATCH", "/api/resources/reorder", resourceOrderBody(entries)));
}

QCoro::Task<> ResourceRepository::setServiceResources(std::int64_t serviceId, std::vector<std::int64_t> resourceIds) {
    const auto c = client();
    co_await c->send(network::ApiClient::make("PUT", serviceResourcesPath(serviceId), serviceResourcesBody(resourceIds)));
}

QString resourceTypeLabel(AppLanguage language, const QString& type) {
    struct Label {
        const char* en;
        const char* hant;
        const char* hans;
    };
    static const Label room{"Room", "房間", "房间"};
    static const Label chair{"Chair", "座椅", "座椅"};
    static const Label equipment{"Equipment", "設備", "设备"};
    // Only "room" and "chair" are compared; "equipment" needs no test because it is also the
    // fallback.
    const Label& l = type == QLatin1String("room") ? room : type == QLatin1String("chair") ? chair : equipment;
    // English leaves the switch, so the return below serves it and also a value outside the
    // enumeration.
    switch (language) {
    case AppLanguage::TraditionalChinese:
        return QString::fromUtf8(l.hant);
    case AppLanguage::SimplifiedChinese:
        return QString::fromUtf8(l.hans);
    case AppLanguage::English:
        break;
    }
    return QString::fromUtf8(l.en);
}

} // namespace glimmerpad::resources
