#include "features/staff/data/staff_schedule_records.h"

namespace glimmerpad::staff {

namespace json = models::json;

WeeklyShift WeeklyShift::fromJson(const models::Json& object) {
    json::requireObject(object, "shift");
    WeeklyShift s;
    s.id = json::optInteger(object, "id");
    s.weekday = int(json::integer(object, "weekday"));
    s.startMinute = int(json::integer(object, "startMinute"));
    s.endMinute = int(json::integer(object, "endMinute"));
    s.effectiveDate = json::optText(object, "effectiveDate");
    return s;
}

models::Json WeeklyShift::toJson() const {
    models::Json out = models::Json::object();
    if (id)
        out["id"] = *id;
    out["weekday"] = weekday;
    out["startMinute"] = startMinute;
    out["endMinute"] = endMinute;
    if (effectiveDate)
        out["effectiveDate"] = effectiveDate->toStdString();
    return out;
}

TimeOff TimeOff::fromJson(const models::Json& object) {
    json::requireObject(object, "time off");
    TimeOff t;
    t.id = json::integer(object, "id");
    t.startAt = json::dateTime(object, "startAt");
    t.endAt = json::dateTime(object, "endAt");
    t.type = json::text(object, "type");
    t.note = json::optText(object, "note");
    t.color = json::optText(object, "color");
    if (auto effect = json::optText(object, "effect"))
        t.effect = *effect;
    return t;
}

StaffScheduleBundle StaffScheduleBundle::fromJson(const models::Json& object) {
    json::requireObject(object, "schedule bundle");
    StaffScheduleBundle b;
    b.staffId = json::integer(object, "staffId");
    b.shifts = json::list<WeeklyShift>(object, "shifts", true);
    b.timeOffs = json::list<TimeOff>(object, "timeOffs", true);
    return b;
}

} // namespace glimmerpad::staff
