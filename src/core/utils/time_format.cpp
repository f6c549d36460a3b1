/*
 * Formats a count of minutes since midnight as 12-hour text, long ("1:05 PM") or short ("1:05p").
 * Both forms split the count with hourAndMinute and take the displayed hour from shownHour.
 */
#include "core/utils/time_format.h"

namespace glimmerpad::utils {

namespace {

// Floor modulo, so a negative count still lands in range.
int floorMod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

void hourAndMinute(int minutes, int& hour, int& minute) {
    // Counts past a day wrap round: 1505 minutes are 25 hours and 5 minutes, giving hour 1, minute
    // 5.
    hour = floorMod(minutes / 60, 24);
    minute = floorMod(minutes, 60);
}

QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

int shownHour(int hour) {
    const int h = hour % 12;
    // Hours 0 and 12 both show as 12.
    return h == 0 ? 12 : h;
}

} // namespace

QString formatMinutes12h(int minutes) {
    int hour = 0;
    int minute = 0;
    hourAndMinute(minutes, hour, minute);
    // The suffix depends on the 24-hour value, since the shown hour no longer tells noon from
    // midnight.
    return QString::number(shownHour(hour)) + QLatin1Char(':') + twoDigits(minute) +
           (hour > 11 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

QString formatTimeOfDay12h(int hour, int minute) { return formatMinutes12h(hour * 60 + minute); }

QString formatMinutes12hShort(int minutes) {
    int hour = 0;
    int minute = 0;
    hourAndMinute(minutes, hour, minute);
    const QLatin1Char suffix(hour > 11 ? 'p' : 'a');
    // Whole hours drop their minutes: 720 gives "12p", 725 gives "12:05p".
    if (minute == 0) {
        return QString::number(shownHour(hour)) + suffix;
    }
    return QString::number(shownHour(hour)) + QLatin1Char(':') + twoDigits(minute) + suffix;
}

} // namespace glimmerpad::utils
