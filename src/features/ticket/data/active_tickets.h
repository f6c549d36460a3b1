#pragma once

#include "shared/models/ticket_with_details.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::ticket {

// The statuses of a ticket that is still being worked on.
inline constexpr const char* kActiveTicketStatuses = "waiting,in_service,ready";

// GET /api/tickets of the active statuses, in the primary's order (an empty body: none). Failures
// are the client's errors; a reply that cannot be read raises models::JsonDecodeError.
QCoro::Task<std::vector<models::TicketWithDetails>> fetchActiveTickets(std::shared_ptr<network::ApiClient> client);

} // namespace glimmerpad::ticket
