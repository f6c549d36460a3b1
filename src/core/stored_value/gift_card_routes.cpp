/*
 * Serves the HTTP routes on stored gift cards: reading them, switching them on and off, correcting
 * a balance and paying a card back. The mount method wraps the handlers in shared layers, and the
 * two that move money also run as idempotent commands. Adjust and refund write the card, its
 * ledger and the audit log in one database transaction, so the three cannot drift apart. The
 * refund preview and the refund share the eligibility check and the leg planning, which keeps the
 * shown split equal to the booked one. In both money handlers the refusals come before the first
 * write.
 */
#include "core/stored_value/gift_card_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/reversals/money_back_rows.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/reversals/reversal_plan.h"
#include "core/reversals/terminal_refund_check.h"
#include "core/sales/card_sale_reversals.h"
#include "core/sales/customer_spend_reversal.h"
#include "core/sales/idempotent_command.h"
#include "core/stored_value/gift_card_refund.h"

#include <QString>

#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// An empty value becomes JSON null, so the member stays in the answer instead of disappearing from
// it.
template <class T>
ordered_json orNull(const std::optional<T>& v) {
    // Both branches are built as ordered_json because the conditional operator needs one common
    // type for a value and nullptr.
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// Shared by the list and both lookups. The withCreatedAt flag is what sets them apart: the lookup
// by code leaves the creation time out.
ordered_json cardJson(const db::GiftCard& card, bool withCreatedAt) {
    ordered_json o = ordered_json::object();
    o["id"] = card.id;
    o["code"] = card.code;
    o["balance"] = card.balance.dollars();
    o["active"] = card.active;
    if (withCreatedAt)
        o["createdAt"] = isoLocalText(card.createdAt);
    return o;
}

// The caller loads orderNumbers beforehand for all the rows together, so building a row never
// touches the database.
ordered_json transactionJson(const db::GiftCardTransaction& row,
                             const std::map<std::int64_t, std::optional<std::int64_t>>& orderNumbers) {
    ordered_json o = ordered_json::object();
    o["id"] = row.id;
    o["type"] = row.type;
    o["amount"] = row.amount.dollars();
    o["balanceAfter"] = row.balanceAfter.dollars();
    o["reason"] = orNull(row.reason);
    o["ticketId"] = orNull(row.ticketId);
    if (row.ticketId) {
        // A ticket that is gone, or has no order number, shows its id in the order number's place.
        const auto found = orderNumbers.find(*row.ticketId);
        // With ticket 12 and order number 305 this gives 305; if ticket 12 is not in the map, or
        // is there without a number, it gives 12.
        o["orderNumber"] = found != orderNumbers.end() && found->second ? *found->second : *row.ticketId;
    } else {
        // Here null means the row belongs to no ticket, which a reader can tell apart from the id
        // shown as a fallback above.
        o["orderNumber"] = nullptr;
    }
    o["reversedTxnId"] = orNull(row.reversedTxnId);
    o["staffId"] = orNull(row.staffId);
    o["promoRuleId"] = orNull(row.promoRuleId);
    o["createdAt"] = isoLocalText(row.createdAt);
    return o;
}

// Only the exact text "true" counts; a missing value, "1" or "TRUE" leaves inactive cards out.
bool includeInactive(const HttpRequest& request) {
    return queryValue(request, "includeInactive") == std::optional<std::string>("true");
}

// Strips white space at both ends by way of QString. A text of nothing but spaces comes back
// empty, which adjust relies on to refuse a blank reason and list to ignore a blank search.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// Keeps the planner's order of legs. The preview answer and the audit entry of the refund both use
// it, so they show the split in the same shape.
ordered_json refundLegsJson(const std::vector<stored_value::GiftCardRefundLeg>& legs) {
    ordered_json out = ordered_json::array();
    for (const auto& leg : legs)
        out.push_back({{"method", leg.method}, {"amount", leg.amount.dollars()}});
    return out;
}

// The preview and the refund answer with this same body, so a client reads both amounts alike.
// With 60.00 to pay back by card and 45.00 left on the sale, it carries 60 and 45.
HttpResponse exceedsSale(Money cardAmount, Money saleRemaining) {
    return HttpResponse::json(409, ordered_json{{"error", "card_reversal_exceeds_sale"},
                                                {"cardAmount", cardAmount.dollars()},
                                                {"saleRemaining", saleRemaining.dollars()}});
}

// Only not_found becomes a 404; every other code is passed on to the shared conflict answer.
HttpResponse refundRefused(const stored_value::GiftCardRefundRefused& refused) {
    return refused.code == "not_found" ? HttpResponse::error(404, "not_found") : refundConflictResponse(refused.code);
}

// The card's legs and the ticket they pay back on; no ticket, no legs.
struct PlannedGiftCardRefund {
    // Taken from the card's issue row. It is empty for a card issued without a sale, and then the
    // steps tied to a ticket are skipped.
    std::optional<std::int64_t> ticketId;
    // The amount of the issue row alone, without the bonuses; this is what the refund reports as
    // given back.
    Money purchase;
    std::vector<stored_value::GiftCardRefundLeg> legs;
    // Must be tested before the legs are used: the planner's legs are copied over even when it
    // reports a failure.
    bool capacityExceeded = false;
};

// Turns an allowed refund into legs by asking the planner how the purchase amount goes back over
// the ticket's tenders. The preview and the refund both call it, so a change here reaches both.
PlannedGiftCardRefund planGiftCardRefund(db::AppDatabase& db, const stored_value::GiftCardRefundAllowed& allowed) {
    PlannedGiftCardRefund out{allowed.issue.ticketId, allowed.issue.amount, {}, false};
    // Without a ticket there are no tenders to pay back on. The purchase amount is still filled in
    // and no failure is reported.
    if (!out.ticketId)
        return out;
    auto plan = stored_value::planGiftCardRefundLegs(db, *out.ticketId, out.purchase);
    out.capacityExceeded = plan.failure.has_value();
    out.legs = std::move(plan.legs);
    return out;
}

} // namespace

