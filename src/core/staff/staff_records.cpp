/*
 * Turns staff, role and category rows into the forms the staff routes work with, and writes their
 * audit rows. Role and category lookups take whole lists of ids and answer with maps, so a staff
 * list needs one query for each instead of one per person. The results of roleOf and the category
 * lookups then go into staffToJson, which reads nothing itself. idIn builds the id conditions for
 * these queries and must not be given an empty list.
 */
#include "core/staff/staff_records.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_service_categories_table.h"
#include "core/network/crypto/crypto.h"
#include "core/network/http/server_errors.h"

#include <QUrlQuery>

#include <charconv>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

// The result depends on the PIN text alone, which is what makes a lookup by digest possible. With
// any change here, digests already stored would no longer match.
std::string hashPin(std::string_view pin) { return sha256Hex(pin); }

db::Where idIn(const std::string& column, const std::vector<std::int64_t>& ids) {
    std::string condition = column + " IN (";
    std::vector<db::SqlValue> binds;
    binds.reserve(ids.size());
    for (std::int64_t id : ids) {
        // The still empty bind list marks the first id, so 4, 7 and 9 give "id IN (?, ?, ?)" with
        // the binds in the same order. The column name goes into the SQL as it is.
        condition += binds.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    return db::Where(condition + ")", std::move(binds));
}

// Ids without a stored role are simply absent from the map; roleOf turns that into a null pointer.
RoleMap roleMap(db::AppDatabase& db, const std::vector<std::optional<std::int64_t>>& roleIds) {
    std::set<std::int64_t> distinct;
    for (const auto& id : roleIds)
        if (id)
            distinct.insert(*id);
    RoleMap out;
    if (distinct.empty())
        return out;
    for (const auto& row : db.roles().select(idIn("id", {distinct.begin(), distinct.end()}))) {
        RoleInfo info;
        info.isOwner = row.isOwner;
        info.name = row.name;
        // An owner role's stored list is not even parsed, so its content can neither limit the
        // owner nor fail the call.
        const PermissionSet perms = row.isOwner ? PermissionSet::all() : permissionsFromJson(row.permissionsJson);
        for (Permission p : perms)
            info.perms.emplace_back(permissionWire(p));
        out.emplace(row.id, std::move(info));
    }
    return out;
}

// The pointer leads into the map, so the map has to outlive it; do not pass a temporary. Null
// means either no role id or a role that was not found.
const RoleInfo* roleOf(const RoleMap& roles, const std::optional<std::int64_t>& roleId) {
    if (!roleId)
        return nullptr;
    const auto it = roles.find(*roleId);
    return it == roles.end() ? nullptr : &it->second;
}

// Stored names that match no known permission are skipped, and a null role gives the empty set, so
// a missing role grants nothing.
PermissionSet permissionsOf(const RoleInfo* role) {
    PermissionSet set;
    if (role)
        for (const auto& name : role->perms)
            if (auto p = permissionFromWire(name))
                set.insert(*p);
    return set;
}

// Staff without rows get no entry rather than an empty list. resolveStaff reads a missing entry as
// "any category", so filling in empty lists would shut those people out of every service.
std::map<std::int64_t, std::vector<std::int64_t>> categoriesByStaff(db::AppDatabase& db,
                                                                   const std::vector<std::int64_t>& staffIds) {
    std::map<std::int64_t, std::vector<std::int64_t>> out;
    if (staffIds.empty())
        return out;
    for (const auto& row : db.staffServiceCategories().select(idIn("staff_id", staffIds)))
        out[row.staffId].push_back(row.categoryId);
    return out;
}

std::vector<std::int64_t> categoriesOf(db::AppDatabase& db, std::int64_t staffId) {
    std::vector<std::int64_t> ids;
    for (const auto& row : db.staffServiceCategories().select(db::Where("staff_id = ?", {staffId})))
        ids.push_back(row.categoryId);
    return ids;
}

ordered_json staffToJson(const db::StaffData& staff, const RoleInfo* role, const std::vector<std::int64_t>& categoryIds) {
    ordered_json out = ordered_json::object();
    out["id"] = staff.id;
    out["name"] = staff.name;
    // Unset optional values are written as an explicit null, so the member is present in every
    // object. The id is kept even when `role` is null.
    out["roleId"] = staff.roleId ? ordered_json(*staff.roleId) : ordered_json(nullptr);
    out["roleName"] = role ? role->name : std::string();
    out["isOwnerRole"] = role ? role->isOwner : false;
    // Needs array() for the missing role, since a default JSON value would be written as null
    // instead of [].
    out["permissions"] = role ? ordered_json(role->perms) : ordered_json::array();
    out["phone"] = staff.phone ? ordered_json(*staff.phone) : ordered_json(nullptr);
    out["email"] = staff.email ? ordered_json(*staff.email) : ordered_json(nullptr);
    out["defaultCommissionRate"] = staff.defaultCommissionRate;
    out["hourlyRate"] = staff.hourlyRate;
    out["commissionType"] = staff.commissionType;
    out["commissionFlat"] = staff.commissionFlat ? ordered_json(*staff.commissionFlat) : ordered_json(nullptr);
    out["isActive"] = staff.isActive;
    out["createdAt"] = isoLocalText(staff.createdAt);
    out["serviceCategoryIds"] = categoryIds;
    out["displayOrder"] = staff.displayOrder;
    out["bookingDepositRequired"] = staff.bookingDepositRequired;
    out["providesServices"] = staff.providesServices;
    return out;
}

std::string requestDeviceId(const HttpRequest& request) {
    // An empty device id is treated like a missing one.
    if (const auto* device = request.contextValue<std::string>("lanDeviceId"); device && !device->empty())
        return *device;
    return "primary";
}

// For "no state", pass ordered_json::object(): a default-constructed value would be stored as the
// text "null", not "{}".
std::int64_t writeStaffAudit(db::AppDatabase& db, const std::string& entityType, std::int64_t entityId,
                             const std::string& action, std::optional<std::int64_t> actor, const ordered_json& before,
                             const ordered_json& after, const std::string& deviceId, std::optional<std::string> reason) {
    auto row = db::AuditLogCompanion::insert(entityType, entityId, action, before.dump(), after.dump(), db::DateTime::now());
    row.actorStaffId = actor ? db::Value<std::int64_t>(*actor) : db::Value<std::int64_t>::null();
    row.reason = reason ? db::Value<std::string>(*reason) : db::Value<std::string>::null();
    row.deviceId = deviceId;
    return db.auditLog().insert(row);
}

HttpResponse errorText(int status, const std::string& text) {
    return HttpResponse::json(status, ordered_json{{"error", text}});
}

} // namespace glimmerpad::network
