#include "core/reversals/ticket_void_routes.h"
#include "core/reversals/reversal_steps.h"

#include "core/database/app_database.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/commission_reversal.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/package_sale_void.h"
#include "core/reversals/refund_payout.h"
#include "core/network/server/request_values.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/sale_session.h"
#include "core/sales/tip_rows.h"
#include "core/network/server/idempotency_guard.h"
#include "core/observability/obs_logger.h"
#include "core/pricing/money_rounding.h"

#include <QString>

#include <cmath>
#include <map>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;
using pricing::round2;

constexpr double kVoidRouteSlack = 0.001;
constexpr double kVoidRouteCardTolerance = 0.01;

std::int64_t voidRouteTicketId(const HttpRequest& request) {
    const auto id = parseDecimal(request.params.at(0));
    if (!id)
        throw HttpError(400, "invalid_ticket_id");
    return *id;
}

nlohmann::json voidRouteBody(const std::string& text) {
    if (text.empty())
        return nlohmann::json::object();
    nlohmann::json body = nlohmann::json::parse(text);
    if (body.is_null())
        return nlohmann::json::object();
    if (!body.is_object())
        throw HttpError(400, "invalid_body");
    return body;
}

nlohmann::json voidRouteMember(const nlohmann::json& body, const char* name) {
    const auto it = body.find(name);
    return it == body.end() ? nlohmann::json() : *it;
}

// Date-time columns hold whole seconds.
db::SqlValue voidRouteStoredTime(const QDateTime& t) {
    return db::SqlValue(db::DateTime::fromQDateTime(t).storedSeconds());
}

double voidRouteReal(const db::SqlValue& v) {
    if (std::holds_alternative<double>(v))
        return std::get<double>(v);
    if (std::holds_alternative<std::int64_t>(v))
        return static_cast<double>(std::get<std::int64_t>(v));
    return 0;
}

std::int64_t voidRouteInt(const db::SqlValue& v) {
    if (std::holds_alternative<std::int64_t>(v))
        return std::get<std::int64_t>(v);
    if (std::holds_alternative<double>(v))
        return std::llround(std::get<double>(v));
    return 0;
}

std::string voidRouteText(const db::SqlValue& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

std::int64_t voidRouteCount(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto v = db.selectValue(sql, binds);
    return v ? voidRouteInt(*v) : 0;
}

std::string voidRouteTrim(const nlohmann::json& v) {
    if (!v.is_string())
        return {};
    return QString::fromStdString(v.get<std::string>()).trimmed().toStdString();
}



// A gift card issue can be taken back whole only while nothing but its own sale's bonus touched it.
bool voidRouteIssueReversible(db::AppDatabase& db, std::int64_t cardId, std::int64_t issueId,
                              std::optional<std::int64_t> ticketId) {
    for (const auto& row : db.select("SELECT id, type, ticket_id FROM gift_card_transactions WHERE gift_card_id = ?",
                                     {cardId})) {
        const std::int64_t id = voidRouteInt(row[0]);
        if (id == issueId)
            continue;
        const bool sameSale = ticketId && std::holds_alternative<std::int64_t>(row[2]) &&
                              std::get<std::int64_t>(row[2]) == *ticketId;
        if (voidRouteText(row[1]) != "promo" || !sameSale)
            return false;
    }
    return true;
}

struct VoidRouteGiftSale {
    std::int64_t txnId = 0;
    std::int64_t cardId = 0;
    std::string type;
    double amount = 0;
};

std::vector<VoidRouteGiftSale> voidRouteGiftSales(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<VoidRouteGiftSale> out;
    for (const auto& row : db.select("SELECT id, gift_card_id, type, amount FROM gift_card_transactions WHERE "
                                     "ticket_id = ? AND type IN ('issue', 'topup') ORDER BY id",
                                     {ticketId}))
        out.push_back({voidRouteInt(row[0]), voidRouteInt(row[1]), voidRouteText(row[2]), voidRouteReal(row[3])});
    return out;
}

double voidRoutePromoOf(db::AppDatabase& db, std::int64_t cardId, std::int64_t ticketId) {
    const auto v = db.selectValue("SELECT amount FROM gift_card_transactions WHERE gift_card_id = ? AND ticket_id = ? "
                                  "AND type = 'promo' ORDER BY id LIMIT 1",
                                  {cardId, ticketId});
    return v ? voidRouteReal(*v) : 0.0;
}

// A sold gift card that cannot be taken back whole refuses the void.
void voidRouteCheckGiftSale(db::AppDatabase& db, const VoidRouteGiftSale& sale, std::int64_t ticketId) {
    const auto rows = db.select("SELECT balance, active FROM gift_cards WHERE id = ?", {sale.cardId});
    if (rows.empty() || voidRouteInt(rows[0][1]) == 0)
        throw RefundConflictException("gift_card_used");
    if (sale.type == "issue") {
        if (!voidRouteIssueReversible(db, sale.cardId, sale.txnId, ticketId))
            throw RefundConflictException("gift_card_used");
    } else if (voidRouteReal(rows[0][0]) + kVoidRouteSlack < sale.amount + voidRoutePromoOf(db, sale.cardId, ticketId)) {
        throw RefundConflictException("gift_card_used");
    }
}

void voidRouteInsertGiftVoid(db::AppDatabase& db, std::int64_t cardId, double amount, double balanceAfter,
                             std::int64_t reversed, std::int64_t ticketId, const QDateTime& now) {
    db.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, reversed_txn_id, "
               "ticket_id, created_at) VALUES (?, 'void', ?, ?, ?, ?, ?)",
               {cardId, -amount, balanceAfter, reversed, ticketId, voidRouteStoredTime(now)});
}

