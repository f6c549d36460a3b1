#pragma once

// Reading rules of the client's JSON models, over a parsed JsonView (json_view.h) and, for the readers
// not yet moved to it, over a tree. Absent means missing or JSON null.
//  integer      a JSON integer; 12.0 or any other kind fails
//  whole number any JSON number, truncated toward zero
//  decimal      any JSON number, as a double
//  money        any JSON number of dollars, as whole cents rounded half away from zero; a figure that
//               does not fit in 64-bit cents fails
//  text         a JSON string
//  flag         true only for the JSON literal true; never fails
//  boolean      a JSON boolean, false when absent; another kind fails
//  date-time    ISO 8601 text; without a zone designator it is local time
// Every failure is a JsonDecodeError naming the member path; nothing partial is returned.

#include "core/models/json_view.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace glimmerpad::models {

using Json = nlohmann::ordered_json;

class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(std::string path, std::string problem);

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

    // The same error seen from an enclosing member ("services[2]" + ".price").
    JsonDecodeError within(const std::string& outer) const;

private:
    std::string path_;
    std::string problem_;
};

// Parses ISO 8601 date or date-time text: "2025-03-05", "2025-03-05T10:00", seconds, a fraction of any
// length (kept to the millisecond), and "Z" or an offset ("+08:00", "+0800", "+08"). With a designator the
// value is the UTC instant; without one it is local time. None when the text does not parse.
std::optional<QDateTime> parseIsoDateTime(std::string_view text);
// The same text as the instant it names, in milliseconds since the epoch (local time read in this
// device's zone), without making a QDateTime.
std::optional<std::int64_t> parseIsoInstantMs(std::string_view text);

// ISO 8601 extended form with milliseconds, "Z" only for a UTC value.
QString formatIsoDateTime(const QDateTime& t);

