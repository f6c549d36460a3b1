#pragma once

// Voiding one closed ticket: the card money goes back first (on the terminal, or by hand when the
// device has none), then the void is recorded under one key that the card reversal hold shares,
// so a retry after a lost answer is answered from the primary's stored reply.

#include "core/observability/obs_event.h"
#include "features/ticket/presentation/reversal_commit.h"

#include <QCoro/QCoroTask>
#include <QString>

#include "core/models/permission.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::ticket {

// The rights a void needs: voidTicket, and refundOrder as well when part of a deposit is refunded.
// A right the role lacks is asked for once on the privilege dialog and kept for the rest of the void.
struct VoidRights {
    std::function<bool(Permission)> can;                    // every right when empty
    std::function<QCoro::Task<bool>(Permission)> ask;       // true: granted
    std::set<Permission> approved;

    bool holds(Permission p) const { return !can || can(p) || approved.count(p) > 0; }
    // False when one that is missing was refused (the rest is not asked).
    QCoro::Task<bool> approve(std::optional<std::int64_t> depositRefundCents);
};

struct VoidFlowPorts : ReversalFlowPorts {
    // Before the void is sent: the rights it needs (voidTicket, and refundOrder for a deposit
    // refund), asked on the shared privilege dialog when the role lacks them. False: refused.
    std::function<QCoro::Task<bool>(std::optional<std::int64_t> depositRefundCents)> approve;
};

class VoidFlow {
public:
    VoidFlow(models::TicketWithDetails ticket, VoidFlowPorts ports);

    // True when the dialog may close: the void is recorded, or it can never be.
    QCoro::Task<bool> confirm(QString reason, std::optional<std::int64_t> depositRefundCents);
    // The booking's deposit decision, when the ticket's booking may still owe one.
    bool mayOweDepositDecision() const;
    QCoro::Task<std::optional<VoidDepositDecisionPreview>> lookupDeposit();
    // The store tenders whose money staff give back by hand; empty when the preview fails.
    QCoro::Task<std::vector<models::CustomTotal>> loadGiveBack();

    std::int64_t ticketId() const { return ticket_.ticket.id; }

private:
    void reportFailure(const std::string& reason, std::exception_ptr error, bool moneyRisk);

    models::TicketWithDetails ticket_;
    VoidFlowPorts ports_;
};

// The operation log's sentence of a recorded void.
QString voidLogText(std::int64_t ticketId, const std::optional<OJson>& cardReversal);

// The lines of store tenders to give back by hand, in the order given.
QStringList voidGiveBackLines(const std::vector<models::CustomTotal>& totals);

} // namespace glimmerpad::ticket
