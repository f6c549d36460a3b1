#pragma once

// A service's add-ons (up to ten other services offered with it when it is sold) and its weekly
// booking windows, as the primary serves them. A primary whose software predates the add-on routes
// answers its router's plain 404: reading the links then gives the no-endpoint marker (no service
// anywhere has add-ons, and the service form hides their editing), and saving them throws
// AddOnsNeedPrimaryUpdate.

#include "core/booking/service_availability.h"
#include "features/settings/data/catalogue_dtos.h"
#include "features/settings/data/catalogue_repositories.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::settings {

// Service id -> its add-on service ids, by their links' sort order. `noAddOnEndpoint` marks the
// links of a primary without the add-on routes; it holds no entries and reads as no add-ons.
struct ServiceAddOnLinks {
    std::map<std::int64_t, std::vector<std::int64_t>> byService;
    bool noAddOnEndpoint = false;

    // The service's add-on ids; empty when it has none.
    const std::vector<std::int64_t>& of(std::int64_t serviceId) const;
    bool operator==(const ServiceAddOnLinks&) const = default;
};

// The primary refused the add-on list with a code of its own ("add_on_too_many", "add_on_duplicate",
// "add_on_self", "add_on_not_found", "add_on_open_price", "invalid_body").
class ServiceAddOnRefused : public std::runtime_error {
public:
    explicit ServiceAddOnRefused(std::string code)
        : std::runtime_error("ServiceAddOnRefused(" + code + ")"), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// The primary cannot store add-on links: its software predates them.
class AddOnsNeedPrimaryUpdate : public std::runtime_error {
public:
    AddOnsNeedPrimaryUpdate() : std::runtime_error("AddOnsNeedPrimaryUpdate") {}
};

// A reply of 404 whose body is not a JSON object with a text "error": the router of a primary that
// lacks the route (every 404 of the primary's own handlers names its error).
bool isMissingRoute(const std::exception_ptr& failure);

class ServiceAddOnRepository {
public:
    explicit ServiceAddOnRepository(CatalogueClient client) : client_(std::move(client)) {}

    // GET /api/service-add-ons: [{"serviceId", "addOnServiceId", "sortOrder"}] grouped by service in
    // sort order; the no-endpoint marker on a missing route. Other failures pass on.
    QCoro::Task<ServiceAddOnLinks> fetchAll();
    // PUT /api/services/<id>/add-ons {"addOnServiceIds": [...]}: the service's whole list, in order.
    // A missing route throws AddOnsNeedPrimaryUpdate, a 400 with an "error" text ServiceAddOnRefused;
    // anything else passes on unchanged.
    QCoro::Task<> replace(std::int64_t serviceId, std::vector<std::int64_t> addOnServiceIds);

private:
    CatalogueClient client_;
};

class ServiceAvailabilityRepository {
public:
    explicit ServiceAvailabilityRepository(CatalogueClient client) : client_(std::move(client)) {}

    // GET /api/service-availability?serviceId=: the service's windows (none: bookable at any time).
    QCoro::Task<std::vector<booking::ServiceAvailabilityRow>> fetchForService(std::int64_t serviceId);
    // PUT /api/service-availability/replace {"serviceId", "rows": [...]}: the service's windows are
    // these, in this order; an empty list leaves it bookable at any time. Failures pass on.
    QCoro::Task<> replace(std::int64_t serviceId, std::vector<booking::ServiceAvailabilityRow> rows);

private:
    CatalogueClient client_;
};

// The add-ons of `serviceId` that may be offered, in link order: never the service itself, nor one
// missing from `pickable`, deactivated or open-priced.
std::vector<ServiceDto> activeAddOnsFor(std::int64_t serviceId, const ServiceAddOnLinks& links,
                                        const std::vector<ServiceDto>& pickable);

} // namespace glimmerpad::settings
