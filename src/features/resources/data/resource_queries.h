#pragma once

// The resource reads that screens share: the active resources, all resources with the deactivated
// ones, each service's resources, the service links, and the resources open tickets hold. Each is
// one read while watched, kept while something watches it, and read again once when a write's reply
// names the resources domain (or, for the resources tickets hold, the tickets domain).

#include "core/data/keyed_read_cache.h"
#include "features/resources/data/resource_repository.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace glimmerpad::data {
class DomainBus;
}

namespace glimmerpad::resources {

using ResourceList = std::vector<ResourceDto>;
using ResourceIdSet = std::set<std::int64_t>;

// A service's key in serviceResources(): its id in decimal.
QString serviceResourcesKey(std::int64_t serviceId);

class ResourceQueries {
public:
    // The one key of the reads that have no key of their own.
    static QString wholeStore() { return QStringLiteral("store"); }

    // `repository` outlives the queries; without a bus nothing reads again on its own.
    ResourceQueries(std::shared_ptr<ResourceRepository> repository, data::DomainBus* bus);

    // Under wholeStore(): the active resources, in the primary's order.
    data::KeyedReadCache<ResourceList>& resources() { return active_; }
    // Under wholeStore(): active and deactivated resources.
    data::KeyedReadCache<ResourceList>& allResources() { return all_; }
    // By serviceResourcesKey(): the service's active resources.
    data::KeyedReadCache<ResourceList>& serviceResources() { return ofService_; }
    // Under wholeStore(): service id to its resources' ids.
    data::KeyedReadCache<ServiceResourceMap>& serviceResourceMap() { return links_; }
    // Under wholeStore(): the resources open tickets use now.
    data::KeyedReadCache<ResourceIdSet>& activeTicketResourceIds() { return inTickets_; }

    ResourceRepository& repository() { return *repository_; }

private:
    std::shared_ptr<ResourceRepository> repository_;
    data::KeyedReadCache<ResourceList> active_;
    data::KeyedReadCache<ResourceList> all_;
    data::KeyedReadCache<ResourceList> ofService_;
    data::KeyedReadCache<ServiceResourceMap> links_;
    data::KeyedReadCache<ResourceIdSet> inTickets_;
};

} // namespace glimmerpad::resources
