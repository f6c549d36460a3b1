#include "core/staff/time_clock_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/models/json_read.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/pin_attempt_limiter.h"
#include "core/network/server/route_deps.h"
#include "core/staff/staff_records.h"
#include "core/utils/calendar_days.h"
#include "core/utils/time_clock_window.h"

#include <QStringList>

#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {


ordered_json instantOrNull(const std::optional<db::DateTime>& at) {
    return at ? ordered_json(isoLocalText(*at)) : ordered_json(nullptr);
}

ordered_json entryToJson(const db::TimeClock& e) {
    ordered_json out = ordered_json::object();
    out["id"] = e.id;
    out["staffId"] = e.staffId;
    out["clockedInAt"] = isoLocalText(e.clockedInAt);
    out["clockedOutAt"] = instantOrNull(e.clockedOutAt);
    out["manual"] = e.manual;
    out["editedAt"] = instantOrNull(e.editedAt);
    return out;
}


// A clock-in or clock-out names a staff member: the signed-in member may clock themself; anyone
// else's clock needs a manager.
void requireSelfOrManager(const HttpRequest& q, std::int64_t staffId, ActionTokenService& tokens) {
    if (const auto* actor = q.contextValue<PreAuthorizedActor>("preAuthorizedActor")) {
        if (actor->staffId == staffId || actor->permissions.contains(Permission::manageStaff))
            return;
        throw PermissionDeniedException(403, "permission_denied", Permission::manageStaff);
    }
    const std::string token = q.header("X-Action-Token");
    if (token.empty())
        throw PermissionDeniedException(401, "missing_action_token", Permission::manageStaff);
    const auto record = tokens.lookup(token);
    if (!record)
        throw PermissionDeniedException(401, "invalid_action_token", Permission::manageStaff);
    if (record->staffId != staffId && !record->permissions.contains(Permission::manageStaff))
        throw PermissionDeniedException(403, "permission_denied", Permission::manageStaff);
}

// The staff member a clock-in or clock-out names, once the request may clock them.
std::int64_t clockedStaffId(const HttpRequest& q, ActionTokenService& tokens) {
    const std::int64_t staffId = JsonBody::parseObject(q.body).requiredId("staffId", "staffId must be an integer");
    requireSelfOrManager(q, staffId, tokens);
    return staffId;
}

QDateTime requiredClockText(const JsonBody& body, const std::string& key) {
    const auto parsed = models::parseIsoDateTime(body.requiredText(key));
    if (!parsed)
        body.refuse(key);
    return *parsed;
}

std::optional<QDateTime> optionalClockText(const JsonBody& body, const std::string& key) {
    const auto text = body.optionalText(key);
    if (!text)
        return std::nullopt;
    const auto parsed = models::parseIsoDateTime(*text);
    if (!parsed)
        body.refuse(key);
    return parsed;
}

// A manager's entry: its clock-in and optional clock-out, refused with the reason's sentence when
// out is not after in or either lies more than two minutes ahead of now.
struct EntryTimes {
    QDateTime in;
    std::optional<QDateTime> out;
};
EntryTimes entryTimes(const HttpRequest& q, const QDateTime& now) {
    const JsonBody body = JsonBody::parseObject(q.body);
    EntryTimes times{requiredClockText(body, "clockedInAt"), optionalClockText(body, "clockedOutAt")};
    if (const auto error = utils::clockWindowError(times.in, times.out, now))
        throw HttpError(400, utils::clockWindowErrorMessage(*error).toStdString());
    return times;
}

db::Value<db::DateTime> storedOrNull(const std::optional<QDateTime>& at) {
    return at ? db::Value<db::DateTime>(toDbTime(*at)) : db::Value<db::DateTime>::null();
}

} // namespace

