/*
 * Converts between six-digit hex text and OpaqueColor, falling back to grey instead of reporting
 * bad input.
 */
#include "core/utils/color_utils.h"

namespace glimmerpad::utils {

QString OpaqueColor::name() const {
    // The mask drops the alpha byte and the zero padding keeps six digits: (0, 0, 255) becomes
    // "#0000ff", not "#ff".
    return QStringLiteral("#%1").arg(argb() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

OpaqueColor hexToColor(const QString& text) {
    QStringView hex(text);
    if (hex.startsWith(QLatin1Char('#'))) {
        hex = hex.mid(1);
    }
    const OpaqueColor grey{158, 158, 158};
    if (hex.size() != 6) {
        return grey;
    }
    std::uint32_t value = 0;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9') {
            digit = u - u'0';
        } else if (u >= u'a' && u <= u'f') {
            digit = u - u'a' + 10;
        } else if (u >= u'A' && u <= u'F') {
            digit = u - u'A' + 10;
        } else {
            return grey;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // Each cast keeps the low eight bits: for 0x12AB34 the shifts leave 0x12, 0xAB and 0x34.
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

} // namespace glimmerpad::utils
