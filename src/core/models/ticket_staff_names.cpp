/*
 * Gathers the distinct staff names of a ticket's service lines and joins them for display.
 */
#include "core/models/ticket_staff_names.h"

namespace glimmerpad::utils {

namespace {

void addNames(QStringList& names, const models::TicketServiceDto& line) {
    for (const auto& a : line.assignments) {
        // Names are compared, not staff ids, so two people with the same name appear once.
        if (!names.contains(a.staffName)) {
            names.append(a.staffName);
        }
    }
}

} // namespace

QStringList ticketStaffNameList(const models::TicketWithDetails& ticket, const models::TicketServiceDto* activeService) {
    QStringList names;
    if (activeService != nullptr) {
        addNames(names, *activeService);
    }
    // Also reached when an active line was given but has no assignments; then the whole ticket's
    // staff are listed.
    if (names.isEmpty()) {
        for (const auto& line : ticket.services) {
            addNames(names, line);
        }
    }
    return names;
}

QString ticketStaffNames(const models::TicketWithDetails& ticket, const models::TicketServiceDto* activeService) {
    return ticketStaffNameList(ticket, activeService).join(QStringLiteral(", "));
}

} // namespace glimmerpad::utils