void voidRouteReverseGiftSale(db::AppDatabase& db, const VoidRouteGiftSale& sale, std::int64_t ticketId,
                              const QDateTime& now) {
    voidRouteCheckGiftSale(db, sale, ticketId);
    if (sale.type == "issue") {
        std::vector<std::pair<std::int64_t, double>> promos;
        double s = 0;
        for (const auto& row : db.select("SELECT id, amount FROM gift_card_transactions WHERE gift_card_id = ? AND "
                                         "type = 'promo' AND ticket_id = ? ORDER BY id",
                                         {sale.cardId, ticketId})) {
            promos.emplace_back(voidRouteInt(row[0]), voidRouteReal(row[1]));
            s += voidRouteReal(row[1]);
        }
        db.execute("UPDATE gift_cards SET balance = 0.0, active = 0, updated_at = ?, version = version + 1, "
                   "synced_to_cloud = 0 WHERE id = ?",
                   {voidRouteStoredTime(now), sale.cardId});
        voidRouteInsertGiftVoid(db, sale.cardId, sale.amount, round2(s), sale.txnId, ticketId, now);
        for (const auto& [id, amount] : promos) {
            s -= amount;
            voidRouteInsertGiftVoid(db, sale.cardId, amount, round2(s), id, ticketId, now);
        }
        return;
    }
    const auto promo = db.select("SELECT id, amount FROM gift_card_transactions WHERE gift_card_id = ? AND "
                                 "ticket_id = ? AND type = 'promo' ORDER BY id LIMIT 1",
                                 {sale.cardId, ticketId});
    const double p = promo.empty() ? 0.0 : voidRouteReal(promo[0][1]);
    const double balance = voidRouteReal(*db.selectValue("SELECT balance FROM gift_cards WHERE id = ?", {sale.cardId}));
    const std::int64_t b1 = std::llround((balance - sale.amount) * 100);
    const std::int64_t b2 = std::llround((static_cast<double>(b1) / 100 - p) * 100);
    db.execute("UPDATE gift_cards SET balance = ?, updated_at = ?, version = version + 1, synced_to_cloud = 0 "
               "WHERE id = ?",
               {pricing::dollars(b2), voidRouteStoredTime(now), sale.cardId});
    voidRouteInsertGiftVoid(db, sale.cardId, sale.amount, pricing::dollars(promo.empty() ? b2 : b1), sale.txnId,
                            ticketId, now);
    if (!promo.empty())
        voidRouteInsertGiftVoid(db, sale.cardId, p, pricing::dollars(b2), voidRouteInt(promo[0][0]), ticketId, now);
}

// Certificates sold on the ticket: a refunded one refuses "certificate_refunded", a used one
// "package_used".
void voidRouteCertificateRefusal(db::AppDatabase& db, std::int64_t ticketId) {
    for (const auto& row : db.select("SELECT status FROM vouchers WHERE ticket_id = ?", {ticketId})) {
        const std::string status = voidRouteText(row[0]);
        if (status == "refunded")
            throw RefundConflictException("certificate_refunded");
        if (status != "unused" && status != "void")
            throw RefundConflictException("package_used");
    }
}

