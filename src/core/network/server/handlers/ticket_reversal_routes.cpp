/*
 * Answers what a void, refund or reopen of a ticket would do, as figures for the client to show
 * first. A request goes from the ticket row through the card hold check and the checks of its kind
 * to the planner, whose plan is then written out as JSON. Refusals travel two ways: as ready
 * responses returned by the planner, and as exceptions that the wrapper in mount turns into
 * replies. The helpers at the top read loose input and database values into fixed types, and work
 * out whether a void must also settle an online deposit.
 */
#include "core/network/server/handlers/ticket_reversal_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/handlers/card_reversal_holds.h"
#include "core/network/server/handlers/catalog_line_lookup.h"
#include "core/network/server/handlers/handler_registry.h"
#include "core/network/server/handlers/refund_payout.h"
#include "core/network/server/handlers/refund_tender_capacities.h"
#include "core/network/server/handlers/request_values.h"
#include "core/network/server/handlers/ticket_hydration.h"
#include "core/network/server/handlers/ticket_json.h"
#include "core/pricing/money_rounding.h"

#include <cmath>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;
using pricing::round2;

std::int64_t revRoutesTicketId(const HttpRequest& request) {
    const auto id = parseDecimal(request.params.at(0));
    if (!id)
        throw std::invalid_argument("ticket id is not an integer");
    return *id;
}

// An empty text and a JSON null both become an empty object, so later lookups by member name can
// count on an object. Arrays, strings and numbers are refused.
nlohmann::json revRoutesBody(const std::string& text) {
    if (text.empty())
        return nlohmann::json::object();
    nlohmann::json body = nlohmann::json::parse(text); // not JSON: an unexpected error
    if (body.is_null())
        return nlohmann::json::object();
    if (!body.is_object())
        throw std::invalid_argument("the body is not a JSON object");
    return body;
}

// A sale without known last digits sends null for last4, not an empty string.
ojson revRoutesSaleJson(const pricing::CardSaleLeft& s) {
    return ojson{{"merchantOrderNo", s.merchantOrderNo},
                 {"remaining", s.amount},
                 {"last4", s.cardLast4.empty() ? ojson() : ojson(s.cardLast4)}};
}

// Reads a single number as an integer. A real is rounded to the nearest whole, halves away from
// zero (2.5 gives 3); no row or another type counts as 0.
std::int64_t revRoutesInt(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto v = db.selectValue(sql, binds);
    if (!v)
        return 0;
    if (std::holds_alternative<std::int64_t>(*v))
        return std::get<std::int64_t>(*v);
    if (std::holds_alternative<double>(*v))
        return std::llround(std::get<double>(*v));
    return 0;
}

