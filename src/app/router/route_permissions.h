#pragma once

#include "core/models/permission.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::router {

// Which screens need which permission: a path prefix and the permissions that open it, any one of
// them being enough. The first permission of a row is the one a PIN is asked for.
struct RoutePermissionRow {
    QString prefix;
    std::vector<Permission> permissions;
};

// The rows in table order; a path that no prefix covers needs no permission.
const std::vector<RoutePermissionRow>& routePermissionTable();

// True when path equals scope or lies below it ("/settings/staff" is within "/settings", but
// "/settings-old" is not).
bool isWithinRouteScope(const QString& path, const QString& scope);

// The longest prefix of the table that covers the path, or none.
std::optional<QString> routePermissionScope(const QString& path);

// The permissions of that prefix, or none when nothing covers the path.
std::optional<std::vector<Permission>> requiredPermissionForPath(const QString& path);

// The page that asks for the PIN on behalf of a location: "/privilege-required?return=<location
// encoded>&permission=<wire name>".
QString privilegeRequiredLocation(const QString& location, Permission permission);

// None when the location opens for a staff member of whom `can` holds what it holds; otherwise the
// privilege page for the first permission the location's prefix names. The privilege page itself
// never redirects.
std::optional<QString> routePermissionRedirect(const std::function<bool(Permission)>& can, const QString& location);

// The path of a location text (no query, no fragment).
QString pathOfLocation(const QString& location);

} // namespace glimmerpad::router
