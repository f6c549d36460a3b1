/*
 * Prices and books product exchanges on a completed ticket. The preview and the exchange share
 * their first steps: refuse tickets that can't be exchanged, read the body, price the lines and
 * settle the difference over tenders. The preview then answers with figures, while the exchange
 * opens a transaction, repeats the checks another device could have upset, and writes the
 * exchange, its payments, the stock, the customer's figures and the audit. Refusals inside the
 * transaction are thrown, and guardedReversal turns them into conflict replies.
 */
#include "core/reversals/ticket_exchange_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/observability/obs_logger.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/unbooked_charges.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/commission_reversal.h"
#include "core/reversals/exchange_request.h"
#include "core/reversals/exchange_rules.h"
#include "core/reversals/exchange_settlement.h"
#include "core/reversals/exchange_steps.h"
#include "core/sales/request_readers.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/reversal_steps.h"
#include "core/sales/stored_discount_share.h"
#include "core/sales/ticket_hydration.h"
#include "core/utils/money_format.h"

#include <cmath>
#include <map>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

HttpResponse exchangeNotFound() { return HttpResponse::text(404, R"({"error":"not_found"})"); }

// The tender the difference is collected with, when the body names one. Only tenders that take money
// from the customer can be named: a stored-value method would book a payment that takes from nobody.
std::optional<std::string> exchangeCollectMethod(db::AppDatabase& db, const ExchangeRequest& request) {
    // Thrown instead of returned because the caller expects a method name back. An absent method
    // is no error and stays empty; the exchange then falls back to cash.
    if (request.collectMethod && !isKnownCollectMethod(db, *request.collectMethod))
        throw RefundConflictException("invalid_collect_method");
    return request.collectMethod;
}

// A numeric column can arrive as a floating-point or an integer value, so both are taken; a null
// or text value counts as 0.
double exchangeReal(const db::SqlValue& v) {
    if (std::holds_alternative<double>(v))
        return std::get<double>(v);
    if (std::holds_alternative<std::int64_t>(v))
        return static_cast<double>(std::get<std::int64_t>(v));
    return 0;
}

// The checks both the preview and the exchange run on the ticket before reading the body.
std::optional<HttpResponse> exchangeTicketRefusal(db::AppDatabase& db, const std::optional<db::Ticket>& ticket) {
    if (!ticket)
        return exchangeNotFound();
    if (ticketHasVoucherLines(db, ticket->id))
        return refundConflictResponse("voucher_sale_locked");
    if (ticket->status != "completed")
        return refundConflictResponse("ticket_not_completed");
    return std::nullopt;
}

// Another exchange or refund may have taken units since the exchange was priced.
void exchangeRecheckUnits(db::AppDatabase& db, std::int64_t ticketId, const ExchangePricing& pricing) {
    // Units claimed so far by this request for each sold line. Without it, two returned lines
    // naming the same source would each be measured against the full remainder: of 3 sold and 1
    // already gone, returning 1 and then 2 passes the first test (3 against 0+1+1) and fails the
    // second (3 against 1+1+2).
    std::map<std::int64_t, std::int64_t> earlier;
    for (const ExchangeReturnedLine& r : pricing.returnSnaps) {
        // The ticket id in the condition keeps out lines of other tickets; such a line is treated
        // like a missing one and refused as over_return.
        const auto row = db.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {r.sourceId, ticketId}));
        const std::int64_t gone = row ? refundedProductQty(db, ticketId, r.sourceId) +
                                            exchangeReturnedQty(db, ticketId, r.sourceId)
                                      : 0;
        if (!row || row->quantity < earlier[r.sourceId] + gone + r.quantity)
            throw RefundConflictException("over_return");
        earlier[r.sourceId] += r.quantity;
    }
}

} // namespace

