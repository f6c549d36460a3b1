#include "core/reversals/ticket_exchange_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/commission_reversal.h"
#include "core/reversals/exchange_settlement.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/reversal_steps.h"
#include "core/sales/stored_discount_share.h"
#include "core/sales/ticket_hydration.h"
#include "core/pricing/money_rounding.h"
#include "core/utils/money_format.h"

#include <cmath>
#include <map>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;
using pricing::cents;
using pricing::dollars;
using pricing::round2;

HttpResponse exchangeNotFound() { return HttpResponse::text(404, R"({"error":"not_found"})"); }

// The tender the difference is collected with, when the body names one. Only tenders that take money
// from the customer can be named: a stored-value method would book a payment that takes from nobody.
std::optional<std::string> exchangeCollectMethod(db::AppDatabase& db, const nlohmann::json& body) {
    const auto it = body.find("netCollectMethod");
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument("the member netCollectMethod has the wrong type");
    const std::string method = it->get<std::string>();
    if (!isKnownCollectMethod(db, method))
        throw RefundConflictException("invalid_collect_method");
    return method;
}

// A terminal result member: null when absent, else an object.
nlohmann::json exchangeCardResult(const nlohmann::json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return nlohmann::json();
    if (!it->is_object())
        throw std::invalid_argument(std::string("the member ") + name + " is not an object");
    return *it;
}

