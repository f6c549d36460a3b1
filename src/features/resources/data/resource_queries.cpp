/*
 * Holds the screens' shared resource reads as five keyed caches over one repository, each given a
 * name, a fetch and the domains whose changes concern it. Four fetches ignore their key and ask
 * for the whole store. The per-service one parses its key back into the id that
 * serviceResourcesKey() wrote.
 */
#include "features/resources/data/resource_queries.h"

#include "core/data/domain_bus.h"

#include <stdexcept>

namespace glimmerpad::resources {

namespace {

// The inverse of serviceResourcesKey(): "12" gives 12, while "store" or an empty key throws
// instead of reading service 0.
std::int64_t serviceOf(const QString& key) {
    bool ok = false;
    const std::int64_t id = key.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a service id: " + key.toStdString());
    return id;
}

// The key is parsed inside the coroutine, so a bad one fails the task, not the cache's call.
QCoro::Task<ResourceList> readServiceResources(std::shared_ptr<ResourceRepository> repository, QString key) {
    const std::int64_t serviceId = serviceOf(key);
    co_return co_await repository->fetchForService(serviceId);
}

} // namespace

QString serviceResourcesKey(std::int64_t serviceId) { return QString::number(serviceId); }

// The parameter is copied into repository_, not moved, because every fetch below still captures
// it.
ResourceQueries::ResourceQueries(std::shared_ptr<ResourceRepository> repository, data::DomainBus* bus)
    : repository_(repository),
      active_(QStringLiteral("resources"), [repository](QString) { return repository->fetchAll(); }, bus,
              {models::DataDomain::resources}),
      all_(QStringLiteral("allResources"), [repository](QString) { return repository->fetchAll(true); }, bus,
           {models::DataDomain::resources}),
      ofService_(QStringLiteral("serviceResources"),
                 [repository](QString key) { return readServiceResources(repository, std::move(key)); },
                 bus, {models::DataDomain::resources}),
      links_(QStringLiteral("serviceResourceMap"), [repository](QString) { return repository->fetchAllServiceLinks(); },
             bus, {models::DataDomain::resources}),
      // A ticket's resource is written with the ticket's lines, which the primary names as a ticket
      // change.
      inTickets_(QStringLiteral("activeTicketResourceIds"),
                 [repository](QString) { return repository->fetchActiveTicketAssignments(); }, bus,
                 {models::DataDomain::resources, models::DataDomain::tickets}) {}

} // namespace glimmerpad::resources
