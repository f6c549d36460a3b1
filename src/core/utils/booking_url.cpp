/*
 * Trims both parts before joining them into an address, so blank input gives none.
 */
#include "core/utils/booking_url.h"

namespace glimmerpad::utils {

std::optional<QString> buildBookingUrl(const QString& base, const QString& slug) {
    const QString s = slug.trimmed();
    if (s.isEmpty()) {
        return std::nullopt;
    }
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/'))) {
        b.chop(1);
    }
    // Tested after the loop, since a base like "//" is empty only by now.
    if (b.isEmpty()) {
        return std::nullopt;
    }
    return b + QLatin1Char('/') + s;
}

} // namespace glimmerpad::utils
