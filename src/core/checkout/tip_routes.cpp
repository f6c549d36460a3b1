/*
 * Answers whether a ticket's tip may be changed, shows and rewrites how the tip is shared among
 * staff, and changes the tip of a card sale afterwards. Shares are kept as signed rows that are
 * summed per staff member, so a change is written as a difference. Preview and adjustment both go
 * through tipAdjustPlan, which checks and computes without writing; the adjustment then applies
 * the plan to ticket, shares, payment, card row and audit log in one transaction. When the sale's
 * session is closed, the money difference is booked to the open session instead.
 */
#include "core/checkout/tip_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/sales/card_sale_reversals.h"
#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/tip_adjustments_table.h"
#include "core/database/tables/tip_allocations_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_deps.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/idempotent_command.h"
#include "core/network/http/json_body.h"
#include "core/network/server/request_values.h"
#include "core/sales/request_readers.h"
#include "core/pricing/card_sale_figures.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

namespace glimmerpad::network {

// One wording for both users: the checkout refusal and the tip conflicts send this same text.
const char* const kDepositRefundInProgressMessage =
    "A refund of this booking's online deposit is still being finished (from Online Transactions / the "
    "appointment, or left by an older version). Finish or resolve it first.";

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

HttpResponse tipConflict(const std::string& code) {
    OJson body{{"error", code}};
    // Only this code gets a message beside it; the others are answered with the bare code.
    if (code == "deposit_refund_in_progress")
        body["message"] = kDepositRefundInProgressMessage;
    return HttpResponse::json(409, body);
}

// Missing records are answered as the JSON text of {"error": code}, sent as plain text.
HttpResponse tipNotFound(const char* code) {
    return HttpResponse::text(404, OJson{{"error", code}}.dump());
}

// A number of cents sent for a tip: refused with its path when it is no number or beyond the single
// amount's bound.
std::optional<double> tipOptionalCents(const JsonBody& body, const char* name) {
    const auto value = body.optionalNumber(name);
    // Written as a negated comparison so that NaN, for which the comparison is false, is refused
    // as well. An absent value passes and is returned empty.
    if (value && !(std::fabs(*value) <= double(kMaxSingleAmount.cents())))
        body.refuse(name);
    return value;
}

// The member's text when it is one: a merchant order number of another kind names no sale.
std::optional<std::string> tipTextOf(const JsonBody& object, const char* name) {
    const auto it = object.json().find(name);
    return it != object.json().end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

// A gift-certificate sale without any service line cannot have its tip touched.
bool tipCertificateSaleOnly(db::AppDatabase& db, std::int64_t ticketId) {
    // A single service line is enough to free the tip, so it is asked first. Without one, a
    // certificate line locks the tip, and so does a package line whose package is marked
    // is_certificate.
    if (db.ticketServices().countWhere(db::Where("ticket_id = ?", {ticketId})) > 0)
        return false;
    if (db.ticketVouchers().countWhere(db::Where("ticket_id = ?", {ticketId})) > 0)
        return true;
    const auto certificates =
        db.selectValue("SELECT COUNT(*) FROM ticket_packages tp JOIN service_packages sp "
                       "ON sp.id = tp.package_id WHERE tp.ticket_id = ? AND sp.is_certificate = 1",
                       {ticketId});
    return certificates && std::get<std::int64_t>(*certificates) > 0;
}

// Both writing transactions call this as their first step, so an open e-gift deduction stops the
// change before a row is written.
void tipRequireNoEgiftLock(db::AppDatabase& db, std::int64_t ticketId) {
    if (openEgiftDeduction(db, ticketId))
        throw HttpError(409, "egift_lock");
}

// Staff id → cents held, in the order of their first row.
pricing::TipAllocations tipCurrentSplit(db::AppDatabase& db, std::int64_t ticketId) {
    // A list searched in order rather than a map, because the order of first rows must survive.
    // Rows of 500 for staff 7, 300 for staff 9 and -100 for staff 7 give 400 for 7, then 300 for
    // 9.
    pricing::TipAllocations out;
    for (const auto& row : db.tipAllocations().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id")) {
        const Money amount = row.amount;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == row.staffId; });
        if (it == out.end())
            out.emplace_back(row.staffId, amount);
        else
            it->second += amount;
    }
    return out;
}