QDateTime nextCutoffAfter(const QDateTime& clockedInAt, const QString& cutoff) {
    const QStringList parts = cutoff.split(':');
    bool hourOk = false, minuteOk = false;
    const int hour = parts.size() == 2 ? parts[0].toInt(&hourOk) : 0;
    const int minute = parts.size() == 2 ? parts[1].toInt(&minuteOk) : 0;
    if (!hourOk || !minuteOk || !QTime(hour, minute).isValid())
        throw std::invalid_argument("the session cut-off is not a time of day");
    const QDateTime local = clockedInAt.toLocalTime();
    const QDateTime sameDay(local.date(), QTime(hour, minute), Qt::LocalTime);
    return sameDay > local ? sameDay : utils::addCalendarDays(sameDay, 1);
}

TimeClockHandler::TimeClockHandler(const RouteDeps& deps, PinAttemptLimiter& pinAttempts)
    : db_(*deps.database), syncNow_(deps.syncNow), tokens_(*deps.actionTokens), pinAttempts_(pinAttempts),
      clock_(deps.clock ? deps.clock : systemClock()) {}

void TimeClockHandler::mount(Router& r) {
    auto route = [this](HttpResponse (TimeClockHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    auto clockRoute = [this](HttpResponse (TimeClockHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return idempotent(q, fn); }); });
    };
    r.post("/api/staff/clock-in", clockRoute(&TimeClockHandler::clockIn));
    r.post("/api/staff/clock-out", clockRoute(&TimeClockHandler::clockOut));
    r.post("/api/staff/clock-toggle", clockRoute(&TimeClockHandler::clockToggle));
    r.get("/api/staff/active-clocks", route(&TimeClockHandler::activeClocks));
    r.get("/api/staff/<staffId>/time-clocks", route(&TimeClockHandler::listEntries));
    r.post("/api/staff/<staffId>/time-clocks", synced(route(&TimeClockHandler::createEntry), syncNow_));
    r.patch("/api/staff/time-clocks/<id>", synced(route(&TimeClockHandler::updateEntry), syncNow_));
    r.del("/api/staff/time-clocks/<id>", synced(route(&TimeClockHandler::deleteEntry), syncNow_));
}

HttpResponse TimeClockHandler::idempotent(HttpRequest& q, HttpResponse (TimeClockHandler::*fn)(HttpRequest&)) {
    if (q.header("Idempotency-Key").empty()) {
        // Without a key the route still reads and writes its entries atomically; a refusal after
        // a write (there is none today) would undo it.
        std::optional<HttpResponse> answer;
        try {
            db_.transaction([&] {
                answer = (this->*fn)(q);
                if (answer->status < 200 || answer->status > 299)
                    throw RollbackResponse(*answer);
            });
        } catch (const RollbackResponse& refused) {
            return refused.response();
        }
        return std::move(*answer);
    }
    ResolvedCommand command = resolveCommandIdentity(db_, q, std::nullopt, {});
    return network::withIdempotency(
        db_, command.identity, [] { return std::optional<long long>(); }, [&] { return (this->*fn)(command.request); });
}

std::optional<db::TimeClock> TimeClockHandler::latestOpenEntry(std::int64_t staffId) {
    return db_.timeClocks().selectOne(db::Where("staff_id = ? AND clocked_out_at IS NULL", {staffId}),
                                      "ORDER BY clocked_in_at DESC LIMIT 1");
}

HttpResponse TimeClockHandler::clockIn(HttpRequest& q) {
    const std::int64_t staffId = clockedStaffId(q, tokens_);
    const auto open = latestOpenEntry(staffId);
    const auto now = clock_();
    const QDateTime nowLocal = toLocalDateTime(now);
    if (open) {
        const QDateTime cutoff = nextCutoffAfter(open->clockedInAt.toLocalTime(),
                                                 QString::fromStdString(db::readStoreSettings(db_).sessionCutoffTime));
        if (nowLocal < cutoff)
            return HttpResponse::json(200, ordered_json{{"id", open->id},
                                                        {"staffId", open->staffId},
                                                        {"clockedInAt", isoLocalText(open->clockedInAt)},
                                                        {"clockedOutAt", nullptr}});
        // A forgotten clock-out ends with the business day it belonged to.
        db::TimeClocksCompanion close;
        close.clockedOutAt = toDbTime(cutoff);
        db_.timeClocks().update(close, db::Where("id = ?", {open->id}));
    }
    auto row = db::TimeClocksCompanion::insert(staffId, toDbTime(nowLocal));
    row.deviceId = requestDeviceId(q);
    row.manual = false;
    const std::int64_t id = db_.timeClocks().insert(row);
    return HttpResponse::json(200, ordered_json{{"id", id},
                                                {"staffId", staffId},
                                                {"clockedInAt", isoLocalText(now)},
                                                {"clockedOutAt", nullptr}});
}