// Totals of a ticket voided before it was paid: its lines as they stand.
void voidRouteWriteTotals(db::AppDatabase& db, const db::Ticket& ticket, bool openUnpaid) {
    const std::int64_t id = ticket.id;
    const auto sum = [&](const std::string& sql) {
        const auto v = db.selectValue(sql, {id});
        return v ? voidRouteReal(*v) : 0.0;
    };
    const double services = round2(sum("SELECT COALESCE(SUM(price), 0.0) FROM ticket_services WHERE ticket_id = ?"));
    const double products =
        round2(sum("SELECT COALESCE(SUM(price * quantity), 0.0) FROM ticket_products WHERE ticket_id = ?"));
    const double giftCards =
        round2(sum("SELECT COALESCE(SUM(amount), 0.0) FROM ticket_gift_cards WHERE ticket_id = ?"));
    const bool sellsCertificates = voidRouteCount(db, "SELECT COUNT(*) FROM vouchers WHERE ticket_id = ?", {id}) > 0;
    const double certificatePrice =
        sellsCertificates ? sum("SELECT COALESCE(SUM(price), 0.0) FROM vouchers WHERE ticket_id = ?") : 0.0;
    const double certificateTax =
        sellsCertificates ? round2(sum("SELECT COALESCE(SUM(tax), 0.0) FROM vouchers WHERE ticket_id = ?")) : 0.0;
    const double packages =
        round2(sum("SELECT COALESCE(SUM(price), 0.0) FROM ticket_packages WHERE ticket_id = ?") + certificatePrice);
    const double total = round2(services + products + giftCards + packages + certificateTax);
    if (!openUnpaid && !(services + total > 0))
        return;
    std::string sql = "UPDATE tickets SET subtotal = ?, products_subtotal = ?, gift_card_subtotal = ?, "
                      "package_subtotal = ?, total = ?";
    std::vector<db::SqlValue> binds{services, products, giftCards, packages, total};
    if (sellsCertificates) {
        sql += ", package_tax = ?";
        binds.push_back(certificateTax);
    }
    sql += " WHERE id = ?";
    binds.push_back(id);
    db.execute(sql, binds);
}

bool voidRouteHasPayments(db::AppDatabase& db, std::int64_t ticketId) {
    return voidRouteCount(db, "SELECT COUNT(*) FROM payments WHERE ticket_id = ?", {ticketId}) > 0;
}

struct VoidRouteAppointmentOutcome {
    std::optional<std::pair<std::string, std::int64_t>> depositRefund;
    std::optional<ojson> surplusWarning;
};

// The unused deposit left by a void is booked once as income; without a booking id only a warning.
std::optional<ojson> voidRouteRecordSurplus(db::AppDatabase& db, std::int64_t ticketId,
                                            std::optional<std::int64_t> appointmentId, const QDateTime& now) {
    if (!appointmentId)
        return std::nullopt;
    const auto rows = db.select("SELECT cloud_booking_id, deposit_amount_cents, deposit_status FROM appointments "
                                "WHERE id = ?",
                                {*appointmentId});
    if (rows.empty() || voidRouteText(rows[0][2]) != "captured")
        return std::nullopt;
    if (voidRouteCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND status NOT IN ('completed', "
                           "'voided', 'merged')",
                       {*appointmentId}) > 0)
        return std::nullopt;
    const std::int64_t used = voidRouteCount(
        db,
        "SELECT COALESCE(SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), 0) FROM payments p JOIN tickets t ON "
        "t.id = p.ticket_id WHERE t.appointment_id = ? AND p.method = 'online_deposit'",
        {*appointmentId});
    const std::int64_t surplus = std::max<std::int64_t>(0, voidRouteInt(rows[0][1]) - used);
    if (surplus <= 0)
        return std::nullopt;
    const std::string booking = voidRouteText(rows[0][0]);
    if (booking.empty())
        return ojson{{"reason", "deposit_ledger_no_booking_id"},
                     {"ticketId", ticketId},
                     {"appointmentId", *appointmentId},
                     {"surplusCents", surplus}};
    const std::string sourceKey = "void:" + std::to_string(ticketId);
    if (voidRouteCount(db, "SELECT COUNT(*) FROM deposit_forfeits WHERE cloud_booking_id = ? AND kind = 'surplus' "
                           "AND source_key = ?",
                       {booking, sourceKey}) == 0)
        db.execute("INSERT INTO deposit_forfeits (cloud_booking_id, appointment_id, kind, source_key, amount_cents, "
                   "created_at) VALUES (?, ?, 'surplus', ?, ?, ?)",
                   {booking, *appointmentId, sourceKey, surplus, voidRouteStoredTime(now)});
    return std::nullopt;
}

