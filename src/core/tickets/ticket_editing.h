#pragma once

// The editing side of the ticket engine: creating a ticket and putting lines on it, prices and
// quantities of its lines. Every route answers a small JSON object; screens read the ticket again.

#include "core/network/http/permission.h"
#include "core/network/http/router.h"
#include "core/network/http/clock.h"
#include "core/sales/ticket_vouchers.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Ticket;
struct TicketService;
struct StaffData;
struct StaffAssignment;
} // namespace glimmerpad::db

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;


// What the ticket edits need of other services. An empty member takes the store's own default.
struct TicketEditServices {
    // The id of the open business session for a moment, or HttpError 409 with the session's code
    // ("no_open_session"). Default: the open session, without opening one.
    std::function<std::int64_t(db::AppDatabase&, const QDateTime&)> ensureOpenSession;
    std::shared_ptr<TicketVoucherService> vouchers;
    // Whether the appointment holds an online deposit that its own tickets may be credited with.
    // Default: none known; a merge across appointments is then refused with 409
    // "deposit_check_unavailable" rather than risk moving a deposit's lines away from it.
    std::function<bool(db::AppDatabase&, std::int64_t appointmentId)> hasCreditableDeposit;
    // Moves what a completed sale earned (visit, spend, loyalty points) from the old customer to the
    // new one, inside the relink's transaction. Default: none; relinking a completed ticket is then
    // refused with 409 "settled_sale_move_unavailable" rather than leave the counters wrong.
    std::function<void(db::AppDatabase&, const db::Ticket&, std::optional<std::int64_t> oldCustomerId,
                       std::optional<std::int64_t> newCustomerId, const QDateTime& now)>
        moveSettledSale;
};


// An editable ticket with service lines takes its work status from them: all completed gives
// "ready", any in service "in_service", else "waiting". Only a change is written.
void refreshTicketWorkStatus(db::AppDatabase& db, std::int64_t ticketId, const QDateTime& now);

using TicketJsonLookup = std::function<nlohmann::ordered_json(std::int64_t ticketId)>;

class TicketEditRoutes {
public:
    TicketEditRoutes(const RouteDeps& deps, TicketEditServices services, TicketJsonLookup ticketJson);
    void mount(Router& router);

private:
    HttpResponse create(HttpRequest& request);
    HttpResponse addService(HttpRequest& request);
    HttpResponse addProduct(HttpRequest& request);
    HttpResponse overrideServicePrice(HttpRequest& request);
    HttpResponse overrideProductPrice(HttpRequest& request);
    HttpResponse setProductQuantity(HttpRequest& request);
    HttpResponse startService(HttpRequest& request);
    HttpResponse completeService(HttpRequest& request);
    HttpResponse editNotes(HttpRequest& request);
    HttpResponse removeService(HttpRequest& request);
    HttpResponse removeProduct(HttpRequest& request);
    HttpResponse removePackage(HttpRequest& request);
    HttpResponse removeGiftCard(HttpRequest& request);
    // Removes one line of the ticket and returns its audit details; none when the ticket has no such line.
    using LineRemoval = std::function<std::optional<nlohmann::ordered_json>(std::int64_t ticketId, std::int64_t lineId,
                                                                            const QDateTime& at)>;
    HttpResponse removeLineWith(HttpRequest& request, const char* action, const LineRemoval& remove);
    HttpResponse removeVoucher(HttpRequest& request);
    HttpResponse reassignStaff(HttpRequest& request);
    HttpResponse reassignProductStaff(HttpRequest& request);
    void mountWorkRoutes(Router& router);
    HttpResponse addPackage(HttpRequest& request);
    HttpResponse addGiftCard(HttpRequest& request);
    HttpResponse addVoucher(HttpRequest& request);
    HttpResponse setLineRedemption(HttpRequest& request);
    HttpResponse patchServiceResource(HttpRequest& request);
    HttpResponse relinkCustomer(HttpRequest& request);
    HttpResponse discardEmpty(HttpRequest& request);
    void mountSaleRoutes(Router& router);
    HttpResponse split(HttpRequest& request);
    HttpResponse merge(HttpRequest& request);
    HttpResponse mergeFrom(HttpRequest& request);
    void mountSplitMergeRoutes(Router& router);
    struct MergeStep {
        std::int64_t movedLines = 0;
        std::optional<std::string> rejection;
        bool targetAtFault = false;
    };
    MergeStep mergeOne(std::int64_t actor, std::int64_t sourceId, std::int64_t targetId);
    // A settled line's new staff member takes the commission the line earns, by the store's mode.
    void insertSettledAssignment(const db::TicketService& line, const db::StaffData& staff,
                                 const std::vector<db::StaffAssignment>& previous);
    // Puts the ticket's tip split right after its staff changed: the difference to the current split
    // is written as "reassign" allocations.
    void settleTipAfterReassign(const db::Ticket& ticket, const QDateTime& now);

    using Route = HttpResponse (TicketEditRoutes::*)(HttpRequest&);
    // Runs the route at most once per idempotency key; `targetsTicket`: the path's ticket is the target.
    Handler idempotent(Route route, std::optional<Permission> permission, bool targetsTicket);
    Handler direct(Route route);

    // The ticket of the path, or the 404 / 409 "ticket_closed" refusal.
    db::Ticket editableTicket(std::int64_t ticketId);
    // The 404 of a missing ticket; none when it can be edited. A closed one still throws "ticket_closed".
    std::optional<HttpResponse> missingTicketReply(std::int64_t ticketId);
    QDateTime now() const;

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    TicketEditServices services_;
    TicketJsonLookup ticketJson_;
};

} // namespace glimmerpad::network
