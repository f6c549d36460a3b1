#pragma once

// The void and reopen routes of the ticket reversal family: a void takes a ticket out whole (stock,
// stored value sold and redeemed, the money taken, the appointment and its online deposit); a reopen
// takes back a completed ticket's card payment and returns it to "ready" for correction.

#include "core/network/http/router.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/void_money_reversal.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    // Refunds a booking's online deposit through the cloud. Empty: cloud refunds are unavailable.
    std::function<VoidDepositRefundOutcome(const std::string& bookingId, std::int64_t cents)> depositRefund;
    // Give back a package session or a gift certificate drawn by a service line. Empty: a void of a
    // ticket with such a line is refused "stored_value_restore_unavailable".
    std::function<void(db::AppDatabase&, std::optional<std::int64_t> actor, std::int64_t customerPackageId,
                       const QDateTime& now, std::int64_t sessionId, std::int64_t ticketId, std::int64_t lineId)>
        restorePackageSession;
    std::function<void(db::AppDatabase&, std::optional<std::int64_t> actor, const QDateTime& now,
                       std::int64_t sessionId, std::int64_t ticketId, std::int64_t lineId)>
        restoreVoucherLine;
};

// The deposit facts of a ticket's appointment that a void may have to decide on.
struct VoidDepositFact {
    std::optional<std::string> mode; // "cancel" or "local"
    std::string bookingId;
    std::optional<std::int64_t> appointmentId;
    std::string depositStatus;
    std::int64_t depositCents = 0;
    std::int64_t creditedCents = 0;
    std::int64_t remainingCents = 0;
    bool canRefund = false;
};
VoidDepositFact readVoidDepositFact(db::AppDatabase& db, std::int64_t ticketId);

// "keep" gives 0 cents; "refund" n ≥ 1 cents. None when absent or null; std::invalid_argument otherwise.
std::optional<std::int64_t> parseVoidDepositDecision(const nlohmann::json& raw);

// One card journal row of a terminal's reversal result; nothing for null.


class TicketVoidRoutes {
public:
    TicketVoidRoutes(const RouteDeps& deps, TicketVoidServices services = {});
    void mount(Router& router);

private:
    HttpResponse voidTicket(HttpRequest& request);
    HttpResponse reopen(HttpRequest& request);
    VoidDepositRefundOutcome refundDepositAfterVoid(const std::string& bookingId, std::int64_t cents);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    TicketVoidServices services_;
    ReversalPlanner planner_;
};

} // namespace glimmerpad::network