// Shortest decimal that reads back as the same number, with at least one digit after the point.
std::string tipFigure(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // The shortest form of 12.0 is "12", which becomes "12.0"; 12.5 stays as it is. A text with an
    // exponent is left alone, and so are inf and nan, through their letter n.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

TipRoutes::TipRoutes(const RouteDeps& deps, TipRouteServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      services_(std::move(services)) {
    // With this default the handlers can call openSession without testing it.
    // depositRefundUnderWay has no default and is tested where it is called.
    if (!services_.openSession)
        services_.openSession = openBusinessSession;
}

std::int64_t TipRoutes::nowMs() const {
    return instantOf(clock_).msSinceEpoch();
}

// The handlers capture this, so the route object must live as long as the router can call them.
// The reads and the preview run directly; the two posts that change shares or the tip run as
// idempotent commands.
void TipRoutes::mount(Router& router) {
    router.get("/api/tickets/<id>/tip-adjust-allowed",
               [this](HttpRequest& q) { return guarded(q, [&] { return tipAdjustAllowed(q); }); });
    router.get("/api/tickets/<id>/tip-allocations",
               [this](HttpRequest& q) { return guarded(q, [&] { return currentTipSplit(q); }); });
    router.post("/api/tickets/<id>/tip-allocations", [this](HttpRequest& q) {
        return guarded(q, [&] {
            IdempotentCommandOptions options;
            options.permission = Permission::adjustTip;
            options.targetIds = {"ticket:" + q.params.at(0)};
            return runIdempotentCommand(
                db_, tokens_, q, [this](HttpRequest& r) { return resplitTip(r); }, options);
        });
    });
    router.post("/api/tickets/<id>/adjust-tip-preview",
                [this](HttpRequest& q) { return guarded(q, [&] { return adjustTipPreview(q); }); });
    router.post("/api/tickets/<id>/adjust-tip", [this](HttpRequest& q) {
        return guarded(q, [&] {
            IdempotentCommandOptions options;
            options.permission = Permission::adjustTip;
            // This is the approval that adjustTipPreview records under the same scope and ticket
            // id; adjustTip clears it once the change is written.
            options.replayApproval = recordedReplayApproval(db_, ReplayApprovalScope::adjustTip, q.params.at(0));
            options.replayReceiptFirst = true;
            options.targetIds = {"ticket:" + q.params.at(0)};
            return runIdempotentCommand(
                db_, tokens_, q, [this](HttpRequest& r) { return adjustTip(r); }, options);
        });
    });
}

// False when the ticket has no appointment or no such service was given, so a ticket without a
// booking is not held up.
bool TipRoutes::depositRefundUnderWay(const db::Ticket& ticket) {
    return ticket.appointmentId && services_.depositRefundUnderWay &&
           services_.depositRefundUnderWay(db_, *ticket.appointmentId);
}

// A certificate sale is answered as a 409 conflict, while a deposit refund under way is a normal
// 200 with allowed set to false and the reason beside it.
HttpResponse TipRoutes::tipAdjustAllowed(HttpRequest& request) {
    requirePermission(request, Permission::adjustTip, tokens_);
    const std::int64_t id = ticketPathId(request);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {id}));
    if (!ticket)
        return tipNotFound("not_found");
    if (tipCertificateSaleOnly(db_, id))
        return tipConflict("voucher_sale_locked");
    const bool blocked = depositRefundUnderWay(*ticket);
    OJson body{{"allowed", !blocked}};
    if (blocked) {
        body["reason"] = "deposit_refund_in_progress";
        body["message"] = kDepositRefundInProgressMessage;
    }
    return HttpResponse::json(200, body);
}