// Cancels the appointment of a voided ticket, or completes it when its other tickets did the work,
// and settles its online deposit as decided.
VoidRouteAppointmentOutcome voidRouteAppointmentStep(db::AppDatabase& db, const db::Ticket& ticket,
                                                     bool openUnpaid, const VoidDepositFact& fact,
                                                     std::optional<std::int64_t> decision, const std::string& reason,
                                                     const QDateTime& now) {
    VoidRouteAppointmentOutcome out;
    const std::int64_t appointmentId = *ticket.appointmentId;
    const bool other = voidRouteCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND "
                                          "status NOT IN ('voided', 'merged')",
                                      {appointmentId, ticket.id}) > 0;
    int changed = 0;
    if (other) {
        const bool workDone = voidRouteCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND status "
                                                 "IN ('waiting', 'in_service')",
                                             {appointmentId}) == 0;
        if (workDone)
            changed = db.execute("UPDATE appointments SET status = 'completed', synced_to_cloud = 0, version = "
                                 "version + 1 WHERE id = ? AND status = 'checked_in'",
                                 {appointmentId});
    } else {
        const auto rows = db.select("SELECT deposit_amount_cents, deposit_status, status FROM appointments WHERE id = ?",
                                    {appointmentId});
        std::optional<std::int64_t> refundCents;
        if (!rows.empty()) {
            const std::int64_t deposit = voidRouteInt(rows[0][0]);
            const std::string depositStatus = voidRouteText(rows[0][1]);
            const std::string status = voidRouteText(rows[0][2]);
            const std::optional<std::int64_t> requested =
                fact.mode == std::optional<std::string>("cancel") ? decision : std::nullopt;
            const bool writable = deposit > 0 && (depositStatus == "held" || depositStatus == "captured") &&
                                  (status == "scheduled" || status == "checked_in");
            if (writable) {
                if (!requested)
                    refundCents = deposit;
                else if (*requested >= 0 && *requested <= deposit)
                    refundCents = *requested;
            }
        }
        const std::string statusFilter = openUnpaid ? "status IN ('checked_in', 'completed')" : "status = 'checked_in'";
        std::string sql = "UPDATE appointments SET status = 'cancelled', cancel_reason = ?, synced_to_cloud = 0, "
                          "version = version + 1";
        std::vector<db::SqlValue> binds{reason};
        if (refundCents) {
            sql += ", deposit_refund_cents = ?";
            binds.push_back(*refundCents);
        }
        sql += " WHERE id = ? AND " + statusFilter;
        binds.push_back(appointmentId);
        changed = db.execute(sql, binds);
    }
    (void)changed; // resource bookings are released by the calendar service once the store keeps them

    if (fact.mode == std::optional<std::string>("local") && decision && *decision > 0)
        out.depositRefund = std::make_pair(fact.bookingId, *decision);
    else if (other || (fact.mode == std::optional<std::string>("local") && decision && *decision == 0))
        out.surplusWarning = voidRouteRecordSurplus(db, ticket.id, ticket.appointmentId, now);
    return out;
}

ojson voidRouteOutcomeJson(const VoidDepositRefundOutcome& o) {
    ojson j{{"state", o.state}};
    if (o.code)
        j["code"] = *o.code;
    return j;
}

ojson voidRouteOk() {
    return ojson{{"ok", true}};
}

} // namespace

VoidDepositFact readVoidDepositFact(db::AppDatabase& db, std::int64_t ticketId) {
    VoidDepositFact none;
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket || !ticket->appointmentId ||
        (ticket->status != "waiting" && ticket->status != "in_service" && ticket->status != "ready"))
        return none;
    const std::int64_t appointmentId = *ticket->appointmentId;
    const auto rows = db.select("SELECT status, cloud_booking_id, deposit_amount_cents, deposit_status FROM "
                                "appointments WHERE id = ?",
                                {appointmentId});
    if (rows.empty())
        return none;
    const std::string status = voidRouteText(rows[0][0]);
    const std::string booking = voidRouteText(rows[0][1]);
    const std::int64_t deposit = voidRouteInt(rows[0][2]);
    const std::string depositStatus = voidRouteText(rows[0][3]);
    if (deposit <= 0 || booking.empty())
        return none;
    const auto paid = db.selectValue("SELECT COALESCE(SUM(amount), 0.0) FROM payments WHERE ticket_id = ?", {ticketId});
    if (paid && std::abs(voidRouteReal(*paid)) > 0.005)
        return none;
    if (voidRouteCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND status IN "
                           "('waiting', 'in_service', 'ready')",
                       {appointmentId, ticketId}) > 0)
        return none;
    if (depositRefundProofPending(db, ticketId))
        return none;
    const std::int64_t credited = voidRouteCount(
        db,
        "SELECT COALESCE(SUM(CAST(ROUND(p.amount * 100) AS INTEGER)), 0) FROM payments p JOIN tickets t ON t.id = "
        "p.ticket_id WHERE t.appointment_id = ? AND p.method = 'online_deposit' AND p.amount > 0",
        {appointmentId});
    const std::int64_t remaining = deposit - credited;
    if (remaining <= 0)
        return none;
    const bool otherCompleted =
        voidRouteCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND id <> ? AND status = 'completed'",
                       {appointmentId, ticketId}) > 0;
    VoidDepositFact fact;
    if (!otherCompleted && status == "checked_in" && (depositStatus == "held" || depositStatus == "captured"))
        fact.mode = "cancel";
    else if (status == "completed" || (status == "checked_in" && depositStatus == "captured"))
        fact.mode = "local";
    else
        return none;
    fact.bookingId = booking;
    fact.appointmentId = appointmentId;
    fact.depositStatus = depositStatus;
    fact.depositCents = deposit;
    fact.creditedCents = credited;
    fact.remainingCents = remaining;
    fact.canRefund = *fact.mode == "cancel" || credited == 0;
    return fact;
}

