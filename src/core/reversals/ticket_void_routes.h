#pragma once

// The void and reopen routes of the ticket reversal family: a void takes a ticket out whole (stock,
// stored value sold and redeemed, the money taken, the appointment and its online deposit); a reopen
// takes back a completed ticket's card payment and returns it to "ready" for correction.

#include "core/network/http/router.h"

#include <QCoro/QCoroTask>
#include "core/reversals/reversal_plan.h"
#include "core/reversals/void_money_reversal.h"
#include "core/reversals/void_rules.h"
#include "core/reversals/void_steps.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// What a refund of an online deposit through the cloud answered: "refunded", "pending" or "failed".
struct VoidDepositRefundOutcome {
    std::string state;
    std::optional<std::string> code;
};

// The neighbouring services a void or reopen leans on. An empty member takes the stand-in named.
struct TicketVoidServices {
    // Empty: the open session, without opening one (409 "no_open_session" when none).
    VoidSessionSource ensureOpenSession;
    // Empty: a void that would give money back to an e-gift card is refused "egift_return_unavailable".
    EgiftReturnQueue queueEgiftReturn;
    // Started after a commit that queued an e-gift return; must not wait. Empty: nothing.
    std::function<void()> egiftDrain;
    // Refunds a booking's online deposit through the cloud, after the void committed. Empty: cloud
    // refunds are unavailable.
    std::function<QCoro::Task<VoidDepositRefundOutcome>(std::string bookingId, std::int64_t cents)> depositRefund;
    // Whether a refund of the appointment's online deposit is under way (its booking's refund intent or
    // a ticket's refund proof); a reopen is refused while one is. Empty: only the ticket's own proof counts.
    std::function<bool(db::AppDatabase&, std::int64_t appointmentId)> depositRefundUnderWay;
    // Give back a package session or a gift certificate drawn by a service line. Empty: a void of a
    // ticket with such a line is refused "stored_value_restore_unavailable".
    PackageSessionRestore restorePackageSession;
    VoucherLineRestore restoreVoucherLine;
};

class TicketVoidRoutes {
public:
    TicketVoidRoutes(const RouteDeps& deps, TicketVoidServices services = {});
    void mount(Router& router);

private:
    HttpResponse voidTicket(HttpRequest& request);
    HttpResponse reopen(HttpRequest& request);
    // The committed void's reply with the outcome of the deposit refund it decided, made now.
    QCoro::Task<HttpResponse> refundDepositAfterVoid(HttpResponse committed,
                                                     std::optional<std::pair<std::string, std::int64_t>> decided);
    QCoro::Task<VoidDepositRefundOutcome> depositRefundOutcome(std::string bookingId, std::int64_t cents);
    // Where the booking's deposit refund stands: "pending" while its refund intent waits, "refunded"
    // once the deposit reads refunded (or refunding), "failed" otherwise.
    VoidDepositRefundOutcome standingRefundOf(const std::string& bookingId);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    TicketVoidServices services_;
    ReversalPlanner planner_;
    // The deposit refund (booking, cents) the void running now decided, taken as soon as it commits:
    // requests run one at a time on the store thread, and nothing waits in between.
    std::optional<std::pair<std::string, std::int64_t>> decidedRefund_;
};

} // namespace glimmerpad::network
