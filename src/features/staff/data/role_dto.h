#pragma once

#include "shared/models/json_read.h"
#include "shared/models/permission.h"

#include <QString>

#include <cstdint>

namespace glimmerpad::staff {

// A role as the devices see it: a named set of permissions.
struct RoleDto {
    std::int64_t id = 0;
    QString name;
    bool isSystem = false; // a built-in role
    bool isOwner = false;  // the owner role
    PermissionSet permissions;

    // "id" an integer, "name" a text, "isSystem" and "isOwner" booleans (missing or mistyped:
    // models::JsonDecodeError); "permissions" an array or absent, of which only known wire names count.
    static RoleDto fromJson(const models::Json& object);

    bool operator==(const RoleDto&) const = default;
};

} // namespace glimmerpad::staff