std::optional<std::int64_t> parseVoidDepositDecision(const nlohmann::json& raw) {
    if (raw.is_null())
        return std::nullopt;
    if (!raw.is_object())
        throw std::invalid_argument("depositDecision is not an object");
    const auto action = raw.find("action");
    const auto centsIt = raw.find("refundCents");
    std::optional<std::int64_t> cents;
    if (centsIt != raw.end() && !centsIt->is_null()) {
        if (!centsIt->is_number())
            throw std::invalid_argument("refundCents is not a number");
        const double v = centsIt->get<double>();
        if (!std::isfinite(v) || std::floor(v) != v || std::abs(v) > 1e15)
            throw std::invalid_argument("refundCents is not whole");
        cents = static_cast<std::int64_t>(v);
    }
    if (action == raw.end() || !action->is_string())
        throw std::invalid_argument("depositDecision has no action");
    if (*action == "keep") {
        if (cents && *cents != 0)
            throw std::invalid_argument("keep with cents");
        return 0;
    }
    if (*action == "refund") {
        if (!cents || *cents < 1)
            throw std::invalid_argument("refund without cents");
        return *cents;
    }
    throw std::invalid_argument("unknown deposit decision");
}

TicketVoidRoutes::TicketVoidRoutes(const RouteDeps& deps, TicketVoidServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
}

void TicketVoidRoutes::mount(Router& router) {
    const auto route = [this](HttpRequest& q, HoldCommitRoute hold, auto handler) {
        return guarded(q, [&] {
            IdempotentCommandOptions options;
            options.permission = Permission::voidTicket;
            options.targetIds = {"ticket:" + q.params.at(0)};
            db::AppDatabase& store = db_;
            const std::string idText = q.params.at(0);
            options.replayApproval = [&store, hold, idText](const HttpRequest& r, const nlohmann::json& body) {
                const auto id = parseDecimal(idText);
                if (!id)
                    return std::optional<GrantedApproval>();
                return CardReversalHolds::replayApproval(store, r, body, Permission::voidTicket, hold, *id);
            };
            return runIdempotentCommand(
                db_, tokens_, q,
                [&](HttpRequest& r) {
                    try {
                        return (this->*handler)(r);
                    } catch (const RefundConflictException& e) {
                        return refundConflictResponse(e.code());
                    } catch (const CardReversalInProgressException& e) {
                        return e.toResponse();
                    }
                },
                options);
        });
    };
    router.patch("/api/tickets/<id>/void",
                 [route](HttpRequest& q) { return route(q, HoldCommitRoute::ticketVoid, &TicketVoidRoutes::voidTicket); });
    router.patch("/api/tickets/<id>/reopen",
                 [route](HttpRequest& q) { return route(q, HoldCommitRoute::ticketReopen, &TicketVoidRoutes::reopen); });
}

VoidDepositRefundOutcome TicketVoidRoutes::refundDepositAfterVoid(const std::string& bookingId, std::int64_t cents) {
    try {
        if (!services_.depositRefund)
            throw std::runtime_error("cloud deposit refunds are unavailable");
        return services_.depositRefund(bookingId, cents);
    } catch (...) {
        if (logger_) {
            obs::ObsEventDraft event;
            event.type = "error";
            event.severity = obs::ObsSeverity::error;
            event.message = "void deposit refund threw after the void was committed";
            event.context = ojson{{"bookingId", bookingId}, {"cents", cents}, {"moneyRisk", true}};
            event.error = std::current_exception();
            logger_->reportError(std::move(event));
        }
        return {"failed", std::string("server_error")};
    }
}

