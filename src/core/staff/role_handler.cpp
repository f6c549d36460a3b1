/*
 * Answers the HTTP requests that list, create, change and delete roles. The writing handlers check
 * the caller's permission before they look at the path or the body, then refuse bad input, and
 * only then open a transaction. In it the role row and its audit entry are written together, so
 * neither is kept without the other. Replies and audit entries share one JSON form of a role.
 */
#include "core/staff/role_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/roles_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/route_deps.h"
#include "core/staff/staff_records.h"

#include <algorithm>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// The role JSON object; its permissions sorted by character code, every permission for the owner role.
ordered_json roleToJson(const db::Role& role) {
    std::vector<std::string> names;
    // The owner role's stored list is not read at all, so it shows the full set even when the
    // column holds something else.
    for (Permission p : role.isOwner ? PermissionSet::all() : permissionsFromJson(role.permissionsJson))
        names.emplace_back(permissionWire(p));
    std::sort(names.begin(), names.end());
    ordered_json out = ordered_json::object();
    out["id"] = role.id;
    out["name"] = role.name;
    out["isSystem"] = role.isSystem;
    out["isOwner"] = role.isOwner;
    out["permissions"] = names;
    return out;
}

// Text of nothing but white space becomes empty, which the callers treat as a missing name. In "
// Front desk " the first kept index is 2 and the last 11, so 11 - 2 + 1 = 10 characters remain.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// The text entries of a list, sorted by character code; entries of another kind are dropped,
// repeated and unknown names are kept as sent.
std::vector<std::string> textEntriesSorted(const nlohmann::json& list) {
    std::vector<std::string> out;
    for (const auto& entry : list)
        if (entry.is_string())
            out.push_back(entry.get<std::string>());
    std::sort(out.begin(), out.end());
    return out;
}

// The body is an empty JSON object marked as JSON, so a client that parses replies can parse this
// one too.
HttpResponse notFoundRole() {
    HttpResponse r = HttpResponse::text(404, "{}");
    r.headers.set("Content-Type", "application/json");
    return r;
}

} // namespace

// The database and the token service are kept as references: both pointers must be set in deps,
// and both objects must outlive this handler.
RoleHandler::RoleHandler(const RouteDeps& deps)
    : db_(*deps.database), syncNow_(deps.syncNow), tokens_(*deps.actionTokens) {}

void RoleHandler::mount(Router& r) {
    // Turns a member function into a router handler. The lambda holds `this`, so the RoleHandler
    // must live as long as the router can call its routes.
    auto route = [this](HttpResponse (RoleHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    r.get("/api/roles", route(&RoleHandler::list));
    // Only the routes that change roles are wrapped with the sync callback; listing changes
    // nothing.
    r.post("/api/roles", synced(route(&RoleHandler::create), syncNow_));
    r.patch("/api/roles/<id>", synced(route(&RoleHandler::update), syncNow_));
    r.del("/api/roles/<id>", synced(route(&RoleHandler::remove), syncNow_));
}

HttpResponse RoleHandler::list(HttpRequest&) {
    ordered_json out = ordered_json::array();
    for (const auto& role : db_.roles().selectAll("ORDER BY id"))
        out.push_back(roleToJson(role));
    return HttpResponse::json(200, out);
}

HttpResponse RoleHandler::create(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::manageRolesPermissions, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    // A missing name and a blank one end in the same refusal.
    const std::string name = trimmed(body.optionalText("name").value_or(std::string()));
    if (name.empty())
        throw HttpError(400, "name_required");
    std::vector<std::string> permissions;
    // Without a list the role starts with no permissions, stored as "[]". A list of "b", 5, "a" is
    // stored as "a", "b".
    if (auto list = body.optionalArray("permissions"))
        permissions = textEntriesSorted(list->json());
    const std::string permissionsJson = ordered_json(permissions).dump();

    return db_.transaction([&] {
        auto row = db::RolesCompanion::insert(name);
        // Both flags are fixed here and not read from the body, so a request cannot create a
        // system or owner role, which remove() would then refuse to delete.
        row.isSystem = false;
        row.isOwner = false;
        row.permissionsJson = permissionsJson;
        row.deviceId = requestDeviceId(q);
        const std::int64_t id = db_.roles().insert(row);
        writeStaffAudit(db_, "role", id, "role_created", actor, ordered_json::object(),
                        ordered_json{{"name", name}, {"permissions", permissions}}, requestDeviceId(q));
        return HttpResponse::json(201, ordered_json{{"id", id}});
    });
}

HttpResponse RoleHandler::update(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::manageRolesPermissions, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto existing = db_.roles().selectOne(db::Where("id = ?", {id}));
    if (!existing)
        return notFoundRole();

    db::RolesCompanion change;
    // A name left out stays as it is; one that is sent must not be blank.
    if (body.state("name") != JsonBody::State::absent) {
        const std::string name = trimmed(body.requiredText("name"));
        if (name.empty())
            throw HttpError(400, "name_required");
        change.name = name;
    }
    // The owner role keeps every permission whatever is sent.
    if (!existing->isOwner && body.state("permissions") != JsonBody::State::absent)
        change.permissionsJson = ordered_json(textEntriesSorted(body.requiredArray("permissions").json())).dump();
    // Set even when the body names neither member, or only permissions for the owner role: such a
    // request still marks the row unsynced and leaves an audit entry.
    change.deviceId = requestDeviceId(q);
    change.syncedToCloud = false;

    return db_.transaction([&] {
        db_.roles().update(change, db::Where("id = ?", {id}));
        // Read again after the update, so that the audit entry shows the row as stored, including
        // the members this request left alone.
        const auto after = db_.roles().selectOne(db::Where("id = ?", {id}));
        writeStaffAudit(db_, "role", id, "role_updated", actor, roleToJson(*existing), roleToJson(*after),
                        requestDeviceId(q));
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

HttpResponse RoleHandler::remove(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::manageRolesPermissions, tokens_);
    const std::int64_t id = pathId(q);
    const auto existing = db_.roles().selectOne(db::Where("id = ?", {id}));
    if (!existing)
        return notFoundRole();
    // Checked before the holders are counted, so a system role that is also in use is reported as
    // "system_role".
    if (existing->isSystem || existing->isOwner)
        throw HttpError(409, "system_role");
    // The count has no filter on active staff: an inactive member's row also names the role and
    // would be left pointing at a deleted one. The number goes into the reply.
    const std::int64_t holders = db_.staff().countWhere(db::Where("role_id = ?", {id}));
    if (holders > 0)
        throw HttpError(409, "role_in_use", ordered_json{{"count", holders}});

    return db_.transaction([&] {
        db_.roles().deleteWhere(db::Where("id = ?", {id}));
        // The state before comes from the row read earlier, since the table no longer has it; the
        // state after is an empty object, the mirror image of create().
        writeStaffAudit(db_, "role", id, "role_deleted", actor, roleToJson(*existing), ordered_json::object(),
                        requestDeviceId(q));
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

} // namespace glimmerpad::network
