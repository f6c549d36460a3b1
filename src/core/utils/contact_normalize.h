#pragma once

#include <QString>

#include <optional>

namespace glimmerpad::utils {

// The canonical phone key: ASCII digits only, the leading 1 of an 11-digit number dropped; none when no
// digit is left. The server stores and matches customer phones by it.
std::optional<QString> normalizePhone(const std::optional<QString>& text);

// The canonical e-mail key: trimmed and lower-cased; none when empty.
std::optional<QString> normalizeEmail(const std::optional<QString>& text);

} // namespace glimmerpad::utils
