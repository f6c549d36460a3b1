/*
 * Voids tickets and reopens completed ones for correction. The mounted routes run their handler as
 * an idempotent command, and a void or reopen makes its changes in one database transaction, so
 * that stock, money, appointment and audit entries stand or fall together. A void that decides an
 * online deposit refund leaves the booking and cents in decidedRefund_; the route takes them at
 * once and awaits the cloud only after the commit, adding the outcome to the reply. A replay under
 * the same key does not run the handler, so it finds the booking in the stored reply and reports
 * where the refund stands instead of asking for it again.
 */
#include "core/reversals/ticket_void_routes.h"
#include "core/reversals/reversal_steps.h"

#include "core/database/app_database.h"
#include "core/network/http/async_route.h"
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
#include "core/reversals/void_request.h"
#include "core/sales/request_readers.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/sale_session.h"
#include "core/sales/tip_rows.h"
#include "core/network/server/idempotency_guard.h"
#include "core/models/json_view.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/deposit_refund_intents.h"

#include <QString>

#include <cmath>
#include <utility>
#include <map>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

ojson voidRouteOutcomeJson(const VoidDepositRefundOutcome& o) {
    ojson j{{"state", o.state}};
    if (o.code)
        j["code"] = *o.code;
    return j;
}

// By now the void is committed and cannot be taken back, so the event carries the booking and the
// cents needed to settle the refund by hand. Without a logger the failure shows only in the reply.
void reportVoidRefundThrew(obs::ObsLogger* logger, const std::string& bookingId, std::int64_t cents,
                           std::exception_ptr error) {
    if (!logger)
        return;
    obs::ObsEventDraft event;
    event.type = "error";
    event.severity = obs::ObsSeverity::error;
    event.message = "void deposit refund threw after the void was committed";
    event.context = ojson{{"bookingId", bookingId}, {"cents", cents}, {"moneyRisk", true}};
    event.error = std::move(error);
    logger->reportError(std::move(event));
}

// The booking whose deposit refund a void decided, kept in the void's stored reply so that a replay
// under its key can tell where that refund stands; never sent out.
constexpr const char* kDecidedRefundBooking = "decidedRefundBookingId";

// A body that does not parse, or parses to something other than an object, becomes {"ok": true},
// so callers can add and erase members without checking the type.
ojson replyObjectOf(const HttpResponse& committed) {
    const auto doc = models::JsonDocument::tryParse(committed.body);
    return doc && doc->root().isObject() ? doc->root().toJson() : ojson{{"ok", true}};
}

