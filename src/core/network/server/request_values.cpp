/*
 * Turns the raw text of a request into typed values. Integers all end in parseDecimal: query
 * integers go there straight from queryValue, while ids first pass the digit check in parseId. Bad
 * input gives an empty optional from the small readers; pathId builds its HttpError on top of
 * pathIdIfValid, so both apply one rule.
 */
#include "core/network/server/request_values.h"

#include "core/network/http/json_body.h"
#include "core/network/http/path_params.h"
#include "core/network/http/server_errors.h"

#include <QByteArray>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>

namespace glimmerpad::network {

// A parameter that is present but empty ("?q=") gives an empty string, not none.
std::optional<std::string> queryValue(const HttpRequest& request, const std::string& name) {
    if (request.query.empty())
        return std::nullopt;
    QString q = QString::fromStdString(request.query);
    // This must happen before decoding, so that only a literal "+" becomes a space: "a+b%2Bc" ends
    // as "a b+c".
    q.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery query(q);
    const QString key = QString::fromStdString(name);
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded).toStdString();
}

std::optional<std::int64_t> parseDecimal(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12x" parses as 12 with `at` short
    // of `end`. A number too large for 64 bits sets `ec`.
    if (ec != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> queryInt(const HttpRequest& request, const std::string& name) {
    const auto text = queryValue(request, name);
    return text ? parseDecimal(*text) : std::nullopt;
}

std::optional<std::int64_t> parseId(const std::string& text) {
    // The digit check comes first because parseDecimal would take "-5". Leading zeros pass, so
    // "007" is 7, while "0" fails the range test below.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto id = parseDecimal(text); // none past 2^63-1
    if (!id || *id < 1)
        return std::nullopt;
    return id;
}

std::optional<std::int64_t> pathIdIfValid(const HttpRequest& request, std::size_t index) {
    return index < request.params.size() ? parseId(request.params[index]) : std::nullopt;
}

std::int64_t pathId(const HttpRequest& request, std::size_t index) {
    if (const auto id = pathIdIfValid(request, index))
        return *id;
    const auto* names = request.contextValue<std::vector<std::string>>(kPathParamNames);
    // Without recorded capture names, or with too few, the error names the field "id".
    const std::string field = names && index < names->size() ? (*names)[index] : "id";
    throw HttpError(400, kInvalidPathId, {{"field", field}});
}

std::string percentDecoded(const std::string& segment) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(segment)).toStdString();
}

db::DateTime instantOf(const std::function<std::chrono::system_clock::time_point()>& clock) {
    const auto since = clock().time_since_epoch();
    // Anything finer than a millisecond is cut off, not rounded.
    return db::DateTime::fromMsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::string requestDevice(const HttpRequest& request, const std::string& fallback) {
    const std::string* device = request.contextValue<std::string>("lanDeviceId");
    return device && !device->empty() ? *device : fallback;
}

// Pairs keep the order of the array and repeated ids are not merged; an empty array gives an empty
// list.
std::vector<std::pair<std::int64_t, std::int64_t>> readReorderBody(const std::string& body) {
    const JsonList list = JsonList::parseArray(body);
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const JsonBody e = list.object(i);
        out.emplace_back(e.requiredId("id"), e.requiredInt("sortOrder"));
    }
    return out;
}

} // namespace glimmerpad::network
