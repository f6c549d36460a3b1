#pragma once

#include "core/models/permission.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/boot/privilege_prompt.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::staff {

class PrivilegeDialogViewModel;

// The elevation over the device's session and the PIN prompt, on the shared privilege dialog;
// none once the session is gone.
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
