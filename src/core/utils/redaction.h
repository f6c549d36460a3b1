#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace glimmerpad::obs {

// Texts are UTF-8. Character counts are Unicode characters: a cut never splits one.

// Masks e-mail addresses (keeping the first character and the domain), card numbers, phone
// numbers and digit chains of 7 or more digits with "***"; money, dates, times, versions, store
// network addresses, durations, sizes, "#" references and UUIDs stay readable.
std::string scrubText(const std::string& text);

// The replacement of one e-mail address: its first character, "***" and the part from the "@".
std::string redactEmail(const std::string& match);

// The first n characters of the text, or the text unchanged when it is not longer.
std::string truncate(const std::string& text, std::size_t n);

// Only the allow-listed keys of an event context, with bounded values.
nlohmann::ordered_json redactContext(const nlohmann::ordered_json& context);

// Only the data keys that a breadcrumb of this kind may carry, with bounded values.
nlohmann::ordered_json redactBreadcrumb(const std::string& kind, const nlohmann::ordered_json& data);

// A copy of a request body with the values of sensitive keys (PINs, codes, passwords, tokens,
// card data) replaced by "***" at any depth.
nlohmann::ordered_json redactBodyForLog(const nlohmann::ordered_json& value);

// The path with gift-card codes and coupon codes replaced by "***".
std::string maskSensitivePath(const std::string& path);

// The same segments replaced by the given mark (the path normalisation writes ":code").
std::string replaceSensitiveSegments(const std::string& path, const std::string& replacement);

} // namespace glimmerpad::obs