namespace json {

// The member, or nullptr when absent (missing or null).
inline const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

[[noreturn]] void fail(const char* key, const char* problem);

void requireObject(const Json& value, const char* what);

std::optional<std::int64_t> optInteger(const Json& object, const char* key);
std::int64_t integer(const Json& object, const char* key);

std::optional<std::int64_t> optWhole(const Json& object, const char* key);
std::int64_t whole(const Json& object, const char* key);

std::optional<double> optDecimal(const Json& object, const char* key);
double decimal(const Json& object, const char* key);

std::optional<Money> optMoney(const Json& object, const char* key);
Money money(const Json& object, const char* key);

std::optional<QString> optText(const Json& object, const char* key);
QString text(const Json& object, const char* key);

bool flag(const Json& object, const char* key);
bool boolean(const Json& object, const char* key);

std::optional<QDateTime> optDateTime(const Json& object, const char* key);
QDateTime dateTime(const Json& object, const char* key);
// A date-time member as milliseconds since the epoch.
std::optional<std::int64_t> optInstantMs(const Json& object, const char* key);
std::int64_t instantMs(const Json& object, const char* key);

// A list of texts; an element that is not a text fails.
std::optional<QStringList> optTextList(const Json& object, const char* key);

// Members validated but not kept.
void checkOptNumber(const Json& object, const char* key);
void checkNumber(const Json& object, const char* key);
void checkOptText(const Json& object, const char* key);
void checkText(const Json& object, const char* key);
void checkOptInteger(const Json& object, const char* key);
void checkInteger(const Json& object, const char* key);
void checkDateTime(const Json& object, const char* key);

// The elements of a tree list, each an object read by `read`; a failing element fails the whole read
// naming its place (`what[2]` and the element's own path).
template <class Read>
auto readEach(const Json& array, const char* what, Read read) {
    std::vector<std::decay_t<std::invoke_result_t<Read&, const Json&>>> out;
    out.reserve(array.size());
    std::size_t index = 0;
    for (const Json& element : array) {
        try {
            if (!element.is_object())
                throw JsonDecodeError("", "must be an object");
            out.push_back(read(element));
        } catch (const JsonDecodeError& e) {
            throw e.within(std::string(what) + "[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return out;
}

// A list whose every element is an object read by T::fromJson; empty when absent unless required.
template <class T>
std::vector<T> list(const Json& object, const char* key, bool required = false) {
    const Json* array = member(object, key);
    if (array == nullptr) {
        if (required)
            fail(key, "is required");
        return {};
    }
    if (!array->is_array())
        fail(key, "must be a list");
    return readEach(*array, key, [](const Json& element) { return T::fromJson(element); });
}

// The same rules over a parsed view.

// The member, or none when absent (missing or null).
inline std::optional<JsonView> member(JsonView object, const char* key) {
    auto found = object.find(key);
    if (found && found->isNull())
        return std::nullopt;
    return found;
}

void requireObject(JsonView value, const char* what);

std::optional<std::int64_t> optInteger(JsonView object, const char* key);
std::int64_t integer(JsonView object, const char* key);

std::optional<std::int64_t> optWhole(JsonView object, const char* key);
std::int64_t whole(JsonView object, const char* key);

std::optional<double> optDecimal(JsonView object, const char* key);
double decimal(JsonView object, const char* key);

std::optional<Money> optMoney(JsonView object, const char* key);
Money money(JsonView object, const char* key);

std::optional<QString> optText(JsonView object, const char* key);
QString text(JsonView object, const char* key);

bool flag(JsonView object, const char* key);
bool boolean(JsonView object, const char* key);

std::optional<QDateTime> optDateTime(JsonView object, const char* key);
QDateTime dateTime(JsonView object, const char* key);
std::optional<std::int64_t> optInstantMs(JsonView object, const char* key);
std::int64_t instantMs(JsonView object, const char* key);

std::optional<QStringList> optTextList(JsonView object, const char* key);

void checkOptNumber(JsonView object, const char* key);
void checkNumber(JsonView object, const char* key);
void checkOptText(JsonView object, const char* key);
void checkText(JsonView object, const char* key);
void checkOptInteger(JsonView object, const char* key);
void checkInteger(JsonView object, const char* key);
void checkDateTime(JsonView object, const char* key);

// Single values, for members found by other means and list elements; `key` names them in a failure.
std::int64_t integerOf(JsonView value, const char* key);
std::int64_t wholeOf(JsonView value, const char* key);
double decimalOf(JsonView value, const char* key);
Money moneyOf(JsonView value, const char* key);
QString textOf(JsonView value, const char* key);
QDateTime dateTimeOf(JsonView value, const char* key);
bool booleanOf(JsonView value, const char* key);

// A text of a view as a QString (the view must be a text).
inline QString qtext(JsonView text) {
    const std::string_view s = text.asText();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Whether T::fromJson reads a view.
template <class T>
concept ReadsView = requires(JsonView v) { T::fromJson(v); };

// What `read` makes of one view, for code that is handed a reader of rows.
template <class Read>
using ReadResult = std::decay_t<std::invoke_result_t<Read&, JsonView>>;

// The elements of a list view, each an object read by `read`, in order; a failing element fails the
// whole read naming its place (`what[2]` and the element's own path). `array` must be a list.
template <class Read>
std::vector<ReadResult<Read>> readEach(JsonView array, const char* what, Read read) {
    std::vector<ReadResult<Read>> out;
    out.reserve(array.size());
    std::size_t index = 0;
    for (const JsonView element : array.elements()) {
        try {
            if (!element.isObject())
                throw JsonDecodeError("", "must be an object");
            out.push_back(read(element));
        } catch (const JsonDecodeError& e) {
            throw e.within(std::string(what) + "[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return out;
}

// A list value read element by element by T::fromJson, failures named `what[i]`; null is an empty list.
template <class T>
std::vector<T> listOf(JsonView array, const char* what) {
    if (array.isNull())
        return {};
    if (!array.isList())
        throw JsonDecodeError(what, "must be a list");
    return readEach(array, what, [](JsonView element) { return T::fromJson(element); });
}

// A list member read by listOf; empty when absent unless required.
template <class T>
std::vector<T> list(JsonView object, const char* key, bool required = false) {
    const auto array = member(object, key);
    if (!array) {
        if (required)
            fail(key, "is required");
        return {};
    }
    return listOf<T>(*array, key);
}

template <class T>
std::optional<T> optObject(JsonView object, const char* key) {
    const auto value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isObject())
        fail(key, "must be an object");
    try {
        return T::fromJson(*value);
    } catch (const JsonDecodeError& e) {
        throw e.within(key);
    }
}

// A reply body that must be one object, read by T::fromJson; text that is no JSON or no object fails
// naming `what`.
template <class T>
T decodeObject(std::string_view body, const char* what) {
    const JsonDocument document(body, what);
    if (!document.root().isObject())
        throw JsonDecodeError(what, "must be an object");
    return T::fromJson(document.root());
}

// A reply body read by `read` (or T::fromJson) whatever it holds: text that is no JSON reads as JSON
// null, so that the reader's own rules refuse it (or make nothing of it) as they do any other value
// that is no object.
template <class Read>
auto readBody(std::string_view body, Read read) {
    auto document = JsonDocument::tryParse(body);
    if (!document)
        document.emplace("null");
    return read(document->root());
}
template <class T>
auto readBody(std::string_view body) {
    return readBody(body, [](JsonView value) { return T::fromJson(value); });
}

// A reply body that is a list of objects, each read by T::fromJson: a blank body or `null` is an
// empty list, anything else that is no list fails naming `what`, and one bad element fails the whole
// read naming its place ("packages[2].id").
template <class T>
std::vector<T> decodeList(const std::string& body, const char* what) {
    std::vector<T> out;
    if (isBlankJsonText(body))
        return out;
    if constexpr (ReadsView<T>) {
        const auto document = JsonDocument::tryParse(body);
        if (!document)
            throw JsonDecodeError(what, "must be a list");
        return listOf<T>(document->root(), what);
    } else {
        const Json array = Json::parse(body, nullptr, false);
        if (array.is_null())
            return out;
        if (!array.is_array())
            throw JsonDecodeError(what, "must be a list");
        return readEach(array, what, [](const Json& element) { return T::fromJson(element); });
    }
}

// A nested object read by T::fromJson, none when absent.
template <class T>
std::optional<T> optObject(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_object()) {
        fail(key, "must be an object");
    }
    try {
        return T::fromJson(*value);
    } catch (const JsonDecodeError& e) {
        throw e.within(key);
    }
}

} // namespace json
} // namespace glimmerpad::models
