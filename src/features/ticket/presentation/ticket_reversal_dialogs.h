#pragma once

// Opens the void, refund and exchange dialogs of a closed ticket on the root overlay, with their
// flows wired to the primary, this device's card terminal and staff's sign-in.

#include "features/terminal/presentation/terminal_services.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::ticket {

struct TicketReversalDeps {
    ScreenServices services;
    std::shared_ptr<const terminal::TerminalServices> terminal;   // none: no card terminal feature
    std::function<std::optional<std::int64_t>()> actor;
};

// True when the ticket changed for good (the dialog's flow recorded it).
QCoro::Task<bool> openTicketReversal(TicketReversalDeps deps, std::int64_t ticketId, QString flow);

} // namespace glimmerpad::ticket
