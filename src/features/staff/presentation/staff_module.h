#pragma once

#include "features/staff/presentation/privilege_elevation.h"
#include "shared/boot/app_context.h"
#include "shared/boot/late_slot.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::staff {
class CashSessionPort;
class ShiftBadgeViewModel;
class StaffScheduleCache;
class StaffSessionModel;
class StaffSessionService;
struct StaffScreenServices;
} // namespace glimmerpad::staff

// What the staff feature publishes, and what it is given.
namespace glimmerpad::boot::providers {
// The staff member's session on this device: the sign-in module builds it below the network clients,
// whose requests carry its tokens.
inline constexpr Provider<staff::StaffSessionService*> staffSessionService{"staffSessionServiceProvider"};
// The staff session as the PIN screens see it, and what the staff screens are given besides the
// screen services.
inline constexpr Provider<staff::StaffSessionModel*> staffSessionModel{"staffSessionModelProvider"};
inline constexpr Provider<std::shared_ptr<const staff::StaffScreenServices>> staffScreenServices{
    "staffScreenServicesProvider"};
// The staff lists, schedules and time off that every screen reads.
inline constexpr Provider<staff::StaffScheduleCache*> staffSchedule{"staffScheduleProvider"};
inline constexpr Provider<staff::PrivilegeElevation> privilegeElevation{"privilegeElevationProvider"};
} // namespace glimmerpad::boot::providers
