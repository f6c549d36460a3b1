#pragma once

// Before a service starts, the desk is warned when a resource it needs (a room, a chair) is in use
// or booked for an appointment soon. The warning never stops the start.

#include "features/resources/data/resource_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {

using resources::BusyResource;

class ResourceAvailabilitySource {
public:
    virtual ~ResourceAvailabilitySource() = default;
    // The busy resources the service needs, in the order served. Fails with the client's error.
    virtual QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId) = 0;
};

// The resource client's availability read: nothing busy from a primary that does not serve it.
class ResourceClientAvailability : public ResourceAvailabilitySource {
public:
    explicit ResourceClientAvailability(std::shared_ptr<resources::ResourceRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId) override;

private:
    std::shared_ptr<resources::ResourceRepository> repository_;
};

struct ResourceBusyNotice {
    QString names;           // joined with ", " in the order received
    bool onlyBooked = false; // every busy resource is only booked for an appointment soon
};

// None when no resource is busy.
std::optional<ResourceBusyNotice> resourceBusyNotice(const std::vector<BusyResource>& busy);

// Fetches and, when a resource is busy and the asking screen is still shown, hands the notice to
// `warn`. A failed read fails the call: the caller decides what it means.
QCoro::Task<> warnIfResourceBusy(ResourceAvailabilitySource& source, std::int64_t serviceId,
                                 std::function<bool()> stillShown,
                                 std::function<void(const ResourceBusyNotice&)> warn);

} // namespace glimmerpad::checkin
