/*
 * Serves the time-off types over HTTP: listing the live rows in sort order, adding one, changing
 * its effect, colour or order, and retiring it by stamping deleted_at while the row stays. The
 * three writing routes check the manageStaff permission before they read the body or the database;
 * the listing asks for none. Retired rows still count when a type is added: one with the same name
 * is brought back under its old id instead of a second row being made.
 */
#include "core/staff/time_off_type_handler.h"

#include "core/booking/time_off_effects.h"
#include "core/database/app_database.h"
#include "core/database/tables/time_off_types_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_deps.h"
#include "core/staff/staff_records.h"

#include <QString>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Shared by the listing and the reply to a creation, so a client sees one shape for both; the
// ordered JSON keeps the keys in the order they are set here.
ordered_json typeToJson(const db::TimeOffType& t) {
    ordered_json out = ordered_json::object();
    out["id"] = t.id;
    out["name"] = t.name;
    out["color"] = t.color;
    out["sortOrder"] = t.sortOrder;
    out["isSystem"] = t.isSystem;
    out["effect"] = t.effect;
    return out;
}


// The match is exact, so "Unavailable" with a capital is refused.
bool isEffect(const std::string& effect) {
    return effect == booking::kTimeOffUnavailable || effect == booking::kTimeOffAvailable;
}

const char* kEffectMessage = "effect must be 'unavailable' or 'available'";

} // namespace

// Keeps references to what `deps` points at: both pointers must be set, and the database and token
// service must outlive this handler.
TimeOffTypeHandler::TimeOffTypeHandler(const RouteDeps& deps) : db_(*deps.database), tokens_(*deps.actionTokens) {}