// The database and the action tokens are dereferenced here and kept as references, so both must be
// set and must outlive the handler. A missing clock is replaced by the system clock.
GiftCardHandler::GiftCardHandler(const RouteDeps& deps, SessionSource sessions, std::function<bool()> canWriteSession)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger),
      clock_(deps.clock ? deps.clock : systemClock()), syncNow_(deps.syncNow), sessions_(std::move(sessions)),
      canWriteSession_(std::move(canWriteSession)) {}

// The routes capture this, so the handler has to live as long as the router can call them.
void GiftCardHandler::mount(Router& r) {
    using Route = HttpResponse (GiftCardHandler::*)(HttpRequest&);
    // For handlers that write nothing: they run inside guarded, with no sync and no idempotency
    // around them.
    const auto read = [this](Route fn) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    // Binds the wanted state into the route, so that activate and deactivate share one handler.
    const auto switchTo = [this](bool active) {
        return synced(Handler([this, active](HttpRequest& q) { return guarded(q, [&] { return setActive(q, active); }); }),
                      syncNow_);
    };
    // A card's writes with money or balance in them: idempotent, under the card's own target.
    const auto command = [this](Route fn) {
        // The nesting matters: the idempotent command runs inside guarded, and synced wraps the
        // whole. Adjust and refund still call requirePermission themselves, because they need the
        // id of the acting staff member for their rows.
        return synced(Handler([this, fn](HttpRequest& q) {
                          return guarded(q, [&] {
                              IdempotentCommandOptions options;
                              options.permission = Permission::manageGiftCards;
                              // The target is built from the path's own text, so a request on card
                              // 42 gets "gift_card:42".
                              options.targetIds = {"gift_card:" + q.params.at(0)};
                              return runIdempotentCommand(
                                  db_, tokens_, q, [this, fn](HttpRequest& c) { return (this->*fn)(c); }, options);
                          });
                      }),
                      syncNow_);
    };
    r.get("/api/gift-cards", read(&GiftCardHandler::list));
    r.get("/api/gift-cards/<id>/transactions", read(&GiftCardHandler::transactions));
    r.patch("/api/gift-cards/<id>/deactivate", switchTo(false));
    r.patch("/api/gift-cards/<id>/activate", switchTo(true));
    r.post("/api/gift-cards/<id>/adjust", command(&GiftCardHandler::adjust));
    // A POST that goes through read: it computes an answer from the stored state and leaves
    // nothing behind.
    r.post("/api/gift-cards/<id>/refund-preview", read(&GiftCardHandler::refundPreview));
    r.post("/api/gift-cards/<id>/refund", command(&GiftCardHandler::refund));
    // The extra by-id segment keeps an id from being taken for a code, since the route below
    // accepts any single segment as one.
    r.get("/api/gift-cards/by-id/<id>", read(&GiftCardHandler::byId));
    r.get("/api/gift-cards/<code>", read(&GiftCardHandler::byCode));
}

