#include "core/network/server/request_values.h"

#include "core/network/http/server_errors.h"

#include <QByteArray>
#include <QUrlQuery>

#include <charconv>

namespace glimmerpad::network {

std::optional<std::string> queryValue(const HttpRequest& request, const std::string& name) {
    if (request.query.empty())
        return std::nullopt;
    QString q = QString::fromStdString(request.query);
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
    if (ec != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> queryInt(const HttpRequest& request, const std::string& name) {
    const auto text = queryValue(request, name);
    return text ? parseDecimal(*text) : std::nullopt;
}

std::int64_t pathId(const HttpRequest& request, std::size_t index) {
    const auto id = index < request.params.size() ? parseDecimal(request.params[index]) : std::nullopt;
    if (!id)
        throw HttpError(404, "not_found");
    return *id;
}

std::string percentDecoded(const std::string& segment) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(segment)).toStdString();
}

db::DateTime instantOf(const std::function<std::chrono::system_clock::time_point()>& clock) {
    const auto since = clock().time_since_epoch();
    return db::DateTime::fromMsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::string requestDevice(const HttpRequest& request, const std::string& fallback) {
    const std::string* device = request.contextValue<std::string>("lanDeviceId");
    return device && !device->empty() ? *device : fallback;
}

std::vector<std::pair<std::int64_t, std::int64_t>> readReorderBody(const std::string& body) {
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        throw HttpError(400, "invalid_json");
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const auto& e = parsed[i];
        const std::string at = "[" + std::to_string(i) + "]";
        if (!e.is_object())
            throw HttpError(400, "invalid_body", {{"field", at}});
        for (const char* key : {"id", "sortOrder"}) {
            auto it = e.find(key);
            if (it == e.end() || !it->is_number_integer() ||
                (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX))
                throw HttpError(400, "invalid_body", {{"field", at + "." + key}});
        }
        out.emplace_back(e["id"].get<std::int64_t>(), e["sortOrder"].get<std::int64_t>());
    }
    return out;
}

} // namespace glimmerpad::network
