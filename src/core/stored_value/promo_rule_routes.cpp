/*
 * Serves the HTTP routes that list, read, create, change and switch off gift card bonus rules.
 * Create and update pass their JSON body through one shared routine that checks it and gathers
 * just the columns to write, so both follow the same limits. Changes need the permission to manage
 * gift cards, which is checked before the body is read. Removing a rule is an update of its row,
 * so its id stays readable afterwards.
 */
#include "core/stored_value/promo_rule_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/gift_card_promo_rules_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// An open start or end is shown as null, so the member is present in each answer.
ordered_json instantOrNull(const std::optional<db::DateTime>& at) {
    return at ? ordered_json(isoLocalText(*at)) : ordered_json(nullptr);
}

// Used by the list and the lookup by id, which therefore show a rule in the same shape.
ordered_json ruleJson(const db::GiftCardPromoRule& rule) {
    ordered_json o = ordered_json::object();
    o["id"] = rule.id;
    o["name"] = rule.name;
    o["threshold"] = rule.threshold.dollars();
    o["bonus"] = rule.bonus.dollars();
    o["enabled"] = rule.enabled;
    o["startsAt"] = instantOrNull(rule.startsAt);
    o["endsAt"] = instantOrNull(rule.endsAt);
    o["createdAt"] = isoLocalText(rule.createdAt);
    return o;
}

// A positive amount within the single-amount bound; anything else (null, text, 0, beyond money) is `code`.
Money positiveAmount(const JsonBody& body, const std::string& key, const std::string& code) {
    // The type is tested before the conversion, so the text "5" is refused and not read as 5.
    if (body.state(key) != JsonBody::State::present || !body.json().at(key).is_number())
        throw HttpError(400, code);
    // The conversion can give no amount at all, so that is tested before the sign and the upper
    // bound. The bound itself is still accepted.
    const auto amount = Money::fromDollars(body.json().at(key).get<double>());
    if (!amount || !amount->isPositive() || *amount > kMaxSingleAmount)
        throw HttpError(400, code);
    return *amount;
}

// A start or end: absent (not written), null (none) or an ISO 8601 date-time.
std::optional<std::optional<db::DateTime>> instantMember(const JsonBody& body, const std::string& key) {
    // The outer optional says whether to write the column, the inner one what to write. On an
    // update, null thus clears a stored date while a missing member leaves it alone.
    switch (body.state(key)) {
    case JsonBody::State::absent: return std::nullopt;
    case JsonBody::State::null: return std::optional<db::DateTime>();
    case JsonBody::State::present: break;
    }
    const std::string text = body.optionalText(key).value_or("");
    // Accepts ISO date-times with or without milliseconds. Empty text does not parse, so it is
    // refused and not taken as no date.
    const QDateTime at = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!at.isValid())
        body.refuse(key);
    return std::optional<db::DateTime>(toDbTime(at));
}

// The columns a body writes: only its members, checked in the order name, threshold, bonus, dates.
db::GiftCardPromoRulesCompanion ruleChange(const JsonBody& body, bool creating) {
    db::GiftCardPromoRulesCompanion change;
    // A new rule must have a name. An update may leave it out, but a null or empty name is refused
    // there too, because null is not the same as absent.
    if (creating || body.state("name") != JsonBody::State::absent) {
        const auto& name = body.json().find("name");
        if (name == body.json().end() || !name->is_string() || name->get<std::string>().empty())
            throw HttpError(400, "name_required");
        change.name = name->get<std::string>();
    }
    // The same rule holds for both amounts: required on create, optional on update, and null
    // refused in either case.
    if (creating || body.state("threshold") != JsonBody::State::absent)
        change.threshold = positiveAmount(body, "threshold", "threshold_invalid");
    if (creating || body.state("bonus") != JsonBody::State::absent)
        change.bonus = positiveAmount(body, "bonus", "bonus_invalid");
    const auto startsAt = instantMember(body, "startsAt");
    const auto endsAt = instantMember(body, "endsAt");
    // Compared only when the body brings both dates and neither is null. The end must be later
    // than the start, so two equal dates are refused.
    if (startsAt && endsAt && *startsAt && *endsAt && !(**endsAt > **startsAt))
        throw HttpError(400, "date_range_invalid");
    if (startsAt)
        change.startsAt = *startsAt;
    if (endsAt)
        change.endsAt = *endsAt;
    // A new rule is on unless the body says otherwise; an update without this member leaves the
    // state as it is.
    if (const auto enabled = body.optionalBool("enabled"))
        change.enabled = *enabled;
    else if (creating)
        change.enabled = true;
    return change;
}

} // namespace

