#include "features/staff/data/role_dto.h"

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
            if (entry.is_string())
                if (auto p = permissionFromWire(entry.get_ref<const std::string&>()))
                    role.permissions.insert(*p);
    return role;
}

} // namespace glimmerpad::staff