HttpResponse GiftCardHandler::list(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    // The condition "1 = 1" is true for every row; it gives the search clause something to follow
    // with AND when inactive cards are wanted too.
    std::string condition = includeInactive(request) ? "1 = 1" : "active = 1";
    std::vector<db::SqlValue> binds;
    const std::string search = trimmed(queryValue(request, "search").value_or(""));
    // A missing or blank search adds no clause and so filters nothing.
    if (!search.empty()) {
        // Both sides are lower-cased, so case does not matter, and the code may contain the text
        // anywhere: " Ab1 " is searched as "%ab1%". The text is bound as a value and never joined
        // into the SQL.
        condition += " AND lower(code) LIKE ?";
        binds.emplace_back("%" + QString::fromStdString(search).toLower().toStdString() + "%");
    }
    ordered_json out = ordered_json::array();
    // The id breaks ties between cards created at the same stored moment, which keeps the order
    // stable.
    for (const auto& card : db_.giftCards().select(db::Where(condition, binds), "ORDER BY created_at DESC, id DESC"))
        out.push_back(cardJson(card, true));
    return HttpResponse::json(200, out);
}

// Finds a card whether it is active or not; the answer's active member tells which.
HttpResponse GiftCardHandler::byId(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    const auto card = db_.giftCards().selectOne(db::Where("id = ?", {id}));
    if (!card)
        return HttpResponse::error(404, "not_found");
    return HttpResponse::json(200, cardJson(*card, true));
}

// Matches the whole code, unlike the partial search in list. An inactive card is found only when
// the request asks for it; otherwise it answers just like an unknown code.
HttpResponse GiftCardHandler::byCode(HttpRequest& request) {
    // The code arrives as a path segment, so its escapes must be undone before comparing: "AB%2D1"
    // becomes "AB-1".
    const std::string code = percentDecoded(request.params.at(0));
    const auto card = includeInactive(request) ? db_.giftCards().selectOne(db::Where("code = ?", {code}), "LIMIT 1")
                                               : db_.giftCards().selectOne(db::Where("code = ? AND active = 1", {code}),
                                                                           "LIMIT 1");
    // A miss answers 404 with an empty object and not with an error code, unlike the lookup by id.
    if (!card)
        return HttpResponse::json(404, ordered_json::object());
    return HttpResponse::json(200, cardJson(*card, false));
}

// Reads the ledger newest first and adds order numbers with one further query for all rows. A card
// without rows gives an empty array.
HttpResponse GiftCardHandler::transactions(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const auto rows = db_.giftCardTransactions().select(db::Where("gift_card_id = ?", {id}),
                                                         "ORDER BY created_at DESC, id DESC");
    // A set, because several rows can name the same ticket and each id needs to be asked for once.
    std::set<std::int64_t> ticketIds;
    for (const auto& row : rows)
        if (row.ticketId)
            ticketIds.insert(*row.ticketId);
    std::map<std::int64_t, std::optional<std::int64_t>> orderNumbers;
    // Skipped when no row has a ticket, since the id list in the SQL would otherwise be empty.
    if (!ticketIds.empty()) {
        std::string marks;
        std::vector<db::SqlValue> binds;
        for (const std::int64_t ticketId : ticketIds) {
            // Grows one placeholder per ticket in step with the binds: two tickets give "?, ?" and
            // two bound ids.
            marks += marks.empty() ? "?" : ", ?";
            binds.emplace_back(ticketId);
        }
        for (const auto& ticket : db_.tickets().select(db::Where("id IN (" + marks + ")", binds)))
            orderNumbers[ticket.id] = ticket.orderNumber;
    }
    ordered_json out = ordered_json::array();
    for (const auto& row : rows)
        out.push_back(transactionJson(row, orderNumbers));
    return HttpResponse::json(200, out);
}

