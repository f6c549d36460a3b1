/*
 * Maps a location to the permissions that open it and builds the redirect for a user who holds
 * none of them. routePermissionRedirect strips the query, finds the longest covering prefix, and
 * lets the location through on the first permission held.
 */
#include "app/router/route_permissions.h"

#include <QUrl>

namespace glimmerpad::router {

const std::vector<RoutePermissionRow>& routePermissionTable() {
    static const std::vector<RoutePermissionRow> table = {
        {QStringLiteral("/settings/permissions"), {Permission::manageRolesPermissions}},
        {QStringLiteral("/settings/device-role"), {Permission::switchDeviceRole}},
        {QStringLiteral("/settings/gift-cards"), {Permission::manageGiftCards}},
        {QStringLiteral("/settings/service-packages"), {Permission::managePackages}},
        {QStringLiteral("/settings/gift-certificates"), {Permission::managePackages}},
        {QStringLiteral("/settings/certificate-records"), {Permission::manageGiftCards}},
        {QStringLiteral("/settings/staff"), {Permission::manageStaff}},
        {QStringLiteral("/settings/time-clock"), {Permission::manageStaff}},
        // Its writes need manageStaff: the page opens with the right they need, not with one PIN a change.
        {QStringLiteral("/settings/time-off-types"), {Permission::manageStaff}},
        {QStringLiteral("/settings"), {Permission::accessSettings}},
        {QStringLiteral("/reports"), {Permission::accessReports, Permission::viewOwnReports}},
        {QStringLiteral("/card-transactions"), {Permission::accessCCtransaction}},
        {QStringLiteral("/appointments"), {Permission::accessAppointments}},
    };
    return table;
}

bool isWithinRouteScope(const QString& path, const QString& scope) {
    // The size test guards at(): it is read only when a character follows the scope.
    return path == scope || (path.startsWith(scope) && path.size() > scope.size() && path.at(scope.size()) == u'/');
}

std::optional<QString> routePermissionScope(const QString& path) {
    std::optional<QString> held;
    // The longest prefix wins whatever the row order: "/settings/staff/7" fits "/settings" and
    // "/settings/staff" and takes the latter, while "/settings/staff-hub" fits just "/settings".
    for (const RoutePermissionRow& row : routePermissionTable())
        if (isWithinRouteScope(path, row.prefix) && (!held || row.prefix.size() > held->size()))
            held = row.prefix;
    return held;
}

std::optional<std::vector<Permission>> requiredPermissionForPath(const QString& path) {
    const std::optional<QString> scope = routePermissionScope(path);
    if (!scope)
        return std::nullopt;
    for (const RoutePermissionRow& row : routePermissionTable())
        if (row.prefix == *scope)
            return row.permissions;
    return std::nullopt;
}

QString pathOfLocation(const QString& location) {
    return QUrl(location).path();
}

QString privilegeRequiredLocation(const QString& location, Permission permission) {
    // The location is encoded so that its own query stays inside "return":
    // "/reports?section=staff" becomes "%2Freports%3Fsection%3Dstaff". Left plain, an "&" in it
    // would end the value early.
    return QStringLiteral("/privilege-required?return=") + QString::fromLatin1(QUrl::toPercentEncoding(location))
           + QStringLiteral("&permission=") + QString::fromLatin1(permissionWire(permission));
}

std::optional<QString> routePermissionRedirect(const std::function<bool(Permission)>& can, const QString& location) {
    const QString path = pathOfLocation(location);
    // Without this exit, a table row covering the privilege page would redirect it to itself.
    if (path == u"/privilege-required")
        return std::nullopt;
    const auto required = requiredPermissionForPath(path);
    if (!required || required->empty())
        return std::nullopt;
    for (Permission p : *required)
        if (can(p))
            return std::nullopt;
    // front() is valid here because an empty list has already returned.
    return privilegeRequiredLocation(location, required->front());
}

} // namespace glimmerpad::router
