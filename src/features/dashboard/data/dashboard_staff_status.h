#pragma once

// Who is busy, available or on leave right now, as the dashboard's staff strip and its occupancy
// figure read it: the active staff with their duty of the moment, the tickets in service and the
// open cash session, folded by the front desk's own rules.

#include "features/front_desk/data/front_desk_status.h"
#include "features/staff/data/staff_availability.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <vector>

namespace glimmerpad::checkin {
class FrontDeskRepository;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::dashboard {

// The statuses from what was read: the strip's staff (in shift, then on leave, then anyone else
// named on a ticket in service) in the order of `active`.
std::vector<checkin::StaffStatusEntry> dashboardStaffStatuses(const std::vector<staff::StaffDto>& active,
                                                              const staff::OnDutyStaffIds& duty,
                                                              const std::vector<models::TicketWithDetails>& activeTickets,
                                                              std::optional<std::int64_t> currentSession);

// Reads the four and folds them. Without the schedules everyone active counts as in shift.
QCoro::Task<std::vector<checkin::StaffStatusEntry>> loadDashboardStaffStatuses(std::shared_ptr<checkin::FrontDeskRepository> repository,
                                                                               QPointer<staff::StaffScheduleCache> schedule);

} // namespace glimmerpad::dashboard