HttpResponse TimeClockHandler::clockOut(HttpRequest& q) {
    const std::int64_t staffId = clockedStaffId(q, tokens_);
    const auto open = latestOpenEntry(staffId);
    if (!open)
        return errorText(404, "No open clock-in for staffId " + std::to_string(staffId));
    const auto now = clock_();
    db::TimeClocksCompanion close;
    close.clockedOutAt = toDbTime(toLocalDateTime(now));
    db_.timeClocks().update(close, db::Where("id = ?", {open->id}));
    return HttpResponse::json(200, ordered_json{{"id", open->id},
                                                {"staffId", open->staffId},
                                                {"clockedInAt", isoLocalText(open->clockedInAt)},
                                                {"clockedOutAt", isoLocalText(now)}});
}

HttpResponse TimeClockHandler::clockToggle(HttpRequest& q) {
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string pin = body.requiredText("pin", "Missing or invalid pin");
    if (pin.empty())
        body.refuse("pin", "Missing or invalid pin");

    const std::string attemptKey = pinAttemptKey(q);
    if (const auto wait = pinAttempts_.retryAfter(attemptKey))
        return tooManyAttempts(*wait);
    const auto staff = db_.staff().selectOne(
        db::Where("pin = ? AND is_active = 1", {hashPin(pin)}), "ORDER BY id LIMIT 1");
    if (!staff) {
        pinAttempts_.recordFailure(attemptKey);
        return errorText(401, "Invalid PIN");
    }
    pinAttempts_.recordSuccess(attemptKey);

    std::string roleName;
    if (staff->roleId)
        if (const auto role = db_.roles().selectOne(db::Where("id = ?", {*staff->roleId})))
            roleName = role->name;
    const auto open = latestOpenEntry(staff->id);
    const auto now = clock_();
    const QDateTime nowLocal = toLocalDateTime(now);
    ordered_json out = ordered_json::object();
    out["staffId"] = staff->id;
    out["staffName"] = staff->name;
    out["role"] = roleName;

    bool clockIn = !open;
    if (open) {
        const QDateTime cutoff = nextCutoffAfter(open->clockedInAt.toLocalTime(),
                                                 QString::fromStdString(db::readStoreSettings(db_).sessionCutoffTime));
        db::TimeClocksCompanion close;
        if (nowLocal < cutoff) {
            close.clockedOutAt = toDbTime(nowLocal);
            db_.timeClocks().update(close, db::Where("id = ?", {open->id}));
            out["action"] = "out";
            out["clockedInAt"] = isoLocalText(open->clockedInAt);
            out["clockedOutAt"] = isoLocalText(now);
            return HttpResponse::json(200, out);
        }
        // Yesterday's entry was never closed: it ends at the cut-off, and this toggle starts today.
        close.clockedOutAt = toDbTime(cutoff);
        db_.timeClocks().update(close, db::Where("id = ?", {open->id}));
        clockIn = true;
    }
    if (clockIn) {
        auto row = db::TimeClocksCompanion::insert(staff->id, toDbTime(nowLocal));
        row.deviceId = requestDeviceId(q);
        row.manual = false;
        db_.timeClocks().insert(row);
    }
    out["action"] = "in";
    out["clockedInAt"] = isoLocalText(now);
    out["clockedOutAt"] = nullptr;
    return HttpResponse::json(200, out);
}

