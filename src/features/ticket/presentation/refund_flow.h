#pragma once

// Refunding a paid ticket after staff confirmed what the primary previewed: card money goes back on
// the terminal first (or by hand when the device has none), then the refund is recorded under one
// idempotency key that every retry reuses. A refund the primary plans as a payout is paid out and
// booked by the payout driver while the dialog stays open.

#include "core/observability/obs_event.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/ticket/presentation/reversal_commit.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::ticket {

// What the refund dialog answers: what the primary previewed for the selection staff confirmed.
struct RefundResult {
    QString kind = QStringLiteral("line");              // line or amount
    QString target = QStringLiteral("original");        // original or store_credit
    std::optional<std::vector<RefundLineInput>> lines;  // by line only
    std::optional<Money> amount;
    Money refundTotal;
    std::optional<QString> reason;
};

struct RefundFlowPorts : ReversalFlowPorts {
    // The one-shot elevation token, taken out of its holder so that it serves this refund only.
    std::function<std::optional<std::string>()> takeToken;
    // The payout driver of the terminal feature, bound to this screen.
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(RefundPayoutMethod, terminal::RefundPayoutOp)> payout;
};

class RefundFlow {
public:
    RefundFlow(models::TicketWithDetails ticket, RefundFlowPorts ports);

    // Runs the card step and records the refund; true when it is recorded.
    QCoro::Task<bool> record(RefundResult result);
    // The payout path of the dialog's confirm: pays the refund out and books it.
    QCoro::Task<terminal::RefundPayoutEnd> payout(RefundResult result, RefundPayoutMethod method, Money amount);

    std::int64_t ticketId() const { return ticket_.ticket.id; }
    // A payout was booked or left pending: the ticket changed although the dialog answered nothing.
    bool paidOut() const { return paidOut_; }

private:
    void logRefund(const RefundResult& result, const std::optional<OJson>& bundle);
    void reportFailure(std::exception_ptr error, bool moneyRisk);

    models::TicketWithDetails ticket_;
    RefundFlowPorts ports_;
    bool paidOut_ = false;
};

// The operation log's sentence of a recorded refund.
QString refundLogText(std::int64_t ticketId, const RefundResult& result, const std::optional<OJson>& cardReversal);
// Dollars as the operation log writes them: "$" and two decimals, a minus sign in front.
QString logDollars(Money amount);

} // namespace glimmerpad::ticket