HttpResponse TipRoutes::currentTipSplit(HttpRequest& request) {
    requirePermission(request, Permission::adjustTip, tokens_);
    const std::int64_t id = ticketPathId(request);
    if (!db_.tickets().selectOne(db::Where("id = ?", {id})))
        return tipNotFound("not_found");
    OJson allocations = OJson::array();
    for (const auto& [staffId, amount] : tipCurrentSplit(db_, id)) {
        const std::int64_t amountCents = amount.cents();
        // Shares that cancel out, such as 500 and -500 for one person, are left out of the answer.
        if (amountCents == 0)
            continue;
        const auto staff = db_.staff().selectOne(db::Where("id = ?", {staffId}));
        // A staff id that finds no row keeps its share in the answer, with a null name.
        allocations.push_back(
            {{"staffId", staffId}, {"staffName", staff ? OJson(staff->name) : OJson()}, {"amountCents", amountCents}});
    }
    return HttpResponse::json(200, {{"allocations", allocations}});
}

// Changes who gets the tip, not how much it is. The request is checked first; the transaction then
// makes sure a base split exists and writes, per staff member, the difference between what is
// wanted and what is held.
HttpResponse TipRoutes::resplitTip(HttpRequest& request) {
    requirePermission(request, Permission::adjustTip, tokens_);
    const std::int64_t id = ticketPathId(request);
    const JsonBody body = readSaleBody(request.body);
    const JsonList allocations = body.requiredArray("allocations");
    std::vector<std::pair<std::int64_t, double>> asked; // staff id, cents as sent
    for (std::size_t i = 0; i < allocations.size(); ++i) {
        const JsonBody element = allocations.object(i);
        const std::int64_t staffId = element.requiredInt("staffId");
        const double amountCents = element.requiredNumber("amountCents");
        // The negated test refuses NaN here too.
        if (!(std::fabs(amountCents) <= double(kMaxSingleAmount.cents())))
            element.refuse("amountCents");
        asked.emplace_back(staffId, amountCents);
    }
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {id}));
    if (!ticket)
        return tipNotFound("not_found");
    if (tipCertificateSaleOnly(db_, id))
        return tipConflict("voucher_sale_locked");
    if (ticket->status == "merged")
        return tipConflict("ticket_merged");
    if (ticket->status == "voided")
        return tipConflict("voided");

    // The new split: cents per staff member, in the order first named.
    std::vector<std::pair<std::int64_t, std::int64_t>> wanted;
    for (const auto& [staffId, amountCents] : asked) {
        // The amount as sent may carry a fraction of a cent, and going through Money turns it into
        // whole cents: 1250 becomes 12.50 and then 1250. This happens per entry, before entries
        // for the same person are added up.
        const std::int64_t shareCents = Money::fromDollarsChecked(amountCents / 100.0).cents();
        auto it = std::find_if(wanted.begin(), wanted.end(), [&](const auto& e) { return e.first == staffId; });
        if (it == wanted.end())
            wanted.emplace_back(staffId, shareCents);
        else
            it->second += shareCents;
        // Tests the entry, not the sum: -100 and 600 for the same person are refused although they
        // add up to 500.
        if (shareCents < 0)
            return tipConflict("tip_allocation_invalid");
    }
    std::int64_t total = 0;
    for (const auto& [staffId, c] : wanted)
        total += c;
    // The split must use up the tip exactly. With a tip of 20.00, shares of 1200 and 800 pass,
    // while 1200 and 799 do not.
    if (total != ticket->tip.cents())
        return tipConflict("tip_allocation_mismatch");

    const std::int64_t now = nowMs();
    // A conflict is returned rather than thrown only where no row has been written yet, since a
    // normal return keeps the transaction's writes.
    return db_.transaction([&]() -> HttpResponse {
        tipRequireNoEgiftLock(db_, id);
        auto current = tipCurrentSplit(db_, id);
        const auto lines = tipWeightLinesOf(db_, id);
        // Only staff who worked on the ticket, hold part of its tip, or checked it out may be given a share.
        for (const auto& [staffId, c] : wanted) {
            const bool onTicket =
                staffId == ticket->checkoutStaffId ||
                std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.staffId == staffId; }) ||
                std::any_of(current.begin(), current.end(), [&](const auto& e) { return e.first == staffId; });
            // A zero for someone not on the ticket is let through, because it ends in no change.
            if (!onTicket && c != 0)
                return tipConflict("tip_allocation_invalid");
        }
        // With no share rows yet, the revenue-weighted split is written first, so that the manual
        // change has a base to differ from. If 20.00 splits into 1200 and 800 and 1000 each is
        // wanted, the rows are 1200 and 800, then -200 and 200.
        if (db_.tipAllocations().countWhere(db::Where("ticket_id = ?", {id})) == 0 && ticket->tip.isPositive()) {
            const auto first = pricing::splitTipRevenueWeighted(lines, ticket->tip);
            // An empty result leaves current empty, and the manual rows below then carry the full
            // shares.
            if (!first.empty()) {
                const auto payments = db_.payments().select(db::Where("ticket_id = ?", {id}));
                const db::Payment* earliest = earliestPaymentOf(payments);
                // The base split is dated to the sale, by its earliest payment or else by the
                // ticket's last update, and goes to the sale's own session when there is one. The
                // manual rows carry the present time and the open session.
                const std::int64_t at = earliest ? earliest->paidAt.msSinceEpoch() : ticket->updatedAt.msSinceEpoch();
                const auto sale = saleSessionIdOf(payments, ticket->sessionId);
                const std::int64_t session = sale ? *sale : services_.openSession(db_, now);
                writeTipAllocations(db_, first, at, session, "auto", id);
                // Without this the differences below would be taken from an empty split, and the
                // tip would be counted twice.
                current = first;
            }
        }
        pricing::TipAllocations changes;
        const auto heldCents = [&](std::int64_t staffId) -> std::int64_t {
            auto it = std::find_if(current.begin(), current.end(), [&](const auto& e) { return e.first == staffId; });
            return it == current.end() ? 0 : it->second.cents();
        };
        const auto wantedCents = [&](std::int64_t staffId) -> std::int64_t {
            auto it = std::find_if(wanted.begin(), wanted.end(), [&](const auto& e) { return e.first == staffId; });
            return it == wanted.end() ? 0 : it->second;
        };
        // Holders come first, newcomers after them. A holder the request does not name has to be
        // in the list, since their wanted share is 0 and what they hold must be taken back.
        std::vector<std::int64_t> staffOrder;
        for (const auto& e : current)
            staffOrder.push_back(e.first);
        for (const auto& e : wanted)
            if (std::find(staffOrder.begin(), staffOrder.end(), e.first) == staffOrder.end())
                staffOrder.push_back(e.first);
        for (std::int64_t staffId : staffOrder) {
            const std::int64_t change = wantedCents(staffId) - heldCents(staffId);
            if (change != 0)
                changes.emplace_back(staffId, Money::fromCents(change));
        }
        // Sending the split that already stands writes no manual rows and asks for no session for
        // them.
        if (!changes.empty())
            writeTipAllocations(db_, changes, now, services_.openSession(db_, now), "manual", id);
        return HttpResponse::json(200, {{"ok", true}});
    });
}

