#pragma once

// The detail sheet's side of the service edit dialog: it opens the dialog for one line and carries
// out its answer. A move of the whole appointment takes the guarded reschedule path; an edit passes
// the sheet's guards (not in the past, a question outside store hours, not on the staff member's
// leave), may ask whether the appointment start follows the first service, and is saved through
// the save frame.

#include "features/appointment/presentation/appt_service_edit_view_model.h"
#include "features/appointment/presentation/appt_sheet_core.h"

#include <QCoro/QCoroTask>

namespace glimmerpad::appointment {

// What the dialog is opened with for the segment.
std::shared_ptr<ApptServiceEditSetup> serviceEditSetup(const ApptSheetCore& sheet, const booking::LineSegment& segment);
QCoro::Task<> editService(SheetRef sheet, booking::LineSegment segment);
// True only for "Move to {new}".
QCoro::Task<bool> askMoveStartToFirstService(SheetRef sheet, QDateTime newStart);
// False, after the leave toast, when the edited line would fall into its staff member's leave.
QCoro::Task<bool> editedLineLeaveAllowed(SheetRef sheet, booking::LineSegment segment, ApptLineEdit edit);

} // namespace glimmerpad::appointment
