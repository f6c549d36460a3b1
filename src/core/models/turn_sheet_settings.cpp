#include "core/models/turn_sheet_settings.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

#include <regex>

namespace glimmerpad::models {

namespace {

using Json = nlohmann::ordered_json;

// An array whose every element is an integer (3.0 and "3" are not).
std::optional<std::vector<std::int64_t>> turnIds(const Json* value) {
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<std::int64_t> ids;
    ids.reserve(value->size());
    for (const Json& id : *value) {
        if (!id.is_number_integer())
            return std::nullopt;
        ids.push_back(id.is_number_unsigned() ? static_cast<std::int64_t>(id.get<std::uint64_t>()) : id.get<std::int64_t>());
    }
    return ids;
}

const Json* turnMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<TurnRotation> turnRotation(const Json* value) {
    if (!value || !value->is_object())
        return std::nullopt;
    std::optional<std::vector<std::int64_t>> order = turnIds(turnMember(*value, "order"));
    const Json* date = turnMember(*value, "date");
    if (!order || !date || !date->is_string())
        return std::nullopt;
    static const std::regex dayPattern(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    const std::string text = date->get<std::string>();
    std::smatch parts;
    if (!std::regex_match(text, parts, dayPattern))
        return std::nullopt;
    // Month and day are not checked: they roll over from the first of the year's first month.
    const int year = std::stoi(parts[1].str());
    const int month = std::stoi(parts[2].str());
    const int day = std::stoi(parts[3].str());
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return std::nullopt;
    const QDate rolled = first.addMonths(month - 1).addDays(day - 1);
    if (!rolled.isValid())
        return std::nullopt;
    return TurnRotation{rolled, std::move(*order)};
}

} // namespace

const char* turnSortModeName(TurnSortMode mode) {
    switch (mode) {
    case TurnSortMode::load: return "load";
    case TurnSortMode::rotate: return "rotate";
    case TurnSortMode::manual: break;
    }
    return "manual";
}

TurnSheetSettings TurnSheetSettings::parse(const std::string& text) {
    if (text.empty())
        return {};
    const Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return {};
    TurnSheetSettings settings;
    if (const Json* mode = turnMember(value, "mode"); mode && mode->is_string()) {
        const std::string name = mode->get<std::string>();
        if (name == "load")
            settings.mode = TurnSortMode::load;
        else if (name == "rotate")
            settings.mode = TurnSortMode::rotate;
    }
    if (std::optional<std::vector<std::int64_t>> order = turnIds(turnMember(value, "order")))
        settings.order = std::move(*order);
    settings.rotation = turnRotation(turnMember(value, "rotation"));
    return settings;
}

std::string TurnSheetSettings::encode() const {
    if (mode == TurnSortMode::manual && order.empty() && !rotation)
        return {};
    Json out = Json::object();
    out["mode"] = turnSortModeName(mode);
    out["order"] = order;
    if (rotation) {
        Json stored = Json::object();
        stored["date"] = rotation->date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        stored["order"] = rotation->order;
        out["rotation"] = std::move(stored);
    }
    return out.dump();
}

TurnSheetSettings TurnSheetSettings::copyWith(std::optional<TurnSortMode> newMode,
                                              std::optional<std::vector<std::int64_t>> newOrder,
                                              std::optional<TurnRotation> newRotation) const {
    TurnSheetSettings next = *this;
    if (newMode)
        next.mode = *newMode;
    if (newOrder)
        next.order = std::move(*newOrder);
    if (newRotation)
        next.rotation = std::move(newRotation);
    return next;
}

std::size_t qHash(const TurnRotation& rotation, std::size_t seed) noexcept {
    seed = ::qHash(rotation.date, seed);
    for (const std::int64_t id : rotation.order)
        seed = ::qHash(static_cast<qint64>(id), seed) ^ (seed << 1);
    return seed;
}

std::size_t qHash(const TurnSheetSettings& settings, std::size_t seed) noexcept {
    seed = ::qHash(static_cast<int>(settings.mode), seed);
    for (const std::int64_t id : settings.order)
        seed = ::qHash(static_cast<qint64>(id), seed) ^ (seed << 1);
    return settings.rotation ? qHash(*settings.rotation, seed) : ::qHash(-1, seed);
}

} // namespace glimmerpad::models
