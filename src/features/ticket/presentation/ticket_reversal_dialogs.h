#pragma once

// Opens the void, refund and exchange dialogs of a closed ticket on the root overlay, with their
// flows wired to the primary, this device's card terminal and staff's sign-in.

#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_session_service.h"
#include "features/terminal/presentation/terminal_services.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::ticket {

struct TicketReversalDeps {
    static constexpr bool checkedPorts = true;
    ScreenServices services;
    std::shared_ptr<const terminal::TerminalServices> terminal;   // none: no card terminal feature
    std::function<std::optional<std::int64_t>()> actor;
    // The signed-in role holds the permission without a PIN; every permission when empty.
    std::function<bool(Permission)> can;
    // The shared privilege dialog: a grant for the permission, none when it was refused.
    std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission)> elevate;
    // The held one-shot elevation token, taken out of its holder.
    std::function<std::optional<std::string>()> takeToken;
    // The user-action breadcrumb of the ticket panel: action, sentence, cents.
    std::function<void(std::string action, QString sentence, std::optional<std::int64_t> amountCents)> operation;
    // Who works and who is on time off now, by the staff schedules and time off on the primary.
    std::function<QCoro::Task<staff::StaffWorkingSets>()> staffWorkingNow;
    // Shows another ticket in the panel's place (a ticket split off); none when the host opens nothing.
    std::function<void(std::int64_t ticketId)> openTicket;
    // The receipts a completed sale prints by itself (none without a printer service).
    std::function<void(std::int64_t ticketId, bool cardSale)> autoPrint;
};

// True when the ticket changed for good (the dialog's flow recorded it).
QCoro::Task<bool> openTicketReversal(TicketReversalDeps deps, std::int64_t ticketId, QString flow);

} // namespace glimmerpad::ticket
