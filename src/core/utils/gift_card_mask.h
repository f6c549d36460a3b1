#pragma once

#include <QString>

namespace glimmerpad::utils {

// A gift card code with all but its last characters masked: ****1234; short codes show less or nothing.
QString maskGiftCardCode(const QString& code, const QString& maskChar = QStringLiteral("*"));

} // namespace glimmerpad::utils
