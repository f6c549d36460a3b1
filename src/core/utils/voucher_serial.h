#pragma once

#include <QString>

namespace glimmerpad::utils {

// The lookup key of a gift certificate serial: full-width ASCII and the ideographic space folded to
// ASCII, a-z upper-cased, trimmed; blanks inside are kept.
QString canonicalVoucherSerial(const QString& text);

} // namespace glimmerpad::utils
