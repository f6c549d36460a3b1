#pragma once

#include <QString>

namespace glimmerpad::utils {

// The US digits of a text (normalizePhone, or empty).
QString usDigits(const QString& text);

// (555) 123-4567 as typed: "(" + 1-3 digits, "(555) 1", "(555) 123-4"; more than 10 digits give the input.
QString formatPhone(const QString& text);

// A text field's value: its text and the caret position.
struct TextEditValue {
    QString text;
    qsizetype caret = 0;
    bool operator==(const TextEditValue&) const = default;
};

// The phone entry field's formatter: at most 10 US digits, formatted, caret at the end.
struct PhoneInputFormatter {
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;
};

} // namespace glimmerpad::utils
