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
#include "core/pricing/refund_cap.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/network/server/route_deps.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/network/server/request_values.h"
#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_json.h"
#include "core/reversals/ticket_void_routes.h"
#include "core/pricing/money_rounding.h"

#include <cmath>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;
using pricing::round2;

ojson revRoutesSaleJson(const pricing::CardSaleLeft& s) {
    return ojson{{"merchantOrderNo", s.merchantOrderNo},
                 {"remaining", s.amount},
                 {"last4", s.cardLast4.empty() ? ojson() : ojson(s.cardLast4)}};
}

// Whether voiding an open ticket must decide what happens to its appointment's online deposit.
ojson revRoutesVoidDepositJson(const VoidDepositFact& fact) {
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

// One refunded line as booked.
struct RevRefundLine {
    double amount = 0;
    std::optional<std::int64_t> customerPackageId;
    std::string name;
    std::optional<std::int64_t> productId;
    std::int64_t quantity = 1;
    std::int64_t sourceId = 0;
    std::string sourceType;
    std::optional<std::int64_t> voucherId;
};

// A body quantity: a finite whole number from 1 to 2^31 − 1; anything else is a bad request.
std::optional<std::int64_t> revRoutesValidQuantity(double value) {
    if (!std::isfinite(value) || value != std::trunc(value) || value < 1 || value > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

double revRoutesCustomerReal(const std::vector<db::SqlValue>& row, std::size_t i) {
    if (std::holds_alternative<double>(row[i]))
        return std::get<double>(row[i]);
    if (std::holds_alternative<std::int64_t>(row[i]))
        return static_cast<double>(std::get<std::int64_t>(row[i]));
    return 0;
}

std::int64_t revRoutesPointsEarned(double amount, double rate) {
    return amount > 0 && rate > 0 ? std::llround(amount * rate) : 0;
}

} // namespace

bool creditTenderBack(db::AppDatabase& db, const TicketReversalServices& services, const std::string& method,
                      std::optional<std::int64_t> cardId, double amount, const db::DateTime& time,
                      std::optional<std::int64_t> sessionId, std::int64_t ticketId, const std::string& reason,
                      std::optional<std::int64_t> refundId, const std::string& source) {
    if (!cardId)
        return false;
    if (method == "package") {
        creditPackageCardBack(db, *cardId, time, sessionId, ticketId, amount);
    } else if (method == "gift_card") {
        creditGiftCardBack(db, *cardId, time, ticketId, amount);
    } else if (method == "egift_card") {
        if (!services.egiftReturn)
            throw RefundConflictException("egift_return_unavailable");
        services.egiftReturn(db, pricing::cents(amount), *cardId, time, reason, refundId, source);
        return true;
    }
    return false;
}

TicketReversalRoutes::TicketReversalRoutes(const RouteDeps& deps, TicketReversalServices services)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
    if (!services_.vouchers)
        services_.vouchers = unavailableVoucherService();
}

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
    const std::int64_t ticketId = reversalTicketId(request);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    CardReversalHolds::check(db_, false, cardReversalHoldKeyOf(request), ticketId, std::nullopt,
                             holdRequestDeviceId(request), logger_.get());
    const nlohmann::json body = reversalRequestBody(request.body);
    const auto kindIt = body.find("kind");
    if (kindIt != body.end() && !kindIt->is_null() && !kindIt->is_string())
        throw std::invalid_argument("the member kind has the wrong type");
    const std::string kind = kindIt != body.end() && kindIt->is_string() ? kindIt->get<std::string>() : std::string();

    if (kind == "void" || kind == "reopen")
        requireNoEgiftLock(db_, ticketId);

    std::optional<double> cardLeft;
    if (kind == "refund") {
        if (ticketIsCertificateOnly(db_, ticketId))
            return refundConflictResponse("voucher_sale_locked");
        const nlohmann::json cardTx = body.value("cardTransactionId", nlohmann::json());
        if (!cardTx.is_null()) {
            const RequestCardSale sale = planner_.previewCardSale(ticketId, cardTx);
            if (sale.refusal)
                return *sale.refusal;
            cardLeft = cardSaleRemainingFor(db_, ticketId, sale.row->merchantOrderNo);
        }
    }

    const auto refundable = [&] { return refundPosition(hydrateTicket(db_, *ticket)).second; };
    const auto maxCard = [&](double remaining) { return std::max(0.0, round2(std::min(remaining, *cardLeft))); };

    const bool noAmount = !body.contains("amount") || body["amount"].is_null();
    const bool noLines = !readRefundRequestLines(body).has_value();
    if (cardLeft && noAmount && noLines) {
        const double remaining = refundable();
        return HttpResponse::json(200, ojson{{"refundableRemaining", remaining}, {"maxCardRefund", maxCard(remaining)}});
    }

    const ReversalPlanResult result = planner_.reversalPlanFor(ticketId, *ticket, body);
    if (result.refusal)
        return *result.refusal;
    const TicketReversalPlan& plan = *result.plan;

    ojson reply = ojson::object();
    std::optional<double> remaining;
    if (result.refund || cardLeft)
        remaining = refundable();
    if (result.refund) {
        reply["refundAmount"] = result.refund->amount;
        reply["refundableRemaining"] = *remaining;
        reply["remainingAfter"] = std::max(0.0, round2(*remaining - result.refund->amount));
        reply["coversAllLines"] = result.refund->coversAllLines;
        reply["promotedToLines"] = result.refund->promoted;
    }
    if (kind == "refund" && cardLeft) {
        if (!reply.contains("refundableRemaining"))
            reply["refundableRemaining"] = *remaining;
        reply["maxCardRefund"] = maxCard(*remaining);
    }
    if (kind == "void") {
        reply["depositDecision"] = revRoutesVoidDepositJson(readVoidDepositFact(db_, ticketId));
        std::vector<TenderAmount> amounts;
        for (const auto& a : plan.allocations)
            amounts.push_back({a.amount, a.method});
        ojson custom = ojson::array();
        for (const auto& t : customTenderTotals(amounts))
            custom.push_back(ojson{{"method", t.method}, {"total", t.total}});
        reply["customTotals"] = custom;
    }
    reply["creditCardAmount"] = plan.creditCardAmount();
    if (result.card) {
        reply["cardReversalSale"] = result.card->sale ? revRoutesSaleJson(*result.card->sale) : ojson();
        ojson left = ojson::array();
        for (const auto& s : result.card->left)
            left.push_back(revRoutesSaleJson(s));
        reply["cardSalesLeft"] = left;
    }
    if (plan.tookOnlineDeposit) {
        const bool offerCustom = kind != "void" || planner_.isLateVoid(ticketId);
        reply["payout"] = payoutPreviewBlock(offerCustom ? activeCustomPayoutMethods(db_)
                                                           : std::vector<std::string>{},
                                               plan.payoutMoneyTotal());
    }
    ojson allocations = ojson::array();
    for (const auto& a : plan.allocations)
        if (!plan.tookOnlineDeposit || a.method != "cash")
            allocations.push_back(ojson{{"method", a.method}, {"amount", a.amount}});
    if (plan.tookOnlineDeposit && plan.payoutMoneyTotal() > 0)
        allocations.push_back(ojson{{"method", "cash"}, {"amount", plan.payoutMoneyTotal()}});
    reply["allocations"] = allocations;
    return HttpResponse::json(200, reply);
}