// Returns either a plan or the response to send, and writes nothing, so the preview and the
// adjustment work out their figures in the same way. The order of the checks settles which refusal
// the client sees when several apply.
std::variant<TipRoutes::Plan, HttpResponse> TipRoutes::tipAdjustPlan(std::int64_t ticketId,
                                                                     const std::optional<std::string>& merchantOrderNo,
                                                                     std::optional<double> newTipCents,
                                                                     bool allowSettled) {
    if (tipCertificateSaleOnly(db_, ticketId))
        return tipConflict("voucher_sale_locked");
    // A missing value counts as 0, which takes the tip away.
    if (newTipCents.value_or(0) < 0)
        return tipConflict("bad_tip");
    const Money newTip = Money::fromDollarsChecked(newTipCents.value_or(0) / 100.0);
    if (!merchantOrderNo || merchantOrderNo->empty())
        return tipConflict("no_card_ref");
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return tipNotFound("not_found");
    if (ticket->status == "merged")
        return tipConflict("ticket_merged");
    if (ticket->status == "voided")
        return tipConflict("voided");
    // The lowest row id is taken if the order number has more than one sale row.
    const auto sale = db_.cardTransactions().selectOne(
        db::Where("merchant_order_no = ? AND trans_type = 'sale'", {*merchantOrderNo}), "ORDER BY id LIMIT 1");
    if (!sale)
        return tipNotFound("no_card_sale");
    // The sale was looked up by order number across all tickets, so it still has to be matched to
    // this one.
    if (sale->ticketId != ticketId)
        return tipConflict("card_ref_mismatch");
    // The preview passes false and stops at a settled sale; adjustTip passes true whenever the
    // request carries cardAdjust.
    if (sale->settled && !allowSettled)
        return tipConflict("settled");
    if (depositRefundUnderWay(*ticket))
        return tipConflict("deposit_refund_in_progress");

    const auto payments = db_.payments().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    // The tip to replace is the one stored on the card sale. Without it the ticket's tip stands
    // in, but only if no other paid leg exists, because a tip covered by several payments does not
    // tell how much of it was on this card.
    Money oldTip = ticket->tip;
    if (sale->tipAmount) {
        oldTip = *sale->tipAmount;
    } else {
        std::vector<pricing::PaymentLeg> legs;
        for (const auto& p : payments)
            legs.push_back({p.amount, p.id});
        if (pricing::cardSaleHasOtherPaidLeg(legs, sale->paymentId))
            return tipConflict("split_payment_tip_unclear");
    }

    // What was reversed of the sale: the card rows naming it, and its share of refunds that name no sale.
    std::optional<std::string> reversalKind;
    Money reversed;
    const auto reversals = sales::reversalsBySale(db_, {*merchantOrderNo});
    if (const auto found = reversals.find(*merchantOrderNo); found != reversals.end()) {
        reversalKind = found->second.kind;
        reversed = found->second.amount;
    }
    const Money saleAmount = sale->amount;
    // Only a sale that counts as fully reversed is refused; a partial reversal lets the change go
    // on. With no reversal on record the test is skipped.
    if (reversalKind && pricing::cardSaleFullyReversed(reversalKind, sale->transType, saleAmount, reversed))
        return tipConflict("card_reversed");

    Plan plan;
    plan.oldTip = oldTip;
    plan.newTip = newTip;
    // Card amount, ticket tip and total all move by this difference. Take a card sale of 60.00
    // with a 10.00 tip, on a ticket with tip 18.00 and total 110.00. Raising the card tip to 15.00
    // gives a difference of 5.00, a card amount of 65.00, a ticket tip of 23.00 and a total of
    // 115.00.
    plan.tipDelta = newTip - oldTip;
    plan.newCardAmount = saleAmount + plan.tipDelta;
    plan.newTicketTip = ticket->tip + plan.tipDelta;
    plan.newTicketTotal = ticket->total + plan.tipDelta;
    plan.saleRowId = sale->id;
    plan.merchantOrderNo = sale->merchantOrderNo;
    plan.salePaymentId = sale->paymentId;
    plan.saleAmount = saleAmount;
    plan.ticketId = ticketId;
    return plan;
}

