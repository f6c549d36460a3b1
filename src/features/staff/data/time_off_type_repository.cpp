/*
 * Reads and writes the time-off types on the primary, and holds the helpers that turn a stored
 * type into a label and a colour. Small functions build the path and the JSON bodies, the
 * repository's coroutines send them, and replies are decoded by decodeTypes for the list or
 * readBody for a new type. Label and colour lookup are plain functions of their arguments and need
 * no client.
 */
#include "features/staff/data/time_off_type_repository.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace json = models::json;

namespace {

std::string typePath(std::int64_t id) { return "/api/time-off-types/" + std::to_string(id); }

ordered_json timeOffTypeBody(const QString& name, const QString& color, const QString& effect) {
    ordered_json body = ordered_json::object();
    body["name"] = name.toStdString();
    body["color"] = color.toStdString();
    body["effect"] = effect.toStdString();
    return body;
}

ordered_json sortOrderBody(std::int64_t sortOrder) {
    ordered_json body = ordered_json::object();
    body["sortOrder"] = sortOrder;
    return body;
}

// A blank body counts as an empty list instead of an error. Anything else must be a JSON list, and
// one item that fails to decode fails the whole read, so no partial list is returned.
std::vector<TimeOffTypeDto> decodeTypes(const std::string& body) {
    std::vector<TimeOffTypeDto> out;
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return out;
    const auto document = models::JsonDocument::tryParse(body);
    if (!document || !document->root().isList())
        throw models::JsonDecodeError("timeOffTypes", "must be a list");
    for (const models::JsonView item : document->root().elements())
        out.push_back(TimeOffTypeDto::fromJson(item));
    return out;
}

} // namespace

TimeOffTypeDto TimeOffTypeDto::fromJson(models::JsonView object) {
    json::requireObject(object, "timeOffType");
    TimeOffTypeDto t;
    t.id = json::optInteger(object, "id");
    t.name = json::text(object, "name");
    t.color = json::text(object, "color");
    t.sortOrder = json::integer(object, "sortOrder");
    t.isSystem = json::boolean(object, "isSystem");
    // A reply without "effect" reads as "unavailable", the same default the struct member has.
    t.effect = json::optText(object, "effect").value_or(QStringLiteral("unavailable"));
    return t;
}

ordered_json TimeOffTypeDto::toJson() const {
    ordered_json out = ordered_json::object();
    // A type that has no id yet is written without the member, not with null or 0.
    if (id)
        out["id"] = *id;
    out["name"] = name.toStdString();
    out["color"] = color.toStdString();
    out["sortOrder"] = sortOrder;
    out["effect"] = effect.toStdString();
    return out;
}

const std::vector<QString>& timeOffTypePalette() {
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid. The first entry is the same colour as kDefault in timeOffTypeColor; change both
    // together.
    static const std::vector<QString> palette = {
        QStringLiteral("#A8B2C0"), QStringLiteral("#E4A11B"), QStringLiteral("#8B5CF6"), QStringLiteral("#0EA5E9"),
        QStringLiteral("#14B8A6"), QStringLiteral("#F472B6"), QStringLiteral("#F97316"), QStringLiteral("#84CC16")};
    return palette;
}

// The match is exact and case-sensitive: "sick" is translated, while a type named "Sick" comes
// back as stored.
QString formatTimeOffTypeLabel(const QString& name, AppLanguage language) {
    if (name == QLatin1String("leave"))
        return tr3(language, QStringLiteral("Leave"), QStringLiteral("請假"), QStringLiteral("请假"));
    if (name == QLatin1String("sick"))
        return tr3(language, QStringLiteral("Sick"), QStringLiteral("病假"), QStringLiteral("病假"));
    if (name == QLatin1String("extra"))
        return tr3(language, QStringLiteral("Extra hours"), QStringLiteral("加班"), QStringLiteral("加班"));
    return name;
}

std::uint32_t timeOffTypeColor(const QString& color) {
    constexpr std::uint32_t kDefault = 0xFFA8B2C0u;
    const QString hex = color.startsWith(QLatin1Char('#')) ? color.mid(1) : color;
    // Short forms such as "#FFF" and eight-digit forms fall back here. Six digits fill exactly 24
    // bits, which leaves the top byte free for the alpha set at the end.
    if (hex.size() != 6)
        return kDefault;
    std::uint32_t value = 0;
    for (const QChar c : hex) {
        // The position in the string is the digit's value. For "#E4A11B" the first two steps give
        // 14, then 14 * 16 + 4 = 228 (0xE4), and the result is 0xFFE4A11B.
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return kDefault;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return 0xFF000000u | value;
}

QCoro::Task<std::vector<TimeOffTypeDto>> TimeOffTypeRepository::list() {
    const network::ApiReply reply = co_await client_->get("/api/time-off-types");
    co_return decodeTypes(reply.body);
}

QCoro::Task<TimeOffTypeDto> TimeOffTypeRepository::create(QString name, QString color, QString effect) {
    const network::ApiReply reply = co_await client_->post("/api/time-off-types", timeOffTypeBody(name, color, effect));
    co_return models::json::readBody<TimeOffTypeDto>(reply.body);
}

QCoro::Task<> TimeOffTypeRepository::patch(std::int64_t id, std::int64_t sortOrder) {
    co_await client_->send(network::ApiClient::make("PATCH", typePath(id), sortOrderBody(sortOrder)));
}

QCoro::Task<> TimeOffTypeRepository::remove(std::int64_t id) {
    co_await client_->send(network::ApiClient::make("DELETE", typePath(id), std::nullopt));
}

} // namespace glimmerpad::staff
