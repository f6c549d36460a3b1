#pragma once

// Before a service starts, the desk is warned when a resource it needs (a room, a chair) is in use
// or booked for an appointment soon. The warning never stops the start.

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkin {

struct BusyResource {
    QString name;
    bool hasAppointment = false; // booked ahead only, not in use now
};

// The primary does not serve resource availability: there is nothing to warn about.
class ResourceAvailabilityUnavailable : public std::runtime_error {
public:
    ResourceAvailabilityUnavailable() : std::runtime_error("the primary does not serve resource availability") {}
};

class ResourceAvailabilitySource {
public:
    virtual ~ResourceAvailabilitySource() = default;
    // The busy resources the service needs, in the order served. Fails with the client's error, or
    // ResourceAvailabilityUnavailable when the route is not served.
    virtual QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId) = 0;
};

// GET /api/resources/availability?serviceId=<id>, reading the list "busy".
class ApiResourceAvailability : public ResourceAvailabilitySource {
public:
    explicit ApiResourceAvailability(std::function<std::shared_ptr<network::ApiClient>()> client)
        : client_(std::move(client)) {}
    QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId) override;

private:
    std::function<std::shared_ptr<network::ApiClient>()> client_;
};

struct ResourceBusyNotice {
    QString names;           // joined with ", " in the order received
    bool onlyBooked = false; // every busy resource is only booked for an appointment soon
};

// None when no resource is busy.
std::optional<ResourceBusyNotice> resourceBusyNotice(const std::vector<BusyResource>& busy);

// Fetches and, when a resource is busy and the asking screen is still shown, hands the notice to
// `warn`. Any failure but an unserved route fails the call: the caller decides what it means.
QCoro::Task<> warnIfResourceBusy(ResourceAvailabilitySource& source, std::int64_t serviceId,
                                 std::function<bool()> stillShown,
                                 std::function<void(const ResourceBusyNotice&)> warn);

} // namespace glimmerpad::checkin
