#pragma once

// Opens the detail sheet's line dialog and add-guest dialog over the kit's dialogs.

#include "features/appointment/presentation/appt_line_dialog_view_model.h"
#include "features/appointment/presentation/appt_line_timing_view_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::appointment {

// A service other than `currentService` and a technician for it; none when backed out.
QCoro::Task<std::optional<ApptLineChoice>> showApptLineDialog(KitDialogs* dialogs, ApptLineDialogPorts ports, QString title,
                                                              QDateTime at, std::optional<std::int64_t> currentService,
                                                              std::optional<std::int64_t> initialStaff);

// A new guest's customer (or none) and lines; none when backed out.
QCoro::Task<std::optional<ApptNewGuest>> showApptAddGuestDialog(KitDialogs* dialogs, ApptLineDialogPorts ports,
                                                                   std::int64_t guestNumber, QDateTime at);

// The line timing dialog: the line's new timing, none when nothing changed or it was left.
QCoro::Task<std::optional<booking::LineTiming>> showApptLineTimingDialog(KitDialogs* dialogs,
                                                                         LineTimingDialogSetup setup);

} // namespace glimmerpad::appointment
