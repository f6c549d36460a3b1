#include "features/settings/presentation/staff_admin_services.h"

namespace glimmerpad::settings {

QCoro::Task<bool> StaffAdminServices::withPrivilege(Permission permission, Action action) const {
    if (can(permission)) {
        co_await action(staff::PrivilegeGrant());
        co_return true;
    }
    if (!elevate)
        co_return false;
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(permission, QString());
    if (!grant)
        co_return false;
    std::exception_ptr failure;
    try {
        co_await action(*grant);
    } catch (...) {
        failure = std::current_exception();
    }
    grant->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

} // namespace glimmerpad::settings
