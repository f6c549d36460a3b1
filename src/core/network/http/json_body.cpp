#include "core/network/http/json_body.h"

#include "core/network/http/server_errors.h"
#include "core/utils/money_format.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace glimmerpad::network {

using Json = nlohmann::json;

namespace {

[[noreturn]] void refuseAt(const std::string& path, std::string_view code, const std::string& fallback) {
    throw HttpError(400, std::string(code.empty() ? std::string_view(fallback) : code), {{"field", path}});
}

// Each reader answers none for a value of the wrong kind; the caller refuses it with its path.
std::optional<std::string> asText(const Json& v) {
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

std::optional<std::int64_t> asInt(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> asNumber(const Json& v) {
    if (!v.is_number())
        return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<std::int64_t> asCents(const Json& v) {
    const auto dollars = asNumber(v);
    if (!dollars)
        return std::nullopt;
    try {
        return utils::dollarsToCents(*dollars);
    } catch (const std::invalid_argument&) {
        return std::nullopt; // beyond what cents can hold
    }
}

std::optional<bool> asBool(const Json& v) {
    if (!v.is_boolean())
        return std::nullopt;
    return v.get<bool>();
}

} // namespace

// ---- JsonBody ----

JsonBody JsonBody::parseObject(const std::string& text, std::string_view errorCode) {
    return JsonBody(parseJsonObject(text), errorCode);
}

JsonBody::JsonBody(Json object, std::string_view errorCode)
    : root_(std::make_shared<const Json>(std::move(object))), value_(root_.get()), code_(errorCode) {
    if (!value_->is_object())
        throw HttpError(400, "invalid_json");
}

JsonBody::JsonBody(std::shared_ptr<const Json> root, const Json* value, std::string path, std::string code)
    : root_(std::move(root)), value_(value), path_(std::move(path)), code_(std::move(code)) {}

JsonBody::State JsonBody::state(const std::string& key) const {
    const auto it = value_->find(key);
    if (it == value_->end())
        return State::absent;
    return it->is_null() ? State::null : State::present;
}

std::string JsonBody::pathOf(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
}

void JsonBody::refuse(const std::string& key, std::string_view code) const {
    refuseAt(pathOf(key), code, code_);
}

namespace {

// The member of a required reader: present and of the kind `convert` reads, else refused.
template <class Convert>
auto requiredMember(const JsonBody& body, const std::string& key, std::string_view code, Convert convert) {
    if (body.state(key) != JsonBody::State::present)
        body.refuse(key, code);
    auto out = convert(*body.json().find(key));
    if (!out)
        body.refuse(key, code);
    return *out;
}

// The member of an optional reader: none when missing or null, refused when of another kind.
template <class Convert>
auto optionalMember(const JsonBody& body, const std::string& key, std::string_view code, Convert convert) {
    if (body.state(key) != JsonBody::State::present)
        return decltype(convert(Json()))();
    auto out = convert(*body.json().find(key));
    if (!out)
        body.refuse(key, code);
    return out;
}

} // namespace

std::string JsonBody::requiredText(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asText);
}
std::optional<std::string> JsonBody::optionalText(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asText);
}
std::int64_t JsonBody::requiredInt(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asInt);
}
std::optional<std::int64_t> JsonBody::optionalInt(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asInt);
}
double JsonBody::requiredNumber(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asNumber);
}
std::optional<double> JsonBody::optionalNumber(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asNumber);
}
std::int64_t JsonBody::requiredCents(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asCents);
}
std::optional<std::int64_t> JsonBody::optionalCents(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asCents);
}
bool JsonBody::requiredBool(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asBool);
}
std::optional<bool> JsonBody::optionalBool(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asBool);
}

JsonBody JsonBody::requiredObject(const std::string& key, std::string_view code) const {
    const Json* v = requiredMember(*this, key, code,
                                   [](const Json& m) { return m.is_object() ? std::optional(&m) : std::nullopt; });
    return JsonBody(root_, v, pathOf(key), code_);
}

std::optional<JsonBody> JsonBody::optionalObject(const std::string& key, std::string_view code) const {
    if (state(key) != State::present)
        return std::nullopt;
    return requiredObject(key, code);
}

JsonList JsonBody::requiredArray(const std::string& key, std::string_view code) const {
    const Json* v =
        requiredMember(*this, key, code, [](const Json& m) { return m.is_array() ? std::optional(&m) : std::nullopt; });
    return JsonList(root_, v, pathOf(key), code_);
}

std::optional<JsonList> JsonBody::optionalArray(const std::string& key, std::string_view code) const {
    if (state(key) != State::present)
        return std::nullopt;
    return requiredArray(key, code);
}

// ---- JsonList ----

std::string JsonList::pathOf(std::size_t index) const {
    return path_ + "[" + std::to_string(index) + "]";
}

void JsonList::refuse(std::size_t index, std::string_view code) const {
    refuseAt(pathOf(index), code, code_);
}

const Json& JsonList::at(std::size_t index, std::string_view code) const {
    if (index >= value_->size())
        throw std::out_of_range("no element " + pathOf(index));
    const Json& v = (*value_)[index];
    if (v.is_null())
        refuse(index, code);
    return v;
}

JsonBody JsonList::object(std::size_t index, std::string_view code) const {
    const Json& v = at(index, code);
    if (!v.is_object())
        refuse(index, code);
    return JsonBody(root_, &v, pathOf(index), code_);
}

template <class Convert>
static auto element(const JsonList& list, const Json& v, std::size_t index, std::string_view code, Convert convert) {
    auto out = convert(v);
    if (!out)
        list.refuse(index, code);
    return *out;
}

std::string JsonList::text(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asText);
}
std::int64_t JsonList::integer(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asInt);
}
double JsonList::number(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asNumber);
}
std::int64_t JsonList::cents(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asCents);
}
bool JsonList::boolean(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asBool);
}

} // namespace glimmerpad::network
