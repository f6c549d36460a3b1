#pragma once

// What fits on an appointment's block card, decided from its width and height alone with fixed
// costs per chip (no text is measured): which small marks sit beside the name, and how many lines
// the service text may take.

#include "features/appointment/data/appt_item.h"

#include <QColor>
#include <QStringList>

namespace glimmerpad::appointment {

struct ApptBlockChips {
    bool alert = false;
    ApptDepositChip deposit = ApptDepositChip::none;
    bool party = false;
    bool reschedule = false;
    bool vip = false;
    bool operator==(const ApptBlockChips&) const = default;
};

// The chips in their order of priority: alert, party, reschedule, VIP, then the deposit with what is
// left. `large` is the day view's card, `width` the card's.
ApptBlockChips apptBlockChips(bool hasAlert, bool depositShown, int partySize, bool hasPendingReschedule, bool inSeries,
                              bool large, double width, bool vip);

// 1 to 4 service lines (6 on the day view's card), after the time line, the name row and the
// processing band.
int apptServiceMaxLines(bool narrow, bool large, double height, double processingFraction);

// Whether the card shows a service line of its own.
inline bool apptServiceLineShown(bool large, double height) { return large ? height >= 54 : height >= 44; }
inline bool apptTimeLineShown(bool large, double height) { return large && height >= 70; }

// A time off's colour: "#RRGGBB" opaque; other lengths as they read ("#AARRGGBB"), made opaque, since
// the band draws at its own opacity; #BF6B6B without a colour or for text that is not hexadecimal.
QColor apptTimeOffColour(const QString& text);

// Any tag reads "vip" in any case.
bool apptIsVip(const QStringList& tags);

} // namespace glimmerpad::appointment
