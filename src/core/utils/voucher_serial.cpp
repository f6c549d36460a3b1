/*
 * Normalises certificate serials and filters what is typed into their field. The filter runs each
 * character through the same canonical form, so field text and lookup key follow one set of rules.
 */
#include "core/utils/voucher_serial.h"

#include <algorithm>

namespace glimmerpad::utils {

QString canonicalVoucherSerial(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        char16_t u = c.unicode();
        // These full-width forms lie 0xFEE0 above ASCII: U+FF41 becomes 0x61, "a". Folding must
        // come before the upper-casing below, which then makes it "A".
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

namespace glimmerpad::utils {

namespace {
bool allowedSerialCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}
} // namespace

VoucherSerialEdit filterVoucherSerialEdit(const QString& text, int caret, bool composing, int maxLength) {
    const int at = caret < 0 ? int(text.size()) : caret;
    if (composing)
        return {text, at};
    QString kept;
    int newCaret = 0;
    int consumed = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken whole, so it is dropped as one character and never cut in
        // half.
        const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString one = canonicalVoucherSerial(text.mid(i, units));
        // A blank is trimmed to nothing and fails the size test.
        if (one.size() == 1 && allowedSerialCharacter(one.at(0)) && kept.size() < maxLength)
            kept.append(one.at(0));
        consumed += units;
        i += units;
        // With "a b" and the caret at 2, "a" is kept and the blank dropped, so the caret lands at
        // 1.
        if (at >= consumed)
            newCaret = int(kept.size());
    }
    if (kept == text)
        return {text, at};
    return {kept, std::clamp(newCaret, 0, int(kept.size()))};
}

} // namespace glimmerpad::utils