// Whether voiding an open ticket must decide what happens to its appointment's online deposit.
ojson revRoutesVoidDepositFact(db::AppDatabase& db, const db::Ticket& ticket) {
    const ojson none{{"due", false}};
    // Only a ticket that is still open and tied to an appointment can raise the question.
    if (!ticket.appointmentId || (ticket.status != "waiting" && ticket.status != "in_service" && ticket.status != "ready"))
        return none;
    const auto rows = db.select("SELECT status, cloud_booking_id, deposit_amount_cents, deposit_status FROM appointments "
                                "WHERE id = ?",
                                {*ticket.appointmentId});
    if (rows.empty())
        return none;
    const auto& a = rows.front();
    const auto text = [](const db::SqlValue& v) {
        return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
    };
    const std::string status = text(a[0]);
    const std::string booking = text(a[1]);
    const std::int64_t deposit = std::holds_alternative<std::int64_t>(a[2]) ? std::get<std::int64_t>(a[2]) : 0;
    const std::string depositStatus = text(a[3]);
    if (deposit <= 0 || booking.empty())
        return none;
    // The 0.0 in COALESCE keeps the sum of no rows a real, the type the next line reads.
    const auto paid = db.selectValue("SELECT COALESCE(SUM(amount), 0.0) FROM payments WHERE ticket_id = ?", {ticket.id});
    const double paidSum = paid && std::holds_alternative<double>(*paid) ? std::get<double>(*paid) : 0.0;
    // Anything within half a cent counts as zero, so payments that cancel each other out still
    // pass, while a net sum in either direction ends the question.
    if (std::abs(paidSum) > 0.005)
        return none;
    const std::string open = "('waiting', 'in_service', 'ready')";
    // While another ticket of the appointment is open the question stays with that one; it is due
    // only when the last open ticket is voided.
    if (revRoutesInt(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND status IN " + open,
                     {*ticket.appointmentId, ticket.id}) > 0)
        return none;
    // The mere presence of this ticket's settings row closes the question; its value is not read.
    if (revRoutesInt(db, "SELECT COUNT(*) FROM app_settings WHERE key = ?",
                     {"deposit_ticket_refund:" + std::to_string(ticket.id)}) > 0)
        return none;
    // Counts deposit credit over all tickets of the appointment. Each payment is rounded to cents
    // before summing, so fractions of a cent cannot build up, and negative rows are left out.
    const std::int64_t credited = revRoutesInt(
        db,
        "SELECT COALESCE(SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), 0) FROM payments p JOIN tickets t ON t.id = "
        "p.ticket_id WHERE t.appointment_id = ? AND p.method = 'online_deposit' AND p.amount > 0",
        {*ticket.appointmentId});
    // In cents: a deposit of 5000 with one online_deposit payment of 20.00 has 2000 credited and
    // 3000 remaining.
    const std::int64_t remaining = deposit - credited;
    if (remaining <= 0)
        return none;
    const bool otherCompleted =
        revRoutesInt(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND status = 'completed'",
                     {*ticket.appointmentId, ticket.id}) > 0;
    std::string mode;
    // A checked-in appointment with a held deposit gives "cancel" if no other ticket of it is
    // completed, and no decision if one is. With a captured deposit the same two cases give
    // "cancel" and "local".
    if (!otherCompleted && status == "checked_in" && (depositStatus == "held" || depositStatus == "captured"))
        mode = "cancel";
    else if (status == "completed" || (status == "checked_in" && depositStatus == "captured"))
        mode = "local";
    else
        return none;
    // In "local" mode canRefund needs a deposit that was never credited, so the 2000 of 5000 case
    // gives false; in "cancel" mode it is true regardless.
    return ojson{{"due", true},
                 {"mode", mode},
                 {"depositStatus", depositStatus},
                 {"depositCents", deposit},
                 {"creditedCents", credited},
                 {"remainingCents", remaining},
                 {"canRefund", mode == "cancel" || credited == 0}};
}

} // namespace

