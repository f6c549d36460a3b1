#pragma once

// Small readers of request values shared by the catalogue, settings and reference handlers.

#include "core/database/table_layer.h"
#include "core/network/http/http_types.h"

#include <chrono>
#include <functional>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::network {

// The value of a query parameter, percent-decoded ("+" as a space); none when absent.
std::optional<std::string> queryValue(const HttpRequest& request, const std::string& name);
// A whole decimal integer (an optional leading "-"), nothing else; none otherwise.
std::optional<std::int64_t> parseDecimal(const std::string& text);
// The query parameter as such an integer; none when absent or not one.
std::optional<std::int64_t> queryInt(const HttpRequest& request, const std::string& name);
// The answer to a path id that is no id.
inline constexpr const char* kInvalidPathId = "invalid_id";

// The path capture `index` as an id: decimal digits of a whole number from 1 to 2^63-1, nothing else
// (no sign, space, fraction or exponent). Anything else is HttpError 400
// {"error": "invalid_id", "field": the capture's name in the pattern, e.g. "lineId"}: a malformed id
// is the caller's mistake, told apart from a well-formed id that names no row (that route's 404).
// Every route reads its path ids through this, but for the few whose own answer to a malformed id
// is fixed by what their clients read; those use pathIdIfValid and answer their own refusal.
std::int64_t pathId(const HttpRequest& request, std::size_t index = 0);
// The same test without the refusal: none when the capture is no id.
std::optional<std::int64_t> pathIdIfValid(const HttpRequest& request, std::size_t index = 0);
// The text as such an id (the same rule), e.g. an id a route reads from a path or a query; none otherwise.
std::optional<std::int64_t> parseId(const std::string& text);
// Percent-decoding of one path segment ("+" stays a plus).
std::string percentDecoded(const std::string& segment);

// The instant a server clock gives.
db::DateTime instantOf(const std::function<std::chrono::system_clock::time_point()>& clock);

// The device a request comes from: its LAN session's device, else `fallback`.
std::string requestDevice(const HttpRequest& request, const std::string& fallback);

// A reorder body: a JSON array of {"id": id, "sortOrder": integer}. Anything else is refused
// with 400 {"error": "invalid_json"} (not a list, or nested too deep) or
// {"error": "invalid_body", "field": "[2].id"}.
std::vector<std::pair<std::int64_t, std::int64_t>> readReorderBody(const std::string& body);

} // namespace glimmerpad::network