// The database and the action tokens are kept as references and must outlive the handler; without
// a clock in deps the system clock is used.
GiftCardPromoRuleHandler::GiftCardPromoRuleHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()) {}

void GiftCardPromoRuleHandler::mount(Router& r) {
    using Route = HttpResponse (GiftCardPromoRuleHandler::*)(HttpRequest&);
    // Wraps a member function so that it runs inside guarded. The lambda captures this, so the
    // handler must outlive the routes.
    const auto route = [this](Route fn) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    r.get("/api/gift-card-promo-rules", route(&GiftCardPromoRuleHandler::list));
    r.get("/api/gift-card-promo-rules/<id>", route(&GiftCardPromoRuleHandler::byId));
    r.post("/api/gift-card-promo-rules", route(&GiftCardPromoRuleHandler::create));
    r.patch("/api/gift-card-promo-rules/<id>", route(&GiftCardPromoRuleHandler::update));
    r.del("/api/gift-card-promo-rules/<id>", route(&GiftCardPromoRuleHandler::remove));
}

HttpResponse GiftCardPromoRuleHandler::list(HttpRequest& request) {
    const bool activeOnly = queryValue(request, "activeOnly") == std::optional<std::string>("true");
    // Converted to the stored form in seconds so that it can be compared directly with the date
    // columns.
    const std::int64_t now = instantOf(clock_).storedSeconds();
    // The start counts as active and the end does not: a rule from second 100 to second 200 is
    // listed at 100 and at 199, but not at 200. A null date leaves that side open. The current
    // time is bound twice, once for each side.
    const auto rules =
        activeOnly ? db_.giftCardPromoRules().select(
                         db::Where("enabled = 1 AND (starts_at IS NULL OR starts_at <= ?) AND (ends_at IS NULL OR ends_at > ?)",
                                   {now, now}),
                         "ORDER BY id")
                   : db_.giftCardPromoRules().selectAll("ORDER BY id");
    ordered_json out = ordered_json::array();
    for (const auto& rule : rules)
        out.push_back(ruleJson(rule));
    return HttpResponse::json(200, out);
}

// A path id that is not valid answers 404 just like an unknown one.
HttpResponse GiftCardPromoRuleHandler::byId(HttpRequest& request) {
    const auto id = pathIdIfValid(request);
    const auto rule = id ? db_.giftCardPromoRules().selectOne(db::Where("id = ?", {*id})) : std::nullopt;
    if (!rule)
        return HttpResponse::error(404, "not_found");
    return HttpResponse::json(200, ruleJson(*rule));
}

HttpResponse GiftCardPromoRuleHandler::create(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const JsonBody body = JsonBody::parseObject(request.body);
    auto row = ruleChange(body, true);
    // The creation time comes from the clock; a createdAt in the body is ignored, as ruleChange
    // does not read it.
    row.createdAt = instantOf(clock_);
    const std::int64_t id = db_.giftCardPromoRules().insert(row);
    ordered_json out = ordered_json::object();
    out["id"] = id;
    out["ok"] = true;
    return HttpResponse::json(200, out);
}

HttpResponse GiftCardPromoRuleHandler::update(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const auto id = pathIdIfValid(request);
    // Checked before the body is parsed, so an unknown rule answers 404 even when the body is
    // faulty.
    if (!id || !db_.giftCardPromoRules().selectOne(db::Where("id = ?", {*id})))
        return HttpResponse::error(404, "not_found");
    const JsonBody body = JsonBody::parseObject(request.body);
    const auto change = ruleChange(body, false);
    // A body with none of the known members yields no columns, so there is nothing to update, and
    // the request still succeeds.
    if (!change.toColumns().empty())
        db_.giftCardPromoRules().update(change, db::Where("id = ?", {*id}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

// Switches the rule off and keeps its row: the full list still shows it, while the list of active
// rules drops it. Removing it again succeeds with the same answer.
HttpResponse GiftCardPromoRuleHandler::remove(HttpRequest& request) {
    requirePermission(request, Permission::manageGiftCards, tokens_);
    const auto id = pathIdIfValid(request);
    if (!id || !db_.giftCardPromoRules().selectOne(db::Where("id = ?", {*id})))
        return HttpResponse::error(404, "not_found");
    db::GiftCardPromoRulesCompanion change;
    change.enabled = false;
    // Marks the row as not yet synced, since its state has just changed.
    change.syncedToCloud = false;
    db_.giftCardPromoRules().update(change, db::Where("id = ?", {*id}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

} // namespace glimmerpad::network
