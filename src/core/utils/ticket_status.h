#pragma once

#include <QString>
#include <QStringList>

namespace glimmerpad::utils {

// The fixed status groups that the ticket reads, tabs and filters share. Each list is in the order
// the primary is asked for it.

// Still being worked on: "waiting", "in_service", "ready".
const QStringList& activeTicketStatuses();
// Someone works on it or it waits at the till: "in_service", "ready".
const QStringList& inServiceTicketStatuses();
// "waiting".
const QStringList& waitingTicketStatuses();
// Waiting at the till: "ready".
const QStringList& checkoutQueueStatuses();
// Every status the ticket list can show, the retired ones last.
const QStringList& allTicketStatuses();

// The statuses as one key (names joined by ","; a name holds neither "," nor "|"), and back with
// empty pieces dropped.
QString ticketStatusKey(const QStringList& statuses);
QStringList ticketStatusesOfKey(const QString& key);

// Out of use: "voided", "merged".
bool isRetiredTicketStatus(const QString& status);
// Still editable: the active statuses. "completed" is in neither group.
bool isEditableTicketStatus(const QString& status);

} // namespace glimmerpad::utils
