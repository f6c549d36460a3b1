#pragma once

// The line a person of a booked appointment gets (a service and its technician), picked again
// until the technician can still take it: a technician who went on leave at the line's start,
// left the active staff or stopped providing services is cleared with a toast, and the pick is
// asked for again.

#include "features/appointment/presentation/appt_detail_ports.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::appointment {

class ApptDetailViewModel;

// Whether the technician can still be chosen at `at` for a service of the category. True when the
// staff data cannot be read: the primary judges the write itself.
QCoro::Task<bool> apptStaffStillPickable(QPointer<staff::StaffScheduleCache> schedule, std::int64_t staffId,
                                         std::optional<std::int64_t> categoryId, QDateTime at);

// The sheet's line dialog, asked again after each technician it had to clear; none when backed out
// or the sheet closed meanwhile.
QCoro::Task<std::optional<ApptLineChoice>> apptPickPickableLine(QPointer<ApptDetailViewModel> sheet, QString title, QDateTime at,
                                                                std::optional<std::int64_t> currentService,
                                                                std::optional<std::int64_t> initialStaff);

} // namespace glimmerpad::appointment