void TimeOffTypeHandler::mount(Router& r) {
    // Binds a member function to this object and runs it inside guarded. The lambda holds a bare
    // `this`, so the handler must live as long as the router can call its routes.
    auto route = [this](HttpResponse (TimeOffTypeHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    r.get("/api/time-off-types", route(&TimeOffTypeHandler::list));
    r.post("/api/time-off-types", route(&TimeOffTypeHandler::create));
    r.patch("/api/time-off-types/<id>", route(&TimeOffTypeHandler::patch));
    r.del("/api/time-off-types/<id>", route(&TimeOffTypeHandler::remove));
}

HttpResponse TimeOffTypeHandler::list(HttpRequest&) {
    ordered_json out = ordered_json::array();
    for (const auto& t : db_.timeOffTypes().select(db::Where("deleted_at IS NULL"), "ORDER BY sort_order"))
        out.push_back(typeToJson(t));
    return HttpResponse::json(200, out);
}

HttpResponse TimeOffTypeHandler::create(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    // Trimming comes before both length checks, so a missing name and one of blanks alone end in
    // the same 400, and outer blanks don't count towards the 50.
    const QString name = QString::fromStdString(body.optionalText("name").value_or(std::string())).trimmed();
    if (name.isEmpty())
        return errorText(400, "name must be non-empty");
    // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji, takes
    // two of the 50.
    if (name.size() > 50)
        return errorText(400, "name must be <= 50 chars");
    const std::optional<std::string> effectGiven = body.optionalText("effect");
    const std::string color = body.optionalText("color").value_or("#A8B2C0");
    const std::string trimmedName = name.toStdString();
    const std::string deviceId = requestDeviceId(q);

    // The name check, the next sort order and the write share one transaction, so they rest on the
    // same state of the table.
    return db_.transaction([&] {
        // Only live names clash, whatever their ASCII case: "Vacation" is refused while "VACATION"
        // is live, but not once that one is retired.
        if (db_.timeOffTypes().countWhere(db::Where("deleted_at IS NULL AND lower(name) = lower(?)", {trimmedName})) > 0)
            return HttpResponse::error(409, "name_exists");
        const auto maxOrder = db_.selectValue("SELECT MAX(sort_order) FROM time_off_types WHERE deleted_at IS NULL");
        // MAX over no rows gives NULL, which falls back to -1, so the first type gets order 0;
        // with a highest live order of 4 the new one gets 5.
        const std::int64_t order =
            (maxOrder && std::holds_alternative<std::int64_t>(*maxOrder) ? std::get<std::int64_t>(*maxOrder) : -1) + 1;
        if (effectGiven && !isEffect(*effectGiven))
            body.refuse("effect", kEffectMessage);
        const std::string effect = effectGiven.value_or(booking::kTimeOffUnavailable);

        std::int64_t id = 0;
        // A retired type of this name is revived so that its id is kept. Colour and effect come
        // from this request or the defaults, not from the retired row, while isSystem is left as
        // it was.
        if (auto retired = db_.timeOffTypes().selectOne(db::Where("deleted_at IS NOT NULL AND lower(name) = lower(?)", {trimmedName}))) {
            db::TimeOffTypesCompanion revive;
            revive.name = trimmedName;
            revive.color = color;
            revive.sortOrder = order;
            revive.effect = effect;
            revive.deletedAt = db::Value<db::DateTime>::null();
            revive.deviceId = deviceId;
            // The revived row counts as a new version and is marked unsynced again.
            revive.version = retired->version + 1;
            revive.syncedToCloud = false;
            db_.timeOffTypes().update(revive, db::Where("id = ?", {retired->id}));
            id = retired->id;
        } else {
            auto row = db::TimeOffTypesCompanion::insert(trimmedName, db::DateTime::now());
            row.color = color;
            row.sortOrder = order;
            row.effect = effect;
            row.isSystem = false;
            row.deviceId = deviceId;
            id = db_.timeOffTypes().insert(row);
        }
        // Read back by id inside the transaction, so the reply shows the stored row, including
        // columns not set above. The row was written just before, hence no check for a missing
        // one.
        return HttpResponse::json(200, typeToJson(*db_.timeOffTypes().selectOne(db::Where("id = ?", {id}))));
    });
}

// Only fields present in the body are changed, and a name sent here is not read at all.
HttpResponse TimeOffTypeHandler::patch(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    db::TimeOffTypesCompanion change;
    // Presence is tested rather than a usable value, so an explicit null enters the branch and is
    // refused as a non-string instead of passing for "not given".
    if (body.state("effect") != JsonBody::State::absent) {
        const auto& value = body.json().at("effect");
        if (!value.is_string() || !isEffect(value.get<std::string>()))
            body.refuse("effect", kEffectMessage);
        const auto existing = db_.timeOffTypes().selectOne(db::Where("id = ?", {id}));
        // A system type keeps its effect, even when the request repeats the current one; its
        // colour and sort order can still be changed.
        if (existing && existing->isSystem)
            return HttpResponse::error(409, "system_time_off_type");
        change.effect = value.get<std::string>();
    }
    if (body.state("color") != JsonBody::State::absent)
        change.color = body.requiredText("color");
    if (body.state("sortOrder") != JsonBody::State::absent)
        change.sortOrder = body.requiredInt("sortOrder");
    change.deviceId = requestDeviceId(q);
    db_.timeOffTypes().update(change, db::Where("id = ?", {id}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

HttpResponse TimeOffTypeHandler::remove(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t id = pathId(q);
    const auto existing = db_.timeOffTypes().selectOne(db::Where("id = ?", {id}));
    if (!existing) {
        HttpResponse r;
        r.status = 404;
        r.body = "{}";
        return r;
    }
    // System types cannot be retired, just as their effect cannot be changed.
    if (existing->isSystem)
        return HttpResponse::error(409, "system_time_off_type");
    db::TimeOffTypesCompanion change;
    change.deletedAt = db::DateTime::now();
    change.deviceId = requestDeviceId(q);
    db_.timeOffTypes().update(change, db::Where("id = ?", {id}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

} // namespace glimmerpad::network
