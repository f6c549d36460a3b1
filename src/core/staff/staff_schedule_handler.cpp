#include "core/staff/staff_schedule_handler.h"

#include "core/booking/time_off_effects.h"
#include "core/database/app_database.h"
#include "core/database/tables/staff_schedules_table.h"
#include "core/database/tables/staff_time_off_table.h"
#include "core/models/json_read.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/route_deps.h"
#include "core/staff/staff_reassignment.h"
#include "core/staff/staff_records.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

ordered_json dateOrNull(const std::optional<std::string>& date) {
    return date && !date->empty() ? ordered_json(*date) : ordered_json(nullptr);
}

ordered_json textOrNull(const std::optional<std::string>& text) { return text ? ordered_json(*text) : ordered_json(nullptr); }

ordered_json shiftToJson(const db::StaffSchedule& s, bool withStaffId) {
    ordered_json out = ordered_json::object();
    out["id"] = s.id;
    if (withStaffId)
        out["staffId"] = s.staffId;
    out["weekday"] = s.weekday;
    out["startMinute"] = s.startMinute;
    out["endMinute"] = s.endMinute;
    out["effectiveDate"] = dateOrNull(s.effectiveDate);
    return out;
}

ordered_json timeOffToJson(const db::StaffTimeOffData& t, const std::map<std::string, db::TimeOffType>& types) {
    ordered_json out = ordered_json::object();
    out["id"] = t.id;
    out["staffId"] = t.staffId;
    out["startAt"] = isoLocalText(t.startAt);
    out["endAt"] = isoLocalText(t.endAt);
    out["type"] = t.type;
    out["note"] = textOrNull(t.note);
    out["effect"] = booking::timeOffEffectOf(types, t.type);
    return out;
}


std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// An instant of a request body: ISO 8601, local time without a zone designator.
QDateTime requiredInstant(const JsonBody& body, const std::string& key) {
    const auto parsed = models::parseIsoDateTime(body.requiredText(key));
    if (!parsed)
        body.refuse(key);
    return *parsed;
}

std::vector<std::string> typeNames(const std::vector<db::StaffTimeOffData>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows)
        names.push_back(row.type);
    return names;
}

} // namespace

StaffScheduleHandler::StaffScheduleHandler(const RouteDeps& deps)
    : db_(*deps.database), syncNow_(deps.syncNow), tokens_(*deps.actionTokens) {}

