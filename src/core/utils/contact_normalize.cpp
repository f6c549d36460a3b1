/*
 * Reduces phone numbers and e-mail addresses to comparable keys, with no key when nothing usable
 * remains.
 */
#include "core/utils/contact_normalize.h"

namespace glimmerpad::utils {

std::optional<QString> normalizePhone(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString digits;
    digits.reserve(text->size());
    for (QChar c : *text) {
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            digits.append(c);
        }
    }
    // "+1 (555) 010-0100" has 11 digits and becomes 5550100100. An 11-digit number starting with
    // another digit stays whole, as does a 10-digit one starting with 1.
    if (digits.size() == 11 && digits.front() == QLatin1Char('1')) {
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    return digits;
}

std::optional<QString> normalizeEmail(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString key = text->trimmed().toLower();
    if (key.isEmpty()) {
        return std::nullopt;
    }
    return key;
}

} // namespace glimmerpad::utils