HttpResponse TicketReversalRoutes::refund(HttpRequest& request) {
    const std::string idText = request.params.at(0);
    IdempotentCommandOptions options;
    options.permission = Permission::refundOrder;
    options.targetIds = {"ticket:" + idText};
    if (const auto id = parseDecimal(idText)) {
        options.replayApproval = [this, ticketId = *id](const HttpRequest& q, const nlohmann::json& body) {
            return CardReversalHolds::replayApproval(db_, q, body, Permission::refundOrder,
                                                     HoldCommitRoute::ticketRefund, ticketId);
        };
    }
    return runIdempotentCommand(
        db_, tokens_, request,
        [this](HttpRequest& q) { return refundCommand(q, reversalTicketId(q)); }, options);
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

    const nlohmann::ordered_json body = nlohmann::ordered_json(reversalRequestBody(request.body));
    const nlohmann::json plainBody = reversalRequestBody(request.body);
    const std::string kind = reversalTextMember(plainBody, "kind", "line");
    if (kind != "line" && kind != "amount")
        return refundConflictResponse("invalid_kind");
    const std::string target = reversalTextMember(plainBody, "target", "original");
    if (target != "original" && target != "store_credit")
        return refundConflictResponse("invalid_target");
    std::optional<std::string> reason;
    if (const auto it = plainBody.find("reason"); it != plainBody.end() && !it->is_null()) {
        if (!it->is_string())
            throw std::invalid_argument("the member reason has the wrong type");
        reason = it->get<std::string>();
    }
    double requested = 0;
    if (const auto it = plainBody.find("amount"); it != plainBody.end() && !it->is_null()) {
        if (!it->is_number())
            throw std::invalid_argument("the member amount has the wrong type");
        requested = it->get<double>();
        if (!std::isfinite(requested))
            return HttpResponse::error(400, "invalid_amount");
    }
    const nlohmann::json cardReversal = plainBody.value("cardReversal", nlohmann::json());

    const double cap = refundCap(db_, ticketId, *ticket);
    const double refundedBefore = refundedTotal(db_, ticketId);

    std::optional<std::vector<RefundRequestLine>> lines;
    if (kind == "line") {
        lines = readRefundRequestLines(plainBody);
        if (!lines)
            return refundConflictResponse("empty_refund");
        for (const auto& l : *lines)
            if (l.sourceType != "service" && l.quantity && !revRoutesValidQuantity(*l.quantity))
                return HttpResponse::error(400, "invalid_quantity");
    }

    const RefundFigure figure = planner_.refundFigure(ticketId, *ticket, lines, requested, cap - refundedBefore);
    if (figure.refusal)
        return refundConflictResponse(*figure.refusal);
    const std::string effectiveKind = figure.lines ? "line" : kind;
    if (!figure.lines && requested <= 0)
        return refundConflictResponse("empty_refund");

    std::vector<RevRefundLine> refundLines;
    if (figure.lines) {
        const LineDiscountShares shares = lineDiscountShares(db_, ticketId, ticket->discountAmount);
        std::map<std::int64_t, std::int64_t> unitsEarlier;
        for (const auto& l : *figure.lines) {
            RevRefundLine line;
            line.sourceId = l.sourceId;
            if (l.sourceType == "service") {
                const auto row = db_.ticketServices().selectOne(db::Where("id = ? AND ticket_id = ?", {l.sourceId, ticketId}));
                if (!row)
                    return refundConflictResponse("invalid_line");
                const auto share = shares.services.find(row->id);
                line.sourceType = "service";
                line.amount = round2(row->price - (share == shares.services.end() ? 0.0 : share->second));
                line.name = row->serviceName;
                line.customerPackageId = row->customerPackageId;
                line.voucherId = row->voucherId;
            } else {
                const auto row = db_.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {l.sourceId, ticketId}));
                if (!row)
                    return refundConflictResponse("invalid_line");
                const std::int64_t q = l.quantity ? revRoutesValidQuantity(*l.quantity).value_or(0) : 1;
                const std::int64_t prior = unitsEarlier[row->id] + refundedProductQty(db_, ticketId, row->id) +
                                           exchangeReturnedQty(db_, ticketId, row->id);
                const auto share = shares.products.find(row->id);
                const double lineShare = share == shares.products.end() ? 0.0 : share->second;
                double amount = round2(static_cast<double>(q) * row->price);
                if (row->quantity > 0)
                    amount -= prior == 0 && q == row->quantity
                                  ? lineShare
                                  : pricing::returnedUnitsShare(row->quantity, prior, q, lineShare);
                line.sourceType = l.sourceType;
                line.amount = round2(amount);
                line.name = row->productName;
                line.productId = row->productId;
                line.quantity = q;
                unitsEarlier[row->id] += q;
            }
            refundLines.push_back(std::move(line));
        }
    }

    const double amount = figure.amount;
    const std::string overCap = planner_.overCapRefusal(*ticket);
    if (amount + refundedBefore > cap + 0.001)
        return refundConflictResponse(overCap);
    const std::optional<std::int64_t> customerId = primaryCustomerId(db_, ticketId);
    if (target == "store_credit" && !customerId)
        return refundConflictResponse("store_credit_no_customer");
    const std::string residualMethod = residualRefundMethodFor(db_, ticketId);
    const bool terminalPayout = payoutCarriesTerminalResult(body.value("refundPayout", nlohmann::ordered_json()));
    const bool fullyRefunded = cap > 0 && (refundedBefore + amount >= cap - 0.001 || figure.coversAllLines);
    const double ratio = cap > 0 ? amount / cap : 0.0;
    const QDateTime nowLocal = QDateTime::currentDateTime();
    const db::DateTime now = db::DateTime::fromQDateTime(nowLocal);
    bool egiftQueued = false;

    const std::int64_t refundId = db_.transaction([&]() -> std::int64_t {
        if (depositRefundProofPending(db_, ticketId))
            throw RefundConflictException("deposit_reversal_pending");
        CardReversalHolds::check(db_, !cardReversal.is_null() || terminalPayout, cardReversalHoldKeyOf(request),
                                 ticketId, actor, holdRequestDeviceId(request), logger_.get());

        // Another device may have refunded, voided or exchanged since the reads above.
        const auto current = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!current || current->status != "completed")
            throw RefundConflictException("ticket_not_completed");
        const double refundedNow = refundedTotal(db_, ticketId);
        if (amount + refundedNow > cap + 0.001)
            throw RefundConflictException(overCap);
        std::vector<RefundRequestLine> keyLines;
        for (const auto& l : refundLines)
            keyLines.push_back({l.sourceType, l.sourceId, static_cast<double>(l.quantity)});
        if (const auto refusal = planner_.refundLinesRefusal(ticketId, ReversalPlanner::refundLineKeys(keyLines)))
            throw RefundConflictException(*refusal == "invalid_line" ? "over_refund" : *refusal);

        const std::vector<TenderCapacity> tenders = reversalCashLikeCapacitiesFor(db_, ticketId);
        std::vector<RefundAllocation> allocations;
        bool payoutAllowed = false;
        if (target == "store_credit") {
            allocations.push_back({"store_credit", amount, std::nullopt, false});
        } else {
            allocations = planTicketReversal(db_, ticketId, residualMethod, amount, tenders).allocations;
            payoutAllowed = ticketTookOnlineDeposit(db_, ticketId);
        }
        const double moneyTotal = payoutAllowed ? moneyPayoutTotal(allocations) : 0.0;
        const ResolvedRefundPayout resolved = resolveRefundPayout(
            db_, body, nlohmann::ordered_json(cardReversal), payoutAllowed, moneyTotal);
        if (resolved.refusal)
            throw RefundConflictException(*resolved.refusal);
        const RefundPayoutRequest& payout = resolved.payout;

        std::string method = residualMethod;
        if (!allocations.empty()) {
            const RefundAllocation* largest = &allocations.front();
            for (const auto& a : allocations)
                if (a.amount > largest->amount)
                    largest = &a;
            method = largest->method;
        }
        if (payoutAllowed)
            method = payout.labelOf(method);

        const bool empties = refundEmptiesTicket(cap, amount, refundedNow);
        std::optional<ServiceShareMap> serviceShares;
        std::optional<ProductShareMap> productShares;
        std::optional<std::int64_t> rowsUpTo;
        if (effectiveKind == "amount") {
            serviceShares = amountRefundShares(db_, pricing::cents(cap), pricing::cents(amount),
                                               pricing::cents(refundedNow), ticketId);
            productShares = amountRefundProductShares(db_, pricing::cents(cap), pricing::cents(amount),
                                                      pricing::cents(refundedNow), ticketId);
            rowsUpTo = productRowsUpTo(db_, ticketId);
        } else if (empties) {
            std::set<std::int64_t> named;
            for (const auto& l : refundLines)
                if (l.sourceType != "service")
                    named.insert(l.sourceId);
            productShares = exhaustingRefundProductShares(db_, named, ticketId);
        }

        const std::int64_t session = services_.ensureOpenSession(db_, nowLocal);
        auto refundRow = db::RefundsCompanion::insert(ticketId, effectiveKind, target, method, amount, now);
        refundRow.reason = reason ? db::Value<std::string>(*reason) : db::Value<std::string>();
        refundRow.actorStaffId = actor;
        refundRow.sessionId = session;
        const std::int64_t newRefundId = db_.refunds().insert(refundRow);

        for (const auto& l : refundLines) {
            std::optional<double> reversed;
            if (l.sourceType == "service") {
                reversed = serviceLineRefundReversal(db_, ticketId, l.sourceId);
            } else if (const auto row = db_.ticketProducts().selectOne(db::Where("id = ?", {l.sourceId}))) {
                reversed = productReturnReversal(db_, *row, l.quantity, empties);
            }
            auto lineRow = db::RefundLinesCompanion::insert(newRefundId, l.sourceType, l.sourceId, l.name, l.quantity,
                                                            l.amount);
            if (reversed)
                lineRow.commissionReversedAmount = *reversed;
            db_.refundLines().insert(lineRow);
        }

        std::optional<std::int64_t> payoutPaymentId;
        for (const auto& row : reversalPaymentRows(allocations, tenders, payoutAllowed, payout.method)) {
            auto p = db::PaymentsCompanion::insert(ticketId, row.method, -row.amount, now);
            p.adjustment = -row.adjustment;
            p.sessionId = session;
            if (row.method == "package" && row.cardId)
                p.customerPackageId = *row.cardId;
            if (row.method == "egift_card" && row.cardId)
                p.egiftDeductionId = *row.cardId;
            const std::int64_t id = db_.payments().insert(p);
            if (payoutAllowed && row.method == payout.method)
                payoutPaymentId = id;
        }
        if (payoutAllowed) {
            insertPayoutCardRow(db_, payout, now, payoutPaymentId, ticketId, moneyTotal);
            auditCardPayout(db_, payout, actor, ticketId, "ticket", now, "refund", ticketId);
        }

        const VoucherSpendLines voucherLines = voucherSpendLines(db_, ticketId);
        std::vector<std::int64_t> voucherServiceIds;
        for (const auto& l : refundLines)
            if (l.sourceType == "service" && l.voucherId)
                voucherServiceIds.push_back(l.sourceId);
        const double refundedVoucherValue = voucherLines.liveOf(voucherServiceIds);

        for (const auto& l : refundLines)
            if (l.productId)
                adjustStock(db_, *l.productId, l.quantity, nowLocal);
        for (const auto& l : refundLines) {
            if (l.sourceType != "service")
                continue;
            if (l.customerPackageId)
                restoreRedeemedPackageSession(db_, actor, *l.customerPackageId, now, session, ticketId, l.sourceId);
            if (l.voucherId)
                services_.vouchers->restoreRedeemedLine(db_, actor, nowLocal, session, ticketId, l.sourceId);
        }

        const std::int64_t pointsEarned = current->pointsEarned.value_or(0);
        const std::int64_t pointsRedeemed = current->pointsRedeemed.value_or(0);
        std::int64_t clawedBack = 0;
        std::int64_t returned = 0;
        if (customerId) {
            const auto rows = db_.select("SELECT points_balance, total_spend, store_credit FROM customers WHERE id = ?",
                                         {*customerId});
            if (rows.empty())
                throw std::runtime_error("the ticket's customer is missing");
            const auto& c = rows.front();
            const auto rateValue =
                db_.selectValue("SELECT loyalty_earn_points_per_dollar FROM store_settings WHERE id = 1");
            const double rate = rateValue && std::holds_alternative<double>(*rateValue) ? std::get<double>(*rateValue)
                                                                                         : 0.0;
            const std::int64_t voucherPoints =
                std::min(pointsEarned, revRoutesPointsEarned(voucherLines.liveTotal(), rate));
            std::int64_t basePoints = pointsEarned - voucherPoints;
            if (!fullyRefunded)
                basePoints = std::llround(static_cast<double>(basePoints) * ratio);
            const std::int64_t clawback =
                basePoints + std::min(voucherPoints, revRoutesPointsEarned(refundedVoucherValue, rate));
            std::int64_t balance = std::llround(revRoutesCustomerReal(c, 0));
            if (clawback > 0) {
                balance -= clawback;
                clawedBack = clawback;
            }
            if (fullyRefunded && pointsRedeemed > 0) {
                balance += pointsRedeemed;
                returned = pointsRedeemed;
            }
            const double spendBase = voucherLines.cashBase(ticketSpendBase(db_, ticketId));
            const double share = spendShare(amount, refundedNow, spendBase, cap);
            const double spend = std::max(
                0.0, round2(revRoutesCustomerReal(c, 1) -
                            pricing::dollars(pricing::cents(share) + pricing::cents(refundedVoucherValue))));
            double creditBack = 0;
            if (target == "store_credit")
                creditBack = amount;
            else
                for (const auto& a : allocations)
                    if (a.method == "store_credit")
                        creditBack += a.amount;
            double credit = revRoutesCustomerReal(c, 2);
            if (creditBack > 0)
                credit = round2(credit + creditBack);
            db_.execute("UPDATE customers SET points_balance = ?, total_spend = ?, store_credit = ?, version = version + 1, "
                        "updated_at = ?, synced_to_cloud = 0 WHERE id = ?",
                        {std::max<std::int64_t>(0, balance), spend, credit, now.storedSeconds(), *customerId});
            if (clawedBack > 0)
                db_.execute("INSERT INTO loyalty_transactions (customer_id, ticket_id, type, points, created_at) "
                            "VALUES (?, ?, 'earn_reversal', ?, ?)",
                            {*customerId, ticketId, clawedBack, now.storedSeconds()});
            if (returned > 0)
                db_.execute("INSERT INTO loyalty_transactions (customer_id, ticket_id, type, points, created_at) "
                            "VALUES (?, ?, 'redeem_reversal', ?, ?)",
                            {*customerId, ticketId, returned, now.storedSeconds()});
            if (creditBack > 0)
                db_.execute("INSERT INTO store_credit_transactions (customer_id, type, amount, balance_after, ticket_id, "
                            "created_at) VALUES (?, 'refund', ?, ?, ?, ?)",
                            {*customerId, creditBack, credit, ticketId, now.storedSeconds()});
        }

        if (target == "original")
            for (const auto& a : allocations)
                egiftQueued |= creditTenderBack(db_, services_, a.method, a.cardId, a.amount, now, session, ticketId,
                                                reason.value_or(""), newRefundId, "refund");

        ojson after = ojson::object();
        after["refundId"] = newRefundId;
        after["kind"] = kind;
        if (effectiveKind == "amount") {
            after["commissionReversedCents"] = serviceSharesJson(*serviceShares);
            after["commissionProductRowsUpTo"] = *rowsUpTo;
        }
        if (productShares && !productShares->empty())
            after["commissionReversedProductCents"] = productSharesJson(*productShares);
        after["target"] = target;
        after["method"] = method;
        after["amount"] = amount;
        ojson auditLines = ojson::array();
        for (const auto& l : refundLines)
            auditLines.push_back(
                ojson{{"sourceType", l.sourceType}, {"name", l.name}, {"quantity", l.quantity}, {"amount", l.amount}});
        after["lines"] = auditLines;
        ojson auditAllocations = ojson::array();
        for (const auto& a : allocations)
            auditAllocations.push_back(
                ojson{{"method", payoutAllowed && a.method == "cash" ? payout.method : a.method}, {"amount", a.amount}});
        after["allocations"] = auditAllocations;
        after["pointsClawedBack"] = clawedBack;
        after["pointsReturned"] = returned;
        after["refundedTotalAfter"] = refundedBefore + amount;
        const ojson before{{"refundedTotal", refundedBefore}, {"total", current->total}};
        db_.execute("INSERT INTO audit_log (entity_type, entity_id, action, actor_staff_id, reason, before_json, "
                    "after_json, created_at) VALUES ('ticket', ?, 'refund', ?, ?, ?, ?, ?)",
                    {ticketId, actor, reason ? db::SqlValue(*reason) : db::SqlValue(nullptr), before.dump(),
                     after.dump(), now.storedSeconds()});

        db_.execute("UPDATE tickets SET version = version + 1, updated_at = ?, synced_to_cloud = 0, points_earned = ? "
                    "WHERE id = ?",
                    {now.storedSeconds(), std::max<std::int64_t>(0, pointsEarned - clawedBack), ticketId});

        double cardTotal = 0;
        for (const auto& a : allocations)
            if (a.method == "credit_card")
                cardTotal += a.amount;
        recordCardRefund(db_, planner_, cardReversal, now, ticketId, cardTotal);
        CardReversalHolds::releaseOnCommit(db_, cardReversalHoldKeyOf(request), ticketId);
        return newRefundId;
    });

    if (egiftQueued && services_.egiftDrain)
        services_.egiftDrain();
    return HttpResponse::json(200, ojson{{"ok", true}, {"refundId", refundId}});
}
} // namespace glimmerpad::network
