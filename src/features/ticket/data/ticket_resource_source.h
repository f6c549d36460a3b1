#pragma once

// The rooms, chairs and equipment a service line can take, and which of them active tickets hold.
// The primary serves no resource lists yet: until it does, the source refuses with
// ResourcesUnavailable and the picker says it cannot load them.

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

namespace glimmerpad::ticket {

struct TicketResource {
    std::int64_t id = 0;
    QString name;
};

class ResourcesUnavailable : public std::runtime_error {
public:
    ResourcesUnavailable() : std::runtime_error("the primary does not serve resource lists") {}
};

class TicketResourceSource {
public:
    virtual ~TicketResourceSource() = default;
    // The resources that can serve the service, in the primary's order.
    virtual QCoro::Task<std::vector<TicketResource>> serviceResources(std::int64_t serviceId) = 0;
    // The ids of the resources held by lines of active tickets.
    virtual QCoro::Task<std::set<std::int64_t>> activeAssignments() = 0;
};

// What the device has while the primary serves no resource lists.
class UnservedResourceSource : public TicketResourceSource {
public:
    QCoro::Task<std::vector<TicketResource>> serviceResources(std::int64_t serviceId) override;
    QCoro::Task<std::set<std::int64_t>> activeAssignments() override;
};

} // namespace glimmerpad::ticket
