#pragma once

#include "core/utils/money.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::network {

class JsonList;

inline constexpr std::string_view kInvalidBody = "invalid_body";

// The deepest nesting of objects and lists a request body may have. The deepest body of this API
// nests four levels (a checkout's tenders inside their split inside the body); 64 leaves room for any
// later shape, and bounds every recursive walk of a parsed body (a copy, a dump, a comparison) far
// below what the store thread's stack holds. A deeper body is refused where its reading passes the
// bound: what was built of it by then is no deeper than that, and is dropped.
inline constexpr std::size_t kMaxBodyDepth = 64;

// Request text as JSON, or none when it is not JSON or nests deeper than kMaxBodyDepth. The parser
// works without recursion (its nesting is a list of states) and is run without exceptions: no parser
// text ever reaches a reply. Each route answers a none with its own refusal of an unreadable body.
std::optional<nlohmann::json> parseBodyJson(std::string_view text);
std::optional<nlohmann::ordered_json> parseOrderedBodyJson(std::string_view text);

// An id as a body carries it: a whole number from 1 to 2^63-1. A JSON integer, or a number written
// with a fraction or exponent whose value is whole and in that range (12.0, 1.2e1); 3.7, 0, -4,
// 1e300, 2^63, text, booleans and null are none.
std::optional<std::int64_t> idOf(const nlohmann::json& value);

// Reads a request body member by member and tells a missing member, a null and a value of the wrong
// type apart. Every refusal is an HttpError 400 {"error": code, "field": the member's path}, the path
// written as "lines[2].qty". The code is the one given to the call, else the reader's own
// ("invalid_body" unless the handler chose another).
//
// required*: a missing member, null and a wrong type are refused.
// optional*: a missing member and null give none; a wrong type is refused.
// A caller's mistake is always such a 400, never a 500: no reader throws anything else.
class JsonBody {
public:
    enum class State { absent, null, present };

    // The request body as a JSON object; anything else (empty, broken, nested deeper than
    // kMaxBodyDepth, a list) is 400 {"error": notObject} without a field.
    static JsonBody parseObject(const std::string& text, std::string_view errorCode = kInvalidBody,
                                std::string_view notObject = "invalid_json");
    // An object already parsed, taken over without a copy; anything else is 400 "invalid_json".
    explicit JsonBody(nlohmann::json&& object, std::string_view errorCode = kInvalidBody);

    State state(const std::string& key) const;
    bool has(const std::string& key) const { return state(key) == State::present; }

    std::string requiredText(const std::string& key, std::string_view code = {}) const;
    std::optional<std::string> optionalText(const std::string& key, std::string_view code = {}) const;
    // A JSON integer in 64 bits; 2.0 and "2" are refused.
    std::int64_t requiredInt(const std::string& key, std::string_view code = {}) const;
    std::optional<std::int64_t> optionalInt(const std::string& key, std::string_view code = {}) const;
    // An id (see idOf): a whole number from 1 to 2^63-1; 3.7, 0 and 1e300 are refused.
    std::int64_t requiredId(const std::string& key, std::string_view code = {}) const;
    std::optional<std::int64_t> optionalId(const std::string& key, std::string_view code = {}) const;
    // Any finite JSON number.
    double requiredNumber(const std::string& key, std::string_view code = {}) const;
    std::optional<double> optionalNumber(const std::string& key, std::string_view code = {}) const;
    // The one reader of a single amount (a price, a tender, a refund, a float, a movement): dollars (a
    // finite JSON number), rounded half away from zero to whole cents, within kMaxSingleAmount of either
    // sign. Anything else is refused with the member's path.
    Money money(const std::string& key, std::string_view code = {}) const;
    std::optional<Money> optionalMoney(const std::string& key, std::string_view code = {}) const;
    // A figure sent back as it was shown, a sum of amounts (a report's figures, a ticket's total as
    // quoted): read as money is, within what whole cents hold rather than within the single bound.
    Money figure(const std::string& key, std::string_view code = {}) const;
    std::optional<Money> optionalFigure(const std::string& key, std::string_view code = {}) const;
    bool requiredBool(const std::string& key, std::string_view code = {}) const;
    std::optional<bool> optionalBool(const std::string& key, std::string_view code = {}) const;
    JsonBody requiredObject(const std::string& key, std::string_view code = {}) const;
    std::optional<JsonBody> optionalObject(const std::string& key, std::string_view code = {}) const;
    JsonList requiredArray(const std::string& key, std::string_view code = {}) const;
    std::optional<JsonList> optionalArray(const std::string& key, std::string_view code = {}) const;

    // The member's path in the whole body.
    std::string pathOf(const std::string& key) const;
    // Refuses the member with the same answer, for a handler's own checks of a value it read.
    [[noreturn]] void refuse(const std::string& key, std::string_view code = {}) const;

    const nlohmann::json& json() const { return *value_; }
    const std::string& path() const { return path_; }

private:
    friend class JsonList;
    JsonBody(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* value, std::string path,
             std::string code);

    std::shared_ptr<const nlohmann::json> root_; // keeps the document alive for nested readers
    const nlohmann::json* value_;
    std::string path_;
    std::string code_;
};

// A list member of a body, read element by element with the same rules; an element is always
// required (null and a wrong type are refused).
class JsonList {
public:
    // A body that is a JSON list, its elements' paths written "[2].id"; anything else (empty, broken,
    // nested deeper than kMaxBodyDepth, an object) is 400 {"error": notList} without a field.
    static JsonList parseArray(const std::string& text, std::string_view errorCode = kInvalidBody,
                               std::string_view notList = "invalid_json");

    std::size_t size() const;
    bool empty() const;

    JsonBody object(std::size_t index, std::string_view code = {}) const;
    std::string text(std::size_t index, std::string_view code = {}) const;
    std::int64_t integer(std::size_t index, std::string_view code = {}) const;
    std::int64_t id(std::size_t index, std::string_view code = {}) const;
    double number(std::size_t index, std::string_view code = {}) const;
    Money money(std::size_t index, std::string_view code = {}) const; // as JsonBody::money
    bool boolean(std::size_t index, std::string_view code = {}) const;

    std::string pathOf(std::size_t index) const;
    [[noreturn]] void refuse(std::size_t index, std::string_view code = {}) const;

    const nlohmann::json& json() const { return *value_; }
    const std::string& path() const { return path_; }

private:
    friend class JsonBody;
    JsonList(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* value, std::string path,
             std::string code)
        : root_(std::move(root)), value_(value), path_(std::move(path)), code_(std::move(code)) {}
    // An element; an index past the end is refused like a missing member.
    const nlohmann::json& at(std::size_t index, std::string_view code) const;

    std::shared_ptr<const nlohmann::json> root_;
    const nlohmann::json* value_;
    std::string path_;
    std::string code_;
};

} // namespace glimmerpad::network
