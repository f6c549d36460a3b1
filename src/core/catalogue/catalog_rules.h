#pragma once

// What the catalogue handlers share: the price types and the extra-time segments of a body.

#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/route_support.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// "fixed" or "open"; 400 {"error": "invalid_price_type"} otherwise.
void requirePriceType(const std::string& priceType);

// The price of a service or product in the body's "price" member: an amount of zero or more, else
// 400 invalid_body with "field" "price".
double catalogPrice(const JsonBody& body);

// The extra-time segments of a body member: none when absent or null; each element an object with
// a kind of "blocked", "processing" or "extraServicing" and whole "durationMinutes", else 400
// invalid_body naming the element's member.
std::optional<std::vector<db::ExtraTimeSegment>> readExtraTimes(const JsonBody& body, const std::string& key);

} // namespace glimmerpad::network
