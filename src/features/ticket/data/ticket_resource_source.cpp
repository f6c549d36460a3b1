#include "features/ticket/data/ticket_resource_source.h"

namespace glimmerpad::ticket {

QCoro::Task<std::vector<TicketResource>> UnservedResourceSource::serviceResources(std::int64_t) {
    throw ResourcesUnavailable();
    co_return {};
}

QCoro::Task<std::set<std::int64_t>> UnservedResourceSource::activeAssignments() {
    throw ResourcesUnavailable();
    co_return {};
}

} // namespace glimmerpad::ticket
