/*
 * Writes US phone digits in bracketed form, for a finished text and for a number still being
 * typed.
 */
#include "core/utils/phone.h"

#include "core/utils/contact_normalize.h"

namespace glimmerpad::utils {

QString usDigits(const QString& text) { return normalizePhone(text).value_or(QString()); }

QString formatPhone(const QString& text) {
    const QString d = usDigits(text);
    const qsizetype n = d.size();
    if (n == 0) {
        return {};
    }
    if (n <= 3) {
        return QLatin1Char('(') + d;
    }
    if (n <= 6) {
        return QLatin1Char('(') + d.left(3) + QStringLiteral(") ") + d.mid(3);
    }
    if (n <= 10) {
        return QLatin1Char('(') + d.left(3) + QStringLiteral(") ") + d.mid(3, 3) + QLatin1Char('-') + d.mid(6);
    }
    return text;
}

TextEditValue PhoneInputFormatter::formatEditUpdate(const TextEditValue&, const TextEditValue& newValue) const {
    // The cut to 10 digits comes before formatting, because formatPhone returns a longer number
    // unformatted. Without digits the field becomes empty with the caret at 0.
    const QString formatted = formatPhone(usDigits(newValue.text).left(10));
    return {formatted, formatted.size()};
}

} // namespace glimmerpad::utils
