#pragma once

#include "core/models/permission.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::settings {

// The store's online booking deposit rule as the staff form's deposit card reads it.
struct StaffDepositRule {
    bool enabled = false;
    QString staffScope = QStringLiteral("all"); // "all" or "selected"
};

// What the staff administration screens are given besides every screen's services: who may do what,
// the PIN elevation for the rest, and the store settings they read.
struct StaffAdminServices {
    ScreenServices screen;
    // Whether the signed-in member's role holds the permission (elevations do not count).
    std::function<bool(Permission)> holds;
    // A PIN elevation; none: nobody can approve on this device.
    staff::PrivilegeElevation elevate;
    // The store's commission mode ("staff_rate" or "service_rate"); none while it loads or failed.
    std::function<std::optional<QString>()> commissionMode;
    // Whether the appointment module is on; true while unknown.
    std::function<bool()> appointmentsEnabled;
    // The deposit rule; none while unknown.
    std::function<std::optional<StaffDepositRule>()> depositRule;
    // The store's opening and closing minutes on a date (holidays applied), without waiting; none
    // while the profile is not read, or on a closed day.
    std::function<std::optional<std::pair<int, int>>(QDate)> storeHoursOn;

    bool can(Permission permission) const { return holds && holds(permission); }
    // Runs the action at once (with an empty grant) when the role holds the permission; otherwise
    // after a PIN that holds it, inside its grant, which ends when the action has ended (also when it
    // threw, the failure passing on). False when the PIN was refused: the action did not run.
    using Action = std::function<QCoro::Task<>(staff::PrivilegeGrant)>;
    QCoro::Task<bool> withPrivilege(Permission permission, Action action) const;
};

// The action scope of a grant, for a repository's requests.
inline std::optional<std::string> scopeOf(const staff::PrivilegeGrant& grant) { return grant.token(); }

} // namespace glimmerpad::settings
