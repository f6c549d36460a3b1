/*
 * Serves the store's services: listing, creating, editing, turning on and off, and ordering them.
 * Each write asks for accessSettings first, and its route is wrapped in synced with syncNow_,
 * which the list route is not. Create and update share the price type, category and deposit
 * checks; update runs them on the stored row merged with what was sent. Turning off a service, or
 * its required deposit, also calls ensureScopeKeepsSelection in the same transaction as the write.
 * List and create both build their replies with hydrateMany, so a service has the same JSON form
 * in each.
 */
#include "core/catalogue/service_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/categories_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/catalogue/catalog_rules.h"
#include "core/settings/deposit_rules.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/request_values.h"

#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// An absent mode, a null and a value of another type all come back empty. A caller that must tell
// a null from an absent member has to ask the body itself, as update does.
std::optional<std::string> depositMode(const nlohmann::json& body) {
    auto it = body.find("bookingDepositMode");
    return it != body.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

std::optional<std::int64_t> depositValue(const nlohmann::json& body) {
    auto it = body.find("bookingDepositValue");
    return it != body.end() && it->is_number() ? std::optional(truncatedInteger(*it)) : std::nullopt;
}

// The deposit of one service: its own amount, and no deposit on a service whose price the desk sets.
void checkServiceDeposit(const std::optional<std::string>& mode, const std::string& priceType, bool required,
                         const std::optional<std::int64_t>& value) {
    // The amount is tested even when no deposit is required, so a bad mode and value pair cannot
    // be stored for later by leaving the flag off.
    if (auto refusal = validateDepositAmount(mode, value))
        throw DepositConfigException(std::move(*refusal));
    // A required deposit with price type "open" is refused; the same price type without the
    // requirement passes.
    if (required && priceType != "fixed")
        throw DepositConfigException({"deposit_service_unpriced", "bookingDepositRequired"});
}

// A null is refused too, since it is not a boolean; only an absent member passes untested.
void checkAddOnPromptType(const nlohmann::json& body) {
    auto it = body.find("addOnAutoPrompt");
    if (it != body.end() && !it->is_boolean())
        throw HttpError(400, "invalid_add_on_auto_prompt", {{"field", "addOnAutoPrompt"}});
}

// An unknown category and one of another type, such as "product", get the same error.
void requireServiceCategory(db::AppDatabase& db, std::int64_t categoryId) {
    const auto category = db.categories().selectOne(db::Where("id = ?", {categoryId}));
    if (!category || category->type != "service")
        throw HttpError(400, "invalid_category");
}

} // namespace

ServiceHandler::ServiceHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), syncNow_(deps.syncNow) {}

void ServiceHandler::mount(Router& r) {
    // Turns a member function into a route handler. It uses depositGuarded where the other
    // catalogue handlers use guarded, as the checks here throw DepositConfigException besides
    // HttpError. The handler holds a pointer to this object, which must outlive it.
    auto route = [this](HttpResponse (ServiceHandler::*op)(HttpRequest&)) {
        return Handler([this, op](HttpRequest& q) { return depositGuarded(q, [&] { return (this->*op)(q); }); });
    };
    r.get("/api/services", route(&ServiceHandler::list));
    r.post("/api/services", synced(route(&ServiceHandler::create), syncNow_));
    // The path also fits the "<id>" pattern of the next route, with "reorder" as the id. Keep it
    // registered first, in case the router takes the first match.
    r.patch("/api/services/reorder", synced(route(&ServiceHandler::reorder), syncNow_));
    r.patch("/api/services/<id>", synced(route(&ServiceHandler::update), syncNow_));
    r.del("/api/services/<id>", synced(route(&ServiceHandler::deactivate), syncNow_));
    r.post("/api/services/<id>/activate", synced(route(&ServiceHandler::activate), syncNow_));
}

