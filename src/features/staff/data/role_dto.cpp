#include "features/staff/data/role_dto.h"

#include <algorithm>

namespace glimmerpad::staff {

namespace {

bool requiredBoolean(const models::Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        models::json::fail(key, "must be a boolean");
    return it->get<bool>();
}

} // namespace

RoleDto RoleDto::fromJson(const models::Json& object) {
    models::json::requireObject(object, "role");
    RoleDto role;
    role.id = models::json::integer(object, "id");
    role.name = models::json::text(object, "name");
    role.isSystem = requiredBoolean(object, "isSystem");
    role.isOwner = requiredBoolean(object, "isOwner");
    if (const auto it = object.find("permissions"); it != object.end() && it->is_array())
        for (const auto& entry : *it)
            if (entry.is_string()) {
                const std::string& name = entry.get_ref<const std::string&>();
                if (auto p = permissionFromWire(name))
                    role.permissions.insert(*p);
                else if (std::find(role.unknownPermissions.begin(), role.unknownPermissions.end(), name) ==
                         role.unknownPermissions.end())
                    role.unknownPermissions.push_back(name);
            }
    return role;
}

} // namespace glimmerpad::staff
