/*
 * Hands a privileged action to the staff elevation runner, checking the role at the call.
 */
#include "features/settings/presentation/staff_admin_services.h"

namespace glimmerpad::settings {

QCoro::Task<bool> StaffAdminServices::withPrivilege(Permission permission, Action action) const {
    return staff::runElevated(can(permission), elevate, permission, std::move(action));
}

} // namespace glimmerpad::settings