// Adds the category names with one query for the whole list instead of one per service: 40
// services in 3 categories make one lookup with 3 binds. The result keeps the order of the rows.
// The early return for no rows also avoids an empty IN list.
ordered_json ServiceHandler::hydrateMany(const std::vector<db::Service>& rows) {
    ordered_json out = ordered_json::array();
    if (rows.empty())
        return out;
    std::set<std::int64_t> categoryIds;
    for (const auto& s : rows)
        categoryIds.insert(s.categoryId);
    std::string placeholders;
    std::vector<db::SqlValue> binds;
    for (auto id : categoryIds) {
        placeholders += placeholders.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    std::map<std::int64_t, db::Category> categories;
    for (auto& c : db_.categories().select(db::Where("id IN (" + placeholders + ")", std::move(binds))))
        categories.emplace(c.id, std::move(c));

    for (const auto& s : rows) {
        // A service whose category row is not found is still listed, with its categoryId and null
        // for both category names.
        const auto category = categories.find(s.categoryId);
        const bool known = category != categories.end();
        ordered_json extraTimes = ordered_json::array();
        for (const auto& segment : db::decodeExtraTimes(s.extraTimesJson))
            extraTimes.push_back(
                {{"kind", db::extraTimeKindName(segment.kind)}, {"durationMinutes", segment.durationMinutes}});
        ordered_json j;
        j["id"] = s.id;
        j["name"] = s.name;
        j["nameAlt"] = nullable(s.nameAlt);
        j["price"] = s.price;
        j["categoryId"] = s.categoryId;
        j["categoryName"] = known ? ordered_json(category->second.name) : ordered_json(nullptr);
        j["categoryNameAlt"] = known ? nullable(category->second.nameAlt) : ordered_json(nullptr);
        j["estimatedMinutes"] = s.estimatedMinutes;
        j["durationMinutes"] = s.durationMinutes;
        j["defaultCommissionRate"] = s.defaultCommissionRate;
        j["commissionType"] = s.commissionType;
        j["commissionFlat"] = nullable(s.commissionFlat);
        j["isActive"] = s.isActive;
        j["sortOrder"] = s.sortOrder;
        j["extraTimes"] = std::move(extraTimes);
        j["priceType"] = s.priceType;
        j["bookingDepositRequired"] = s.bookingDepositRequired;
        j["bookingDepositMode"] = nullable(s.bookingDepositMode);
        j["bookingDepositValue"] = nullable(s.bookingDepositValue);
        j["addOnAutoPrompt"] = s.addOnAutoPrompt;
        out.push_back(std::move(j));
    }
    return out;
}

HttpResponse ServiceHandler::list(HttpRequest& q) {
    db::Where where = db::Where::all();
    if (const auto categoryId = queryInt(q, "categoryId"))
        where = where && db::Where("category_id = ?", {*categoryId});
    // Only the exact text "true" lifts the filter; "1" or "TRUE" still hides inactive services.
    // With categoryId=3 alone, the query asks for category 3 and active rows.
    if (queryValue(q, "includeInactive") != "true")
        where = where && db::Where("is_active = 1");
    return HttpResponse::json(200, hydrateMany(db_.services().select(where, "ORDER BY sort_order, id")));
}

HttpResponse ServiceHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t categoryId = body.requiredId("categoryId");
    requireServiceCategory(db_, categoryId);
    // Without a price type the service is "fixed", so a required deposit is allowed by default.
    const std::string priceType = body.optionalText("priceType").value_or("fixed");
    requirePriceType(priceType);
    checkAddOnPromptType(body.json());
    checkDepositFlagTypes(body.json(), true);
    const bool required = body.optionalBool("bookingDepositRequired").value_or(false);
    checkServiceDeposit(depositMode(body.json()), priceType, required, depositValue(body.json()));

    // The body is read in full into options and locals before createServiceRow is called, so a bad
    // member further down is refused while nothing has been written.
    db::ServiceRowOptions options;
    options.priceType = priceType;
    options.extraTimes = readExtraTimes(body, "extraTimes").value_or(std::vector<db::ExtraTimeSegment>{});
    options.defaultCommissionRate = body.optionalNumber("defaultCommissionRate");
    options.commissionType = body.optionalText("commissionType");
    options.commissionFlat = optionalDollarsOf(body.optionalMoney("commissionFlat"));
    options.depositRequired = required;
    options.depositMode = depositMode(body.json());
    options.depositValue = depositValue(body.json());
    options.addOnAutoPrompt = body.optionalBool("addOnAutoPrompt").value_or(false);
    const std::string name = body.requiredText("name");
    const auto nameAlt = body.optionalText("nameAlt");
    const double price = catalogPrice(body);
    const auto estimated = body.optionalInt("estimatedMinutes");
    const auto duration = body.optionalInt("durationMinutes");

    const std::int64_t id = db::createServiceRow(db_, categoryId, name, nameAlt, price, duration, estimated, options);
    // The row is read back so that the reply shows what was stored, not what was sent. If it were
    // not found, at(0) would throw instead of reading past the end.
    const auto rows = db_.services().select(db::Where("id = ?", {id}));
    return HttpResponse::json(201, hydrateMany(rows).at(0));
}