void StaffScheduleHandler::mount(Router& r) {
    auto route = [this](HttpResponse (StaffScheduleHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    r.get("/api/staff/schedule-bulk", route(&StaffScheduleHandler::getBulk));
    r.get("/api/staff/<id>/schedule", route(&StaffScheduleHandler::getSchedule));
    r.put("/api/staff/<id>/schedule", synced(route(&StaffScheduleHandler::putSchedule), syncNow_));
    r.get("/api/staff/<id>/time-off", route(&StaffScheduleHandler::getTimeOff));
    r.post("/api/staff/<id>/time-off", synced(route(&StaffScheduleHandler::postTimeOff), syncNow_));
    r.get("/api/staff/<id>/time-off/conflicts", route(&StaffScheduleHandler::getTimeOffConflicts));
    r.del("/api/staff/<id>/time-off/<tid>", synced(route(&StaffScheduleHandler::deleteTimeOff), syncNow_));
}

HttpResponse StaffScheduleHandler::getBulk(HttpRequest& q) {
    std::vector<std::int64_t> ids;
    for (const QString& piece : QString::fromStdString(queryValue(q, "ids").value_or("")).split(','))
        if (auto id = parseInteger(piece.toStdString()))
            ids.push_back(*id);
    ordered_json out = ordered_json::array();
    if (ids.empty())
        return HttpResponse::json(200, out);
    const std::set<std::int64_t> distinct(ids.begin(), ids.end());
    const std::vector<std::int64_t> staffIds(distinct.begin(), distinct.end());
    std::map<std::int64_t, std::vector<db::StaffSchedule>> shifts;
    for (auto& row : db_.staffSchedules().select(idIn("staff_id", staffIds)))
        shifts[row.staffId].push_back(std::move(row));
    std::map<std::int64_t, std::vector<db::StaffTimeOffData>> offs;
    const auto offRows = db_.staffTimeOff().select(idIn("staff_id", staffIds));
    const auto types = booking::timeOffTypesByName(db_, typeNames(offRows));
    for (const auto& row : offRows)
        offs[row.staffId].push_back(row);

    for (std::int64_t id : ids) {
        ordered_json bundle = ordered_json::object();
        bundle["staffId"] = id;
        ordered_json shiftList = ordered_json::array();
        for (const auto& s : shifts[id])
            shiftList.push_back(shiftToJson(s, false));
        ordered_json offList = ordered_json::array();
        for (const auto& t : offs[id]) {
            ordered_json item = ordered_json::object();
            item["id"] = t.id;
            item["startAt"] = isoLocalText(t.startAt);
            item["endAt"] = isoLocalText(t.endAt);
            item["type"] = t.type;
            item["note"] = textOrNull(t.note);
            const auto type = types.find(t.type);
            item["color"] = type == types.end() ? ordered_json(nullptr) : ordered_json(type->second.color);
            item["effect"] = booking::timeOffEffectOf(types, t.type);
            offList.push_back(std::move(item));
        }
        bundle["shifts"] = std::move(shiftList);
        bundle["timeOffs"] = std::move(offList);
        out.push_back(std::move(bundle));
    }
    return HttpResponse::json(200, out);
}

HttpResponse StaffScheduleHandler::getSchedule(HttpRequest& q) {
    const std::int64_t staffId = pathId(q);
    ordered_json out = ordered_json::array();
    for (const auto& row : db_.staffSchedules().select(db::Where("staff_id = ?", {staffId})))
        out.push_back(shiftToJson(row, true));
    return HttpResponse::json(200, out);
}

HttpResponse StaffScheduleHandler::putSchedule(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t staffId = pathId(q);
    const JsonList parsed = JsonList::parseArray(q.body);

    struct Shift {
        std::optional<std::int64_t> id;
        std::int64_t weekday, start, end;
        std::optional<std::string> date;
    };
    std::vector<Shift> shifts;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const JsonBody element = parsed.object(i);
        Shift s{element.optionalId("id"), element.requiredInt("weekday"), element.requiredInt("startMinute"),
                element.requiredInt("endMinute"), element.optionalText("effectiveDate")};
        if (s.date && s.date->empty())
            s.date.reset();
        if (s.start < 0 || s.end > 1440 || s.start >= s.end)
            return errorText(400, "startMinute must be < endMinute and within 0..1440");
        shifts.push_back(std::move(s));
    }
    std::map<std::string, std::vector<const Shift*>> buckets;
    for (const auto& s : shifts)
        buckets[std::to_string(s.weekday) + "|" + s.date.value_or("")].push_back(&s);
    for (auto& [key, list] : buckets) {
        std::stable_sort(list.begin(), list.end(), [](const Shift* a, const Shift* b) { return a->start < b->start; });
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i]->start < list[i - 1]->end)
                return errorText(400, "Overlapping shifts in bucket " + key);
    }

    const std::string deviceId = requestDeviceId(q);
    return db_.transaction([&] {
        std::set<std::int64_t> existing, kept;
        for (const auto& row : db_.staffSchedules().select(db::Where("staff_id = ?", {staffId})))
            existing.insert(row.id);
        for (const auto& s : shifts) {
            if (s.id && existing.count(*s.id)) {
                db::StaffSchedulesCompanion change;
                change.weekday = s.weekday;
                change.startMinute = s.start;
                change.endMinute = s.end;
                change.effectiveDate = s.date;
                change.deviceId = deviceId;
                db_.staffSchedules().update(change, db::Where("id = ?", {*s.id}));
                kept.insert(*s.id);
            } else {
                auto row = db::StaffSchedulesCompanion::insert(staffId, s.weekday, s.start, s.end, db::DateTime::now());
                row.effectiveDate = s.date;
                row.deviceId = deviceId;
                db_.staffSchedules().insert(row);
            }
        }
        for (std::int64_t id : existing)
            if (!kept.count(id))
                db_.staffSchedules().deleteWhere(db::Where("id = ?", {id}));
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

HttpResponse StaffScheduleHandler::getTimeOff(HttpRequest& q) {
    const std::int64_t staffId = pathId(q);
    const auto rows = db_.staffTimeOff().select(db::Where("staff_id = ?", {staffId}), "ORDER BY start_at DESC");
    const auto types = booking::timeOffTypesByName(db_, typeNames(rows));
    ordered_json out = ordered_json::array();
    for (const auto& row : rows)
        out.push_back(timeOffToJson(row, types));
    return HttpResponse::json(200, out);
}

HttpResponse StaffScheduleHandler::postTimeOff(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t staffId = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    const QDateTime start = requiredInstant(body, "startAt");
    const QDateTime end = requiredInstant(body, "endAt");
    const std::string type = body.requiredText("type");
    const std::optional<std::string> note = body.optionalText("note");
    if (end <= start)
        return errorText(400, "endAt must be after startAt");

    return db_.transaction([&] {
        const db::DateTime from = toDbTime(start), to = toDbTime(end);
        if (db_.staffTimeOff().countWhere(db::Where("staff_id = ? AND start_at < ? AND end_at > ?",
                                                    {staffId, to.storedSeconds(), from.storedSeconds()})) > 0)
            return HttpResponse::error(409, "time_off_overlap");
        auto row = db::StaffTimeOffCompanion::insert(staffId, from, to, type, db::DateTime::now());
        row.note = note;
        row.deviceId = requestDeviceId(q);
        const auto stored = db_.staffTimeOff().insertReturning(row);
        return HttpResponse::json(200, timeOffToJson(stored, booking::timeOffTypesByName(db_, {stored.type})));
    });
}

HttpResponse StaffScheduleHandler::getTimeOffConflicts(HttpRequest& q) {
    const std::string prefix = "startAt/endAt must be ISO-8601: ";
    const auto staffId = parseInteger(q.params.at(0));
    if (!staffId)
        return errorText(400, prefix + "Invalid staff id");
    const auto startText = queryValue(q, "startAt");
    const auto endText = queryValue(q, "endAt");
    if (!startText || !endText)
        return errorText(400, prefix + "Invalid date format");
    const auto start = models::parseIsoDateTime(*startText);
    const auto end = models::parseIsoDateTime(*endText);
    if (!start || !end)
        return errorText(400, prefix + "Invalid date format");
    if (*end <= *start)
        return errorText(400, "endAt must be after startAt");

    const auto conflicts = staffConflictsInWindow(db_, *staffId, start->toMSecsSinceEpoch() / 60000,
                                                  end->toMSecsSinceEpoch() / 60000);
    ordered_json out = ordered_json::array();
    if (conflicts.empty())
        return HttpResponse::json(200, out);
    std::vector<std::int64_t> ids;
    for (const auto& c : conflicts)
        ids.push_back(c.appointmentId);
    std::map<std::int64_t, std::string> bookedNames;
    const db::Where appointments = idIn("id", ids);
    for (const auto& row : db_.select("SELECT id, booked_name FROM appointments WHERE " + appointments.condition(),
                                      appointments.binds()))
        if (const auto* name = std::get_if<std::string>(&row[1]))
            bookedNames[std::get<std::int64_t>(row[0])] = *name;
    std::map<std::int64_t, std::int64_t> counts;
    const db::Where lines = db::Where("aps.staff_id = ? AND " + liveLineCondition("aps"), {*staffId}) &&
                            idIn("aps.appointment_id", ids);
    for (const auto& row : db_.select("SELECT aps.appointment_id, COUNT(*) FROM appointment_services aps WHERE " +
                                          lines.condition() + " GROUP BY aps.appointment_id",
                                      lines.binds()))
        counts[std::get<std::int64_t>(row[0])] = std::get<std::int64_t>(row[1]);

    std::vector<ordered_json> items;
    for (const auto& c : conflicts) {
        ordered_json item = ordered_json::object();
        item["id"] = c.appointmentId;
        const auto booked = bookedNames.find(c.appointmentId);
        item["customerName"] = booked != bookedNames.end() && !booked->second.empty() ? booked->second : c.customerName;
        item["scheduledAt"] = isoLocalText(c.scheduledAt);
        item["endAt"] = isoLocalText(c.endAt);
        item["serviceCount"] = counts.count(c.appointmentId) ? counts[c.appointmentId] : 0;
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const ordered_json& a, const ordered_json& b) {
        return a["scheduledAt"].get<std::string>() < b["scheduledAt"].get<std::string>();
    });
    for (auto& item : items)
        out.push_back(std::move(item));
    return HttpResponse::json(200, out);
}

HttpResponse StaffScheduleHandler::deleteTimeOff(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t staffId = pathId(q, 0);
    const std::int64_t timeOffId = pathId(q, 1);
    db_.staffTimeOff().deleteWhere(db::Where("id = ? AND staff_id = ?", {timeOffId, staffId}));
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

} // namespace glimmerpad::network
