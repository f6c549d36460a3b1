/*
 * Adapts the resource client to the ticket picker: each resource is cut down to its id and name,
 * the held ids pass through unchanged, and an exception from either fetch reaches the awaiting
 * caller.
 */
#include "features/ticket/data/ticket_resource_source.h"

#include "features/resources/data/resource_repository.h"

namespace glimmerpad::ticket {

QCoro::Task<std::vector<TicketResource>> ResourceClientTicketSource::serviceResources(std::int64_t serviceId) {
    // The coroutine frame's own reference keeps the repository alive while suspended, even if this
    // source is destroyed meanwhile; nothing after the await touches a member.
    const std::shared_ptr<resources::ResourceRepository> repository = repository_;
    const std::vector<resources::ResourceDto> list = co_await repository->fetchForService(serviceId);
    std::vector<TicketResource> out;
    out.reserve(list.size());
    for (const auto& r : list)
        out.push_back(TicketResource{r.id, r.name});
    co_return out;
}

QCoro::Task<std::set<std::int64_t>> ResourceClientTicketSource::activeAssignments() {
    const std::shared_ptr<resources::ResourceRepository> repository = repository_;
    std::set<std::int64_t> held = co_await repository->fetchActiveTicketAssignments();
    co_return held;
}

} // namespace glimmerpad::ticket
