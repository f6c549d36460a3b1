#pragma once

// The detail sheet's other flows attached to its view-model: rescheduling and moving, editing a
// line, the resources and the save frame every change of the time, lines or guests goes through,
// reopening and the pending reschedule request. Each runs over one ApptSheetCore that follows the
// sheet (its busy flag both ways, its closing), with the sheet's own ports and the dialogs and
// reads below.

#include "core/booking/store_hours.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "features/appointment/presentation/appt_sheet_core.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace glimmerpad {
class KitDialogs;
struct ScreenServices;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::appointment {

class ApptReopenViewModel;

struct ApptSheetFlowWiring {
    std::shared_ptr<const ScreenServices> services;
    KitDialogs* dialogs = nullptr;
    staff::StaffScheduleCache* schedule = nullptr;
    std::function<QCoro::Task<booking::StoreHours>()> storeHours; // read within 3 s
    std::function<QCoro::Task<>(std::int64_t requestId)> viewRequest;
};

// The ports of the flows over the sheet's own ports and the wiring.
ApptSheetPorts apptSheetFlowPorts(const ApptDetailViewModel& sheet, const ApptSheetFlowWiring& wiring);

// Makes the sheet's core (a child of the view-model) and fills its hooks. The reopen footer's
// view-model is the core's child "apptReopen".
void attachApptSheetFlows(ApptDetailViewModel& sheet, ApptSheetFlowWiring wiring);
// The same over ports given whole (tests).
ApptSheetCore* attachApptSheetFlows(ApptDetailViewModel& sheet, ApptSheetPorts ports);

// The core of a sheet the flows were attached to; none before.
ApptSheetCore* apptSheetCoreOf(const ApptDetailViewModel& sheet);
ApptReopenViewModel* apptReopenOf(const ApptDetailViewModel& sheet);

} // namespace glimmerpad::appointment
