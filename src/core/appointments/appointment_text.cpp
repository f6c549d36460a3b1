#include "core/appointments/appointment_text.h"

#include "core/network/server/request_values.h"

#include <stdexcept>

namespace glimmerpad::network {

std::string apptLocalIso(const db::DateTime& at) {
    return apptLocalIso(apptLocal(at));
}

std::string apptLocalIso(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

std::string apptUtcIso(const db::DateTime& at) {
    return QDateTime::fromMSecsSinceEpoch(at.msSinceEpoch(), Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
               .toStdString() +
           "Z";
}

std::optional<QDateTime> parseApptDateTime(const std::string& text) {
    const QString value = QString::fromStdString(text).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // The whole text must read: a date alone is the start of that local day, and a date and time
    // whose clock, seconds or offset is out of range, or whose local time the zone skips (the hour
    // the clocks go forward), reads as nothing rather than falling back to its date.
    const QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

db::DateTime apptInstant(const QDateTime& at) {
    return db::DateTime::fromMsSinceEpoch(at.toMSecsSinceEpoch());
}

QDateTime apptLocal(const db::DateTime& at) {
    return QDateTime::fromMSecsSinceEpoch(at.msSinceEpoch(), Qt::LocalTime);
}

std::string apptPlaceholders(std::size_t count) {
    std::string out = "(";
    for (std::size_t i = 0; i < count; ++i)
        out += i == 0 ? "?" : ", ?";
    return out + ")";
}

std::vector<db::SqlValue> apptBinds(const std::vector<std::int64_t>& ids) {
    return {ids.begin(), ids.end()};
}

std::int64_t apptInt(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    throw std::runtime_error("expected an integer column");
}

std::optional<std::int64_t> apptOptionalInt(const db::SqlValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value))
        return std::nullopt;
    return apptInt(value);
}

std::optional<std::string> apptOptionalText(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    return std::nullopt;
}

std::string apptDeviceId(const HttpRequest& request, const std::string& fallback) {
    const auto header = request.headers.get("X-Device-Id");
    return requestDevice(request, header ? *header : fallback);
}

} // namespace glimmerpad::network