db::SqlValue exchangeCardText(const nlohmann::json& card, const char* name) {
    const auto it = card.find(name);
    if (it == card.end() || it->is_null())
        return nullptr;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

double exchangeCardAmount(const nlohmann::json& card) {
    const auto it = card.find("amount");
    return it != card.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The commission a new line sold in an exchange carries on its seller's terms, in dollars.
std::optional<double> exchangeAddedCommission(const ExchangeReturnedLine& terms, double price, std::int64_t quantity) {
    if (!terms.sellerStaffId)
        return std::nullopt;
    if (terms.commissionType.value_or("") == "flat")
        return dollars(cents(terms.commissionFlat.value_or(0.0)) * quantity);
    return utils::amountAtRate(dollars(cents(price) * quantity), terms.commissionRate.value_or(0.0));
}

db::SqlValue exchangeOptional(const std::optional<std::int64_t>& v) {
    return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
}
db::SqlValue exchangeOptional(const std::optional<double>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); }
db::SqlValue exchangeOptional(const std::optional<std::string>& v) {
    return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
}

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
    std::map<std::int64_t, std::int64_t> earlier;
    for (const ExchangeReturnedLine& r : pricing.returnSnaps) {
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
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), services_(std::move(services)),
      planner_(*deps.database) {
    if (!services_.ensureOpenSession)
        services_.ensureOpenSession = currentOpenSession;
}

void TicketExchangeRoutes::mount(Router& router) {
    router.post("/api/tickets/<id>/exchange-preview",
                [this](HttpRequest& q) { return guardedReversal(q, [&] { return exchangePreview(q); }); });
    router.post("/api/tickets/<id>/exchanges", [this](HttpRequest& q) { return guardedReversal(q, [&] { return exchange(q); }); });
}

HttpResponse TicketExchangeRoutes::exchangePreview(HttpRequest& request) {
    const std::int64_t ticketId = reversalTicketId(request);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (auto refusal = exchangeTicketRefusal(db_, ticket))
        return *refusal;
    if (depositRefundProofPending(db_, ticketId))
        return refundConflictResponse("deposit_reversal_pending");
    CardReversalHolds::check(db_, false, cardReversalHoldKeyOf(request), ticketId, std::nullopt,
                             holdRequestDeviceId(request), logger_.get());

    const nlohmann::json body = reversalRequestBody(request.body);
    const ExchangeLines lines = parseExchangeLines(body);
    const ExchangePricing pricing = exchangeMoney(db_, *ticket, lines);
    const std::optional<std::string> collect = exchangeCollectMethod(db_, body);
    const ExchangeSettlement settlement = settleExchange(db_, ticketId, pricing, collect);

    bool tookOnlineDeposit = false;
    std::vector<SettlementLeg> giveBack;
    if (cents(pricing.billSpaceAmount) < 0) {
        tookOnlineDeposit = ticketTookOnlineDeposit(db_, ticketId);
        giveBack = exchangeGiveBackLegs(settlement.legs, tookOnlineDeposit, "cash");
    }
    std::optional<std::string> cardRefundSale;
    if (!tookOnlineDeposit && cents(exchangeCardSlice(giveBack)) >= 1) {
        const CardReversalTarget target = planner_.cardReversalTarget(ticketId, exchangeCardSlice(giveBack), std::nullopt);
        if (target.sale)
            cardRefundSale = target.sale->merchantOrderNo;
    }

    ojson reply = ojson::object();
    if (tookOnlineDeposit)
        reply["payout"] = payoutPreviewBlock(activeCustomPayoutMethods(db_), exchangeMoneyTotal(settlement.legs));
    reply.update(exchangePreviewFigures(pricing, settlement, giveBack, cardRefundSale));
    return HttpResponse::json(200, reply);
}

HttpResponse TicketExchangeRoutes::exchange(HttpRequest& request) {
    IdempotentCommandOptions options;
    options.permission = Permission::exchangeOrder;
    options.targetIds = {"ticket:" + request.params.at(0)};
    return runIdempotentCommand(
        db_, tokens_, request, [this](HttpRequest& q) { return exchangeCommand(q, reversalTicketId(q)); }, options);
}

HttpResponse TicketExchangeRoutes::exchangeCommand(HttpRequest& request, std::int64_t ticketId) {
    const std::int64_t actor = requirePermission(request, Permission::exchangeOrder, tokens_);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (auto refusal = exchangeTicketRefusal(db_, ticket))
        return *refusal;

    const nlohmann::json body = reversalRequestBody(request.body);
    const ExchangeLines lines = parseExchangeLines(body);
    const std::string netTarget = reversalTextMember(body, "netTarget", "original");
    // Any other target would book negative stored-value payments without crediting any card.
    if (netTarget != "original" && netTarget != "store_credit")
        return refundConflictResponse("invalid_target");
    const std::string collectMethod = exchangeCollectMethod(db_, body).value_or("cash");
    std::optional<std::string> reason;
    if (const auto it = body.find("reason"); it != body.end() && !it->is_null())
        reason = reversalTextMember(body, "reason", "");
    const nlohmann::json card = exchangeCardResult(body, "card");
    const nlohmann::json cardReversal = exchangeCardResult(body, "cardReversal");
    const ojson orderedBody(body);

    const ExchangePricing pricing = exchangeMoney(db_, *ticket, lines);
    const std::optional<std::int64_t> customerId = primaryCustomerId(db_, ticketId);
    const std::int64_t billCents = cents(pricing.billSpaceAmount);
    const bool collects = billCents > 0;
    const bool givesBack = billCents < 0;

    ExchangeSettlement settlement;
    std::vector<SettlementLeg> legs;
    std::string netMethod;
    bool tookOnlineDeposit = false;
    bool payoutAllowed = false;
    double payoutTotal = 0;
    RefundPayoutRequest payout = RefundPayoutRequest::cash();
    if (collects) {
        settlement = resolveExchangeSettlement(collectMethod, pricing.settings, pricing.billSpaceAmount);
        legs = settlement.legs;
        netMethod = collectMethod;
    } else if (givesBack) {
        if (netTarget == "store_credit" && !customerId)
            return refundConflictResponse("store_credit_no_customer");
        const std::string residualMethod = residualRefundMethodFor(db_, ticketId);
        tookOnlineDeposit = ticketTookOnlineDeposit(db_, ticketId);
        settlement = settleExchange(db_, ticketId, pricing, std::nullopt);
        payoutAllowed = tookOnlineDeposit && netTarget != "store_credit";
        payoutTotal = payoutAllowed ? exchangeMoneyTotal(settlement.legs) : 0.0;
        const ResolvedRefundPayout resolved =
            resolveRefundPayout(db_, orderedBody, ojson(card.is_null() ? cardReversal : card), payoutAllowed, payoutTotal);
        if (resolved.refusal)
            return refundConflictResponse(*resolved.refusal);
        payout = resolved.payout;
        if (netTarget == "store_credit")
            legs = {SettlementLeg{"store_credit", std::nullopt, dollars(-cents(settlement.netAmount)), 0}};
        else
            legs = exchangeGiveBackLegs(settlement.legs, tookOnlineDeposit, payout.method);
        netMethod = residualMethod;
        if (!legs.empty()) {
            const SettlementLeg* largest = &legs.front();
            for (const SettlementLeg& leg : legs)
                if (cents(leg.amount) > cents(largest->amount))
                    largest = &leg;
            netMethod = largest->method;
        }
    }
    const double netAmount = settlement.netAmount;

    if (!givesBack && asksForNonCashPayout(orderedBody.value("refundPayout", ojson())))
        return refundConflictResponse("payout_not_available");
    if (!cardReversal.is_null()) {
        if (!card.is_null() || tookOnlineDeposit)
            return refundConflictResponse("payout_conflict");
        if (!givesBack || netTarget == "store_credit")
            return refundConflictResponse("card_reversal_amount_mismatch");
    }
    // Judged in whole cents: 0.01 either way passes, after the terminal already took the money.
    if (!card.is_null() && std::llabs(cents(exchangeCardAmount(card)) - cents(netAmount)) > 1)
        return refundConflictResponse("exchange_amount_mismatch");

    const double pointsRate = pricing.settings.loyaltyEarnPointsPerDollar;
    const bool carriesTerminalResult = !card.is_null() || !cardReversal.is_null() || payout.carriesTerminalResult();
    const double cardSliceBefore = exchangeCardSlice(settlement.legs);
    const QDateTime nowLocal = QDateTime::currentDateTime();
    const db::DateTime now = db::DateTime::fromQDateTime(nowLocal);
    const std::optional<std::string> holdKey = cardReversalHoldKeyOf(request);
    bool egiftQueued = false;

    const std::int64_t exchangeId = db_.transaction([&]() -> std::int64_t {
        if (depositRefundProofPending(db_, ticketId))
            throw RefundConflictException("deposit_reversal_pending");
        CardReversalHolds::check(db_, carriesTerminalResult, holdKey, ticketId, actor, holdRequestDeviceId(request),
                                 logger_.get());
        // Another device may have voided or reopened the ticket since the reads above.
        const auto current = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!current || current->status != "completed")
            throw RefundConflictException("ticket_not_completed");

        if (payout.isCard()) {
            const ExchangeSettlement again = settleExchange(db_, ticketId, pricing, std::nullopt);
            if (const auto refusal = refundPayoutRefusal(db_, payout, exchangeMoneyTotal(again.legs)))
                throw RefundConflictException(*refusal);
        }
        double cardSlice = 0;
        if (!cardReversal.is_null()) {
            cardSlice = exchangeCardSlice(settleExchange(db_, ticketId, pricing, std::nullopt).legs);
            if (cents(cardSlice) < 1 || cents(cardSlice) != cents(cardSliceBefore))
                throw RefundConflictException("card_reversal_amount_mismatch");
            const auto orig = cardReversal.find("origMerchantOrderNo");
            if (orig == cardReversal.end() || !orig->is_string() || orig->get<std::string>().empty())
                throw RefundConflictException("no_card_ref");
            const std::string order = orig->get<std::string>();
            if (!planner_.isCardSaleOf(order, ticketId))
                throw RefundConflictException("card_ref_mismatch");
            if (const auto refusal = planner_.cardReversalTarget(ticketId, cardSlice, order).refusal)
                throw RefundConflictException(*refusal);
        }
        exchangeRecheckUnits(db_, ticketId, pricing);

        const std::int64_t session = services_.ensureOpenSession(db_, nowLocal);
        auto exchangeRow = db::ExchangesCompanion::insert(ticketId, pricing.returnedValue, pricing.addedValue, netAmount,
                                                          netMethod, now);
        if (givesBack)
            exchangeRow.netTarget = netTarget;
        exchangeRow.reason = reason ? db::Value<std::string>(*reason) : db::Value<std::string>();
        exchangeRow.actorStaffId = actor;
        exchangeRow.sessionId = session;
        const std::int64_t newExchangeId = db_.exchanges().insert(exchangeRow);

        for (const ExchangeReturnedLine& r : pricing.returnSnaps) {
            std::optional<double> reversed;
            if (const auto row = db_.ticketProducts().selectOne(db::Where("id = ?", {r.sourceId})))
                reversed = productReturnReversal(db_, *row, r.quantity);
            auto line = db::ExchangeLinesCompanion::insert(newExchangeId, "return", "product", r.sourceId, r.productId,
                                                           r.name, r.quantity, r.price, r.amount);
            if (reversed)
                line.commissionReversedAmount = *reversed;
            db_.exchangeLines().insert(line);
        }

        const bool storedShares =
            hasStoredDiscountShares(db_.ticketServices().select(db::Where("ticket_id = ?", {ticketId})),
                                    db_.ticketProducts().select(db::Where("ticket_id = ?", {ticketId})));
        const ExchangeReturnedLine& terms = pricing.returnSnaps.front();
        for (const ExchangeAddedLine& a : pricing.addSnaps) {
            db_.exchangeLines().insert(db::ExchangeLinesCompanion::insert(newExchangeId, "add", "product", 0, a.productId,
                                                                          a.name, a.quantity, a.price, a.amount));
            db_.execute("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, tax, "
                        "seller_staff_id, commission_rate, commission_type, commission_flat, commission_amount, "
                        "discount_share) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {ticketId, a.productId, a.name, a.price, a.quantity, a.tax, exchangeOptional(terms.sellerStaffId),
                         exchangeOptional(terms.commissionRate), exchangeOptional(terms.commissionType),
                         exchangeOptional(terms.commissionFlat),
                         exchangeOptional(exchangeAddedCommission(terms, a.price, a.quantity)),
                         storedShares ? db::SqlValue(0.0) : db::SqlValue(nullptr)});
        }

        // A give-back books the leg negated; "+ 0.0" keeps a zero adjustment from being stored as −0.
        const auto insertPayment = [&](const SettlementLeg& leg, double sign) {
            db_.execute("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at, session_id, "
                        "customer_package_id, egift_deduction_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                        {ticketId, leg.method, sign * leg.amount + 0.0, sign * leg.adjustment + 0.0, now.storedSeconds(), session,
                         leg.method == "package" ? exchangeOptional(leg.cardId) : db::SqlValue(nullptr),
                         leg.method == "egift_card" ? exchangeOptional(leg.cardId) : db::SqlValue(nullptr)});
            return std::get<std::int64_t>(*db_.selectValue("SELECT last_insert_rowid()"));
        };
        if (collects) {
            const std::int64_t paymentId = insertPayment(legs.front(), 1);
            if (netMethod == "credit_card" && !card.is_null()) {
                const db::SqlValue order = exchangeCardText(card, "merchantOrderNo");
                const db::SqlValue transType = exchangeCardText(card, "transType");
                db_.execute("INSERT INTO card_transactions (ticket_id, payment_id, merchant_order_no, trans_type, amount, "
                            "trans_no, merchant_no, trans_status, auth_code, ref_no, card_last4, card_brand, "
                            "pay_scenario, response_code, transport, terminal_ip, created_at) VALUES (?, ?, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {ticketId, paymentId,
                             std::holds_alternative<std::string>(order) ? order : db::SqlValue(std::string()),
                             std::holds_alternative<std::string>(transType) ? transType : db::SqlValue("sale"),
                             netAmount, exchangeCardText(card, "transNo"), exchangeCardText(card, "merchantNo"),
                             exchangeCardText(card, "transStatus"), exchangeCardText(card, "authCode"),
                             exchangeCardText(card, "refNo"), exchangeCardText(card, "cardLast4"),
                             exchangeCardText(card, "cardBrand"), exchangeCardText(card, "payScenario"),
                             exchangeCardText(card, "responseCode"), exchangeCardText(card, "transport"),
                             exchangeCardText(card, "terminalIp"), now.storedSeconds()});
            }
        } else if (givesBack) {
            std::optional<std::int64_t> payoutPaymentId;
            for (const SettlementLeg& leg : legs) {
                const std::int64_t id = insertPayment(leg, -1);
                if (tookOnlineDeposit && leg.method == payout.method)
                    payoutPaymentId = id;
            }
            // A difference of a fraction of a cent is no difference: the amounts are compared in cents.
            recordCardRefund(db_, planner_, cardReversal, now, ticketId, cardSlice, 0.0);
            if (tookOnlineDeposit && netTarget != "store_credit") {
                insertPayoutCardRow(db_, payout, now, payoutPaymentId, ticketId, payoutTotal);
                auditCardPayout(db_, payout, actor, ticketId, "ticket", now, "exchange", ticketId);
            }
        }

        for (const ExchangeReturnedLine& r : pricing.returnSnaps)
            adjustStock(db_, r.productId, r.quantity, nowLocal);
        for (const ExchangeAddedLine& a : pricing.addSnaps)
            adjustStock(db_, a.productId, -a.quantity, nowLocal);

        std::int64_t pointsDelta = 0;
        if (customerId) {
            const auto rows = db_.select("SELECT points_balance, total_spend, store_credit FROM customers WHERE id = ?",
                                         {*customerId});
            if (rows.empty())
                throw std::runtime_error("the ticket's customer is missing");
            const std::int64_t oldPoints = std::llround(exchangeReal(rows[0][0]));
            pointsDelta = std::llround(pointsRate * pricing.productNetAmount);
            const std::int64_t newPoints = std::max<std::int64_t>(0, oldPoints + pointsDelta);
            const double spend =
                std::max(0.0, dollars(cents(exchangeReal(rows[0][1])) + cents(pricing.productNetAmount)));
            double creditAdded = 0;
            if (givesBack) {
                if (netTarget == "store_credit") {
                    creditAdded = -netAmount;
                } else {
                    std::int64_t sum = 0;
                    for (const SettlementLeg& leg : legs)
                        if (leg.method == "store_credit")
                            sum += cents(leg.amount) + cents(leg.adjustment);
                    creditAdded = dollars(sum);
                }
            }
            double credit = exchangeReal(rows[0][2]);
            if (creditAdded > 0)
                credit = round2(credit + creditAdded);
            db_.execute("UPDATE customers SET points_balance = ?, total_spend = ?, store_credit = ?, version = version + 1, "
                        "updated_at = ?, synced_to_cloud = 0 WHERE id = ?",
                        {newPoints, spend, credit, now.storedSeconds(), *customerId});
            if (newPoints != oldPoints)
                db_.execute("INSERT INTO loyalty_transactions (customer_id, ticket_id, type, points, created_at) "
                            "VALUES (?, ?, ?, ?, ?)",
                            {*customerId, ticketId, newPoints > oldPoints ? "earn" : "earn_reversal",
                             std::llabs(newPoints - oldPoints), now.storedSeconds()});
            if (creditAdded > 0)
                db_.execute("INSERT INTO store_credit_transactions (customer_id, type, amount, balance_after, ticket_id, "
                            "created_at) VALUES (?, 'refund', ?, ?, ?, ?)",
                            {*customerId, creditAdded, credit, ticketId, now.storedSeconds()});
        }

        // The cards take back the bill's part; the adjustment was never theirs.
        if (givesBack && netTarget == "original")
            for (const SettlementLeg& leg : legs)
                egiftQueued |= creditTenderBack(db_, services_, leg.method, leg.cardId, leg.amount, now, session,
                                                ticketId, reason.value_or(""), std::nullopt, "exchange");

        ojson returns = ojson::array();
        for (const ExchangeReturnedLine& r : pricing.returnSnaps)
            returns.push_back(ojson{{"name", r.name}, {"quantity", r.quantity}, {"amount", r.amount}});
        ojson adds = ojson::array();
        for (const ExchangeAddedLine& a : pricing.addSnaps)
            adds.push_back(ojson{{"name", a.name}, {"quantity", a.quantity}, {"amount", a.amount}});
        ojson after = ojson::object();
        after["exchangeId"] = newExchangeId;
        after["returns"] = returns;
        after["adds"] = adds;
        after["returnedValue"] = pricing.returnedValue;
        after["addedValue"] = pricing.addedValue;
        after["netAmount"] = netAmount;
        after["netMethod"] = netMethod;
        after["netTarget"] = givesBack ? ojson(netTarget) : ojson();
        after["pointsDelta"] = pointsDelta;
        const ojson before{{"total", current->total}};
        db_.execute("INSERT INTO audit_log (entity_type, entity_id, action, actor_staff_id, reason, before_json, "
                    "after_json, created_at) VALUES ('ticket', ?, 'exchange', ?, ?, ?, ?, ?)",
                    {ticketId, actor, exchangeOptional(reason), before.dump(), after.dump(), now.storedSeconds()});

        db_.execute("UPDATE tickets SET points_earned = ?, version = version + 1, updated_at = ?, synced_to_cloud = 0 "
                    "WHERE id = ?",
                    {std::max<std::int64_t>(0, current->pointsEarned.value_or(0) + pointsDelta), now.storedSeconds(),
                     ticketId});
        CardReversalHolds::releaseOnCommit(db_, holdKey, ticketId);
        return newExchangeId;
    });

    if (egiftQueued && services_.egiftDrain)
        services_.egiftDrain();
    return HttpResponse::json(200, ojson{{"ok", true}, {"exchangeId", exchangeId}});
}

} // namespace glimmerpad::network
