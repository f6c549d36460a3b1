#include "features/appointment/presentation/appt_look.h"

#include "features/appointment/data/appt_item.h"

namespace glimmerpad::appointment {

QString ApptLook::statusLabel(const QString& status) { return apptStatusLabel(apptStatusFromWire(status)); }

QColor ApptLook::statusAccent(const QString& status) {
    return QColor(apptStatusColours(apptStatusFromWire(status)).accent);
}

QColor ApptLook::statusTint(const QString& status, bool dark) {
    return QColor(resolveApptColorTint(dark, apptStatusFromWire(status)));
}

QColor ApptLook::primaryFill() { return QColor(0x70, 0x66, 0xE0); }

QColor ApptLook::primaryInk() { return QColor(Qt::white); }

} // namespace glimmerpad::appointment
