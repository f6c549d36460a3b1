/*
 * Converts bookable windows from and to JSON and answers time questions about them without reading
 * a clock: the caller passes in the current moment. The window checks work on plain weekday and
 * minute numbers, and the date functions work in local time.
 */
#include "core/booking/service_availability.h"

#include <algorithm>
#include <climits>

namespace glimmerpad::booking {

namespace {

// The range is checked on the 64-bit value before narrowing, so 3000000000 is refused instead of
// turning into another int.
int availabilityMember(models::JsonView object, const char* key) {
    const std::int64_t v = models::json::integer(object, key);
    if (v < INT_MIN || v > INT_MAX)
        models::json::fail(key, "is out of range");
    return static_cast<int>(v);
}

} // namespace

ServiceAvailabilityRow ServiceAvailabilityRow::fromJson(models::JsonView o) {
    models::json::requireObject(o, "availability row");
    ServiceAvailabilityRow row;
    row.weekday = availabilityMember(o, "weekday");
    row.startMinute = availabilityMember(o, "startMinute");
    row.endMinute = availabilityMember(o, "endMinute");
    return row;
}

models::Json ServiceAvailabilityRow::toJson() const {
    models::Json out = models::Json::object();
    out["weekday"] = weekday;
    out["startMinute"] = startMinute;
    out["endMinute"] = endMinute;
    return out;
}

bool isAppointmentTimeInPast(QDate date, const QDateTime& now, QTime timeOfDay) {
    const QDateTime start(date, QTime(timeOfDay.hour(), timeOfDay.minute()), Qt::LocalTime);
    // The comparison is strict: a 10:00 start is still accepted at 10:05:00 and counts as past at
    // 10:05:01.
    return start < now.addSecs(-300);
}

std::pair<QDate, QTime> defaultBookingStart(std::optional<QDate> selectedDate, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QTime clock = local.time();
    // The modulo turns hour 24 into 0, since QTime has no 24:00; the matching change of date is
    // made separately below.
    const QTime time = clock.minute() >= 30 ? QTime((clock.hour() + 1) % 24, 0) : QTime(clock.hour(), 30);
    QDate date = selectedDate.value_or(local.date());
    // A selected date equal to today moves too, but another selected date stays: at 23:40 with
    // next Friday chosen, the result is that Friday at 00:00.
    if (clock >= QTime(23, 30) && date == local.date())
        date = date.addDays(1);
    return {date, time};
}

bool isSlotAllowedForService(const std::vector<ServiceAvailabilityRow>& rows, int minuteOfDay, int weekday) {
    // Having no rows at all means unrestricted, whereas rows for other weekdays only close this
    // one.
    if (rows.empty())
        return true;
    return std::any_of(rows.begin(), rows.end(), [&](const ServiceAvailabilityRow& r) {
        return r.weekday == weekday && r.startMinute <= minuteOfDay && minuteOfDay < r.endMinute;
    });
}

std::vector<ServiceWindow> serviceWindowsForWeekday(const std::vector<ServiceAvailabilityRow>& rows, int weekday) {
    std::vector<ServiceWindow> out;
    for (const auto& r : rows)
        if (r.weekday == weekday)
            out.push_back({r.startMinute, r.endMinute});
    // Windows with equal starts keep their row order; overlapping ones are not merged.
    std::stable_sort(out.begin(), out.end(),
                     [](const ServiceWindow& a, const ServiceWindow& b) { return a.startMinute < b.startMinute; });
    return out;
}

} // namespace glimmerpad::booking
