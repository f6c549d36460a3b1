/*
 * Turns the body and path of a sale request into checked values, answering bad input with a 400
 * before a command acts on it. readSaleBody yields the JsonBody that the member readers then take.
 * Those return none for a missing or null member and refuse what they cannot represent, under the
 * member's key.
 */
#include "core/sales/request_readers.h"

#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"

#include <cmath>
#include <string>

namespace glimmerpad::network {

namespace {

// 2^63 is exactly representable; a figure at or beyond it fits no 64-bit integer.
constexpr double kBeyondInt64 = 9223372036854775808.0;

} // namespace

JsonBody readSaleBody(const std::string& text, bool emptyIsObject, std::string_view notObjectCode) {
    // Tested before parsing, since empty text is not valid JSON and would end as invalid_json.
    if (emptyIsObject && text.empty())
        return JsonBody(nlohmann::json::object());
    auto parsed = parseBodyJson(text);
    if (!parsed)
        throw HttpError(400, "invalid_json");
    if (emptyIsObject && parsed->is_null())
        return JsonBody(nlohmann::json::object());
    if (!parsed->is_object())
        throw HttpError(400, std::string(notObjectCode));
    return JsonBody(std::move(*parsed));
}

std::int64_t ticketPathId(const HttpRequest& request) {
    const auto id = request.params.empty() ? std::nullopt : parseDecimal(request.params.front());
    if (!id)
        throw HttpError(400, "invalid_ticket_id");
    return *id;
}

std::optional<double> optionalRate(const JsonBody& body, const std::string& key, std::string_view code) {
    const auto value = body.optionalNumber(key, code);
    if (value) {
        const double millionths = std::round(*value * 1'000'000.0);
        // A rate of 0.08 gives 80000 millionths. The lower test is strict because -2^63 itself
        // still fits.
        if (millionths >= kBeyondInt64 || millionths < -kBeyondInt64)
            body.refuse(key, code);
    }
    return value;
}

std::optional<std::int64_t> optionalTruncated(const JsonBody& body, const std::string& key, std::string_view code) {
    // Integers skip the double path, which is exact only up to 2^53: 9007199254740993 would come
    // back as 9007199254740992.
    if (body.state(key) == JsonBody::State::present && body.json().at(key).is_number_integer())
        return body.optionalInt(key, code);
    const auto value = body.optionalNumber(key, code);
    if (!value)
        return std::nullopt;
    // 2.9 becomes 2 and -2.9 becomes -2. The range is tested before the cast, which is undefined
    // for a double outside 64 bits.
    const double whole = std::trunc(*value);
    if (whole >= kBeyondInt64 || whole < -kBeyondInt64)
        body.refuse(key, code);
    return static_cast<std::int64_t>(whole);
}

std::optional<std::string> optionalTextForm(const JsonBody& body, const std::string& key, std::string_view code) {
    if (body.state(key) != JsonBody::State::present)
        return std::nullopt;
    const auto& value = body.json().at(key);
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return value.dump();
    body.refuse(key, code);
}

} // namespace glimmerpad::network
