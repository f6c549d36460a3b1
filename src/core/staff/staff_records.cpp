#include "core/staff/staff_records.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_service_categories_table.h"
#include "core/network/crypto/crypto.h"
#include "core/network/http/server_errors.h"

#include <QUrlQuery>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

std::string hashPin(std::string_view pin) { return sha256Hex(pin); }

db::Where idIn(const std::string& column, const std::vector<std::int64_t>& ids) {
    std::string condition = column + " IN (";
    std::vector<db::SqlValue> binds;
    binds.reserve(ids.size());
    for (std::int64_t id : ids) {
        condition += binds.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    return db::Where(condition + ")", std::move(binds));
}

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
        const PermissionSet perms = row.isOwner ? PermissionSet::all() : permissionsFromJson(row.permissionsJson);
        for (Permission p : perms)
            info.perms.emplace_back(permissionWire(p));
        out.emplace(row.id, std::move(info));
    }
    return out;
}

const RoleInfo* roleOf(const RoleMap& roles, const std::optional<std::int64_t>& roleId) {
    if (!roleId)
        return nullptr;
    const auto it = roles.find(*roleId);
    return it == roles.end() ? nullptr : &it->second;
}

PermissionSet permissionsOf(const RoleInfo* role) {
    PermissionSet set;
    if (role)
        for (const auto& name : role->perms)
            if (auto p = permissionFromWire(name))
                set.insert(*p);
    return set;
}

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
    out["roleId"] = staff.roleId ? ordered_json(*staff.roleId) : ordered_json(nullptr);
    out["roleName"] = role ? role->name : std::string();
    out["isOwnerRole"] = role ? role->isOwner : false;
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

QDateTime toLocalDateTime(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

db::DateTime toDbTime(const QDateTime& at) { return db::DateTime::fromMsSinceEpoch(at.toMSecsSinceEpoch()); }

std::string isoLocalText(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(at.time_since_epoch()).count();
    auto sub = micros % 1000;
    if (sub < 0)
        sub += 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch((micros - sub) / 1000, Qt::LocalTime);
    std::string text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    if (sub != 0) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(sub));
        text += digits;
    }
    return text;
}

bool isoLocalDigits(const db::DateTime& at, char (&text)[23]) {
    // Every instant of a ticket list passes here: QDateTime's formatter costs tens of thousands of
    // instructions a call, the C library's local time and fixed-width digits a fraction of that, with
    // the same fields from the same time zone rules.
    const std::int64_t ms = at.msSinceEpoch();
    std::int64_t seconds = ms / 1000;
    std::int64_t milli = ms % 1000;
    if (milli < 0) {
        milli += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local) || local.tm_year < 1000 - 1900 || local.tm_year > 9999 - 1900 || local.tm_sec >= 60)
        return false;
    const auto put = [&text](std::size_t at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, local.tm_year + 1900, 4);
    text[4] = '-';
    put(5, local.tm_mon + 1, 2);
    text[7] = '-';
    put(8, local.tm_mday, 2);
    text[10] = 'T';
    put(11, local.tm_hour, 2);
    text[13] = ':';
    put(14, local.tm_min, 2);
    text[16] = ':';
    put(17, local.tm_sec, 2);
    text[19] = '.';
    put(20, static_cast<int>(milli), 3);
    return true;
}

std::string isoLocalText(const db::DateTime& at) {
    char text[23];
    if (isoLocalDigits(at, text))
        return std::string(text, sizeof text);
    // Years outside four digits, and a leap second, go through Qt.
    return QDateTime::fromMSecsSinceEpoch(at.msSinceEpoch(), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

std::string isoLocalText(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

std::string requestDeviceId(const HttpRequest& request) {
    if (const auto* device = request.contextValue<std::string>("lanDeviceId"); device && !device->empty())
        return *device;
    return "primary";
}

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
