#include "core/utils/voucher_serial.h"

namespace glimmerpad::utils {

QString canonicalVoucherSerial(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) {
            u = static_cast<char16_t>(u - 0xFEE0);
        } else if (u == 0x3000) {
            u = u' ';
        }
        if (u >= u'a' && u <= u'z') {
            u = static_cast<char16_t>(u - (u'a' - u'A'));
        }
        c = QChar(u);
    }
    return out.trimmed();
}

} // namespace glimmerpad::utils
