/*
 * Previews ticket reversals (void, reopen, refund) and books refunds. A refund is figured and
 * mostly judged outside the transaction; inside it, what another device may have upset is checked
 * anew, then come the tender plan, the refund and payment rows, the return of lines, the
 * customer's figures, the audit and the card refund. That order matters, since some steps need
 * figures read before others change the rows. guardedReversal, which the exchange routes use too,
 * turns refusals thrown along the way into replies.
 */
#include "core/reversals/ticket_reversal_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/sales/commission_reversal.h"
#include "core/sales/customer_spend_reversal.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/reversal_steps.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/local_time_text.h"
#include "core/pricing/refund_cap.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/network/server/route_deps.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/reversals/refund_request.h"
#include "core/reversals/refund_rules.h"
#include "core/reversals/refund_steps.h"
#include "core/network/server/request_values.h"
#include "core/sales/request_readers.h"
#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_json.h"
#include "core/sales/ticket_vouchers.h"
#include "core/reversals/ticket_void_routes.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

ojson revRoutesSaleJson(const pricing::CardSaleLeft& s) {
    return ojson{{"merchantOrderNo", s.merchantOrderNo},
                 {"remaining", s.amount.dollars()},
                 {"last4", s.cardLast4.empty() ? ojson() : ojson(s.cardLast4)}};
}

// Whether voiding an open ticket must decide what happens to its appointment's online deposit.
ojson revRoutesVoidDepositJson(const VoidDepositFact& fact) {
    // Without a mode there is nothing to decide, and the reply has due alone; readers can't count
    // on the other fields unless due is true.
    if (!fact.mode)
        return ojson{{"due", false}};
    return ojson{{"due", true},
                 {"mode", *fact.mode},
                 {"depositStatus", fact.depositStatus},
                 {"depositCents", fact.depositCents},
                 {"creditedCents", fact.creditedCents},
                 {"remainingCents", fact.remainingCents},
                 {"canRefund", fact.canRefund}};
}

// Integer and floating-point values are both accepted, because a whole balance may come back as an
// integer; null or text counts as 0.
double revRoutesReal(const db::SqlValue& value) {
    if (std::holds_alternative<double>(value))
        return std::get<double>(value);
    if (std::holds_alternative<std::int64_t>(value))
        return static_cast<double>(std::get<std::int64_t>(value));
    return 0;
}

} // namespace

TicketReversalRoutes::TicketReversalRoutes(const RouteDeps& deps, TicketReversalServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
    // Checked at construction, so a missing service shows when the routes are built and not in the
    // middle of a refund. Unlike the session lookup it has no default.
    if (!services_.vouchers)
        throw std::logic_error("ticket routes need the certificate service");
}

// Runs a route body and maps three refusal exceptions to replies, each in its own shape: a
// conflict code, the response the exception builds itself, or a voucher code with its own status.
// Anything else passes on to guarded. Code may therefore throw from inside a transaction and still
// answer a conflict in the same form as a returned refusal.
HttpResponse guardedReversal(HttpRequest& request, const std::function<HttpResponse()>& body) {
    return guarded(request, [&] {
        try {
            return body();
        } catch (const RefundConflictException& e) {
            return refundConflictResponse(e.code());
        } catch (const CardReversalInProgressException& e) {
            return e.toResponse();
        } catch (const VoucherRefusal& e) {
            ojson reply{{"error", e.code}};
            if (e.ticketId)
                reply["ticketId"] = *e.ticketId;
            if (e.orderNumber)
                reply["orderNumber"] = *e.orderNumber;
            return HttpResponse::json(e.status, reply);
        }
    });
}

void TicketReversalRoutes::mount(Router& router) {
    router.post("/api/tickets/<id>/reversal-preview",
                [this](HttpRequest& q) { return guardedReversal(q, [&] { return reversalPreview(q); }); });
    router.post("/api/tickets/<id>/refunds", [this](HttpRequest& q) { return guardedReversal(q, [&] { return refund(q); }); });
}