namespace {

} // namespace

HttpResponse TipRoutes::adjustTipPreview(HttpRequest& request) {
    requirePermission(request, Permission::adjustTip, tokens_);
    const std::int64_t id = ticketPathId(request);
    const JsonBody body = readSaleBody(request.body);
    const auto cardAdjust = body.optionalObject("cardAdjust");
    const auto newTipCents = tipOptionalCents(body, "newTipCents");
    // The preview takes the order number from the top level first and from cardAdjust second;
    // adjustTip reads only the nested one.
    std::optional<std::string> order = tipTextOf(body, "merchantOrderNo");
    if (!order && cardAdjust)
        order = tipTextOf(*cardAdjust, "merchantOrderNo");
    auto planned = tipAdjustPlan(id, order, newTipCents, false);
    if (auto* refusal = std::get_if<HttpResponse>(&planned))
        return *refusal;
    const Plan& plan = std::get<Plan>(planned);

    OJson answer;
    // The presence of this member, whatever its type, makes the preview record an approval for the
    // later adjustment; otherwise it writes nothing. A replayKey that is not a string is passed on
    // as no key.
    if (auto replayKey = body.json().find("replayKey"); replayKey != body.json().end()) {
        std::optional<ActorPermissions> token;
        if (const std::string text = request.header("X-Action-Token"); !text.empty())
            if (auto found = tokens_.lookup(text))
                token = ActorPermissions{found->staffId, found->permissions};
        const std::optional<std::string> commitKey =
            replayKey->is_string() ? std::optional<std::string>(replayKey->get<std::string>()) : std::nullopt;
        // Taken from the plan, not from the body, so the approval holds the order number as stored
        // on the sale and the tip in whole cents.
        OJson fields{{"merchantOrderNo", plan.merchantOrderNo}, {"newTipCents", plan.newTip.cents()}};
        answer["replayApprovalRecorded"] = db_.transaction([&] {
            return ReplayApprovals::record(db_, token, fields, commitKey, approvalDeviceId(request),
                                           ReplayApprovalScope::adjustTip, id);
        });
    }
    answer["allowed"] = true;
    answer["oldTip"] = plan.oldTip.dollars();
    answer["newTip"] = plan.newTip.dollars();
    answer["tipDelta"] = plan.tipDelta.dollars();
    answer["newCardAmount"] = plan.newCardAmount.dollars();
    answer["newTicketTotal"] = plan.newTicketTotal.dollars();
    return HttpResponse::json(200, answer);
}

