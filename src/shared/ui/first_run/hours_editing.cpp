/*
 * Turns the weekly-hours map that QML holds into booking::WeeklyHours, applies one edit or
 * question to it, and turns the answer back into a map or a list for QML. The decisions about open
 * days and shared windows are left to the booking functions. No method keeps state, so the caller
 * must pass the map from one edit into the next.
 */
#include "shared/ui/first_run/hours_editing.h"

#include "core/utils/time_format.h"
#include "shared/l10n/weekday_labels.h"

#include <algorithm>

namespace glimmerpad {

namespace {

// The days stand in ascending order because presetOf compares these lists whole with the open
// days. Custom has no days of its own and falls to the empty default.
std::vector<int> presetDays(int preset) {
    switch (preset) {
    case FirstRunHours::Everyday: return {1, 2, 3, 4, 5, 6, 7};
    case FirstRunHours::WeekdaysOnly: return {1, 2, 3, 4, 5};
    case FirstRunHours::WeekendOnly: return {6, 7};
    default: return {};
    }
}

} // namespace

booking::WeeklyHours weeklyHoursFromVariant(const QVariantMap& map) {
    booking::WeeklyHours out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool ok = false;
        const int weekday = it.key().toInt(&ok);
        // A key that is not a number is dropped, so it is also missing from a map made from the
        // result.
        if (!ok)
            continue;
        const QVariantMap day = it.value().toMap();
        // toInt gives 0 for a missing member, so a day with only "open": 540 becomes 540 to 0.
        out[weekday] = booking::DayHours{day.value(QStringLiteral("open")).toInt(), day.value(QStringLiteral("close")).toInt()};
    }
    return out;
}

QVariantMap weeklyHoursToVariant(const booking::WeeklyHours& hours) {
    QVariantMap out;
    for (const auto& [weekday, day] : hours)
        out.insert(QString::number(weekday), QVariantMap{{QStringLiteral("open"), day.open}, {QStringLiteral("close"), day.close}});
    return out;
}

QVariantMap FirstRunHours::toggleDay(const QVariantMap& hours, int weekday) const {
    const booking::WeeklyHours week = weeklyHoursFromVariant(hours);
    return weeklyHoursToVariant(booking::toggleWeekday(week, weekday, booking::firstOpenWindow(week)));
}

QVariantMap FirstRunHours::setDayRange(const QVariantMap& hours, int weekday, int openMinute, int closeMinute) const {
    booking::WeeklyHours week = weeklyHoursFromVariant(hours);
    const auto it = week.find(weekday);
    // Hands back the caller's own map, not a converted one, so even keys the conversion would drop
    // stay in it.
    if (it == week.end())
        return hours;
    // 0 is midnight and a real time, so only a negative value means "keep": -1 and 1080 move just
    // the closing, to 6:00 PM.
    if (openMinute >= 0)
        it->second.open = openMinute;
    if (closeMinute >= 0)
        it->second.close = closeMinute;
    return weeklyHoursToVariant(week);
}

QVariantMap FirstRunHours::applyToAll(const QVariantMap& hours, int weekday) const {
    const booking::WeeklyHours week = weeklyHoursFromVariant(hours);
    const auto it = week.find(weekday);
    if (it == week.end())
        return hours;
    return weeklyHoursToVariant(booking::applySharedWindow(week, it->second));
}

QVariantMap FirstRunHours::applyPreset(const QVariantMap& hours, int preset) const {
    if (preset == Custom)
        return hours;
    // The old map is not read here: hours set by hand are replaced, not merged.
    return weeklyHoursToVariant(booking::applyHoursPreset(presetDays(preset), booking::kStandardDay));
}

int FirstRunHours::presetOf(const QVariantMap& hours) const {
    const std::vector<int> open = booking::openWeekdays(weeklyHoursFromVariant(hours));
    // The three lists differ, so at most one can match; a week with no open day matches none and
    // is Custom.
    for (int preset : {Everyday, WeekdaysOnly, WeekendOnly})
        if (open == presetDays(preset))
            return preset;
    return Custom;
}

QVariantList FirstRunHours::timeItems(int current) const {
    QVariantList out;
    for (int minute : booking::storeHoursTimeEntries(current))
        out.append(QVariantMap{{QStringLiteral("label"), utils::formatMinutes12h(minute)}, {QStringLiteral("value"), minute}});
    return out;
}

QVariantList FirstRunHours::dayRows(const QVariantMap& hours, int /*language*/) const {
    const booking::WeeklyHours week = weeklyHoursFromVariant(hours);
    const std::vector<int> open = booking::openWeekdays(week);
    QVariantList out;
    // Walks the seven weekdays rather than the map, so a missing day still gets its row.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const auto it = week.find(weekday);
        const booking::DayHours day = it == week.end() ? booking::DayHours{} : it->second;
        out.append(QVariantMap{{QStringLiteral("weekday"), weekday},
                               {QStringLiteral("label"), weekdayShortLabel(weekday)},
                               {QStringLiteral("open"), std::find(open.begin(), open.end(), weekday) != open.end()},
                               {QStringLiteral("openMinute"), day.open},
                               {QStringLiteral("closeMinute"), day.close}});
    }
    return out;
}

QString FirstRunHours::minuteLabel(int minute) const {
    return utils::formatMinutes12h(minute);
}

} // namespace glimmerpad