HttpResponse TimeClockHandler::activeClocks(HttpRequest&) {
    const auto open = db_.timeClocks().select(db::Where("clocked_out_at IS NULL"), "ORDER BY clocked_in_at ASC");
    ordered_json out = ordered_json::array();
    if (open.empty())
        return HttpResponse::json(200, out);
    std::set<std::int64_t> ids;
    for (const auto& e : open)
        ids.insert(e.staffId);
    std::map<std::int64_t, db::StaffData> staff;
    std::set<std::int64_t> roleIds;
    for (auto& s : db_.staff().select(idIn("id", {ids.begin(), ids.end()}))) {
        if (s.roleId)
            roleIds.insert(*s.roleId);
        staff.emplace(s.id, std::move(s));
    }
    std::map<std::int64_t, std::string> roleNames;
    if (!roleIds.empty())
        for (const auto& role : db_.roles().select(idIn("id", {roleIds.begin(), roleIds.end()})))
            roleNames[role.id] = role.name;
    for (const auto& e : open) {
        const auto s = staff.find(e.staffId);
        std::string role;
        if (s != staff.end() && s->second.roleId && roleNames.count(*s->second.roleId))
            role = roleNames[*s->second.roleId];
        ordered_json item = ordered_json::object();
        item["timeClockId"] = e.id;
        item["staffId"] = e.staffId;
        item["staffName"] = s == staff.end() ? std::string("Unknown") : s->second.name;
        item["role"] = role;
        item["clockedInAt"] = isoLocalText(e.clockedInAt);
        out.push_back(std::move(item));
    }
    return HttpResponse::json(200, out);
}

HttpResponse TimeClockHandler::listEntries(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t staffId = pathId(q);
    const auto fromText = queryValue(q, "from");
    const auto toText = queryValue(q, "to");
    const auto from = fromText ? models::parseIsoDateTime(*fromText) : std::nullopt;
    const auto to = toText ? models::parseIsoDateTime(*toText) : std::nullopt;
    if (!from || !to)
        throw HttpError(400, "invalid_range");
    const QDateTime end = utils::addCalendarDays(*to, 1);
    ordered_json out = ordered_json::array();
    for (const auto& e : db_.timeClocks().select(
             db::Where("staff_id = ? AND clocked_in_at < ? AND (clocked_out_at IS NULL OR clocked_out_at > ?)",
                       {staffId, toDbTime(end).storedSeconds(), toDbTime(*from).storedSeconds()}),
             "ORDER BY clocked_in_at DESC"))
        out.push_back(entryToJson(e));
    return HttpResponse::json(200, out);
}

HttpResponse TimeClockHandler::createEntry(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t staffId = pathId(q);
    const EntryTimes times = entryTimes(q, toLocalDateTime(clock_()));
    auto row = db::TimeClocksCompanion::insert(staffId, toDbTime(times.in));
    row.clockedOutAt = storedOrNull(times.out);
    row.manual = true;
    row.deviceId = requestDeviceId(q);
    return HttpResponse::json(200, entryToJson(db_.timeClocks().insertReturning(row)));
}

HttpResponse TimeClockHandler::updateEntry(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t id = pathId(q);
    const QDateTime now = toLocalDateTime(clock_());
    const EntryTimes times = entryTimes(q, now);
    db::TimeClocksCompanion change;
    change.clockedInAt = toDbTime(times.in);
    change.clockedOutAt = storedOrNull(times.out);
    change.editedAt = toDbTime(now);
    change.deviceId = requestDeviceId(q);
    change.syncedToCloud = false;
    db_.timeClocks().update(change, db::Where("id = ?", {id}));
    const auto row = db_.timeClocks().selectOne(db::Where("id = ?", {id}));
    if (!row)
        return errorText(404, "No time-clock entry " + std::to_string(id));
    return HttpResponse::json(200, entryToJson(*row));
}

HttpResponse TimeClockHandler::deleteEntry(HttpRequest& q) {
    requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t id = pathId(q);
    db_.timeClocks().deleteWhere(db::Where("id = ?", {id}));
    return HttpResponse::json(200, ordered_json{{"deleted", id}});
}

} // namespace glimmerpad::network
