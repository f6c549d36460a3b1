#pragma once

// What the front desk's queue cards show of a ticket: waiting time, service time, progress, who
// serves. Pure functions of the ticket and the dashboard clock's time.

#include "core/models/ticket_with_details.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <vector>

namespace glimmerpad::checkin {

// "Just arrived" under a minute (a creation time ahead of the clock included), 7m, 1h5m.
// `justArrived` is the localised text of the first case.
QString waitingSince(const QDateTime& now, const QDateTime& createdAt, const QString& justArrived);
// The start-service dialog's form: "0m", 59m, 1h 1m.
QString waitingLabel(const QDateTime& now, const QDateTime& createdAt);
// The earliest start among the lines that have one.
std::optional<QDateTime> earliestStart(const models::TicketWithDetails& ticket);
// Completed lines over all lines; 0 without lines.
double serviceProgress(const models::TicketWithDetails& ticket);
// Every assignment's staff name in line then assignment order, each once; "—" when none.
QString staffNames(const models::TicketWithDetails& ticket);
// The service names joined with " · "; `empty` when the ticket has no service line.
QString serviceLineText(const models::TicketWithDetails& ticket, const QString& empty);
// One of five avatar colours, the same for the same name in every run.
QColor avatarColour(const QString& displayName);
// A waiting ticket that holds nothing but gift certificates is not in the queue.
bool isCertificateOnlyWaiting(const models::TicketWithDetails& ticket);

// The waiting tickets of the queue: status waiting, without certificate-only tickets.
std::vector<models::TicketWithDetails> waitingTickets(const std::vector<models::TicketWithDetails>& active);
// Tickets in service or ready.
std::vector<models::TicketWithDetails> inServiceTickets(const std::vector<models::TicketWithDetails>& active);

} // namespace glimmerpad::checkin
