/*
 * Decodes a role from JSON and splits its permission names into those this device knows and those
 * it must carry along unread.
 */
#include "features/staff/data/role_dto.h"

#include <algorithm>

namespace glimmerpad::staff {

namespace {

bool requiredBoolean(models::JsonView object, const char* key) {
    // A missing key and a wrong type end in the same error. fail() has to throw, since the value
    // is dereferenced right after.
    const auto it = object.find(key);
    if (!it || !it->isBoolean())
        models::json::fail(key, "must be a boolean");
    return it->asBool();
}

} // namespace

RoleDto RoleDto::fromJson(models::JsonView object) {
    models::json::requireObject(object, "role");
    RoleDto role;
    role.id = models::json::integer(object, "id");
    role.name = models::json::text(object, "name");
    role.isSystem = requiredBoolean(object, "isSystem");
    role.isOwner = requiredBoolean(object, "isOwner");
    if (const auto it = object.find("permissions"); it && it->isList())
        for (const models::JsonView entry : it->elements())
            if (entry.isText()) {
                const std::string name(entry.asText());
                if (auto p = permissionFromWire(name))
                    role.permissions.insert(*p);
                else if (std::find(role.unknownPermissions.begin(), role.unknownPermissions.end(), name) ==
                         role.unknownPermissions.end())
                    role.unknownPermissions.push_back(name);
            }
    return role;
}

} // namespace glimmerpad::staff
