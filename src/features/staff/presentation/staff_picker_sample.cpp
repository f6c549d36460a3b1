/*
 * Builds a staff picker view-model filled with fixed entries, so the picker can be shown without
 * reading staff from anywhere.
 */
#include "features/staff/presentation/staff_picker_sample.h"

#include "features/staff/presentation/staff_picker.h"

namespace glimmerpad {

QObject* staffPickerSample(QObject* parent) {
    // The parent owns the view-model; with a null parent the caller has to delete it.
    auto* vm = new StaffPickerViewModel(parent);
    auto staff = [](std::int64_t id, QString name, QString initials,
                    StaffPickerReason reason = StaffPickerReason::none) {
        StaffPickerEntry e;
        e.staffId = id;
        e.name = std::move(name);
        e.initials = std::move(initials);
        e.roleName = QStringLiteral("Nail technician");
        e.reason = reason;
        return e;
    };
    StaffPickerList list;
    list.current = staff(1, QStringLiteral("Mia Chen"), QStringLiteral("MC"));
    // The markup in the first name shows whether a view prints names as plain text or renders
    // them.
    list.available = {staff(2, QStringLiteral("<i>Lena</i> Park"), QStringLiteral("LP")),
                      staff(3, QStringLiteral("Rosa Diaz"), QStringLiteral("RD"))};
    list.unavailable = {staff(4, QStringLiteral("Yuki Sato"), QStringLiteral("YS"), StaffPickerReason::onLeave),
                        staff(5, QStringLiteral("Omar Haddad"), QStringLiteral("OH"), StaffPickerReason::busy)};
    // This id matches the entry in list.current, so both settings point at the same member.
    vm->setCurrentStaffId(1);
    vm->setShowBusy(true);
    vm->setBusyNow({3});
    vm->setList(std::move(list));
    return vm;
}

} // namespace glimmerpad
