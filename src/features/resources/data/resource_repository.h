#pragma once

// The device's client of the store's bookable resources (rooms, chairs, equipment): their data
// objects and the one repository over the primary's resource routes. Every operation is one request
// with the client's defaults; a refusal, a lost connection or a reply of the wrong shape reaches the
// caller as it came. A primary that does not serve the resource routes answers its router's own 404
// (no error code): every read then gives nothing (an empty list, set or map, zero use), so screens
// show no resources instead of a failure.

#include "core/models/json_read.h"
#include "core/utils/app_language.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
class ApiError;
} // namespace glimmerpad::network

namespace glimmerpad::resources {

// One resource. Reading fails on a missing required member or a member of the wrong JSON type.
struct ResourceDto {
    std::int64_t id = 0;
    QString name;
    QString type;               // "room", "chair" or "equipment" as the primary accepts them
    std::int64_t capacity = 1;  // bookings that may hold it at once
    bool isActive = true;       // absent or null: active
    std::optional<std::int64_t> sortOrder;

    static ResourceDto fromJson(models::JsonView object);
    bool operator==(const ResourceDto&) const = default;
};

// What still refers to a resource.
struct ResourceUsage {
    std::int64_t serviceCount = 0;
    std::int64_t upcomingAppointmentCount = 0;

    static ResourceUsage fromJson(models::JsonView object);
    bool operator==(const ResourceUsage&) const = default;
};

// A resource of a service that cannot take another booking now.
struct BusyResource {
    QString name;
    bool hasAppointment = false; // booked for an appointment soon, not in use now

    static BusyResource fromJson(models::JsonView object);
    bool operator==(const BusyResource&) const = default;
};

// Service id to the ids of the resources linked to it, in the order served.
using ServiceResourceMap = std::map<std::int64_t, std::vector<std::int64_t>>;

// One entry of a reorder: a resource and its new sort order.
struct ResourceOrder {
    std::int64_t id = 0;
    std::int64_t sortOrder = 0;
};

// The members an update sends; only those given go into the body.
struct ResourceChanges {
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<std::int64_t> capacity;
    std::optional<bool> isActive;
};

// The reply is the router's own "no such route" (404 without an error code), not a refusal of a
// served route.
bool isUnservedRoute(const network::ApiError& error);

class ResourceRepository {
public:
    // The device's current client, asked at every call: the repository follows a client rebuilt for
    // a new primary.
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit ResourceRepository(ClientSource client) : client_(std::move(client)) {}

    // GET /api/resources (with includeInactive=true only when asked), in the primary's order.
    QCoro::Task<std::vector<ResourceDto>> fetchAll(bool includeInactive = false);
    // GET /api/services/<id>/resources: the service's active resources.
    QCoro::Task<std::vector<ResourceDto>> fetchForService(std::int64_t serviceId);
    // GET /api/service-resources.
    QCoro::Task<ServiceResourceMap> fetchAllServiceLinks();
    // GET /api/resources/active-ticket-assignments: the resources open tickets use now.
    QCoro::Task<std::set<std::int64_t>> fetchActiveTicketAssignments();
    // GET /api/resources/availability?serviceId=<id>: the service's resources that are busy.
    QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId);
    // GET /api/resources/<id>/usage.
    QCoro::Task<ResourceUsage> fetchUsage(std::int64_t id);

    // POST /api/resources; the new resource's id. A reply without a body fails.
    QCoro::Task<std::int64_t> create(QString name, QString type, std::int64_t capacity);
    // PUT /api/resources/<id> with the given members, in the order name, type, capacity, isActive.
    QCoro::Task<> update(std::int64_t id, ResourceChanges changes);
    // DELETE /api/resources/<id>: the primary deactivates it and keeps its row.
    QCoro::Task<> remove(std::int64_t id);
    // PATCH /api/resources/reorder with one {"id", "sortOrder"} per entry, in the given order.
    QCoro::Task<> reorder(std::vector<ResourceOrder> entries);
    // PUT /api/services/<id>/resources with {"resourceIds": [...]}.
    QCoro::Task<> setServiceResources(std::int64_t serviceId, std::vector<std::int64_t> resourceIds);

private:
    std::shared_ptr<network::ApiClient> client() const;
    ClientSource client_;
};

// The shown name of a resource type; a type the primary does not know reads as equipment.
QString resourceTypeLabel(AppLanguage language, const QString& type);

} // namespace glimmerpad::resources