HttpResponse TicketReversalRoutes::reversalPreview(HttpRequest& request) {
    const std::int64_t ticketId = ticketPathId(request);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    CardReversalHolds::check(db_, false, cardReversalHoldKeyOf(request), ticketId, std::nullopt,
                             holdRequestDeviceId(request), logger_.get());
    const JsonBody body = reversalRequestBody(request.body);
    const std::string kind = body.optionalText("kind").value_or("");

    if (kind == "void" || kind == "reopen")
        requireNoEgiftLock(db_, ticketId);

    // Set only for a refund preview that names a card transaction. maxCard below dereferences it,
    // so each call to maxCard sits behind a test of cardLeft.
    std::optional<Money> cardLeft;
    if (kind == "refund") {
        if (ticketIsCertificateOnly(db_, ticketId))
            return refundConflictResponse("voucher_sale_locked");
        if (body.has("cardTransactionId")) {
            const RequestCardSale sale = planner_.previewCardSale(ticketId, body);
            if (sale.refusal)
                return *sale.refusal;
            cardLeft = cardSaleRemainingFor(db_, ticketId, sale.row->merchantOrderNo);
        }
    }

    // Hydrating the ticket is left to a lambda, so previews that show no remaining amount skip the
    // work.
    const auto refundable = [&] { return refundPosition(hydrateTicket(db_, *ticket)).second; };
    // The card can take back the smaller of what the ticket and the sale have left, and never less
    // than zero: 40.00 refundable and 25.00 left on the sale give 25.00, and -5.00 refundable
    // gives 0.
    const auto maxCard = [&](Money remaining) { return max(Money::zero(), min(remaining, *cardLeft)).dollars(); };

    const bool noAmount = !body.has("amount");
    const bool noLines = !readRefundRequestLines(body).has_value();
    // A card sale with neither amount nor lines is a question about the ceiling alone, so it is
    // answered before the planner, which would have no refund to plan.
    if (cardLeft && noAmount && noLines) {
        const Money remaining = refundable();
        return HttpResponse::json(200,
                                  ojson{{"refundableRemaining", remaining.dollars()}, {"maxCardRefund", maxCard(remaining)}});
    }

    const ReversalPlanResult result = planner_.reversalPlanFor(ticketId, *ticket, body);
    if (result.refusal)
        return *result.refusal;
    const TicketReversalPlan& plan = *result.plan;

    ojson reply = ojson::object();
    std::optional<Money> remaining;
    // One read serves both users below: the refund block and the card ceiling dereference
    // remaining under these two conditions.
    if (result.refund || cardLeft)
        remaining = refundable();
    if (result.refund) {
        reply["refundAmount"] = result.refund->amount.dollars();
        reply["refundableRemaining"] = remaining->dollars();
        reply["remainingAfter"] = max(Money::zero(), *remaining - result.refund->amount).dollars();
        reply["coversAllLines"] = result.refund->coversAllLines;
        reply["promotedToLines"] = result.refund->promoted;
    }
    if (kind == "refund" && cardLeft) {
        if (!reply.contains("refundableRemaining"))
            reply["refundableRemaining"] = remaining->dollars();
        reply["maxCardRefund"] = maxCard(*remaining);
    }
    if (kind == "void") {
        reply["depositDecision"] = revRoutesVoidDepositJson(readVoidDepositFact(db_, ticketId));
        std::vector<TenderAmount> amounts;
        for (const auto& a : plan.allocations)
            amounts.push_back({a.amount, a.method});
        ojson custom = ojson::array();
        for (const auto& t : customTenderTotals(amounts))
            custom.push_back(ojson{{"method", t.method}, {"total", t.total.dollars()}});
        reply["customTotals"] = custom;
    }
    reply["creditCardAmount"] = plan.creditCardAmount().dollars();
    if (result.card) {
        // The sale is null when the planner settled on none; the list of sales with money left is
        // sent in either case.
        reply["cardReversalSale"] = result.card->sale ? revRoutesSaleJson(*result.card->sale) : ojson();
        ojson left = ojson::array();
        for (const auto& s : result.card->left)
            left.push_back(revRoutesSaleJson(s));
        reply["cardSalesLeft"] = left;
    }
    if (plan.tookOnlineDeposit) {
        // Custom payout methods are withheld for a void unless it is a late one; the other kinds
        // get them.
        const bool offerCustom = kind != "void" || planner_.isLateVoid(ticketId);
        reply["payout"] = payoutPreviewBlock(offerCustom ? activeCustomPayoutMethods(db_)
                                                           : std::vector<std::string>{},
                                               plan.payoutMoneyTotal());
    }
    // On a deposit ticket the cash rows are left out and the money total is added as one cash row.
    // With a cash row of 10.00 and a money total of 30.00 the reply shows cash once, at 30.00;
    // keeping the row would list cash twice.
    ojson allocations = ojson::array();
    for (const auto& a : plan.allocations)
        if (!plan.tookOnlineDeposit || a.method != "cash")
            allocations.push_back(ojson{{"method", a.method}, {"amount", a.amount.dollars()}});
    if (plan.tookOnlineDeposit && plan.payoutMoneyTotal().isPositive())
        allocations.push_back(ojson{{"method", "cash"}, {"amount", plan.payoutMoneyTotal().dollars()}});
    reply["allocations"] = allocations;
    return HttpResponse::json(200, reply);
}


