#pragma once

#include <QString>

namespace glimmerpad::utils {

// The lookup key of a gift certificate serial: full-width ASCII and the ideographic space folded to
// ASCII, a-z upper-cased, trimmed; blanks inside are kept.
QString canonicalVoucherSerial(const QString& text);

} // namespace glimmerpad::utils

namespace glimmerpad::utils {

// A serial field's text after one edit, and where its caret goes.
struct VoucherSerialEdit {
    QString text;
    int caret = 0;
    bool operator==(const VoucherSerialEdit&) const = default;
};

// The serial field's input filter: each typed character in its canonical form, kept when it is one
// of A-Z, 0-9, "_" or "-", at most `maxLength` kept; the caret lands after the last kept character
// that stood before it. `caret` is the edited text's caret (negative: at the end). While an input
// method composes, nothing is filtered.
VoucherSerialEdit filterVoucherSerialEdit(const QString& text, int caret, bool composing, int maxLength = 32);

} // namespace glimmerpad::utils
