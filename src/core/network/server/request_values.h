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
// The path capture `index` as a decimal id; HttpError 404 "not_found" when it is not one.
std::int64_t pathId(const HttpRequest& request, std::size_t index = 0);
// Percent-decoding of one path segment ("+" stays a plus).
std::string percentDecoded(const std::string& segment);

// The instant a server clock gives.
db::DateTime instantOf(const std::function<std::chrono::system_clock::time_point()>& clock);

// The device a request comes from: its LAN session's device, else `fallback`.
std::string requestDevice(const HttpRequest& request, const std::string& fallback);

// A reorder body: a JSON array of {"id": integer, "sortOrder": integer}. Anything else is refused
// with 400 {"error": "invalid_json"} (not a list) or {"error": "invalid_body", "field": "[2].id"}.
std::vector<std::pair<std::int64_t, std::int64_t>> readReorderBody(const std::string& body);

} // namespace glimmerpad::network
