#pragma once

#include "core/models/permission.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::router {
class PrivilegePrompt;
}

namespace glimmerpad::staff {

class PrivilegeGrant;
class StaffSessionService;

// A PIN elevation for a permission the signed-in role lacks, on the shared privilege dialog: its
// grant, none when it was refused or cancelled. `forRoute` binds it to a location, which ends it
// when left; empty: it lasts until its grant ends.
using PrivilegeElevation = std::function<QCoro::Task<std::optional<PrivilegeGrant>>(Permission, QString forRoute)>;

// The elevation over the device's session and the PIN prompt; none once the session is gone.
PrivilegeElevation privilegeElevation(StaffSessionService& session, router::PrivilegePrompt& prompt);

} // namespace glimmerpad::staff
