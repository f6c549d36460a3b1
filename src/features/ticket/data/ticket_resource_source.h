#pragma once

// The rooms, chairs and equipment a service line can take, and which of them active tickets hold,
// read through the device's resource client.

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace glimmerpad::resources {
class ResourceRepository;
}

namespace glimmerpad::ticket {

struct TicketResource {
    std::int64_t id = 0;
    QString name;
};

// The picker was made without a source of resources.
class ResourcesUnavailable : public std::runtime_error {
public:
    ResourcesUnavailable() : std::runtime_error("no source of resource lists") {}
};

class TicketResourceSource {
public:
    virtual ~TicketResourceSource() = default;
    // The resources that can serve the service, in the primary's order.
    virtual QCoro::Task<std::vector<TicketResource>> serviceResources(std::int64_t serviceId) = 0;
    // The ids of the resources held by lines of active tickets.
    virtual QCoro::Task<std::set<std::int64_t>> activeAssignments() = 0;
};

// The service's active resources and the open tickets' assignments from the resource client; both
// empty from a primary that does not serve the resource routes.
class ResourceClientTicketSource : public TicketResourceSource {
public:
    explicit ResourceClientTicketSource(std::shared_ptr<resources::ResourceRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<std::vector<TicketResource>> serviceResources(std::int64_t serviceId) override;
    QCoro::Task<std::set<std::int64_t>> activeAssignments() override;

private:
    std::shared_ptr<resources::ResourceRepository> repository_;
};

} // namespace glimmerpad::ticket