// Sets the state outright instead of flipping it, so repeating a request leaves the card as it was
// switched the first time.
HttpResponse GiftCardHandler::setActive(HttpRequest& request, bool active) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    db::GiftCardsCompanion change;
    change.active = active;
    change.updatedAt = instantOf(clock_);
    db_.giftCards().update(change, db::Where("id = ?", {id}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

// Adds a signed amount to the balance and records who did it and why. The reason is checked before
// the amount, and both before the transaction opens, so a malformed request never reaches the
// card.
HttpResponse GiftCardHandler::adjust(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    // An absent or null reason is turned into empty text here, so it meets the same refusal as a
    // blank one.
    const std::string reason = trimmed(body.state("reason") == JsonBody::State::present
                                           ? body.optionalText("reason", "reason_required").value_or("")
                                           : std::string());
    if (reason.empty())
        throw HttpError(400, "reason_required");
    if (body.state("amount") != JsonBody::State::present)
        throw HttpError(400, "amount_required");
    // Dollars to whole cents, half away from zero; not a finite number, or beyond a single amount: 400.
    const Money amount = body.money("amount");
    // Taken once, so the card, its ledger row and the audit entry carry the same instant.
    const db::DateTime now = instantOf(clock_);
    // The balance is read and written inside one transaction; reading it earlier could lose a
    // change made in between.
    return db_.transaction([&] {
        const auto card = db_.giftCards().selectOne(db::Where("id = ?", {id}));
        if (!card)
            return HttpResponse::error(404, "not_found");
        // The amount may be negative: 20.00 with -5.00 gives 15.00, while -25.00 would give -5.00
        // and is refused below. Exactly 0.00 is accepted.
        const Money balance = card->balance + amount;
        if (balance.isNegative())
            return HttpResponse::error(400, "negative_balance");
        db::GiftCardsCompanion change;
        change.balance = balance;
        change.updatedAt = now;
        // The version goes up by one and the row is marked as not yet synced, because its content
        // has changed.
        change.version = card->version + 1;
        change.syncedToCloud = false;
        db_.giftCards().update(change, db::Where("id = ?", {id}));
        // The ledger row holds the signed change and the balance it led to, so the history can be
        // read without adding up earlier rows.
        auto entry = db::GiftCardTransactionsCompanion::insert(id, "adjust", amount, balance, now);
        entry.reason = reason;
        entry.staffId = actor;
        db_.giftCardTransactions().insert(entry);
        // The balance before the change comes from the card as read above, so the entry shows both
        // sides of the correction.
        auto audit = db::AuditLogCompanion::insert("giftCard", id, "gift_card_adjusted",
                                                   ordered_json{{"balance", card->balance.dollars()}}.dump(),
                                                   ordered_json{{"balance", balance.dollars()}, {"amount", amount.dollars()}}.dump(),
                                                   now);
        audit.actorStaffId = actor;
        audit.reason = reason;
        db_.auditLog().insert(audit);
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

// Works out what a refund would do now and answers with the same refusals where one applies. It
// reserves nothing, so the refund repeats these checks on the state it finds.
HttpResponse GiftCardHandler::refundPreview(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const auto eligibility = stored_value::checkGiftCardRefundEligibility(db_, canWriteSession_, id);
    if (const auto* refused = std::get_if<stored_value::GiftCardRefundRefused>(&eligibility))
        return refundRefused(*refused);
    const auto planned = planGiftCardRefund(db_, std::get<stored_value::GiftCardRefundAllowed>(eligibility));
    const auto& ticket = planned.ticketId;
    if (ticket) {
        // A hold blocks only other requesters; one whose key matches the hold may still preview.
        if (const auto hold = CardReversalHolds::read(db_, *ticket); hold && !hold->isHeldBy(cardReversalHoldKeyOf(request)))
            return CardReversalInProgressException(*hold, toLocalDateTime(clock_())).toResponse();
    }
    if (planned.capacityExceeded)
        return HttpResponse::error(409, "refund_capacity_exceeded");
    // The legs are summed by method, since the card part is limited by the ticket's card sales and
    // the cash part feeds the payout choices.
    const Money card = stored_value::giftCardRefundLegTotal(planned.legs, "credit_card");
    const Money cash = stored_value::giftCardRefundLegTotal(planned.legs, "cash");
    const bool tookDeposit = ticket && ticketTookOnlineDeposit(db_, *ticket);
    if (ticket && depositRefundProofPending(db_, *ticket))
        return refundConflictResponse("deposit_reversal_pending");
    bool terminalReversible = false;
    // The limit applies only to a ticket with recorded card sales and a positive card part. An
    // amount equal to what is left passes: 45.00 against 45.00 goes on, 45.01 is refused.
    if (ticket) {
        const sales::CardSaleRemaining sales = sales::cardSaleRemaining(db_, *ticket);
        if (sales.hasSales() && card.isPositive() && card > sales.total())
            return exceedsSale(card, sales.total());
        // Stays false for a card without a ticket, as there is no sale that a terminal could
        // reverse.
        terminalReversible = sales.coversOneTerminalRefund(card);
    }
    ordered_json out = ordered_json::object();
    out["ticketId"] = orNull(ticket);
    out["purchaseAmount"] = planned.purchase.dollars();
    out["legs"] = refundLegsJson(planned.legs);
    out["creditCardAmount"] = card.dollars();
    out["cashAmount"] = cash.dollars();
    out["terminalReversible"] = terminalReversible;
    // The payout member is present only when the ticket took an online deposit; otherwise the key
    // is missing, not null.
    if (tookDeposit)
        out["payout"] = payoutPreviewBlock(activeCustomPayoutMethods(db_), cash);
    return HttpResponse::json(200, out);
}

// Pays back the purchase, empties the card and switches it off. Within the transaction the order
// is replay, eligibility, plan, payout, terminal result, hold and session, and only then the
// writes.
HttpResponse GiftCardHandler::refund(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    // Unlike in adjust the reason is optional: a missing one stays empty and does not stop the
    // refund.
    const std::optional<std::string> reason = [&]() -> std::optional<std::string> {
        const auto text = body.optionalText("reason");
        return text ? std::optional<std::string>(trimmed(*text)) : std::nullopt;
    }();
    const std::optional<TerminalReversal> cardReversal = readTerminalReversal(body, "cardReversal");
    // Only a JSON true counts; the text "true" or the number 1 does not. The contains test comes
    // first because at throws on a missing key.
    const bool bookOnly = body.json().contains("bookOnly") && body.json().at("bookOnly") == true;
    const auto holdKey = cardReversalHoldKeyOf(request);
    const db::DateTime now = instantOf(clock_);

    return db_.transaction([&]() -> HttpResponse {
        // A commit repeated after its terminal refund was booked answers what that refund gave back.
        if (const auto replayed =
                stored_value::replayedGiftCardRefundAmount(db_, id, cardReversal ? cardReversal->merchantOrderNo
                                                                                 : std::optional<std::string>()))
            return HttpResponse::json(200, ordered_json{{"ok", true}, {"refunded", replayed->dollars()}, {"replay", true}});
        // Must follow the replay answer above: after a first refund the card is already empty and
        // switched off, so a repeat would be judged on that state.
        const auto eligibility = stored_value::checkGiftCardRefundEligibility(db_, canWriteSession_, id);
        if (const auto* refused = std::get_if<stored_value::GiftCardRefundRefused>(&eligibility))
            return refundRefused(*refused);
        const auto& allowed = std::get<stored_value::GiftCardRefundAllowed>(eligibility);
        const auto planned = planGiftCardRefund(db_, allowed);
        const auto& ticket = planned.ticketId;
        // Tested before any leg total is taken, because the legs of a failed plan are not to be
        // paid out.
        if (planned.capacityExceeded)
            return HttpResponse::error(409, "refund_capacity_exceeded");
        const bool tookDeposit = ticket && ticketTookOnlineDeposit(db_, *ticket);
        if (ticket && depositRefundProofPending(db_, *ticket))
            return refundConflictResponse("deposit_reversal_pending");
        // The cash part is needed first, as the choice of payout depends on it.
        const Money cash = stored_value::giftCardRefundLegTotal(planned.legs, "cash");
        const ResolvedRefundPayout payout =
            resolveRefundPayout(db_, body.json(), cardReversal.has_value(), tookDeposit, cash);
        if (payout.refusal)
            return refundConflictResponse(*payout.refusal);
        const Money card = stored_value::giftCardRefundLegTotal(planned.legs, "credit_card");
        // A card issued without a sale has no card part: a terminal result sent for it is refused
        // before any ticket matters, so no ticket (id 0) is asked for.
        if (const auto refusal = terminalRefundRefusal(
                db_, bookOnly, cardReversal, ordered_json{{"cardId", id}},
                "approved gift-card card refund refused: larger than what its card sale has left", logger_.get(), card,
                ticket.value_or(0))) {
            // A refusal with a card amount is answered with both figures, like the preview's; any
            // other carries just its code.
            if (refusal->cardAmount)
                return exceedsSale(*refusal->cardAmount, refusal->saleRemaining.value_or(Money()));
            return HttpResponse::error(409, refusal->code);
        }
        if (ticket) {
            try {
                // A terminal result can arrive as the card reversal or within the payout, and the
                // hold check has to know of either.
                CardReversalHolds::check(db_, cardReversal.has_value() || payout.payout.carriesTerminalResult(), holdKey,
                                         *ticket, actor, holdRequestDeviceId(request), logger_.get());
            } catch (const CardReversalInProgressException& e) {
                return e.toResponse();
            }
        }
        // The till session of a refund that pays back over a ticket (read before anything is written).
        const std::int64_t session = ticket ? sessions_(db_, now.toLocalTime()) : 0;

        db::GiftCardsCompanion change;
        // The balance is set to zero outright and the card switched off in the same update, so no
        // moment exists where it is empty but still active.
        change.balance = Money();
        change.active = false;
        change.updatedAt = now;
        change.version = allowed.card.version + 1;
        change.syncedToCloud = false;
        db_.giftCards().update(change, db::Where("id = ?", {id}));
        // The card's balance goes down row by row: the purchase, then each bonus of its sale.
        Money bonuses;
        // Summed before any row is written, because the purchase row must already state the
        // balance that the bonuses leave.
        for (const auto& promo : allowed.samePromos)
            bonuses += promo.amount;
        // Callers pass positive amounts and the minus sign is added here. Each row also names the
        // ledger row it reverses.
        const auto ledgerRow = [&](const char* type, Money amount, Money balanceAfter, std::int64_t reversed) {
            auto entry = db::GiftCardTransactionsCompanion::insert(id, type, -amount, balanceAfter, now);
            entry.reason = db::Value<std::string>(reason);
            entry.reversedTxnId = reversed;
            entry.staffId = actor;
            db_.giftCardTransactions().insert(entry);
        };
        // With a purchase of 100.00 and bonuses of 10.00 and 5.00, this row takes 100.00 and
        // leaves 15.00; the two void rows then leave 5.00 and 0.00.
        ledgerRow("refund", planned.purchase, bonuses, allowed.issue.id);
        Money left = bonuses;
        for (const auto& promo : allowed.samePromos) {
            // Subtracted before the row is written, since the row states the balance after itself.
            left -= promo.amount;
            ledgerRow("void", promo.amount, left, promo.id);
        }

        // A card issued without a sale skips this block: its card, ledger and audit rows are
        // written, but no money-back rows.
        if (ticket) {
            std::vector<GrossUpLeg> legs;
            for (const auto& leg : planned.legs)
                legs.push_back(GrossUpLeg{Money(), leg.amount, std::nullopt, leg.method, false});
            MoneyBackRows rows;
            rows.ticketId = *ticket;
            rows.kind = "gift_card";
            rows.actorStaffId = actor;
            rows.customerId = primaryCustomerOfTicket(db_, *ticket);
            // This and the legs and payout below are pointers to local values, so the rows must be
            // recorded before those go out of scope.
            rows.cardReversal = &cardReversal;
            rows.legs = &legs;
            rows.depositPaid = tookDeposit;
            rows.payout = &payout.payout;
            rows.time = now;
            rows.sessionId = session;
            recordMoneyBackRows(db_, rows);
            // The payout gets its own audit entry only where an online deposit made it a matter of
            // choice.
            if (tookDeposit)
                auditCardPayout(db_, payout.payout, actor, id, "giftCard", now, "gift_card_refund", *ticket);
        }

        const auto textOrNull = [](const std::optional<std::string>& v) {
            return v ? ordered_json(*v) : ordered_json(nullptr);
        };
        // The earlier balance and state come from the card as the eligibility check read it, not
        // from a fresh read, which would already show zero. Without a card reversal both order
        // numbers are written as null.
        auto audit = db::AuditLogCompanion::insert(
            "giftCard", id, "gift_card_refunded",
            ordered_json{{"balance", allowed.card.balance.dollars()}, {"active", allowed.card.active}}.dump(),
            ordered_json{{"balance", 0.0},
                         {"active", false},
                         {"legs", refundLegsJson(planned.legs)},
                         {"bookOnly", bookOnly},
                         {"reversalMerchantOrderNo", textOrNull(cardReversal ? cardReversal->merchantOrderNo : std::nullopt)},
                         {"origMerchantOrderNo", textOrNull(cardReversal ? cardReversal->origMerchantOrderNo : std::nullopt)}}
                .dump(),
            now);
        audit.actorStaffId = actor;
        audit.reason = db::Value<std::string>(reason);
        db_.auditLog().insert(audit);
        // Gives up the hold under the same key and ticket it was checked with, once all rows are
        // written.
        if (ticket)
            CardReversalHolds::releaseOnCommit(db_, holdKey, *ticket);
        // Reports the purchase alone: a card bought for 100.00 with 15.00 in bonuses answers 100,
        // because bonuses are voided and not paid out.
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"refunded", planned.purchase.dollars()}});
    });
}

} // namespace glimmerpad::network
