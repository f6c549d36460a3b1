/*
 * Works out from a card's size which marks and how many service lines it can hold, and reads
 * time-off colours and VIP tags. The chip choice spends one width budget in order of priority, and
 * the line count does the same with height.
 */
#include "features/appointment/presentation/appt_block_card.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::appointment {

ApptBlockChips apptBlockChips(bool hasAlert, bool depositShown, int partySize, bool hasPendingReschedule, bool inSeries,
                              bool large, double width, bool vip) {
    const bool narrow = width < 50;
    // The multi-staff mark takes room on the card but not from this budget.
    const bool seriesCorner = inSeries && width >= 56;
    const double left = narrow ? 2 : (large ? 8 : 6);
    const double right = seriesCorner ? (large ? 22 : 18) : (narrow ? 2 : (large ? 8 : 4));
    const double reserved = large ? 56 : 48; // kept for the name
    // A small 120 px card outside a series leaves 120 - 10 - 6 - 4 - 48 = 52. An alert takes 18, a
    // party of 2 needs 40 and is skipped, and a reschedule mark still fits in the remaining 34.
    double g = width - 10 - left - right - reserved;
    ApptBlockChips chips;
    if (hasAlert && g >= 18) {
        chips.alert = true;
        g -= 18;
    }
    if (partySize > 1) {
        const double cost = (partySize < 10 ? 36 : 44) + 4;
        if (g >= cost) {
            chips.party = true;
            g -= cost;
        }
    }
    if (hasPendingReschedule && g >= 18) {
        chips.reschedule = true;
        g -= 18;
    }
    if (vip && g >= 18) {
        chips.vip = true;
        g -= 18;
    }
    if (depositShown) {
        // The pill needs a third of the name's reserve plus what is left, less 4, to reach 40 px;
        // otherwise the icon must fit in the leftover alone.
        const double share = (reserved + g - 4) / 3;
        if (share >= 40)
            chips.deposit = ApptDepositChip::pill;
        else if (g >= 18)
            chips.deposit = ApptDepositChip::icon;
    }
    return chips;
}

int apptServiceMaxLines(bool narrow, bool large, double height, double processingFraction) {
    if (narrow || !apptServiceLineShown(large, height))
        return 1;
    const double hatch = processingFraction > 0 ? std::clamp(processingFraction * height, 2.0, height) : 0.0;
    // A large card 100 high without processing has 100 - 24 - 2 - 16.8 - 19.55 - 4 = 33.65 free,
    // which is two lines of 14.95.
    const double free = height - (large ? 24 : 16) - 2 - (apptTimeLineShown(large, height) ? 16.8 : 0) -
                        1.15 * (large ? 17 : 14) - 2 - 2 - hatch;
    const int lines = int(std::floor(free / (1.15 * (large ? 13 : 11))));
    return std::clamp(lines, 1, large ? 6 : 4);
}

QColor apptTimeOffColour(const QString& text) {
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    bool ok = false;
    const quint64 value = hex.toULongLong(&ok, 16);
    if (hex.isEmpty() || !ok)
        return QColor(0xBF, 0x6B, 0x6B);
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

bool apptIsVip(const QStringList& tags) {
    return std::any_of(tags.begin(), tags.end(), [](const QString& t) { return t.toLower() == QLatin1String("vip"); });
}

} // namespace glimmerpad::appointment