HttpResponse TicketVoidRoutes::voidTicket(HttpRequest& request) {
    const long long actorRaw = requirePermission(request, Permission::voidTicket, tokens_);
    const std::optional<std::int64_t> actor = static_cast<std::int64_t>(actorRaw);
    const std::int64_t ticketId = voidRouteTicketId(request);
    const nlohmann::json body = voidRouteBody(request.body);
    const std::string reason = voidRouteTrim(voidRouteMember(body, "reason"));
    if (reason.empty())
        return HttpResponse::error(400, "reason_required");
    const nlohmann::json cardReversal = voidRouteMember(body, "cardReversal");
    const nlohmann::json refundPayout = voidRouteMember(body, "refundPayout");
    std::optional<std::int64_t> decision;
    try {
        decision = parseVoidDepositDecision(voidRouteMember(body, "depositDecision"));
    } catch (const std::invalid_argument&) {
        return HttpResponse::error(400, "invalid_deposit_decision");
    }
    if (decision && *decision > 0)
        requirePermission(request, Permission::refundOrder, tokens_);

    const auto before = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!before)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    if (before->status == "merged")
        return refundConflictResponse("ticket_merged");
    const bool repeated = before->status == "voided";
    if (repeated)
        decision.reset();
    std::vector<VoidRouteGiftSale> giftSales;
    if (!repeated) {
        giftSales = voidRouteGiftSales(db_, ticketId);
        for (const auto& sale : giftSales)
            voidRouteCheckGiftSale(db_, sale, ticketId);
    }

    const QDateTime now = QDateTime::currentDateTime();
    const bool cardStep = cardReversal.is_object() || payoutCarriesTerminalResult(refundPayout);
    const ojson orderedBody = ojson::parse(body.dump());
    const auto holdKey = cardReversalHoldKeyOf(request);
    VoidMoneyResult money;
    VoidRouteAppointmentOutcome appointment;

    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        if (depositRefundProofPending(db_, ticketId))
            throw RefundConflictException("deposit_reversal_pending");
        CardReversalHolds::check(db_, cardStep, holdKey, ticketId, actor, holdRequestDeviceId(request), logger_.get());

        VoidDepositFact fact;
        if (decision) {
            fact = readVoidDepositFact(db_, ticketId);
            if (!fact.mode)
                throw RefundConflictException("void_deposit_decision_changed");
            if (*decision > 0) {
                if (*decision > fact.remainingCents)
                    throw RefundConflictException("deposit_refund_over_remaining");
                if (!fact.canRefund)
                    throw RefundConflictException("deposit_credited_at_checkout");
                if (*fact.mode == "local" && !services_.depositRefund)
                    throw RefundConflictException("deposit_refund_unavailable");
            }
        }

        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        const bool nothing = !ticket || ticket->status == "voided";
        if (ticket)
            voidRouteCertificateRefusal(db_, ticketId);
        PackageSaleVoid packageSale;
        if (!nothing) {
            packageSale = assessPackageSaleVoid(db_, *ticket);
            if (packageSale.error)
                throw RefundConflictException(*packageSale.error);
            for (const auto& row :
                 db_.select("SELECT product_id, quantity FROM ticket_products WHERE ticket_id = ?", {ticketId}))
                if (std::holds_alternative<std::int64_t>(row[0]))
                    adjustStock(db_, std::get<std::int64_t>(row[0]), voidRouteInt(row[1]), now);
        }
        if (!nothing && voidReversesMoney(db_, *ticket)) {
            VoidMoneyInput in;
            in.ticket = &*ticket;
            in.packageSale = &packageSale;
            in.body = orderedBody;
            in.cardReversal = cardReversal.is_object() ? ojson::parse(cardReversal.dump()) : ojson();
            in.reason = reason;
            in.actorStaffId = actor;
            in.now = now;
            in.ensureOpenSession = services_.ensureOpenSession;
            in.queueEgiftReturn = services_.queueEgiftReturn;
            money = reverseVoidMoney(db_, planner_, in);
        }

        const bool openUnpaid = ticket && ticket->status != "completed" && ticket->status != "voided" &&
                                !voidRouteHasPayments(db_, ticketId);
        if (ticket) {
            db_.execute("UPDATE tickets SET status = 'voided', updated_at = ?, void_reason = ?, synced_to_cloud = 0, "
                        "version = version + 1 WHERE id = ?",
                        {voidRouteStoredTime(now), reason, ticketId});
            if (openUnpaid || (ticket->subtotal == 0 && ticket->total == 0))
                voidRouteWriteTotals(db_, *ticket, openUnpaid);
            if (ticket->appointmentId)
                appointment = voidRouteAppointmentStep(db_, *ticket, openUnpaid, fact, decision, reason, now);
        }
        if (decision && fact.mode)
            writeAuditLog(db_, "void_deposit_decision", actor,
                          ojson{{"mode", *fact.mode}, {"refundCents", *decision}, {"bookingId", fact.bookingId}},
                          ojson{{"depositStatus", fact.depositStatus},
                                {"depositCents", fact.depositCents},
                                {"creditedCents", fact.creditedCents},
                                {"remainingCents", fact.remainingCents}},
                          ticketId, "ticket", now.toMSecsSinceEpoch());
        if (!money.payoutResolved && asksForNonCashPayout(ojson::parse(refundPayout.dump())))
            throw RefundConflictException("payout_not_available");
        if (!nothing) {
            const auto after = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
            const std::int64_t auditId = writeAuditLog(db_, "void", actor, ticketRowToMap(*after),
                                                       ticketRowToMap(*before), ticketId, "ticket",
                                                       now.toMSecsSinceEpoch());
            db_.execute("UPDATE audit_log SET reason = ? WHERE id = ?", {reason, auditId});
        }
        if (cardReversal.is_object()) {
            const auto amountIt = cardReversal.find("amount");
            const double terminal = amountIt != cardReversal.end() && amountIt->is_number() ? amountIt->get<double>() : 0;
            if (std::abs(pricing::cents(terminal) - pricing::cents(money.cardPart)) > 1)
                throw RefundConflictException("card_reversal_amount_mismatch");
            const auto origIt = cardReversal.find("origMerchantOrderNo");
            std::optional<std::string> named;
            if (origIt != cardReversal.end() && origIt->is_string() && !origIt->get<std::string>().empty())
                named = origIt->get<std::string>();
            const CardReversalTarget target = planner_.cardReversalTarget(ticketId, money.cardPart, named);
            if (target.refusal)
                throw RefundConflictException(*target.refusal);
            planner_.assertOrigCardSaleUnsettled(cardReversal);
            insertCardReversalRow(db_, cardReversal, db::DateTime::fromQDateTime(now), ticketId, "void");
        }
        if (!nothing) {
            for (const auto& sale : giftSales)
                voidRouteReverseGiftSale(db_, sale, ticketId, now);
            for (const auto& p : packageSale.packages) {
                const int changed = db_.execute(
                    "UPDATE customer_packages SET remaining_sessions = CASE WHEN remaining_sessions IS NULL THEN NULL "
                    "ELSE 0 END, remaining_value = CASE WHEN remaining_value IS NULL THEN NULL ELSE 0.0 END, status = "
                    "'void', updated_at = ?, version = version + 1, synced_to_cloud = 0 WHERE id = ? AND status = "
                    "'active' AND version = ?",
                    {voidRouteStoredTime(now), p.id, p.version});
                if (changed != 1)
                    throw RefundConflictException("package_used");
                const auto sessions = p.remainingSessions;
                const auto value = p.remainingValue;
                db_.execute("INSERT INTO customer_package_transactions (customer_package_id, type, sessions_delta, "
                            "sessions_after, value_delta, value_after, ticket_id, created_at) VALUES (?, 'void', ?, ?, "
                            "?, ?, ?, ?)",
                            {p.id, sessions ? db::SqlValue(-*sessions) : db::SqlValue(nullptr),
                             sessions ? db::SqlValue(std::int64_t{0}) : db::SqlValue(nullptr),
                             value ? db::SqlValue(-*value) : db::SqlValue(nullptr),
                             value ? db::SqlValue(0.0) : db::SqlValue(nullptr), ticketId, voidRouteStoredTime(now)});
            }
            std::optional<std::int64_t> sessionId;
            const auto session = [&] {
                if (!sessionId)
                    sessionId = services_.ensureOpenSession(db_, now);
                return *sessionId;
            };
            for (const auto& row :
                 db_.select("SELECT id FROM vouchers WHERE ticket_id = ? AND status = 'unused' ORDER BY id", {ticketId})) {
                const std::int64_t voucherId = voidRouteInt(row[0]);
                const std::int64_t sid = session();
                if (db_.execute("UPDATE vouchers SET status = 'void', updated_at = ?, version = version + 1, "
                                "synced_to_cloud = 0 WHERE id = ? AND status = 'unused'",
                                {voidRouteStoredTime(now), voucherId}) != 1)
                    throw RefundConflictException("package_used");
                db_.execute("INSERT INTO voucher_transactions (voucher_id, type, ticket_id, staff_id, session_id, "
                            "created_at) VALUES (?, 'void', ?, ?, ?, ?)",
                            {voucherId, ticketId, *actor, sid, voidRouteStoredTime(now)});
            }
            for (const auto& row : db_.select("SELECT id, customer_package_id FROM ticket_services WHERE ticket_id = ? "
                                              "AND customer_package_id IS NOT NULL ORDER BY id",
                                              {ticketId})) {
                if (!services_.restorePackageSession)
                    throw RefundConflictException("stored_value_restore_unavailable");
                services_.restorePackageSession(db_, actor, voidRouteInt(row[1]), now, session(), ticketId,
                                                voidRouteInt(row[0]));
            }
            for (const auto& row : db_.select("SELECT id FROM ticket_services WHERE ticket_id = ? AND voucher_id IS NOT "
                                              "NULL ORDER BY id",
                                              {ticketId})) {
                const std::int64_t lineId = voidRouteInt(row[0]);
                if (!voucherDrawnOnLine(db_, lineId))
                    continue;
                if (!services_.restoreVoucherLine)
                    throw RefundConflictException("stored_value_restore_unavailable");
                services_.restoreVoucherLine(db_, actor, now, session(), ticketId, lineId);
            }
        }
        CardReversalHolds::releaseOnCommit(db_, holdKey, ticketId);
    });

    if (money.egiftQueued && services_.egiftDrain)
        services_.egiftDrain();
    if (appointment.surplusWarning && logger_) {
        obs::ObsEventDraft event;
        event.type = "error";
        event.severity = obs::ObsSeverity::warning;
        event.message = "online deposit surplus left by a void but its appointment has no cloud booking id: surplus "
                        "ledger row not written";
        event.context = *appointment.surplusWarning;
        logger_->reportError(std::move(event));
    }
    ojson reply = voidRouteOk();
    if (appointment.depositRefund)
        reply["depositRefund"] =
            voidRouteOutcomeJson(refundDepositAfterVoid(appointment.depositRefund->first, appointment.depositRefund->second));
    return HttpResponse::json(200, reply);
}