std::optional<std::string> decidedRefundBookingOf(const HttpResponse& committed) {
    const ojson reply = replyObjectOf(committed);
    const auto it = reply.find(kDecidedRefundBooking);
    if (it == reply.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Works on a copy: everything but the body, such as the status, stays as committed, and the
// internal booking member is removed before the reply leaves.
HttpResponse withDepositRefund(const HttpResponse& committed, const VoidDepositRefundOutcome& outcome) {
    ojson reply = replyObjectOf(committed);
    reply.erase(kDecidedRefundBooking);
    reply["depositRefund"] = voidRouteOutcomeJson(outcome);
    HttpResponse out = committed;
    // The replace handler swaps invalid UTF-8 for a replacement character; the default would throw
    // here, after the void is committed and the refund has been attempted.
    out.body = reply.dump(-1, ' ', false, ojson::error_handler_t::replace);
    return out;
}

} // namespace

TicketVoidRoutes::TicketVoidRoutes(const RouteDeps& deps, TicketVoidServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {
    // Filled once here, so the handlers can call ensureOpenSession without testing it. The other
    // services may stay empty and are tested or handed on as they are.
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
}

void TicketVoidRoutes::mount(Router& router) {
    // Shared by both routes, which differ only in the hold kind and the handler. Both ask for the
    // voidTicket permission, and the ticket id in targetIds ties the command to its ticket.
    const auto route = [this](HttpRequest& q, HoldCommitRoute hold, auto handler) {
        return guarded(q, [&] {
            IdempotentCommandOptions options;
            options.permission = Permission::voidTicket;
            options.targetIds = {"ticket:" + q.params.at(0)};
            db::AppDatabase& store = db_;
            const std::string idText = q.params.at(0);
            // Captures the id text by value rather than the request. An id that is not a decimal
            // number yields no approval here; the handler does its own reading of the path.
            options.replayApproval = [&store, hold, idText](const HttpRequest& r, const nlohmann::json& body) {
                const auto id = parseDecimal(idText);
                if (!id)
                    return std::optional<GrantedApproval>();
                return CardReversalHolds::replayApproval(store, r, body, Permission::voidTicket, hold, *id);
            };
            return runIdempotentCommand(
                db_, tokens_, q,
                [&](HttpRequest& r) {
                    // Refusals thrown inside a handler have already left its transaction when they
                    // arrive here. Turning them into responses at this level hands the idempotent
                    // command an ordinary answer instead of an exception.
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
    // The void commits at once; a deposit refund it decided then goes to the cloud before the reply.
    patchAsync(router, "/api/tickets/<id>/void", [this, route](HttpRequest& q) {
        // Cleared first so that a replay or a refused void, which decides nothing, cannot pick up
        // a refund left by an earlier request.
        decidedRefund_.reset();
        HttpResponse committed = route(q, HoldCommitRoute::ticketVoid, &TicketVoidRoutes::voidTicket);
        // The exchange empties the member before the coroutine can suspend, so another void may
        // run while this refund waits for the cloud.
        return refundDepositAfterVoid(std::move(committed), std::exchange(decidedRefund_, std::nullopt));
    });
    router.patch("/api/tickets/<id>/reopen",
                 [route](HttpRequest& q) { return route(q, HoldCommitRoute::ticketReopen, &TicketVoidRoutes::reopen); });
}

// Both parameters are taken by value because they must outlive the suspension at the cloud call;
// references to the caller's locals could dangle.
QCoro::Task<HttpResponse> TicketVoidRoutes::refundDepositAfterVoid(
    HttpResponse committed, std::optional<std::pair<std::string, std::int64_t>> decided) {
    // A refused void decided no refund that may be paid, so its answer passes through untouched.
    if (committed.status != 200)
        co_return committed;
    if (!decided) {
        // A void answered again under its key: the refund it decided ran (or runs) with the first
        // answer; this one tells where it stands now.
        const std::optional<std::string> replayed = decidedRefundBookingOf(committed);
        // Neither a fresh decision nor a stored booking means this void owed no deposit refund;
        // the reply then has no depositRefund member at all.
        if (!replayed)
            co_return committed;
        co_return withDepositRefund(committed, standingRefundOf(*replayed));
    }
    const std::string bookingId = decided->first;
    const std::int64_t cents = decided->second;
    const VoidDepositRefundOutcome outcome = co_await depositRefundOutcome(bookingId, cents);
    co_return withDepositRefund(committed, outcome);
}

// Answers with an outcome even when the refund throws, because an error response would suggest
// that the committed void had failed.
QCoro::Task<VoidDepositRefundOutcome> TicketVoidRoutes::depositRefundOutcome(std::string bookingId, std::int64_t cents) {
    VoidDepositRefundOutcome outcome;
    outcome.state = "failed";
    outcome.code = "server_error";
    try {
        // Thrown inside the try so that a missing service is reported and answered like any other
        // failed refund.
        if (!services_.depositRefund)
            throw std::runtime_error("cloud deposit refunds are unavailable");
        QCoro::Task<VoidDepositRefundOutcome> refund = services_.depositRefund(bookingId, cents);
        outcome = co_await std::move(refund);
    } catch (...) {
        reportVoidRefundThrew(logger_.get(), bookingId, cents, std::current_exception());
        outcome.state = "failed";
        outcome.code = "server_error";
    }
    co_return outcome;
}

// The intent is looked up before the deposit status, so a waiting refund reads "pending" whatever
// the appointment row says. A plain "failed" carries no code; "server_error" means the lookup
// itself failed.
VoidDepositRefundOutcome TicketVoidRoutes::standingRefundOf(const std::string& bookingId) {
    VoidDepositRefundOutcome outcome;
    outcome.state = "failed";
    try {
        if (online_booking::DepositRefundIntents::read(db_, bookingId)) {
            outcome.state = "pending";
            return outcome;
        }
        // Several appointments may carry the same booking id; the one with the lowest id is read.
        // A missing row or a NULL status becomes an empty string and ends as "failed".
        const auto status = db_.selectValue("SELECT deposit_status FROM appointments WHERE cloud_booking_id = ? "
                                            "ORDER BY id LIMIT 1",
                                            {bookingId});
        const std::string depositStatus =
            status && std::holds_alternative<std::string>(*status) ? std::get<std::string>(*status) : std::string();
        if (depositStatus == "refunded" || depositStatus == "refunding")
            outcome.state = "refunded";
    } catch (const std::exception&) {
        outcome.code = "server_error";
    }
    return outcome;
}

HttpResponse TicketVoidRoutes::voidTicket(HttpRequest& request) {
    const std::optional<std::int64_t> actor =
        static_cast<std::int64_t>(requirePermission(request, Permission::voidTicket, tokens_));
    const std::int64_t ticketId = ticketPathId(request);
    const VoidRequest asked = readVoidRequest(request.body);
    if (asked.reason.empty())
        return HttpResponse::error(400, "reason_required");
    if (asked.depositDecisionInvalid)
        return HttpResponse::error(400, "invalid_deposit_decision");
    std::optional<std::int64_t> decision = asked.depositDecision;
    // Keeping the deposit is covered by the void permission, paying it back is not: a decision of
    // 0 passes here, while 2500 cents also needs refundOrder.
    if (decision && *decision > 0)
        requirePermission(request, Permission::refundOrder, tokens_);
    const nlohmann::json& refundPayout = refundPayoutMember(asked.body.json());

    const auto before = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!before)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    if (before->status == "merged")
        return refundConflictResponse("ticket_merged");
    // A second void of a voided ticket only records a card result it brings.
    const bool repeated = before->status == "voided";
    // Dropping the decision skips the deposit checks and the decision's audit entry below, so a
    // repeat does not decide the deposit twice.
    if (repeated)
        decision.reset();
    std::vector<VoidGiftSale> giftSales;
    // Gift cards sold on the ticket are checked before the transaction opens and reversed inside
    // it from this same list.
    if (!repeated) {
        giftSales = giftCardSalesOf(db_, ticketId);
        for (const auto& sale : giftSales)
            requireGiftSaleReversible(db_, sale, ticketId);
    }

    const QDateTime now = QDateTime::currentDateTime();
    // Either form of card result marks the request as one that involves the terminal, which the
    // hold check needs to know.
    const bool cardStep = asked.cardReversal || payoutCarriesTerminalResult(refundPayout);
    const auto holdKey = cardReversalHoldKeyOf(request);
    // Declared outside the transaction because the e-gift drain, the surplus warning and the
    // deposit refund read them after the commit.
    VoidMoneyResult money;
    VoidAppointmentOutcome appointment;

    // Refusals in here are thrown, not returned: some come after rows have been written, and only
    // leaving by exception keeps those writes from being committed.
    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        if (depositRefundProofPending(db_, ticketId))
            throw RefundConflictException("deposit_reversal_pending");
        CardReversalHolds::check(db_, cardStep, holdKey, ticketId, actor, holdRequestDeviceId(request), logger_.get());

        VoidDepositFact fact;
        if (decision) {
            fact = readVoidDepositFact(db_, ticketId);
            // Whether cloud refunds are available is part of the question, so an impossible
            // decision can be refused before anything is written.
            if (const auto refusal = voidDepositDecisionRefusal(fact, *decision, bool(services_.depositRefund)))
                throw RefundConflictException(*refusal);
        }

        // The ticket is read again inside the transaction, and the steps below follow this row.
        // The earlier one serves as the old state in the audit entry.
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        const bool nothing = !ticket || ticket->status == "voided";
        if (ticket)
            requireCertificatesVoidable(db_, *ticket);
        PackageSaleVoid packageSale;
        // The package sale is assessed before the stock goes back because it can refuse the void,
        // and its result feeds both the money reversal and voidSoldPackages.
        if (!nothing) {
            packageSale = assessPackageSaleVoid(db_, *ticket);
            if (packageSale.error)
                throw RefundConflictException(*packageSale.error);
            returnVoidedStock(db_, ticketId, now);
        }
        if (!nothing && voidReversesMoney(db_, *ticket)) {
            // The input holds pointers to locals of this handler, so it is good only for the
            // duration of the call.
            VoidMoneyInput in;
            in.ticket = &*ticket;
            in.packageSale = &packageSale;
            in.body = &asked.body.json();
            in.cardResultSent = asked.cardReversal.has_value();
            in.reason = asked.reason;
            in.actorStaffId = actor;
            in.now = now;
            in.ensureOpenSession = services_.ensureOpenSession;
            in.queueEgiftReturn = services_.queueEgiftReturn;
            money = reverseVoidMoney(db_, planner_, in);
        }

        // True for a ticket neither completed nor voided that has no payments, such as a "ready"
        // ticket nobody has paid. The status is that of the row read before the ticket is marked
        // voided.
        const bool openUnpaid = ticket && ticket->status != "completed" && ticket->status != "voided" &&
                                !ticketHasPayments(db_, ticketId);
        if (ticket) {
            markTicketVoided(db_, ticketId, asked.reason, now);
            // Both amounts must be zero for a ticket that is not open and unpaid: a completed
            // ticket with subtotal 0.00 and total 0.00 is rewritten, one with subtotal 0.00 and
            // total 5.00 is not.
            if (openUnpaid || (ticket->subtotal.isZero() &&
                               ticket->total.isZero()))
                writeVoidedTicketTotals(db_, *ticket, openUnpaid);
            if (ticket->appointmentId)
                appointment = settleVoidedAppointment(db_, *ticket, openUnpaid, fact, decision, asked.reason, now);
        }
        // The fact was read before the appointment was settled, so the entry sets the decision
        // against the deposit as it stood when the decision was made.
        if (decision && fact.mode)
            writeAuditLog(db_, "void_deposit_decision", actor,
                          ojson{{"mode", *fact.mode}, {"refundCents", *decision}, {"bookingId", fact.bookingId}},
                          ojson{{"depositStatus", fact.depositStatus},
                                {"depositCents", fact.depositCents},
                                {"creditedCents", fact.creditedCents},
                                {"remainingCents", fact.remainingCents}},
                          ticketId, "ticket", now.toMSecsSinceEpoch());
        // Only the money reversal can tell whether the payout asked for was resolved, which is why
        // this refusal comes so late and depends on the throw to discard the writes above.
        if (!money.payoutResolved && asksForNonCashPayout(refundPayout))
            throw RefundConflictException("payout_not_available");
        if (!nothing) {
            const auto after = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
            auditWithReason(db_, "void", actor, ticketRowToMap(*after), ticketRowToMap(*before), ticketId,
                            asked.reason, now);
        }
        // Stands outside the checks on nothing, so a card result arriving with a repeated void is
        // still recorded. It follows the money reversal because it needs the card part worked out
        // there.
        if (asked.cardReversal)
            recordCardVoid(db_, planner_, *asked.cardReversal, money.cardPart, ticketId, now);
        if (!nothing) {
            for (const auto& sale : giftSales)
                reverseGiftSale(db_, sale, ticketId, now);
            voidSoldPackages(db_, packageSale, ticketId, now);
            std::optional<std::int64_t> sessionId;
            // Looks the session up at most once, and only when a helper asks. A void whose
            // certificate and redemption steps need no session is therefore not refused here for
            // want of an open one.
            const auto session = [&] {
                if (!sessionId)
                    sessionId = services_.ensureOpenSession(db_, now);
                return *sessionId;
            };
            voidSoldCertificates(db_, actor, ticketId, session, now);
            restoreVoidedRedemptions(db_, actor, ticketId, session, now, services_.restorePackageSession,
                                     services_.restoreVoucherLine);
        }
        // Reached only when no step refused, so a refused void does not release the hold through
        // this call.
        CardReversalHolds::releaseOnCommit(db_, holdKey, ticketId);
    });

    // Run after the transaction so that the drain finds the queued return committed.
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
    // The refund itself waits for the cloud after this reply's commit (refundDepositAfterVoid).
    decidedRefund_ = appointment.depositRefund;
    ojson reply{{"ok", true}};
    if (appointment.depositRefund)
        reply[kDecidedRefundBooking] = appointment.depositRefund->first;
    return HttpResponse::json(200, reply);
}

// Unlike a void, a reopen needs no reason and decides no deposit refund. Its own checks return
// their refusal from inside the transaction, ahead of the card row and the reopen writes.
HttpResponse TicketVoidRoutes::reopen(HttpRequest& request) {
    const std::int64_t actor = static_cast<std::int64_t>(requirePermission(request, Permission::voidTicket, tokens_));
    const std::int64_t ticketId = ticketPathId(request);
    const VoidRequest asked = readVoidRequest(request.body);
    const QDateTime now = QDateTime::currentDateTime();
    const auto holdKey = cardReversalHoldKeyOf(request);

    return db_.transaction([&]() -> HttpResponse {
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!ticket)
            return HttpResponse::text(404, R"({"error":"not_found"})");
        const ReopenGuards guards = planner_.reopenGuards(ticketId, *ticket);
        if (guards.refusal)
            return refundConflictResponse(*guards.refusal);
        // A reopen during a deposit refund would change the ticket while its deposit is still
        // moving; tickets without an appointment skip the question.
        if (ticket->appointmentId && services_.depositRefundUnderWay &&
            services_.depositRefundUnderWay(db_, *ticket->appointmentId))
            return refundConflictResponse("deposit_refund_in_progress");
        // A card result may name the sale it voided; otherwise the planner gets no name and works
        // from the guards' capacity and tender.
        const std::optional<std::string> named = asked.cardReversal ? asked.cardReversal->namedSale() : std::nullopt;
        const ReopenCardTarget target = planner_.reopenCardTarget(ticketId, guards.capacity, guards.tender, named);
        if (target.refusal)
            return refundConflictResponse(*target.refusal);
        // The terminal must already have voided the card money the reopen takes back.
        const Money cardAmount = target.capacity;
        // The insert below dereferences the card result without testing it, so it relies on this
        // check to turn away a request that brings none.
        if (!reopenCardResultMatches(asked.cardReversal, cardAmount))
            return refundConflictResponse("card_reversal_amount_mismatch");

        // Passes true where a void passes cardStep: a reopen takes card money back, so it counts
        // as a card step in every case.
        CardReversalHolds::check(db_, true, holdKey, ticketId, actor, holdRequestDeviceId(request), logger_.get());
        // The target's tender wins, then the one from the guards. With neither, the empty capacity
        // leads to the undivided split below.
        const TenderCapacity tender = target.tender ? *target.tender : guards.tender.value_or(TenderCapacity{});
        planner_.assertOrigCardSaleUnsettled(named);
        insertCardReversalRow(db_, *asked.cardReversal, db::DateTime::fromQDateTime(now), ticketId, "void");

        ReopenBooking reopen;
        reopen.ticketId = ticketId;
        reopen.version = ticket->version;
        reopen.surcharge = ticket->surcharge;
        reopen.actor = actor;
        // Asked after the card row is inserted, so a source that finds no session has to throw for
        // that row to be discarded.
        reopen.sessionId = services_.ensureOpenSession(db_, now);
        reopen.cardAmount = cardAmount;
        const Money card = cardAmount;
        // Without a positive tendered amount there is nothing to divide by: for a card amount of
        // 60.00 the first part is zero and the second the full 60.00.
        reopen.split = tender.tendered.isPositive() ? splitReversal(tender, card) : ReversalSplit{Money(), card};
        // A missing reason is stored as NULL rather than as empty text.
        reopen.reason = asked.reason.empty() ? db::SqlValue(nullptr) : db::SqlValue(asked.reason);
        reopen.now = now;
        writeReopen(db_, reopen);
        CardReversalHolds::releaseOnCommit(db_, holdKey, ticketId);
        return HttpResponse::json(200, ojson{{"ok", true}});
    });
}

} // namespace glimmerpad::network
