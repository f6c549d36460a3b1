#pragma once

#include <QString>

namespace glimmerpad::utils {

// Out of use: "voided", "merged".
bool isRetiredTicketStatus(const QString& status);
// Still editable: "waiting", "in_service", "ready". "completed" is in neither group.
bool isEditableTicketStatus(const QString& status);

} // namespace glimmerpad::utils
