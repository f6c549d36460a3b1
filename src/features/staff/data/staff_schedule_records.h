#pragma once

#include "core/models/json_read.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::staff {

// One shift row: weekday 1 (Monday) to 7 (Sunday), minutes [start, end) of the local day. With an
// effective date ("yyyy-MM-dd") it applies to that date only, in place of the weekday's weekly rows.
struct WeeklyShift {
    std::optional<std::int64_t> id;
    int weekday = 1;
    int startMinute = 0;
    int endMinute = 0;
    std::optional<QString> effectiveDate;

    static WeeklyShift fromJson(models::JsonView object);
    models::Json toJson() const;

    bool operator==(const WeeklyShift&) const = default;
};

struct TimeOff {
    std::int64_t id = 0;
    QDateTime startAt;
    QDateTime endAt;
    QString type;
    std::optional<QString> note;
    std::optional<QString> color;
    QString effect = QStringLiteral("unavailable"); // "available": extra hours, blocks nobody

    bool blocks() const { return effect != QLatin1String("available"); }
    static TimeOff fromJson(models::JsonView object);

    // Every field alike; two instants only when they are the same moment in the same kind of time
    // (local against UTC differs even for the same moment).
    bool operator==(const TimeOff& other) const;
};

// One booked appointment that a planned time off would hit.
struct TimeOffConflict {
    QString customerName;   // empty when the reply has none
    QDateTime scheduledAt;
    std::int64_t serviceCount = 0;

    static TimeOffConflict fromJson(models::JsonView object);
    bool operator==(const TimeOffConflict&) const = default;
};

struct StaffScheduleBundle {
    std::int64_t staffId = 0;
    std::vector<WeeklyShift> shifts;
    std::vector<TimeOff> timeOffs;
    static StaffScheduleBundle fromJson(models::JsonView object);
};

} // namespace glimmerpad::staff

template <> struct std::hash<glimmerpad::staff::WeeklyShift> {
    std::size_t operator()(const glimmerpad::staff::WeeklyShift& shift) const noexcept;
};
template <> struct std::hash<glimmerpad::staff::TimeOff> {
    std::size_t operator()(const glimmerpad::staff::TimeOff& timeOff) const noexcept;
};
