#pragma once

#include "core/models/ticket_with_details.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::ticket {

// GET /api/tickets of the statuses (one of the fixed groups of core/utils/ticket_status.h), newest
// first and unfiltered otherwise, in the primary's order (an empty body: none). Failures are the
// client's errors; a reply that cannot be read raises models::JsonDecodeError.
QCoro::Task<std::vector<models::TicketWithDetails>> fetchTicketsWithStatuses(std::shared_ptr<network::ApiClient> client,
                                                                             QStringList statuses);
// The active statuses: waiting, in service and ready.
QCoro::Task<std::vector<models::TicketWithDetails>> fetchActiveTickets(std::shared_ptr<network::ApiClient> client);

} // namespace glimmerpad::ticket
