#pragma once

#include "core/models/permission.h"
#include "shared/boot/privilege_prompt.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::staff {

class PrivilegeDialogViewModel;
class PrivilegeGrant;
class StaffSessionService;

// A PIN elevation for a permission the signed-in role lacks, on the shared privilege dialog: its
// grant, none when it was refused or cancelled. `forRoute` binds it to a location, which ends it
// when left; empty: it lasts until its grant ends.
using PrivilegeElevation = std::function<QCoro::Task<std::optional<PrivilegeGrant>>(Permission, QString forRoute)>;

// Runs the action at once (with an empty grant) when `held`, the signed-in role holding the
// permission; otherwise after a PIN that holds it, inside its grant, which ends when the action has
// ended (also when it threw, the failure passing on). False when no PIN granted it: the action did
// not run.
using ElevatedAction = std::function<QCoro::Task<>(PrivilegeGrant)>;
QCoro::Task<bool> runElevated(bool held, PrivilegeElevation elevate, Permission permission, ElevatedAction action);

// The elevation over the device's session and the PIN prompt; none once the session is gone.
PrivilegeElevation privilegeElevation(StaffSessionService& session, router::PrivilegePrompt& prompt);

// The router's and the API client's PIN prompt: the privilege dialog.
class DialogPrivilegePrompt final : public router::PrivilegePrompt {
public:
    explicit DialogPrivilegePrompt(PrivilegeDialogViewModel& dialog) : dialog_(dialog) {}
    QCoro::Task<bool> ask(Permission permission, QString forRoute, router::PromptMode mode) override;

private:
    PrivilegeDialogViewModel& dialog_;
};

} // namespace glimmerpad::staff
