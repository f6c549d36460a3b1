/*
 * Defines the ticket status groups as shared constant lists, with a text key for a list and two
 * membership tests. Each list is built on first use and handed out by reference.
 */
#include "core/utils/ticket_status.h"

namespace glimmerpad::utils {

const QStringList& activeTicketStatuses() {
    static const QStringList list{QStringLiteral("waiting"), QStringLiteral("in_service"), QStringLiteral("ready")};
    return list;
}

const QStringList& inServiceTicketStatuses() {
    static const QStringList list{QStringLiteral("in_service"), QStringLiteral("ready")};
    return list;
}

const QStringList& waitingTicketStatuses() {
    static const QStringList list{QStringLiteral("waiting")};
    return list;
}

const QStringList& checkoutQueueStatuses() {
    static const QStringList list{QStringLiteral("ready")};
    return list;
}

const QStringList& allTicketStatuses() {
    // Built from the active list, so a status added there appears here as well.
    static const QStringList list = activeTicketStatuses() +
                                    QStringList{QStringLiteral("completed"), QStringLiteral("voided"), QStringLiteral("merged")};
    return list;
}

// Order is part of the key: the same statuses in another order give a different key.
QString ticketStatusKey(const QStringList& statuses) {
    return statuses.join(QLatin1Char(','));
}

QStringList ticketStatusesOfKey(const QString& key) {
    // Skipping empty parts makes an empty key give an empty list, not a list with one empty name.
    return key.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool isRetiredTicketStatus(const QString& status) {
    return status == QLatin1String("voided") || status == QLatin1String("merged");
}

bool isEditableTicketStatus(const QString& status) {
    return activeTicketStatuses().contains(status);
}

} // namespace glimmerpad::utils