// Binds references to the store and the action tokens, so both must be set before this is built;
// the planner reads the same store.
TicketReversalRoutes::TicketReversalRoutes(const ServerDeps& deps, TicketReversalServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {}

void TicketReversalRoutes::mount(Router& router) {
    // The inner try sits inside guarded, so these two exceptions get their own replies and every
    // other one passes out to the general handling.
    const auto guardedReversal = [](HttpRequest& q, auto&& body) {
        return guarded(q, [&] {
            try {
                return body();
            } catch (const RefundConflictException& e) {
                return refundConflictResponse(e.code());
            } catch (const CardReversalInProgressException& e) {
                return e.toResponse();
            }
        });
    };
    router.post("/api/tickets/<id>/reversal-preview",
                [this, guardedReversal](HttpRequest& q) { return guardedReversal(q, [&] { return reversalPreview(q); }); });
}

HttpResponse TicketReversalRoutes::reversalPreview(HttpRequest& request) {
    const std::int64_t ticketId = revRoutesTicketId(request);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    // Comes before the body is parsed, so a refusal raised here wins over any fault in the body.
    CardReversalHolds::check(db_, false, cardReversalHoldKeyOf(request), ticketId, std::nullopt,
                             holdRequestDeviceId(request), logger_.get());
    const nlohmann::json body = revRoutesBody(request.body);
    // A missing or null kind becomes an empty string, which skips the branches for each kind but
    // still reaches the planner; only a value of another type is refused.
    const auto kindIt = body.find("kind");
    if (kindIt != body.end() && !kindIt->is_null() && !kindIt->is_string())
        throw std::invalid_argument("the member kind has the wrong type");
    const std::string kind = kindIt != body.end() && kindIt->is_string() ? kindIt->get<std::string>() : std::string();

    if (kind == "void" || kind == "reopen")
        requireNoEgiftLock(db_, ticketId);

    // Set only for a refund that names a card sale, so below it serves both as the limit and as
    // the sign that a sale was named.
    std::optional<double> cardLeft;
    if (kind == "refund") {
        if (ticketIsCertificateOnly(db_, ticketId))
            return refundConflictResponse("voucher_sale_locked");
        const nlohmann::json cardTx = body.value("cardTransactionId", nlohmann::json());
        if (!cardTx.is_null()) {
            const RequestCardSale sale = planner_.previewCardSale(ticketId, cardTx);
            // The refusal must be tested first, since the sale's row is read right after it.
            if (sale.refusal)
                return *sale.refusal;
            cardLeft = cardSaleRemainingFor(db_, ticketId, sale.row->merchantOrderNo);
        }
    }

    // Hydrates the ticket on each call, so it runs only on the paths that need the figure and its
    // result is kept.
    const auto refundable = [&] { return refundPosition(hydrateTicket(db_, *ticket)).second; };
    // Call only when cardLeft is set. With 30.00 refundable and 20.00 left on the sale it gives
    // 20.00; a negative limit becomes 0.
    const auto maxCard = [&](double remaining) { return std::max(0.0, round2(std::min(remaining, *cardLeft))); };

    const bool noAmount = !body.contains("amount") || body["amount"].is_null();
    const bool noLines = !readRefundRequestLines(body).has_value();
    // A card sale with neither amount nor lines asks only for the limits, so the reply is sent
    // without making a plan.
    if (cardLeft && noAmount && noLines) {
        const double remaining = refundable();
        return HttpResponse::json(200, ojson{{"refundableRemaining", remaining}, {"maxCardRefund", maxCard(remaining)}});
    }

    const ReversalPlanResult result = planner_.reversalPlanFor(ticketId, *ticket, body);
    // Past this test the plan is taken to be present; the reference stays valid because result
    // lives to the end of the method.
    if (result.refusal)
        return *result.refusal;
    const TicketReversalPlan& plan = *result.plan;

    ojson reply = ojson::object();
    std::optional<double> remaining;
    // Covers both later uses: each dereference of remaining below sits behind one of these two
    // conditions.
    if (result.refund || cardLeft)
        remaining = refundable();
    if (result.refund) {
        reply["refundAmount"] = result.refund->amount;
        reply["refundableRemaining"] = *remaining;
        // With 45.50 refundable and a refund of 20.25 this gives 25.25; rounding removes
        // floating-point residue and the floor keeps it from going below zero.
        reply["remainingAfter"] = std::max(0.0, round2(*remaining - result.refund->amount));
        reply["coversAllLines"] = result.refund->coversAllLines;
        reply["promotedToLines"] = result.refund->promoted;
    }
    if (kind == "refund" && cardLeft) {
        // The planner may return no refund part although a sale was named; the refundable figure
        // is then added here.
        if (!reply.contains("refundableRemaining"))
            reply["refundableRemaining"] = *remaining;
        reply["maxCardRefund"] = maxCard(*remaining);
    }
    if (kind == "void") {
        reply["depositDecision"] = revRoutesVoidDepositFact(db_, *ticket);
        std::vector<TenderAmount> amounts;
        for (const auto& a : plan.allocations)
            amounts.push_back({a.amount, a.method});
        ojson custom = ojson::array();
        for (const auto& t : customTenderTotals(amounts))
            custom.push_back(ojson{{"method", t.method}, {"total", t.total}});
        reply["customTotals"] = custom;
    }
    reply["creditCardAmount"] = plan.creditCardAmount();
    // Without a card part both members are absent; with one but no chosen sale, cardReversalSale
    // is null, so a client can tell the two apart.
    if (result.card) {
        reply["cardReversalSale"] = result.card->sale ? revRoutesSaleJson(*result.card->sale) : ojson();
        ojson left = ojson::array();
        for (const auto& s : result.card->left)
            left.push_back(revRoutesSaleJson(s));
        reply["cardSalesLeft"] = left;
    }
    if (plan.tookOnlineDeposit) {
        // A void offers custom payout methods only when the planner calls it late; otherwise the
        // list is empty. Other kinds get the active methods.
        const bool offerCustom = kind != "void" || planner_.isLateVoid(ticketId);
        reply["payout"] = payoutPreviewBlock(offerCustom ? activeCustomPayoutMethods(db_)
                                                           : std::vector<std::string>{},
                                               plan.payoutMoneyTotal());
    }
    // When the plan took an online deposit, its own cash rows are skipped and a single cash row
    // with the payout total stands in for them, so cash is not listed twice. A plan with a cash
    // row of 10.00 and a payout total of 35.00 lists one cash row of 35.00; a total of zero lists
    // none.
    ojson allocations = ojson::array();
    for (const auto& a : plan.allocations)
        if (!plan.tookOnlineDeposit || a.method != "cash")
            allocations.push_back(ojson{{"method", a.method}, {"amount", a.amount}});
    if (plan.tookOnlineDeposit && plan.payoutMoneyTotal() > 0)
        allocations.push_back(ojson{{"method", "cash"}, {"amount", plan.payoutMoneyTotal()}});
    reply["allocations"] = allocations;
    return HttpResponse::json(200, reply);
}

} // namespace glimmerpad::network