TicketExchangeRoutes::TicketExchangeRoutes(const RouteDeps& deps, TicketReversalServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {
    // Callers may pass no services at all, so the session lookup gets a default here; the
    // transaction calls it without testing for null.
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
}

void TicketExchangeRoutes::mount(Router& router) {
    router.post("/api/tickets/<id>/exchange-preview",
                [this](HttpRequest& q) { return guardedReversal(q, [&] { return exchangePreview(q); }); });
    router.post("/api/tickets/<id>/exchanges", [this](HttpRequest& q) { return guardedReversal(q, [&] { return exchange(q); }); });
}

HttpResponse TicketExchangeRoutes::exchangePreview(HttpRequest& request) {
    const std::int64_t ticketId = ticketPathId(request);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (auto refusal = exchangeTicketRefusal(db_, ticket))
        return *refusal;
    if (depositRefundProofPending(db_, ticketId))
        return refundConflictResponse("deposit_reversal_pending");
    CardReversalHolds::check(db_, false, cardReversalHoldKeyOf(request), ticketId, std::nullopt,
                             holdRequestDeviceId(request), logger_.get());

    const ExchangeRequest asked = readExchangeRequest(request.body);
    const ExchangePricing pricing = exchangeMoney(db_, *ticket, asked.lines);
    const std::optional<std::string> collect = exchangeCollectMethod(db_, asked);
    const ExchangeSettlement settlement = settleExchange(db_, ticketId, pricing, collect);

    bool tookOnlineDeposit = false;
    std::vector<SettlementLeg> giveBack;
    if (pricing.billSpaceAmount.isNegative()) {
        tookOnlineDeposit = ticketTookOnlineDeposit(db_, ticketId);
        // The preview takes cash as the payout method, where the exchange passes the one resolved
        // from the request.
        giveBack = exchangeGiveBackLegs(settlement.legs, tookOnlineDeposit, "cash");
    }
    std::optional<std::string> cardRefundSale;
    // A sale is looked up when a card part goes back and the ticket took no online deposit; a
    // deposit ticket gets the payout block instead. The empty last argument names no sale and
    // leaves the choice to the planner.
    if (const Money cardSlice = exchangeCardSlice(giveBack); !tookOnlineDeposit && cardSlice.isPositive()) {
        const CardReversalTarget target = planner_.cardReversalTarget(ticketId, cardSlice, std::nullopt);
        if (target.sale)
            cardRefundSale = target.sale->merchantOrderNo;
    }

    ojson reply = ojson::object();
    if (tookOnlineDeposit)
        reply["payout"] =
            payoutPreviewBlock(activeCustomPayoutMethods(db_), exchangeMoneyTotal(settlement.legs));
    reply.update(exchangePreviewFigures(pricing, settlement, giveBack, cardRefundSale));
    return HttpResponse::json(200, reply);
}

HttpResponse TicketExchangeRoutes::exchange(HttpRequest& request) {
    IdempotentCommandOptions options;
    // The command checks the same permission again itself, because it can also be called without
    // this route.
    options.permission = Permission::exchangeOrder;
    options.targetIds = {"ticket:" + request.params.at(0)};
    return runIdempotentCommand(
        db_, tokens_, request, [this](HttpRequest& q) { return exchangeCommand(q, ticketPathId(q)); }, options);
}

HttpResponse TicketExchangeRoutes::exchangeCommand(HttpRequest& request, std::int64_t ticketId) {
    const std::int64_t actor = requirePermission(request, Permission::exchangeOrder, tokens_);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (auto refusal = exchangeTicketRefusal(db_, ticket))
        return *refusal;

    const ExchangeRequest asked = readExchangeRequest(request.body);
    // Any other target would book negative stored-value payments without crediting any card.
    if (asked.netTarget != "original" && asked.netTarget != "store_credit")
        return refundConflictResponse("invalid_target");
    const std::string collectMethod = exchangeCollectMethod(db_, asked).value_or("cash");

    // The difference, and the tenders it is settled over.
    const ExchangePricing pricing = exchangeMoney(db_, *ticket, asked.lines);
    const std::optional<std::int64_t> customerId = primaryCustomerId(db_, ticketId);
    const std::int64_t billCents = pricing.billSpaceAmount.cents();
    // The sign of the priced difference picks the path: 1250 cents collects 12.50, -1250 gives
    // 12.50 back. At 0 neither branch runs, so no payment is written and the method stays empty,
    // yet the exchange rows, the stock, a customer's figures and the audit are still booked.
    const bool collects = billCents > 0;
    const bool givesBack = billCents < 0;

    ExchangeSettlement settlement;
    std::vector<SettlementLeg> legs;
    std::string netMethod;
    bool tookOnlineDeposit = false;
    bool payoutAllowed = false;
    Money payoutTotal;
    RefundPayoutRequest payout = RefundPayoutRequest::cash();
    if (collects) {
        settlement = resolveExchangeSettlement(collectMethod, pricing.settings, pricing.billSpaceAmount);
        legs = settlement.legs;
        netMethod = collectMethod;
    } else if (givesBack) {
        if (asked.netTarget == "store_credit" && !customerId)
            return refundConflictResponse("store_credit_no_customer");
        const std::string residualMethod = residualRefundMethodFor(db_, ticketId);
        tookOnlineDeposit = ticketTookOnlineDeposit(db_, ticketId);
        settlement = settleExchange(db_, ticketId, pricing, std::nullopt);
        // Store credit pays out no money, so no payout is allowed for it even on a deposit ticket.
        // resolveRefundPayout still runs with that answer and can still refuse the request.
        payoutAllowed = tookOnlineDeposit && asked.netTarget != "store_credit";
        payoutTotal = payoutAllowed ? exchangeMoneyTotal(settlement.legs) : Money();
        const ResolvedRefundPayout resolved = resolveRefundPayout(
            db_, asked.body.json(), asked.card || asked.cardReversal, payoutAllowed, payoutTotal);
        if (resolved.refusal)
            return refundConflictResponse(*resolved.refusal);
        payout = resolved.payout;
        // The whole difference becomes one leg with the sign turned: a net amount of -12.50 gives
        // a leg of 12.50, and the -1 later passed to writeExchangePayment marks it as money going
        // out.
        if (asked.netTarget == "store_credit")
            legs = {SettlementLeg{"store_credit", std::nullopt, -settlement.netAmount, {}}};
        else
            legs = exchangeGiveBackLegs(settlement.legs, tookOnlineDeposit, payout.method);
        netMethod = exchangeNetMethod(legs, residualMethod);
    }
    const Money netAmount = settlement.netAmount;
    if (const auto refusal = exchangeRequestRefusal(
            asked, {givesBack, tookOnlineDeposit, asksForNonCashPayout(refundPayoutMember(asked.body.json())),
                    netAmount}))
        return refundConflictResponse(*refusal);

    const double pointsRate = pricing.settings.loyaltyEarnPointsPerDollar;
    const bool carriesTerminalResult = asked.card || asked.cardReversal || payout.carriesTerminalResult();
    // The card part as settled outside the transaction. It is figured again inside, and a terminal
    // refund is refused if the two differ, for example when 20.00 has become 15.00 after another
    // reversal.
    const Money cardSliceBefore = exchangeCardSlice(settlement.legs);
    const QDateTime nowLocal = toLocalDateTime(clock_());
    const db::DateTime now = db::DateTime::fromQDateTime(nowLocal);
    const std::optional<std::string> holdKey = cardReversalHoldKeyOf(request);
    // Set inside the transaction and acted on after it, so the drain isn't started for credits
    // that never got booked.
    bool egiftQueued = false;
    std::optional<db::UnbookedCardCharge> closedCharge; // a card sale whose unbooked charge was closed by hand

    // The lambda has to return an exchange id, so refusals in here are thrown. The checks come
    // first, and the exchange's own rows are written after them.
    const std::int64_t exchangeId = db_.transaction([&]() -> std::int64_t {
        if (depositRefundProofPending(db_, ticketId))
            throw RefundConflictException("deposit_reversal_pending");
        CardReversalHolds::check(db_, carriesTerminalResult, holdKey, ticketId, actor, holdRequestDeviceId(request),
                                 logger_.get());
        // Another device may have voided or reopened the ticket since the reads above.
        const auto current = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!current || current->status != "completed")
            throw RefundConflictException("ticket_not_completed");

        // A card payout was resolved against a total figured before the transaction, so the legs
        // are settled anew and the payout is judged against the fresh total.
        if (payout.isCard()) {
            const ExchangeSettlement again = settleExchange(db_, ticketId, pricing, std::nullopt);
            if (const auto refusal = refundPayoutRefusal(db_, payout, exchangeMoneyTotal(again.legs)))
                throw RefundConflictException(*refusal);
        }
        // The card part goes back against the one card sale the terminal refunded.
        Money cardSlice;
        if (asked.cardReversal) {
            cardSlice = exchangeCardSlice(settleExchange(db_, ticketId, pricing, std::nullopt).legs);
            if (!cardSlice.isPositive() || cardSlice != cardSliceBefore)
                throw RefundConflictException("card_reversal_amount_mismatch");
            // Three conditions in order: the result names a sale, the sale belongs to this ticket,
            // and the planner accepts it for this card part. The second keeps the planner from
            // being asked about a sale of another ticket.
            const auto order = asked.cardReversal->namedSale();
            if (!order)
                throw RefundConflictException("no_card_ref");
            if (!planner_.isCardSaleOf(*order, ticketId))
                throw RefundConflictException("card_ref_mismatch");
            if (const auto refusal = planner_.cardReversalTarget(ticketId, cardSlice, order).refusal)
                throw RefundConflictException(*refusal);
        }
        // Runs before this exchange's lines are written, so the counts it reads hold earlier
        // returns and refunds but not this one.
        exchangeRecheckUnits(db_, ticketId, pricing);

        const ExchangeScope at{ticketId, actor, services_.ensureOpenSession(db_, nowLocal), nowLocal, now};
        // The body's target has no meaning unless money goes back, so it is stored as absent on a
        // collecting or even exchange.
        const std::optional<std::string> netTarget = givesBack ? std::optional(asked.netTarget) : std::nullopt;
        const std::int64_t newExchangeId =
            writeExchangeRows(db_, at, pricing, netAmount, netMethod, netTarget, asked.reason);
        if (collects) {
            // Collecting books the first leg alone, with sign 1 for money coming in. The id ties a
            // card sale to its payment.
            const std::int64_t paymentId = writeExchangePayment(db_, at, legs.front(), 1);
            if (netMethod == "credit_card" && asked.card) {
                // A charge closed by hand before this booking is remembered here and reported
                // after the transaction, once the exchange id exists.
                closedCharge =
                    sales::noteSaleBookedAfterClose(db_, asked.card->merchantOrderNo.value_or(""), ticketId, now);
                writeExchangeCardSale(db_, at, paymentId, *asked.card, netAmount);
            }
        } else if (givesBack) {
            std::optional<std::int64_t> payoutPaymentId;
            for (const SettlementLeg& leg : legs) {
                const std::int64_t id = writeExchangePayment(db_, at, leg, -1);
                // Remembers which payment row carries the payout, for the card row written below;
                // if several legs share the method, the last one counts.
                if (tookOnlineDeposit && leg.method == payout.method)
                    payoutPaymentId = id;
            }
            // A difference of a fraction of a cent is no difference; a whole cent is.
            recordCardRefund(db_, planner_, asked.cardReversal, now, ticketId, cardSlice,
                             CardRefundMatch::sameCents);
            if (tookOnlineDeposit && asked.netTarget != "store_credit") {
                insertPayoutCardRow(db_, payout, now, payoutPaymentId, ticketId, payoutTotal);
                auditCardPayout(db_, payout, actor, ticketId, "ticket", now, "exchange", ticketId);
            }
        }
        moveExchangeStock(db_, at, pricing);

        std::int64_t pointsDelta = 0;
        // A ticket without a customer skips this block, and the points change stays 0 for the
        // audit and the ticket.
        if (customerId) {
            const auto rows = db_.select("SELECT points_balance, total_spend, store_credit FROM customers WHERE id = ?",
                                         {*customerId});
            if (rows.empty())
                throw std::runtime_error("the ticket's customer is missing");
            ExchangeCustomerInput in;
            in.pointsBalance = exchangeReal(rows[0][0]);
            in.totalSpend = Money::fromDollarsChecked(exchangeReal(rows[0][1]));
            in.storeCredit = Money::fromDollarsChecked(exchangeReal(rows[0][2]));
            in.earnPointsPerDollar = pointsRate;
            in.productNetAmount = pricing.productNetAmount;
            in.creditAdded = givesBack ? exchangeStoreCredit(asked.netTarget, netAmount, legs) : Money::zero();
            const ExchangeCustomerFigures figures = exchangeCustomerFigures(in);
            applyExchangeToCustomer(db_, at, *customerId, figures, in.creditAdded);
            pointsDelta = figures.pointsDelta;
        }

        // The cards take back the bill's part; the adjustment was never theirs.
        if (givesBack && asked.netTarget == "original")
            for (const SettlementLeg& leg : legs)
                egiftQueued |=
                    creditTenderBack(db_, services_, leg.method, leg.cardId, leg.amount, now, at.sessionId,
                                     ticketId, asked.reason.value_or(""), std::nullopt, "exchange");

        auditExchange(db_, at, asked.reason, ojson{{"total", current->total}},
                      exchangeAuditAfter(newExchangeId, pricing, netAmount, netMethod, netTarget, pointsDelta));
        // Losing more points than the ticket earned stops at zero: 30 points with a change of -45
        // store 0, and 30 with -10 store 20. A ticket without recorded points counts as 0.
        stampExchangedTicket(db_, at, std::max<std::int64_t>(0, current->pointsEarned.value_or(0) + pointsDelta));
        // The last step before returning, so an exchange that fails earlier doesn't reach the
        // point of giving up its hold.
        CardReversalHolds::releaseOnCommit(db_, holdKey, ticketId);
        return newExchangeId;
    });

    // Reported after the transaction, because the event carries the exchange id and should
    // describe a booked exchange.
    if (closedCharge && logger_)
        logger_->reportError(sales::bookedAfterCloseEvent(*closedCharge, ticketId, exchangeId));
    if (egiftQueued && services_.egiftDrain)
        services_.egiftDrain();
    return HttpResponse::json(200, ojson{{"ok", true}, {"exchangeId", exchangeId}});
}

} // namespace glimmerpad::network
