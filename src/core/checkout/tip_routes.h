#pragma once

// After a ticket is paid: re-splitting its tip among the staff, and recording a tip change that the
// card terminal already made. Both only add rows to the tip allocation ledger; an adjustment also
// moves the ticket's tip and total, the card sale and its payment by the same amount, booked in the
// session open now when the sale's own session is already closed.

#include "core/network/http/router.h"
#include "core/sales/sale_session.h"
#include "core/pricing/tip_allocation.h"
#include "core/sales/tip_rows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad::db {
class AppDatabase;
struct Ticket;
} // namespace glimmerpad::db

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// What the tip routes ask of the cash-session and deposit rules.
struct TipRouteServices {
    OpenSessionSource openSession = openBusinessSession;
    // Whether a refund of the appointment's online deposit is under way. Empty: no deposit refunds
    // are served by this store, so none can be under way.
    std::function<bool(db::AppDatabase&, std::int64_t appointmentId)> depositRefundUnderWay;
};

// The text that comes with a 409 "deposit_refund_in_progress".
extern const char* const kDepositRefundInProgressMessage;

class TipRoutes {
public:
    explicit TipRoutes(const RouteDeps& deps, TipRouteServices services = {});
    void mount(Router& router);

    struct Plan {
        Money oldTip;
        Money newTip;
        Money tipDelta;
        Money newCardAmount;
        Money newTicketTip;
        Money newTicketTotal;
        std::int64_t saleRowId = 0;
        std::string merchantOrderNo;
        std::optional<std::int64_t> salePaymentId;
        Money saleAmount;
        std::int64_t ticketId = 0;
    };

private:
    HttpResponse tipAdjustAllowed(HttpRequest& request);
    HttpResponse currentTipSplit(HttpRequest& request);
    HttpResponse resplitTip(HttpRequest& request);
    HttpResponse adjustTipPreview(HttpRequest& request);
    HttpResponse adjustTip(HttpRequest& request);

    // The plan, or the refusal to answer.
    std::variant<Plan, HttpResponse> tipAdjustPlan(std::int64_t ticketId,
                                                   const std::optional<std::string>& merchantOrderNo,
                                                   std::optional<double> newTipCents, bool allowSettled);
    bool depositRefundUnderWay(const db::Ticket& ticket);
    std::int64_t nowMs() const;

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<std::chrono::system_clock::time_point()> clock_;
    TipRouteServices services_;
};

} // namespace glimmerpad::network
