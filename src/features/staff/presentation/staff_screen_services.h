#pragma once

#include "shared/ui/screen_services.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace glimmerpad::staff {

class CashSessionPort;
class OwnerPinResetPort;
class StaffScheduleCache;
class StaffSessionService;

// What the staff screens are given besides every screen's services. The staff module of the
// composition root publishes it into the container; a test fills one over an in-process primary.
struct StaffScreenServices {
    ScreenServices screen;
    // The device's staff session.
    QPointer<StaffSessionService> session;
    // The schedule reads every screen shares; none leaves the shift popover without a schedule.
    QPointer<StaffScheduleCache> scheduleCache;
    // The cash session as the top bar reads it; none while no cash-session service exists.
    std::function<std::shared_ptr<CashSessionPort>()> cashSession;
    // The cash-session feature's panel for the session popover (its view-model); none leaves the
    // popover without session actions.
    std::function<QObject*()> sessionPanel;
    // The owner PIN reset's cloud and primary calls; none while the device has no primary.
    std::function<std::shared_ptr<OwnerPinResetPort>()> ownerPinReset;
};

} // namespace glimmerpad::staff
