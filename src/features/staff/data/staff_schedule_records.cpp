/*
 * Converts shifts, time off, conflicts and schedule bundles from JSON, writes shifts back, and
 * defines equality and hashing for the values. The fromJson functions first require an object,
 * then read required fields directly and give optional ones a default or an empty optional. The
 * hashes at the end have to agree with the equality operators: values that compare equal must mix
 * the same numbers in the same order.
 */
#include "features/staff/data/staff_schedule_records.h"

#include <QHash>

namespace glimmerpad::staff {

namespace json = models::json;

WeeklyShift WeeklyShift::fromJson(models::JsonView object) {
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
    // A shift without an id or effective date leaves the key out, and fromJson reads a missing key
    // back as an empty optional.
    if (id)
        out["id"] = *id;
    out["weekday"] = weekday;
    out["startMinute"] = startMinute;
    out["endMinute"] = endMinute;
    if (effectiveDate)
        out["effectiveDate"] = effectiveDate->toStdString();
    return out;
}

TimeOff TimeOff::fromJson(models::JsonView object) {
    json::requireObject(object, "time off");
    TimeOff t;
    t.id = json::integer(object, "id");
    t.startAt = json::dateTime(object, "startAt");
    t.endAt = json::dateTime(object, "endAt");
    t.type = json::text(object, "type");
    t.note = json::optText(object, "note");
    t.color = json::optText(object, "color");
    // Without "effect" the member's default "unavailable" stays, so blocks() returns true for such
    // an entry.
    if (auto effect = json::optText(object, "effect"))
        t.effect = *effect;
    return t;
}

namespace {

// For example, 09:00 local at +02:00 and 07:00 UTC are one moment but differ here, while 09:00
// local and 09:00 held at the fixed offset +02:00 are the same.
bool timeOffSameInstant(const QDateTime& a, const QDateTime& b) {
    if (a.isValid() != b.isValid())
        return false;
    // Two invalid times count as equal; their milliseconds carry no meaning and are not compared.
    if (!a.isValid())
        return true;
    // A UTC time and a local one at the same instant differ; a local time read from a reply (held at
    // its offset) and one built here are the same.
    return (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC) && a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

} // namespace

// Written out because QDateTime's own == looks at the instant alone and would treat a UTC and a
// local time as equal.
bool TimeOff::operator==(const TimeOff& other) const {
    return id == other.id && timeOffSameInstant(startAt, other.startAt) && timeOffSameInstant(endAt, other.endAt) &&
           type == other.type && note == other.note && color == other.color && effect == other.effect;
}

TimeOffConflict TimeOffConflict::fromJson(models::JsonView object) {
    json::requireObject(object, "time off conflict");
    json::integer(object, "id"); // required, though the record keeps no use for it
    TimeOffConflict c;
    c.customerName = json::optText(object, "customerName").value_or(QString());
    c.scheduledAt = json::dateTime(object, "scheduledAt");
    // A missing count becomes 0, so it cannot be told from a count of 0 that was sent.
    c.serviceCount = json::optInteger(object, "serviceCount").value_or(0);
    return c;
}

StaffScheduleBundle StaffScheduleBundle::fromJson(models::JsonView object) {
    json::requireObject(object, "schedule bundle");
    StaffScheduleBundle b;
    b.staffId = json::integer(object, "staffId");
    b.shifts = json::list<WeeklyShift>(object, "shifts", true);
    b.timeOffs = json::list<TimeOff>(object, "timeOffs", true);
    return b;
}

} // namespace glimmerpad::staff

namespace {

// The shifts of the running seed make the result depend on order, so swapping startMinute and
// endMinute normally changes the hash. Overflow simply wraps, as the type is unsigned.
void scheduleHashMix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t scheduleHashOptText(const std::optional<QString>& text) {
    // Adding 1 keeps a text whose hash is 0 apart from a missing text, which gives 0.
    return text ? qHash(*text) + 1 : 0;
}

// Consistent with the equality above: UTC or local is part of the value.
std::size_t scheduleHashInstant(const QDateTime& at) {
    // The UTC flag flips bit 1, so a UTC time gets the local time's hash xor 2. Invalid times all
    // give 0, matching their equality.
    return at.isValid() ? std::hash<qint64>{}(at.toMSecsSinceEpoch()) ^ (std::size_t(at.timeSpec() == Qt::UTC) << 1) : 0;
}

} // namespace

std::size_t std::hash<glimmerpad::staff::WeeklyShift>::operator()(const glimmerpad::staff::WeeklyShift& s) const noexcept {
    std::size_t seed = 0;
    // The + 1 separates id 0 from no id. Equality is defaulted and takes in new fields by itself;
    // a field left out here would only cost collisions.
    scheduleHashMix(seed, s.id ? std::hash<std::int64_t>{}(*s.id) + 1 : 0);
    scheduleHashMix(seed, std::hash<int>{}(s.weekday));
    scheduleHashMix(seed, std::hash<int>{}(s.startMinute));
    scheduleHashMix(seed, std::hash<int>{}(s.endMinute));
    scheduleHashMix(seed, scheduleHashOptText(s.effectiveDate));
    return seed;
}

// Covers the fields that TimeOff::operator== compares. Hashing something that operator does not
// compare would let equal values land in different buckets.
std::size_t std::hash<glimmerpad::staff::TimeOff>::operator()(const glimmerpad::staff::TimeOff& t) const noexcept {
    std::size_t seed = 0;
    scheduleHashMix(seed, std::hash<std::int64_t>{}(t.id));
    scheduleHashMix(seed, scheduleHashInstant(t.startAt));
    scheduleHashMix(seed, scheduleHashInstant(t.endAt));
    scheduleHashMix(seed, qHash(t.type));
    scheduleHashMix(seed, scheduleHashOptText(t.note));
    scheduleHashMix(seed, scheduleHashOptText(t.color));
    scheduleHashMix(seed, qHash(t.effect));
    return seed;
}
