#pragma once

#include "shared/boot/staff_session_gate.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_dialog_view_model.h"
#include "shared/boot/privilege_prompt.h"

#include <QObject>

namespace glimmerpad::boot {

// The router's view of the device's staff session.
class StaffSessionGateAdapter final : public router::StaffSessionGate {
public:
    explicit StaffSessionGateAdapter(staff::StaffSessionService& session);
    ~StaffSessionGateAdapter() override;

    bool signedIn() const override { return session_.signedIn(); }
    bool canWithElevation(Permission permission) const override { return session_.canWithElevation(permission); }
    bool leaveRoutesOutside(const QStringList& stack) override { return session_.elevations().leaveRoutesOutside(stack); }
    bool takenOver() const override { return session_.takeover().sessionTakenOver(); }
    void resetIdleTimer() override { session_.activity().resetIdleTimer(); }

private:
    staff::StaffSessionService& session_;
    QMetaObject::Connection watch_;
};

// The router's and the API client's PIN prompt: the privilege dialog.
class DialogPrivilegePrompt final : public router::PrivilegePrompt {
public:
    explicit DialogPrivilegePrompt(staff::PrivilegeDialogViewModel& dialog) : dialog_(dialog) {}
    QCoro::Task<bool> ask(Permission permission, QString forRoute, router::PromptMode mode) override {
        return dialog_.ask(permission, {}, std::move(forRoute), mode == router::PromptMode::reauthenticate);
    }

private:
    staff::PrivilegeDialogViewModel& dialog_;
};

} // namespace glimmerpad::boot
