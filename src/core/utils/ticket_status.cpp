#include "core/utils/ticket_status.h"

namespace glimmerpad::utils {

bool isRetiredTicketStatus(const QString& status) {
    return status == QLatin1String("voided") || status == QLatin1String("merged");
}

bool isEditableTicketStatus(const QString& status) {
    return status == QLatin1String("waiting") || status == QLatin1String("in_service") ||
           status == QLatin1String("ready");
}

} // namespace glimmerpad::utils
