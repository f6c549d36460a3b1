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
#include "core/sales/idempotent_command.h"

#include <QString>

#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

template <class T>
ordered_json orNull(const std::optional<T>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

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
        o["orderNumber"] = found != orderNumbers.end() && found->second ? *found->second : *row.ticketId;
    } else {
        o["orderNumber"] = nullptr;
    }
    o["reversedTxnId"] = orNull(row.reversedTxnId);
    o["staffId"] = orNull(row.staffId);
    o["promoRuleId"] = orNull(row.promoRuleId);
    o["createdAt"] = isoLocalText(row.createdAt);
    return o;
}

bool includeInactive(const HttpRequest& request) {
    return queryValue(request, "includeInactive") == std::optional<std::string>("true");
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

GiftCardHandler::GiftCardHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow) {}

void GiftCardHandler::mount(Router& r) {
    using Route = HttpResponse (GiftCardHandler::*)(HttpRequest&);
    const auto read = [this](Route fn) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    const auto switchTo = [this](bool active) {
        return synced(Handler([this, active](HttpRequest& q) { return guarded(q, [&] { return setActive(q, active); }); }),
                      syncNow_);
    };
    r.get("/api/gift-cards", read(&GiftCardHandler::list));
    r.get("/api/gift-cards/<id>/transactions", read(&GiftCardHandler::transactions));
    r.patch("/api/gift-cards/<id>/deactivate", switchTo(false));
    r.patch("/api/gift-cards/<id>/activate", switchTo(true));
    r.post("/api/gift-cards/<id>/adjust", synced(Handler([this](HttpRequest& q) {
                                                     return guarded(q, [&] {
                                                         IdempotentCommandOptions options;
                                                         options.permission = Permission::manageGiftCards;
                                                         options.targetIds = {"gift_card:" + q.params.at(0)};
                                                         return runIdempotentCommand(
                                                             db_, tokens_, q, [this](HttpRequest& c) { return adjust(c); },
                                                             options);
                                                     });
                                                 }),
                                                 syncNow_));
    r.get("/api/gift-cards/by-id/<id>", read(&GiftCardHandler::byId));
    r.get("/api/gift-cards/<code>", read(&GiftCardHandler::byCode));
}

HttpResponse GiftCardHandler::list(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    std::string condition = includeInactive(request) ? "1 = 1" : "active = 1";
    std::vector<db::SqlValue> binds;
    const std::string search = trimmed(queryValue(request, "search").value_or(""));
    if (!search.empty()) {
        condition += " AND lower(code) LIKE ?";
        binds.emplace_back("%" + QString::fromStdString(search).toLower().toStdString() + "%");
    }
    ordered_json out = ordered_json::array();
    for (const auto& card : db_.giftCards().select(db::Where(condition, binds), "ORDER BY created_at DESC, id DESC"))
        out.push_back(cardJson(card, true));
    return HttpResponse::json(200, out);
}

HttpResponse GiftCardHandler::byId(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    const auto card = db_.giftCards().selectOne(db::Where("id = ?", {id}));
    if (!card)
        return HttpResponse::error(404, "not_found");
    return HttpResponse::json(200, cardJson(*card, true));
}

HttpResponse GiftCardHandler::byCode(HttpRequest& request) {
    const std::string code = percentDecoded(request.params.at(0));
    const auto card = includeInactive(request) ? db_.giftCards().selectOne(db::Where("code = ?", {code}), "LIMIT 1")
                                               : db_.giftCards().selectOne(db::Where("code = ? AND active = 1", {code}),
                                                                           "LIMIT 1");
    if (!card)
        return HttpResponse::json(404, ordered_json::object());
    return HttpResponse::json(200, cardJson(*card, false));
}

HttpResponse GiftCardHandler::transactions(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const auto rows = db_.giftCardTransactions().select(db::Where("gift_card_id = ?", {id}),
                                                         "ORDER BY created_at DESC, id DESC");
    std::set<std::int64_t> ticketIds;
    for (const auto& row : rows)
        if (row.ticketId)
            ticketIds.insert(*row.ticketId);
    std::map<std::int64_t, std::optional<std::int64_t>> orderNumbers;
    if (!ticketIds.empty()) {
        std::string marks;
        std::vector<db::SqlValue> binds;
        for (const std::int64_t ticketId : ticketIds) {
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

HttpResponse GiftCardHandler::setActive(HttpRequest& request, bool active) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    db::GiftCardsCompanion change;
    change.active = active;
    change.updatedAt = instantOf(clock_);
    db_.giftCards().update(change, db::Where("id = ?", {id}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

HttpResponse GiftCardHandler::adjust(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t id = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    const std::string reason = trimmed(body.state("reason") == JsonBody::State::present
                                           ? body.optionalText("reason", "reason_required").value_or("")
                                           : std::string());
    if (reason.empty())
        throw HttpError(400, "reason_required");
    if (body.state("amount") != JsonBody::State::present)
        throw HttpError(400, "amount_required");
    // Dollars to whole cents, half away from zero; not a finite number, or beyond a single amount: 400.
    const Money amount = body.money("amount");
    const db::DateTime now = instantOf(clock_);
    return db_.transaction([&] {
        const auto card = db_.giftCards().selectOne(db::Where("id = ?", {id}));
        if (!card)
            return HttpResponse::error(404, "not_found");
        const Money balance = card->balance + amount;
        if (balance.isNegative())
            return HttpResponse::error(400, "negative_balance");
        db::GiftCardsCompanion change;
        change.balance = balance;
        change.updatedAt = now;
        change.version = card->version + 1;
        change.syncedToCloud = false;
        db_.giftCards().update(change, db::Where("id = ?", {id}));
        auto entry = db::GiftCardTransactionsCompanion::insert(id, "adjust", amount, balance, now);
        entry.reason = reason;
        entry.staffId = actor;
        db_.giftCardTransactions().insert(entry);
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

} // namespace glimmerpad::network
