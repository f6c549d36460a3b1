#pragma once

// What every staff route of the primary shares: the PIN digest, the role lookup, the staff JSON
// object that every device reads, and the audit rows of staff and roles.
//
// The stored PIN digest never leaves the primary: the staff JSON object has no member for it, and
// nothing here writes a row's own JSON or text form (both carry every column) into a reply, an audit
// row or a log line.

#include "core/database/table_layer.h"
#include "core/database/tables/staff_table.h"
#include "core/models/permission.h"
#include "core/network/http/http_types.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The only form in which a PIN is stored or compared: SHA-256 of its UTF-8 bytes, 64 lower-case hex
// digits.
std::string hashPin(std::string_view pin);

struct RoleInfo {
    bool isOwner = false;
    std::string name;
    std::vector<std::string> perms;   // wire names: every permission for an owner role, else the stored list
};
using RoleMap = std::unordered_map<std::int64_t, RoleInfo>;

// The stored roles among the ids (nulls and repeats dropped), in one query; none read without ids.
// A stored list that is not JSON fails the caller.
RoleMap roleMap(db::AppDatabase& db, const std::vector<std::optional<std::int64_t>>& roleIds);
const RoleInfo* roleOf(const RoleMap& roles, const std::optional<std::int64_t>& roleId);
PermissionSet permissionsOf(const RoleInfo* role);

// Category ids of each staff member, in the order the database returns them; one query.
std::map<std::int64_t, std::vector<std::int64_t>> categoriesByStaff(db::AppDatabase& db,
                                                                   const std::vector<std::int64_t>& staffIds);
std::vector<std::int64_t> categoriesOf(db::AppDatabase& db, std::int64_t staffId);

// The staff JSON object: members in the order every device reads them.
nlohmann::ordered_json staffToJson(const db::StaffData& staff, const RoleInfo* role,
                                   const std::vector<std::int64_t>& categoryIds);

// "id IN (?, ?, ...)" over the values; the caller makes sure the list is not empty.
db::Where idIn(const std::string& column, const std::vector<std::int64_t>& ids);

// The device that made the request, as recorded in rows: the LAN session's device, else "primary".
std::string requestDeviceId(const HttpRequest& request);

// One audit_log row of a staff, role or PIN change; before and after as JSON text ("{}" for none).
std::int64_t writeStaffAudit(db::AppDatabase& db, const std::string& entityType, std::int64_t entityId,
                             const std::string& action, std::optional<std::int64_t> actor,
                             const nlohmann::ordered_json& before, const nlohmann::ordered_json& after,
                             const std::string& deviceId, std::optional<std::string> reason = std::nullopt);

// {"error": text} with the status: the refusals that carry a readable sentence.
HttpResponse errorText(int status, const std::string& text);

} // namespace glimmerpad::network
