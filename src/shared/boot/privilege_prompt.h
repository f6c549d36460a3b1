#pragma once

#include "core/models/permission.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace glimmerpad::router {

enum class PromptMode {
    elevate,          // someone who holds the permission lends it to the signed-in member
    reauthenticate,   // the signed-in member signs in again
};

// Asks for the PIN of someone who holds a permission, on behalf of a location when one is given (the
// elevation is then bound to that location's area). True when a PIN that holds it was accepted. The
// shell implements it over the staff sign-in's privilege dialog (app/boot/staff_session_wiring.h);
// the screen router and the features ask through it.
class PrivilegePrompt {
public:
    virtual ~PrivilegePrompt() = default;
    virtual QCoro::Task<bool> ask(Permission permission, QString forRoute, PromptMode mode) = 0;
};

// Until the staff sign-in feature brings the PIN dialog: every request is refused at once, so a
// protected location falls back as after a refused PIN.
class RefusingPrivilegePrompt final : public PrivilegePrompt {
public:
    QCoro::Task<bool> ask(Permission, QString, PromptMode) override { co_return false; }
};

} // namespace glimmerpad::router
