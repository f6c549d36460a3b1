#pragma once

#include "core/device/change_listeners.h"
#include "core/models/permission.h"

#include <QStringList>

#include <functional>

namespace glimmerpad::router {

// What the screen router, the logout guard, the root application and the features' screens read of
// the staff session. The device's sign-in implements it over its session (app/boot/
// staff_session_wiring.h); without one the device runs with the signed-out gate below, the same
// state a device is in after a sign-out.
class StaffSessionGate {
public:
    virtual ~StaffSessionGate() = default;

    virtual bool signedIn() const = 0;
    // The role's permission, or a live elevation for it; false without a session.
    virtual bool canWithElevation(Permission permission) const = 0;
    // Ends the route elevations that cover none of the stack's locations; true when one ended.
    virtual bool leaveRoutesOutside(const QStringList& stackLocations) = 0;
    // The session ended because another device took it over.
    virtual bool takenOver() const = 0;
    // Someone touched the screen or pressed a key.
    virtual void resetIdleTimer() = 0;

    // Every new session value: sign-in, sign-out, renewal, a change of elevations.
    [[nodiscard]] device::Subscription onChanged(std::function<void()> listener) {
        return changed_.add(std::move(listener));
    }

protected:
    void notifyChanged() const { changed_.notify(); }

private:
    device::ChangeListeners<> changed_;
};

class SignedOutStaffGate final : public StaffSessionGate {
public:
    bool signedIn() const override { return false; }
    bool canWithElevation(Permission) const override { return false; }
    bool leaveRoutesOutside(const QStringList&) override { return false; }
    bool takenOver() const override { return false; }
    void resetIdleTimer() override {}
};

} // namespace glimmerpad::router