HttpResponse ServiceHandler::update(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    const auto existing = db_.services().selectOne(db::Where("id = ?", {id}));
    if (!existing)
        throw HttpError(404, "not_found");
    const JsonBody body = JsonBody::parseObject(q.body);

    // Holds only the columns to write; those left unset keep their stored values. The locals
    // beside it start from the stored row and take on what was sent, because the checks need the
    // state after the edit.
    db::ServicesCompanion change;
    std::string priceType = existing->priceType;
    if (sentInBody(body, "priceType")) {
        priceType = body.requiredText("priceType");
        requirePriceType(priceType);
        change.priceType = priceType;
    }
    checkAddOnPromptType(body.json());
    if (sentInBody(body, "categoryId")) {
        const std::int64_t categoryId = body.requiredId("categoryId");
        requireServiceCategory(db_, categoryId);
        change.categoryId = categoryId;
    }
    std::optional<std::string> extraTimesJson = existing->extraTimesJson;
    if (sentInBody(body, "extraTimes")) {
        const auto segments = readExtraTimes(body, "extraTimes");
        // The dereference below relies on refuse not returning.
        if (!segments)
            body.refuse("extraTimes");
        extraTimesJson = db::encodeExtraTimes(*segments);
        change.extraTimesJson = db::Value<std::string>(extraTimesJson);
    }
    // The two block columns are derived from the estimate, the duration and the extra times, so a
    // change to one of these recomputes both. If only estimatedMinutes is sent, the stored
    // duration and extra times fill in the rest, and the estimate and both block columns are
    // written.
    if (sentInBody(body, "estimatedMinutes") || sentInBody(body, "durationMinutes") || sentInBody(body, "extraTimes")) {
        std::int64_t estimated = existing->estimatedMinutes;
        if (sentInBody(body, "estimatedMinutes")) {
            estimated = body.requiredInt("estimatedMinutes");
            change.estimatedMinutes = estimated;
        }
        // Read for the block only: an edit never writes the duration.
        const std::int64_t duration =
            sentInBody(body, "durationMinutes") ? body.requiredInt("durationMinutes") : existing->durationMinutes;
        const db::ApptBlock block = db::computeApptBlock(db::resolveBaseDur(duration, estimated), extraTimesJson);
        change.totalBlockMinutes = block.totalBlockMin();
        change.strictBlockMinutes = block.strictBlockMin();
    }
    checkDepositFlagTypes(body.json(), true);
    const bool required = sentInBody(body, "bookingDepositRequired") ? body.requiredBool("bookingDepositRequired")
                                                                     : existing->bookingDepositRequired;
    // Mode and value may be emptied, so being present is what counts: a null is not absent,
    // depositMode reads it as empty, and that empty value replaces the stored one.
    const bool modeSent = body.state("bookingDepositMode") != JsonBody::State::absent;
    const bool valueSent = body.state("bookingDepositValue") != JsonBody::State::absent;
    const auto mode = modeSent ? depositMode(body.json()) : existing->bookingDepositMode;
    const auto value = valueSent ? depositValue(body.json()) : existing->bookingDepositValue;
    // Runs on the merged values, so one member can clash with a stored one: sending only price
    // type "open" is refused while the stored row requires a deposit. An edit that touches none of
    // the four skips the check, so a rename does not depend on the stored deposit.
    if (sentInBody(body, "bookingDepositRequired") || modeSent || valueSent || sentInBody(body, "priceType"))
        checkServiceDeposit(mode, priceType, required, value);
    if (sentInBody(body, "bookingDepositRequired"))
        change.bookingDepositRequired = required;
    if (modeSent)
        change.bookingDepositMode = db::Value<std::string>(mode);
    if (valueSent)
        change.bookingDepositValue = db::Value<std::int64_t>(value);

    if (sentInBody(body, "name"))
        change.name = body.requiredText("name");
    if (body.state("nameAlt") != JsonBody::State::absent)
        change.nameAlt = db::Value<std::string>(body.optionalText("nameAlt"));
    if (sentInBody(body, "price"))
        change.price = catalogPrice(body);
    if (sentInBody(body, "defaultCommissionRate"))
        change.defaultCommissionRate = body.requiredNumber("defaultCommissionRate");
    if (sentInBody(body, "commissionType"))
        change.commissionType = body.requiredText("commissionType");
    if (body.state("commissionFlat") != JsonBody::State::absent)
        change.commissionFlat = db::Value<double>(optionalDollarsOf(body.optionalMoney("commissionFlat")));
    if (sentInBody(body, "addOnAutoPrompt"))
        change.addOnAutoPrompt = body.requiredBool("addOnAutoPrompt");
    // The scope check runs after the update, so it sees the edited row, and in the same
    // transaction, so a throw from it undoes the edit. Its flag is true only when the deposit goes
    // from required to not required; a service that never required one gives false.
    db_.transaction([&] {
        db_.services().update(change, db::Where("id = ?", {id}));
        ensureScopeKeepsSelection(db_, existing->bookingDepositRequired && !required);
    });
    return okReply();
}

HttpResponse ServiceHandler::deactivate(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const std::int64_t id = pathId(q);
    db_.transaction([&] {
        // The old state has to be read before the update, which clears isActive. The flag below is
        // true only if the service was active and required a deposit; an unknown id or a service
        // already off gives false and still gets the ok reply.
        const auto existing = db_.services().selectOne(db::Where("id = ?", {id}));
        db::ServicesCompanion off;
        // The DELETE route only turns the service off. Its row stays, so activate can bring it
        // back.
        off.isActive = false;
        db_.services().update(off, db::Where("id = ?", {id}));
        ensureScopeKeepsSelection(db_, existing && existing->isActive && existing->bookingDepositRequired);
    });
    return okReply();
}

HttpResponse ServiceHandler::activate(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    db::ServicesCompanion on;
    on.isActive = true;
    // Writes the one column without reading the row first, so an unknown id also gets the ok
    // reply.
    db_.services().update(on, db::Where("id = ?", {pathId(q)}));
    return okReply();
}

HttpResponse ServiceHandler::reorder(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    // The arguments are evaluated before the call, so a body that readReorderBody refuses by
    // throwing stops the request before a position is written.
    writeSortOrders(db_, db_.services(), readReorderBody(q.body), db::DateTime::now());
    return okReply();
}

} // namespace glimmerpad::network
