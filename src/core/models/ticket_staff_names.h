#pragma once

#include "core/models/ticket_with_details.h"

#include <QStringList>

namespace glimmerpad::utils {

// The staff of the active service line, or of every line when it names nobody; each name once, in the
// order first seen.
QStringList ticketStaffNameList(const models::TicketWithDetails& ticket,
                                const models::TicketServiceDto* activeService = nullptr);

// The same joined with ", " ("" when nobody).
QString ticketStaffNames(const models::TicketWithDetails& ticket,
                         const models::TicketServiceDto* activeService = nullptr);

} // namespace glimmerpad::utils
