#pragma once

// The small decisions around voiding a paid ticket: whether Void is offered (and the note that says
// why not), which approvals a void needs, and the reason that is sent.

#include "core/models/permission.h"
#include "core/models/ticket_with_details.h"
#include "features/card_transactions/presentation/card_reversal_hold.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace glimmerpad::ticket {

struct VoidGate {
    bool enabled = false;
    std::optional<QString> note;
    bool operator==(const VoidGate&) const = default;
};

// `primaryUnreachable` counts only for a ticket that sells gift certificates. `voidOnly`: voiding is
// the only way to reverse this sale (a gift card or certificate sale).
VoidGate paidVoidGate(const models::TicketWithDetails& ticket, bool primaryUnreachable,
                      const CardReversalBlockValue& pending, bool voidOnly = false);

using PermissionSet = std::set<Permission>;

// True when the void may go ahead: the signed-in staff holds what it needs, an approval earlier in
// the same void covered it, or a manager approves now (ask).
QCoro::Task<bool> approveVoidRequest(std::optional<std::int64_t> depositRefundCents,
                                     std::function<QCoro::Task<bool>(PermissionSet)> ask,
                                     std::function<bool(Permission)> can, PermissionSet alreadyApproved);
// The permissions a void needs: voidTicket, and refundOrder too when a deposit is refunded.
PermissionSet voidPermissionsNeeded(std::optional<std::int64_t> depositRefundCents);

// The store's reasons: the fallback four while loading or after a failure, else the store's own
// (an empty list gives none).
QStringList voidReasonChoices(bool failed, const std::optional<QStringList>& storeReasons);
// The reason to send; empty means nothing is sent.
QString resolveVoidReason(bool otherChosen, const std::optional<QString>& preset, const QString& typed);

} // namespace glimmerpad::ticket
