#pragma once
// The ticket's void flow opened from another screen for a ticket id (a sold certificate's sale):
// the sale is checked first (the ticket, its card reversal block, whether the main device is
// reachable) through the paid-void gate, then the ticket's own void dialog runs, or a toast says
// why it cannot.

#include "features/card_transactions/presentation/card_reversal_hold.h"
#include "features/ticket/presentation/ticket_reversal_dialogs.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>

namespace glimmerpad::ticket {

struct HostedVoidDeps {
    TicketReversalDeps reversal;
    std::function<bool()> primaryUnreachable;
    // What this device itself keeps against the ticket's card money (records not yet booked).
    std::function<CardReversalBlockState(std::int64_t ticketId)> localPending;
};

// True when the ticket was voided. `checking` (when given) is told true while the sale is being
// checked and false once the check is over, whatever its outcome.
QCoro::Task<bool> runHostedTicketVoid(HostedVoidDeps deps, std::int64_t ticketId,
                                      std::function<void(bool checking)> checking = {});

} // namespace glimmerpad::ticket