HttpResponse TicketReversalRoutes::refund(HttpRequest& request) {
    const std::string idText = request.params.at(0);
    IdempotentCommandOptions options;
    options.permission = Permission::refundOrder;
    options.targetIds = {"ticket:" + idText};
    // An id that isn't a number gets no replay approval, as there is no ticket to look a hold up
    // for; ticketPathId meets the same text later. The id is copied into the lambda, which
    // outlives this block.
    if (const auto id = parseDecimal(idText)) {
        options.replayApproval = [this, ticketId = *id](const HttpRequest& q, const nlohmann::json& body) {
            return CardReversalHolds::replayApproval(db_, q, body, Permission::refundOrder,
                                                     HoldCommitRoute::ticketRefund, ticketId);
        };
    }
    return runIdempotentCommand(
        db_, tokens_, request,
        [this](HttpRequest& q) { return refundCommand(q, ticketPathId(q)); }, options);
}

HttpResponse TicketReversalRoutes::refundCommand(HttpRequest& request, std::int64_t ticketId) {
    const std::int64_t actor = requirePermission(request, Permission::refundOrder, tokens_);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    if (ticketIsCertificateOnly(db_, ticketId))
        return refundConflictResponse("voucher_sale_locked");
    if (ticket->status != "completed")
        return refundConflictResponse("ticket_not_completed");

    const RefundRequest asked = readRefundRequest(request.body);
    if (auto refusal = refundRequestRefusal(asked))
        return *refusal;

    // What goes back, figured on the ticket as it stands.
    const Money cap = refundCap(db_, ticketId, *ticket);
    const Money refundedBefore = refundedTotal(db_, ticketId);
    // Lines are passed on for a line refund alone, and the limit is what the cap leaves: a cap of
    // 100.00 with 30.00 refunded gives 70.00. The planner may answer an amount request with lines,
    // which is why the code below asks figure.lines and not just asked.kind.
    const RefundFigure figure = planner_.refundFigure(ticketId, *ticket, asked.kind == "line" ? asked.lines : std::nullopt,
                                                      asked.amount, cap - refundedBefore);
    if (figure.refusal)
        return refundConflictResponse(*figure.refusal);
    const std::string effectiveKind = figure.lines ? "line" : asked.kind;
    // A refund by lines takes its amount from the figure, so a positive amount is demanded just
    // when there are no lines.
    if (!figure.lines && !asked.amount.isPositive())
        return refundConflictResponse("empty_refund");
    const std::vector<RefundLine> refundLines =
        figure.lines ? refundLinesOf(db_, *ticket, *figure.lines, figure.facts.get()) : std::vector<RefundLine>{};

    const Money amount = figure.amount;
    const std::string overCap = planner_.overCapRefusal(*ticket);
    // Reaching the cap is allowed: with a cap of 100.00 and 70.00 refunded, 30.00 passes and 30.01
    // is refused. The transaction asks again with a fresh total.
    if (amount + refundedBefore > cap)
        return refundConflictResponse(overCap);
    const std::optional<std::int64_t> customerId = primaryCustomerId(db_, ticketId);
    if (asked.target == "store_credit" && !customerId)
        return refundConflictResponse("store_credit_no_customer");
    const std::string residualMethod = residualRefundMethodFor(db_, ticketId);
    const bool terminalPayout = payoutCarriesTerminalResult(refundPayoutMember(asked.body.json()));
    // Covering the lines counts as full even if the amounts stop short of the cap; a ticket with a
    // cap of zero is never taken as fully refunded.
    const bool fullyRefunded =
        cap.isPositive() && (refundedBefore + amount >= cap || figure.coversAllLines);
    const QDateTime nowLocal = toLocalDateTime(clock_());
    const db::DateTime now = db::DateTime::fromQDateTime(nowLocal);
    bool egiftQueued = false;

    const std::int64_t refundId = db_.transaction([&]() -> std::int64_t {
        if (depositRefundProofPending(db_, ticketId))
            throw RefundConflictException("deposit_reversal_pending");
        CardReversalHolds::check(db_, asked.cardReversal.has_value() || terminalPayout, cardReversalHoldKeyOf(request),
                                 ticketId, actor, holdRequestDeviceId(request), logger_.get());

        // Another device may have refunded, voided or exchanged since the reads above.
        const auto current = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!current || current->status != "completed")
            throw RefundConflictException("ticket_not_completed");
        // Read again because the first total may be out of date: with a cap of 100.00, a refund of
        // 60.00 fits a ticket with nothing refunded, but not once another device has booked 50.00.
        const Money refundedNow = refundedTotal(db_, ticketId);
        if (amount + refundedNow > cap)
            throw RefundConflictException(overCap);
        std::vector<RefundRequestLine> keyLines;
        for (const auto& l : refundLines)
            keyLines.push_back({l.sourceType, l.sourceId, static_cast<double>(l.quantity)});
        // The lines were figured before the transaction, so one the planner now calls invalid is
        // reported as over_refund; other codes go out unchanged.
        if (const auto refusal = planner_.refundLinesRefusal(ticketId, ReversalPlanner::refundLineKeys(keyLines)))
            throw RefundConflictException(*refusal == "invalid_line" ? "over_refund" : *refusal);

        // The tenders the money goes back on, and how a deposit ticket pays it out.
        const std::vector<TenderCapacity> tenders = reversalCashLikeCapacitiesFor(db_, ticketId);
        std::vector<RefundAllocation> allocations;
        bool payoutAllowed = false;
        // Store credit takes the whole amount in one allocation and leaves payoutAllowed false, so
        // no payout card row or payout audit follows.
        if (asked.target == "store_credit") {
            allocations.push_back({"store_credit", amount, std::nullopt, false});
        } else {
            allocations = planTicketReversal(db_, ticketId, residualMethod, amount, tenders).allocations;
            payoutAllowed = ticketTookOnlineDeposit(db_, ticketId);
        }
        const Money moneyTotal = payoutAllowed ? moneyPayoutTotal(allocations) : Money();
        // The exchange resolves its payout before the transaction; here it waits for the
        // allocations, which come from the tenders read inside it.
        const ResolvedRefundPayout resolved = resolveRefundPayout(db_, asked.body.json(), asked.cardReversal.has_value(),
                                                                  payoutAllowed, moneyTotal);
        if (resolved.refusal)
            throw RefundConflictException(*resolved.refusal);
        const RefundPayoutRequest& payout = resolved.payout;
        std::string method = refundRecordedMethod(allocations, residualMethod);
        if (payoutAllowed)
            method = payout.labelOf(method);

        // The commission shares an amount refund freezes, figured before its row exists.
        const bool empties = refundEmptiesTicket(cap, amount, refundedNow);
        // An amount refund names no lines, so it gets shares for services and products. A line
        // refund gets product shares only when it empties the ticket, with the products it names
        // handed over as a set; otherwise both stay unset and the audit gets none.
        std::optional<ServiceShareMap> serviceShares;
        std::optional<ProductShareMap> productShares;
        std::int64_t rowsUpTo = 0;
        if (effectiveKind == "amount") {
            serviceShares = amountRefundShares(db_, cap.cents(), amount.cents(), refundedNow.cents(), ticketId);
            productShares =
                amountRefundProductShares(db_, cap.cents(), amount.cents(), refundedNow.cents(), ticketId);
            rowsUpTo = productRowsUpTo(db_, ticketId);
        } else if (empties) {
            std::set<std::int64_t> named;
            for (const auto& l : refundLines)
                if (l.sourceType != "service")
                    named.insert(l.sourceId);
            productShares = exhaustingRefundProductShares(db_, named, ticketId);
        }

        const RefundScope at{ticketId, actor, services_.ensureOpenSession(db_, nowLocal), nowLocal, now};
        const std::int64_t newRefundId =
            writeRefundRows(db_, at, effectiveKind, asked.target, method, amount, asked.reason, refundLines, empties);
        // The payout method goes along only if a payout is allowed, and the id that comes back
        // ties the payout's card row to its payment.
        const auto payoutPaymentId =
            writeRefundPayments(db_, at, reversalPaymentRows(allocations, tenders, payoutAllowed, payout.method),
                                payoutAllowed ? std::optional(payout.method) : std::nullopt);
        if (payoutAllowed) {
            insertPayoutCardRow(db_, payout, now, payoutPaymentId, ticketId, moneyTotal);
            auditCardPayout(db_, payout, actor, ticketId, "ticket", now, "refund", ticketId);
        }

        // Read before restoreRefundedLines, so the voucher values show the ticket as it was before
        // the lines go back; the customer's figures further down use this same snapshot.
        const VoucherSpendLines voucherLines = voucherSpendLines(db_, ticketId);
        std::vector<std::int64_t> voucherServiceIds;
        for (const auto& l : refundLines)
            if (l.sourceType == "service" && l.voucherId)
                voucherServiceIds.push_back(l.sourceId);
        const Money refundedVoucherValue = voucherLines.liveOf(voucherServiceIds);
        restoreRefundedLines(db_, services_, at, refundLines);

        const std::int64_t pointsEarned = current->pointsEarned.value_or(0);
        RefundCustomerFigures figures;
        if (customerId) {
            const auto rows = db_.select("SELECT points_balance, total_spend, store_credit FROM customers WHERE id = ?",
                                         {*customerId});
            if (rows.empty())
                throw std::runtime_error("the ticket's customer is missing");
            const auto rate = db_.selectValue("SELECT loyalty_earn_points_per_dollar FROM store_settings WHERE id = 1");
            RefundCustomerInput in;
            in.pointsEarned = pointsEarned;
            in.pointsRedeemed = current->pointsRedeemed.value_or(0);
            in.earnPointsPerDollar = rate && std::holds_alternative<double>(*rate) ? std::get<double>(*rate) : 0.0;
            in.voucherLiveTotal = voucherLines.liveTotal();
            in.refundedVoucherValue = refundedVoucherValue;
            in.fullyRefunded = fullyRefunded;
            // The share of the cap this refund takes: 25.00 of 100.00 is 0.25. A cap of zero has
            // no share to work out, and the test avoids dividing by it.
            in.ratio = cap.isPositive() ? amount.dollars() / cap.dollars() : 0.0;
            in.pointsBalance = revRoutesReal(rows.front()[0]);
            in.totalSpend = Money::fromDollarsChecked(revRoutesReal(rows.front()[1]));
            in.storeCredit = Money::fromDollarsChecked(revRoutesReal(rows.front()[2]));
            in.spendShare =
                spendShare(amount, refundedNow, voucherLines.cashBase(ticketSpendBase(db_, ticketId)), cap);
            in.creditBack = refundStoreCredit(asked.target, amount, allocations);
            figures = refundCustomerFigures(in);
            applyRefundToCustomer(db_, at, *customerId, figures, in.creditBack);
        }

        // The |= evaluates its right side for each allocation, so tenders after the first queued
        // one are credited too; a short-circuiting || would skip them.
        if (asked.target == "original")
            for (const auto& a : allocations)
                egiftQueued |= creditTenderBack(db_, services_, a.method, a.cardId, a.amount, now, at.sessionId,
                                                ticketId, asked.reason.value_or(""), newRefundId, "refund");

        // kind keeps what the device asked for, while amountRefund tells how it was booked: an
        // amount request that the planner answered with lines is audited with amountRefund false.
        RefundAuditInput audit;
        audit.refundId = newRefundId;
        audit.kind = asked.kind;
        audit.amountRefund = effectiveKind == "amount";
        if (serviceShares)
            audit.serviceShares = serviceSharesJson(*serviceShares);
        audit.productRowsUpTo = rowsUpTo;
        if (productShares && !productShares->empty())
            audit.productShares = productSharesJson(*productShares);
        audit.target = asked.target;
        audit.method = method;
        audit.amount = amount;
        audit.lines = &refundLines;
        audit.allocations = &allocations;
        if (payoutAllowed)
            audit.payoutMethod = payout.method;
        audit.clawedBack = figures.clawedBack;
        audit.returned = figures.returned;
        audit.refundedTotalAfter = refundedBefore + amount;
        auditRefund(db_, at, asked.reason, ojson{{"refundedTotal", refundedBefore.dollars()}, {"total", current->total}},
                    refundAuditAfter(audit));
        // Clawed-back points can't take the ticket below zero: 30 earned and 45 clawed back store
        // 0.
        stampRefundedTicket(db_, at, std::max<std::int64_t>(0, pointsEarned - figures.clawedBack));

        // The card part is the sum of the credit_card allocations: 20.00 and 5.00 on cards with
        // 10.00 in cash make 25.00, which goes to recordCardRefund with the reported reversal.
        Money cardTotal;
        for (const auto& a : allocations)
            if (a.method == "credit_card")
                cardTotal += a.amount;
        recordCardRefund(db_, planner_, asked.cardReversal, now, ticketId, cardTotal);
        // Comes after the card refund is recorded, so a failure there leaves the lambda before the
        // hold is given up.
        CardReversalHolds::releaseOnCommit(db_, cardReversalHoldKeyOf(request), ticketId);
        return newRefundId;
    });

    if (egiftQueued && services_.egiftDrain)
        services_.egiftDrain();
    return HttpResponse::json(200, ojson{{"ok", true}, {"refundId", refundId}});
}
} // namespace glimmerpad::network
