/*
 * Formats an appointment's time from the QDateTime's own hour and minute, without converting its
 * zone.
 */
#include "core/utils/time_format_utils.h"

namespace glimmerpad::utils {

QString formatApptTime(const QDateTime& t) {
    const QTime time = t.time();
    const int h = time.hour();
    // Midnight (0) shows as 12, noon stays 12, and 13 becomes 1.
    const int shown = h == 0 ? 12 : (h <= 12 ? h : h - 12);
    return QString::number(shown) + QLatin1Char(':') + QString::number(time.minute()).rightJustified(2, QLatin1Char('0')) +
           QLatin1Char(h < 12 ? 'a' : 'p');
}

} // namespace glimmerpad::utils
