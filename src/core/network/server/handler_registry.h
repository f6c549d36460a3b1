#pragma once

#include "core/network/http/router.h"
#include "core/network/server/server_deps.h"

namespace glimmerpad::network {

class AppointmentMerchantOperations;
class LanHandler;
class LoyaltyHandler;
class RoleHandler;
class StaffHandler;
class StaffScheduleHandler;
class TicketHandler;
class TimeClockHandler;
class TimeOffTypeHandler;

// The handlers one registry call built. The router keeps each of them alive; these name them for
// code that reaches a handler directly.
struct HandlerSet {
    HealthHandler* health = nullptr;
    AppointmentMerchantOperations* appointments = nullptr; // only with a database and action tokens
    LanHandler* lan = nullptr;
    LoyaltyHandler* loyalty = nullptr; // only with a database
    TicketHandler* tickets = nullptr;  // only with a database
    StaffHandler* staff = nullptr;
    RoleHandler* roles = nullptr;
    StaffScheduleHandler* staffSchedules = nullptr;
    TimeOffTypeHandler* timeOffTypes = nullptr;
    TimeClockHandler* timeClock = nullptr;
};

// Builds every handler of the server from its dependencies and mounts them on the router, in the
// order their routes must match: resource handlers first, the LAN device routes last. A new handler
// is one line in this function.
HandlerSet registerHandlers(Router& router, const ServerDeps& deps);

} // namespace glimmerpad::network
