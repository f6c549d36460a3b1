#pragma once

#include "shared/boot/staff_session_gate.h"
#include "features/staff/data/staff_session_service.h"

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

} // namespace glimmerpad::boot
