/*
 * Decides whether a technician can still take a line, and repeats the line dialog until its answer
 * passes that check. The check builds the staff picker's list for the line's start and looks the
 * technician up in it. The loop reaches both the dialog and the check through the sheet's ports,
 * and looks at the sheet again after each wait, since it may have closed or been destroyed
 * meanwhile.
 */
#include "features/appointment/presentation/appt_line_pick.h"

#include "features/appointment/presentation/appt_detail_view_model.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::appointment {

QCoro::Task<bool> apptStaffStillPickable(QPointer<staff::StaffScheduleCache> schedule, std::int64_t staffId,
                                         std::optional<std::int64_t> categoryId, QDateTime at) {
    // With no schedule or no real staff id there is nothing to check, so the line is let through.
    if (!schedule || staffId <= 0)
        co_return true;
    try {
        const staff::StaffPickerSource source = co_await schedule->staffPickerSource(staff::staffPickerSourceKey(at));
        const staff::StaffPickerList list = staff::buildStaffPickerList(source.active, source.all, staff::StaffPickerBasis::window,
                                                                        categoryId, source.onDuty);
        const std::optional<staff::StaffPickerEntry> entry = list.entryFor(staffId);
        if (!entry)
            co_return false; // no longer active, or no longer providing services
        // Off shift or not set up for the category may still be chosen; leave may not.
        co_return !(entry->reason && *entry->reason == staff::StaffPickerReason::onLeave);
    } catch (...) {
        co_return true;
    }
}

QCoro::Task<std::optional<ApptLineChoice>> apptPickPickableLine(QPointer<ApptDetailViewModel> sheet, QString title, QDateTime at,
                                                                std::optional<std::int64_t> currentService,
                                                                std::optional<std::int64_t> initialStaff) {
    while (sheet && sheet->isOpen()) {
        // A copy, so the functions being awaited outlive the sheet if it goes away during a wait.
        const ApptDetailPorts ports = sheet->ports();
        if (!ports.pickLine)
            co_return std::nullopt;
        std::optional<ApptLineChoice> choice = co_await ports.pickLine(title, at, currentService, initialStaff);
        if (!choice || !sheet || !sheet->isOpen())
            co_return std::nullopt;
        // Without a check to run, the first choice is final.
        if (!ports.staffStillPickable)
            co_return choice;
        const bool pickable = co_await ports.staffStillPickable(choice->staffId, choice->categoryId, at);
        if (!sheet || !sheet->isOpen())
            co_return std::nullopt;
        if (pickable)
            co_return choice;
        const QString staffName = choice->staffName.isEmpty() ? tr3("That technician", "該技師", "该技师") : choice->staffName;
        const QString service = choice->serviceName;
        sheet->toast(ApptToastKind::error,
                     tr3(QStringLiteral("%1 can't do %2, so the technician was cleared. Pick someone else.").arg(staffName, service),
                         QStringLiteral("%1 無法做「%2」，已清除技師，請重新選擇。").arg(staffName, service),
                         QStringLiteral("%1 无法做「%2」，已清除技师，请重新选择。").arg(staffName, service)));
        // Only the technician is dropped; title, time and excluded service stay the same for the
        // next round. Example: staff 7 was preselected and is on leave, the choice fails, the
        // toast names them, and the dialog opens again with nobody preselected.
        initialStaff.reset();
    }
    co_return std::nullopt;
}

} // namespace glimmerpad::appointment
