#pragma once

// Whether a ticket's lines carry the share of the ticket discount stored on them at checkout. Tickets
// checked out before the shares were stored (or with one line lacking it) use the older split.

#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"

#include <vector>

namespace glimmerpad::network {

// True when there is at least one line and every service and product line has a stored share.
bool hasStoredDiscountShares(const std::vector<db::TicketService>& services,
                             const std::vector<db::TicketProduct>& products);

} // namespace glimmerpad::network
