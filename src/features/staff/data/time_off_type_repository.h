#pragma once

#include "core/models/json_read.h"
#include "core/utils/app_language.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

// A kind of time-off entry: "unavailable" blocks the member (time off), "available" adds hours
// (overtime). The built-in ones are named "leave", "sick" and "extra".
struct TimeOffTypeDto {
    std::optional<std::int64_t> id;
    QString name;
    QString color; // "#" and six hexadecimal digits
    std::int64_t sortOrder = 0;
    bool isSystem = false;
    QString effect = QStringLiteral("unavailable");

    // "name", "color" and "sortOrder" are required; a missing one or a member of the wrong type
    // fails the read (models::JsonDecodeError).
    static TimeOffTypeDto fromJson(models::JsonView object);
    // id (when known), name, color, sortOrder and effect; not isSystem.
    nlohmann::ordered_json toJson() const;
    bool operator==(const TimeOffTypeDto&) const = default;
};

// The colours a new type may take, the first being the default.
const std::vector<QString>& timeOffTypePalette();
// The name a type is shown under: the built-in keys in the staff's language, every other name as stored.
QString formatTimeOffTypeLabel(const QString& name, AppLanguage language);
// An opaque 0xAARRGGBB colour from "#RRGGBB" or "RRGGBB"; anything else gives the palette's default.
std::uint32_t timeOffTypeColor(const QString& color);

// The store's time-off types on the primary. Failures are the API client's errors, raised unchanged.
class TimeOffTypeRepository {
public:
    explicit TimeOffTypeRepository(std::shared_ptr<network::ApiClient> client)
        : client_(std::move(client)) {}

    // The types not deleted, in their sort order.
    QCoro::Task<std::vector<TimeOffTypeDto>> list();
    // The new type, placed after all others. A name already used (whatever its letter case) is
    // refused with 409 "name_exists".
    QCoro::Task<TimeOffTypeDto> create(QString name, QString color, QString effect);
    QCoro::Task<> patch(std::int64_t id, std::int64_t sortOrder);
    // A built-in type is refused with 409 "system_time_off_type".
    QCoro::Task<> remove(std::int64_t id);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::staff

template <> struct std::hash<glimmerpad::staff::TimeOffTypeDto> {
    std::size_t operator()(const glimmerpad::staff::TimeOffTypeDto& t) const noexcept {
        std::size_t h = std::hash<std::int64_t>{}(t.id.value_or(-1));
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(qHash(t.name));
        mix(qHash(t.color));
        mix(std::hash<std::int64_t>{}(t.sortOrder));
        mix(std::hash<bool>{}(t.isSystem));
        mix(qHash(t.effect));
        return h;
    }
};
