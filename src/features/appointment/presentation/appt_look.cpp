/*
 * Gives QML the calendar's look by passing its plain values on to the appointment functions that
 * hold the rules. Status texts are first converted to the status type, and results come back as
 * QColor, text, number or map. It keeps no state; only the two primary colours are set here.
 */
#include "features/appointment/presentation/appt_look.h"

#include "features/appointment/data/appt_item.h"
#include "features/appointment/presentation/appt_block_card.h"

namespace glimmerpad::appointment {

QString ApptLook::statusLabel(const QString& status) { return apptStatusLabel(apptStatusFromWire(status)); }

QColor ApptLook::statusAccent(const QString& status) {
    return QColor(apptStatusColours(apptStatusFromWire(status)).accent);
}

QColor ApptLook::statusTint(const QString& status, bool dark) {
    return QColor(resolveApptColorTint(dark, apptStatusFromWire(status)));
}

QVariantMap ApptLook::blockChips(bool hasAlert, bool depositShown, int partySize, bool hasPendingReschedule, bool inSeries,
                                 bool large, double width, bool vip) {
    const ApptBlockChips c = apptBlockChips(hasAlert, depositShown, partySize, hasPendingReschedule, inSeries, large, width, vip);
    // QML gets the deposit chip as a word instead of the enum, and a value other than pill or icon
    // reads as "none". The other chips go into the map unchanged.
    const char* deposit = c.deposit == ApptDepositChip::pill ? "pill" : c.deposit == ApptDepositChip::icon ? "icon" : "none";
    return {{QStringLiteral("alert"), c.alert},
            {QStringLiteral("party"), c.party},
            {QStringLiteral("reschedule"), c.reschedule},
            {QStringLiteral("vip"), c.vip},
            {QStringLiteral("deposit"), QString::fromLatin1(deposit)}};
}

int ApptLook::serviceMaxLines(bool narrow, bool large, double height, double processingFraction) {
    return apptServiceMaxLines(narrow, large, height, processingFraction);
}

QColor ApptLook::timeOffColour(const QString& text) { return apptTimeOffColour(text); }

QColor ApptLook::primaryFill() { return QColor(0x70, 0x66, 0xE0); }

QColor ApptLook::primaryInk() { return QColor(Qt::white); }

} // namespace glimmerpad::appointment
