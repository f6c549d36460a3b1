#pragma once

#include "core/models/json_read.h"
#include "core/models/permission.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimmerpad::staff {

// A role as the devices see it: a named set of permissions.
struct RoleDto {
    std::int64_t id = 0;
    QString name;
    bool isSystem = false; // a built-in role
    bool isOwner = false;  // the owner role
    PermissionSet permissions;
    // The names in "permissions" that this device does not know (a newer primary's), in the order
    // read: a save sends them back, so an older device never takes them from a role.
    std::vector<std::string> unknownPermissions;

    // "id" an integer, "name" a text, "isSystem" and "isOwner" booleans (missing or mistyped:
    // models::JsonDecodeError); "permissions" an array or absent, of which text entries count.
    static RoleDto fromJson(models::JsonView object);

    // A role is its id: a renamed role or one with other permissions is still the same role.
    bool operator==(const RoleDto& other) const { return id == other.id; }
};

} // namespace glimmerpad::staff

template <> struct std::hash<glimmerpad::staff::RoleDto> {
    std::size_t operator()(const glimmerpad::staff::RoleDto& role) const noexcept {
        return std::hash<std::int64_t>{}(role.id);
    }
};
