#pragma once

// What the catalogue and reference handlers share: their guard (the house refusals plus the
// deposit rules), the price types, extra-time segments of a body, and reply pieces.

#include "core/database/ops/extra_times.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/handlers/deposit_rules.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

template <class F>
HttpResponse catalogGuarded(HttpRequest& request, F&& body) {
    return guarded(request, [&] {
        try {
            return body();
        } catch (const DepositConfigException& e) {
            return depositConfigErrorResponse(e);
        }
    });
}

// "fixed" or "open"; 400 {"error": "invalid_price_type"} otherwise.
void requirePriceType(const std::string& priceType);

// The extra-time segments of a body member: none when absent or null; each element an object with
// a kind of "blocked", "processing" or "extraServicing" and whole "durationMinutes", else 400
// invalid_body naming the element's member.
std::optional<std::vector<db::ExtraTimeSegment>> readExtraTimes(const JsonBody& body, const std::string& key);

template <class T>
nlohmann::ordered_json nullable(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// 200 {"ok": true}.
HttpResponse okReply();

} // namespace glimmerpad::network