HttpResponse TicketVoidRoutes::reopen(HttpRequest& request) {
    const long long actorRaw = requirePermission(request, Permission::voidTicket, tokens_);
    const std::optional<std::int64_t> actor = static_cast<std::int64_t>(actorRaw);
    const std::int64_t ticketId = voidRouteTicketId(request);
    const nlohmann::json body = voidRouteBody(request.body);
    const std::string reason = voidRouteTrim(voidRouteMember(body, "reason"));
    const nlohmann::json cardReversal = voidRouteMember(body, "cardReversal");
    const QDateTime now = QDateTime::currentDateTime();
    const auto holdKey = cardReversalHoldKeyOf(request);
    const db::SqlValue reasonValue = reason.empty() ? db::SqlValue(nullptr) : db::SqlValue(reason);

    return db_.transaction([&]() -> HttpResponse {
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!ticket)
            return HttpResponse::text(404, R"({"error":"not_found"})");
        const ReopenGuards guards = planner_.reopenGuards(ticketId, *ticket);
        if (guards.refusal)
            return refundConflictResponse(*guards.refusal);
        std::optional<std::string> named;
        if (cardReversal.is_object()) {
            const auto it = cardReversal.find("origMerchantOrderNo");
            if (it != cardReversal.end() && it->is_string() && !it->get<std::string>().empty())
                named = it->get<std::string>();
        }
        const ReopenCardTarget target = planner_.reopenCardTarget(ticketId, guards.capacity, guards.tender, named);
        if (target.refusal)
            return refundConflictResponse(*target.refusal);
        const double cardAmount = target.capacity;
        const auto amountIt = cardReversal.is_object() ? cardReversal.find("amount") : cardReversal.end();
        if (!cardReversal.is_object() || amountIt == cardReversal.end() || !amountIt->is_number() ||
            std::abs(pricing::cents(amountIt->get<double>()) - pricing::cents(cardAmount)) > 1)
            return refundConflictResponse("card_reversal_amount_mismatch");

        CardReversalHolds::check(db_, true, holdKey, ticketId, actor, holdRequestDeviceId(request), logger_.get());
        const TenderCapacity tender = target.tender ? *target.tender : guards.tender.value_or(TenderCapacity{});
        const ReversalSplit split = tender.tendered > 0 ? splitReversal(tender, cardAmount) : ReversalSplit{0, cardAmount};
        planner_.assertOrigCardSaleUnsettled(cardReversal);
        insertCardReversalRow(db_, cardReversal, db::DateTime::fromQDateTime(now), ticketId, "void");
        const std::int64_t sessionId = services_.ensureOpenSession(db_, now);
        db_.execute("INSERT INTO refunds (order_id, kind, target, method, amount, reason, actor_staff_id, session_id, "
                    "created_at) VALUES (?, 'reopen', 'original', 'credit_card', ?, ?, ?, ?, ?)",
                    {ticketId, cardAmount, reasonValue, *actor, sessionId, voidRouteStoredTime(now)});
        db_.execute("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at, session_id) VALUES (?, "
                    "'credit_card', ?, ?, ?, ?)",
                    {ticketId, -split.amount, -split.adjustment, voidRouteStoredTime(now), sessionId});
        std::map<std::int64_t, double> tips;
        for (const auto& row : db_.select("SELECT staff_id, amount FROM tip_allocations WHERE ticket_id = ?", {ticketId}))
            tips[voidRouteInt(row[0])] += voidRouteReal(row[1]);
        for (const auto& [staffId, sum] : tips)
            if (pricing::cents(sum) != 0)
                db_.execute("INSERT INTO tip_allocations (ticket_id, staff_id, amount, source, session_id, created_at) "
                            "VALUES (?, ?, ?, 'rescale', ?, ?)",
                            {ticketId, staffId, -round2(sum), sessionId, voidRouteStoredTime(now)});
        stampCommissionReversal(db_, db::DateTime::fromQDateTime(now), sessionId, ticketId);
        if (db_.execute("UPDATE tickets SET status = 'ready', updated_at = ?, synced_to_cloud = 0, surcharge = ?, "
                        "tip = 0.0, version = version + 1 WHERE id = ? AND status = 'completed' AND version = ?",
                        {voidRouteStoredTime(now), round2(ticket->surcharge - split.adjustment), ticketId, ticket->version}) != 1)
            throw RefundConflictException("ticket_not_completed");
        const std::int64_t auditId =
            writeAuditLog(db_, "reopen", actor, ojson{{"status", "ready"}, {"cardReversed", cardAmount}},
                          ojson{{"status", "completed"}}, ticketId, "ticket", now.toMSecsSinceEpoch());
        db_.execute("UPDATE audit_log SET reason = ? WHERE id = ?", {reasonValue, auditId});
        CardReversalHolds::releaseOnCommit(db_, holdKey, ticketId);
        return HttpResponse::json(200, voidRouteOk());
    });
}

} // namespace glimmerpad::network
