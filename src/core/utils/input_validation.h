#pragma once

#include <QString>

#include <optional>

namespace glimmerpad::utils {

enum class SuggestedTipPercentsInputError { overMax, tooManyDecimals, tooMany };

// The settings field of suggested tips ("15, 18, 20"): a piece over 100 first, then too many decimals, then
// more than four pieces; empty pieces are dropped and a piece that is not a number is not an error here.
std::optional<SuggestedTipPercentsInputError> validateSuggestedTipPercentsInput(const QString& text);

// Some piece has more than two characters after its first ".".
bool hasTooManySuggestedTipDecimals(const QString& text);

// Four dot-separated pieces of 1 to 3 ASCII digits, each at most 255 (leading zeros allowed).
bool isValidIpv4(const QString& text);

// The card number field of a magnetic-stripe read (";1234=...?"); other text comes back trimmed.
QString stripSwipeEnvelope(const QString& text);

} // namespace glimmerpad::utils