// Works out the plan before the transaction and applies it inside. Whether the sale's session is
// closed decides if money rows are corrected in place or a difference is booked to the open
// session.
HttpResponse TipRoutes::adjustTip(HttpRequest& request) {
    const long long actor = requirePermission(request, Permission::adjustTip, tokens_);
    const std::int64_t id = ticketPathId(request);
    const JsonBody body = readSaleBody(request.body);
    const auto cardAdjust = body.optionalObject("cardAdjust");
    const auto newTipCents = tipOptionalCents(body, "newTipCents");
    std::optional<std::string> order;
    std::string transNo;
    // Without cardAdjust the order number stays empty, and a plan that gets that far answers
    // no_card_ref.
    if (cardAdjust) {
        order = tipTextOf(*cardAdjust, "merchantOrderNo");
        transNo = tipTextOf(*cardAdjust, "transNo").value_or("");
    }
    auto planned = tipAdjustPlan(id, order, newTipCents, cardAdjust.has_value());
    if (auto* refusal = std::get_if<HttpResponse>(&planned))
        return *refusal;
    const Plan plan = std::get<Plan>(planned);

    const std::int64_t now = nowMs();
    const db::DateTime nowAt = db::DateTime::fromMsSinceEpoch(now);
    const auto payments = db_.payments().select(db::Where("ticket_id = ?", {id}));
    const auto before = db_.tickets().selectOne(db::Where("id = ?", {id}));
    // before can be dereferenced because the plan has already refused an unknown ticket.
    const bool saleClosed = isSessionClosed(db_, saleSessionIdOf(payments, before->sessionId));
    const bool moves = !plan.tipDelta.isZero();

    return db_.transaction([&]() -> HttpResponse {
        tipRequireNoEgiftLock(db_, id);
        // The plan asked this outside the transaction. Asking again ahead of the first write
        // catches a refund that started in between.
        if (depositRefundUnderWay(*before))
            return tipConflict("deposit_refund_in_progress");
        std::optional<std::int64_t> openSession;
        // Fetched up front under the same condition as the tip adjustment insert below, which
        // dereferences it without a test. The two conditions must change together.
        if (saleClosed && moves)
            openSession = services_.openSession(db_, now);
        // Fetches the session on first need and then hands out the same one, so the rows booked to
        // the open session by one adjustment share it.
        const auto theOpenSession = [&] {
            if (!openSession)
                openSession = services_.openSession(db_, now);
            return *openSession;
        };

        db::TicketsCompanion change;
        change.tip = plan.newTicketTip;
        change.total = plan.newTicketTotal;
        // The ticket is updated even when the tip does not move: the version still goes up by one
        // and the row is marked as not synced.
        change.version = before->version + 1;
        change.updatedAt = nowAt;
        change.syncedToCloud = false;
        db_.tickets().update(change, db::Where("id = ?", {id}));

        // Records the difference against the open session, since the sale's own session is already
        // closed.
        if (saleClosed && moves)
            db_.tipAdjustments().insert(db::TipAdjustmentsCompanion::insert(id, *openSession, plan.tipDelta, nowAt));

        if (moves) {
            const auto current = tipCurrentSplit(db_, id);
            std::int64_t heldCents = 0;
            for (const auto& e : current)
                heldCents += e.second.cents();
            // Shares that add up to something can be scaled by the difference. A sum of 0 gives no
            // proportions, so the difference is then split by the weights of the lines.
            if (heldCents != 0) {
                writeTipAllocations(db_, pricing::rescaleAllocations(current, plan.tipDelta), now, theOpenSession(),
                                    "rescale", id);
            } else {
                const auto lines = tipWeightLinesOf(db_, id);
                // Looks for no rows at all, not for a sum of 0. Only then is the old tip's split
                // written first, so that the shares add up to the new tip: for a tip going from
                // 10.00 to 15.00, 10.00 in auto rows and 5.00 in rescale rows.
                if (before->tip.isPositive() && current.empty()) {
                    const auto first = pricing::splitTipRevenueWeighted(lines, before->tip);
                    if (!first.empty()) {
                        const db::Payment* earliest = earliestPaymentOf(payments);
                        const std::int64_t at =
                            earliest ? earliest->paidAt.msSinceEpoch() : before->updatedAt.msSinceEpoch();
                        const auto sale = saleSessionIdOf(payments, before->sessionId);
                        writeTipAllocations(db_, first, at, sale ? *sale : theOpenSession(), "auto", id);
                    }
                }
                writeTipAllocations(db_, pricing::splitTipRevenueWeighted(lines, plan.tipDelta), now, theOpenSession(),
                                    "rescale", id);
            }
        }

        if (plan.salePaymentId) {
            const auto payment = db_.payments().selectOne(db::Where("id = ?", {*plan.salePaymentId}));
            // With a closed session the paid row stays as it is and a second row carries the
            // difference, 5.00 when 60.00 becomes 65.00. With an open one the payment's own amount
            // is overwritten. A sale without a linked payment skips both.
            if (saleClosed) {
                const Money amountChange = plan.newCardAmount - plan.saleAmount;
                if (!amountChange.isZero()) {
                    // If the linked payment row cannot be found, the difference is booked as
                    // credit_card.
                    auto row = db::PaymentsCompanion::insert(id, payment ? payment->method : std::string("credit_card"),
                                                             amountChange, nowAt);
                    row.sessionId = theOpenSession();
                    db_.payments().insert(row);
                }
            } else if (payment) {
                db::PaymentsCompanion amount;
                // The adjustment is stored apart from the amount, and the two together make the
                // card amount: 65.00 with an adjustment of 2.00 stores 63.00.
                amount.amount = (plan.newCardAmount - payment->adjustment);
                db_.payments().update(amount, db::Where("id = ?", {payment->id}));
            }
        }

        // The card row is overwritten whether the session is closed or not. Because the tip is
        // stored on it, the next change takes its old tip from here and not from the ticket.
        db::CardTransactionsCompanion saleChange;
        saleChange.amount = plan.newCardAmount;
        saleChange.tipAmount = plan.newTip;
        db_.cardTransactions().update(saleChange, db::Where("id = ?", {plan.saleRowId}));

        // Read back after the updates, so that the audit entry and the answer show the row as
        // stored.
        const auto after = db_.tickets().selectOne(db::Where("id = ?", {id}));
        const OJson afterMap = ticketRowToMap(after ? *after : *before);
        // Gives the ticket's tip before and after, not the card's, as in "tip 10.0 -> 15.0",
        // followed by transNo in brackets when the request sent one.
        std::string reason = "tip " + tipFigure(before->tip.dollars()) + " -> " + tipFigure(plan.newTicketTip.dollars());
        if (!transNo.empty())
            reason += " (" + transNo + ")";
        auto audit = db::AuditLogCompanion::insert("ticket", id, "tip_adjust", ticketRowToMap(*before).dump(),
                                                   afterMap.dump(), nowAt);
        audit.actorStaffId = static_cast<std::int64_t>(actor);
        audit.reason = reason;
        audit.deviceId = requestDevice(request, std::string());
        db_.auditLog().insert(audit);

        // Cleared inside the transaction, so a failure before the commit leaves the approval in
        // place for a repeat.
        ReplayApprovals::clear(db_, ReplayApprovalScope::adjustTip, id);
        return HttpResponse::json(200, {{"ok", true}, {"ticket", afterMap}});
    });
}

} // namespace glimmerpad::network
