/*
 * Connects code that needs an elevation to the PIN prompt: privilegeElevation returns a function
 * that starts elevateOn, which runs askPrivilege with the prompt as its way of asking, and
 * DialogPrivilegePrompt hands a prompt request to the shared dialog. The session is held weakly
 * and may go first, while the prompt and the dialog are held by plain pointer or reference and
 * must outlive their users.
 */
#include "features/staff/presentation/privilege_elevation.h"

#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_dialog_view_model.h"
#include "shared/boot/privilege_prompt.h"

#include <QPointer>

namespace glimmerpad::staff {

namespace {

// A coroutine of its own, with its inputs by value: the function that starts it may go first.
QCoro::Task<std::optional<PrivilegeGrant>> elevateOn(QPointer<StaffSessionService> session,
                                                     router::PrivilegePrompt* prompt, Permission permission,
                                                     QString forRoute) {
    if (!session)
        co_return std::nullopt;
    // The prompt takes no permission set, so the lambda drops it; the set passed below is empty
    // and nothing is lost.
    const PrivilegeAsk ask = [prompt](Permission p, PermissionSet, QString route) {
        return prompt->ask(p, std::move(route), router::PromptMode::elevate);
    };
    const PermissionSet none;
    co_return co_await askPrivilege(*session, ask, permission, none, std::move(forRoute));
}

} // namespace

PrivilegeElevation privilegeElevation(StaffSessionService& session, router::PrivilegePrompt& prompt) {
    QPointer<StaffSessionService> who = &session;
    router::PrivilegePrompt* asking = &prompt;
    return [who, asking](Permission permission, QString forRoute) {
        return elevateOn(who, asking, permission, std::move(forRoute));
    };
}

QCoro::Task<bool> DialogPrivilegePrompt::ask(Permission permission, QString forRoute, router::PromptMode mode) {
    return dialog_.ask(permission, {}, std::move(forRoute), mode == router::PromptMode::reauthenticate);
}

} // namespace glimmerpad::staff
