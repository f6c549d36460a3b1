#include "core/appointments/waitlist_handler.h"

#include "core/appointments/appointment_text.h"
#include "core/booking/waitlist_match.h"
#include "core/database/app_database.h"
#include "core/database/tables/waitlist_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

constexpr std::int64_t kMsPerMinute = 60'000;

// A stored preference column as a list of ids; none when it is anything else.
std::optional<std::vector<std::int64_t>> storedIdList(const std::string& text) {
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::int64_t> out;
    for (const auto& element : value) {
        if (!element.is_number_integer())
            return std::nullopt;
        out.push_back(element.get<std::int64_t>());
    }
    return out;
}

// The column's JSON as stored; null when it does not parse.
ordered_json storedJson(const std::string& text) {
    auto value = ordered_json::parse(text, nullptr, false);
    return value.is_discarded() ? ordered_json(nullptr) : value;
}

ordered_json optionalLocalIso(const std::optional<db::DateTime>& at) {
    return at ? ordered_json(apptLocalIso(*at)) : ordered_json(nullptr);
}

ordered_json waitlistEntryJson(const db::WaitlistData& row) {
    return {{"id", row.id},
            {"customerId", row.customerId},
            {"preferredStaffIds", storedJson(row.preferredStaffIds)},
            {"preferredServiceIds", storedJson(row.preferredServiceIds)},
            {"preferredDateStart", optionalLocalIso(row.preferredDateStart)},
            {"preferredDateEnd", optionalLocalIso(row.preferredDateEnd)},
            {"priority", row.priority},
            {"maxResponseMin", row.maxResponseMin},
            {"status", row.status},
            {"offeredAt", optionalLocalIso(row.offeredAt)},
            {"createdAt", apptLocalIso(row.createdAt)},
            {"notes", row.notes ? ordered_json(*row.notes) : ordered_json(nullptr)}};
}

// A preference list of the body as stored: absent and null are the empty list; anything but a
// list of ids is refused with the member's path.
std::string idListOf(const JsonBody& body, const std::string& key) {
    nlohmann::json out = nlohmann::json::array();
    if (const auto list = body.optionalArray(key))
        for (std::size_t i = 0; i < list->size(); ++i)
            out.push_back(list->id(i));
    return out.dump();
}

std::optional<db::DateTime> dateOf(const JsonBody& body, const std::string& key) {
    const auto text = body.optionalText(key);
    if (!text)
        return std::nullopt;
    const auto parsed = parseApptDateTime(*text);
    if (!parsed)
        body.refuse(key);
    return apptInstant(*parsed);
}

void reportUnreadableRow(const std::shared_ptr<obs::ObsLogger>& logger, std::int64_t id) {
    if (!logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "waitlist: entry " + std::to_string(id) + " passed over, its preferences are not lists of ids";
    draft.context = {{"reason", "waitlist_entry_unreadable"}};
    logger->reportError(std::move(draft));
}

} // namespace

void expireStaleWaitlistOffers(db::AppDatabase& db, const db::DateTime& now) {
    for (const auto& row : db.waitlist().select(db::Where("status = 'offered' AND max_response_min > 0"), "ORDER BY id")) {
        if (!row.offeredAt)
            continue;
        const std::int64_t deadline = row.offeredAt->msSinceEpoch() + row.maxResponseMin * kMsPerMinute;
        if (now.msSinceEpoch() <= deadline)
            continue;
        db::WaitlistCompanion change;
        change.status = std::string("waiting");
        change.offeredAt = db::Value<db::DateTime>(std::nullopt);
        db.waitlist().update(change, db::Where("id = ?", {row.id}));
    }
}

std::vector<std::int64_t> findWaitlistMatches(db::AppDatabase& db, const QDateTime& slotStart, std::int64_t serviceId,
                                              std::int64_t staffId, const db::DateTime& now,
                                              const std::shared_ptr<obs::ObsLogger>& logger) {
    expireStaleWaitlistOffers(db, now);
    std::vector<booking::WaitlistEntry> entries;
    for (const auto& row : db.waitlist().select(db::Where("status = 'waiting'"), "ORDER BY created_at, id")) {
        const auto staff = storedIdList(row.preferredStaffIds);
        const auto services = storedIdList(row.preferredServiceIds);
        if (!staff || !services) {
            reportUnreadableRow(logger, row.id);
            continue;
        }
        booking::WaitlistEntry entry;
        entry.id = row.id;
        entry.preferredStaffIds = *staff;
        entry.preferredServiceIds = *services;
        if (row.preferredDateStart)
            entry.preferredDateStartMs = row.preferredDateStart->msSinceEpoch();
        if (row.preferredDateEnd)
            entry.preferredDateEndMs = row.preferredDateEnd->msSinceEpoch();
        entry.status = row.status;
        entry.priority = row.priority;
        entry.createdAtMs = row.createdAt.msSinceEpoch();
        entries.push_back(std::move(entry));
    }
    const auto matches = booking::matchWaitlist(entries, slotStart.toMSecsSinceEpoch(), serviceId, staffId);
    if (matches.empty())
        return {};
    return {matches.front().id};
}

WaitlistHandler::WaitlistHandler(const RouteDeps& deps)
    : db_(*deps.database), clock_(deps.clock), syncNow_(deps.syncNow) {}

void WaitlistHandler::mount(Router& r) {
    auto route = [this](HttpResponse (WaitlistHandler::*op)(HttpRequest&)) {
        return Handler([this, op](HttpRequest& q) { return guarded(q, [&] { return (this->*op)(q); }); });
    };
    r.get("/api/waitlist", route(&WaitlistHandler::list));
    r.post("/api/waitlist", synced(route(&WaitlistHandler::create), syncNow_));
    r.del("/api/waitlist/<id>", synced(route(&WaitlistHandler::remove), syncNow_));
    r.post("/api/waitlist/<id>/offer", synced(route(&WaitlistHandler::offer), syncNow_));
}

HttpResponse WaitlistHandler::list(HttpRequest& q) {
    expireStaleWaitlistOffers(db_, instantOf(clock_));
    const auto status = queryValue(q, "status");
    const db::Where where = status ? db::Where("status = ?", {*status}) : db::Where::all();
    ordered_json out = ordered_json::array();
    for (const auto& row : db_.waitlist().select(where, "ORDER BY created_at, id"))
        out.push_back(waitlistEntryJson(row));
    return HttpResponse::json(200, out);
}

HttpResponse WaitlistHandler::create(HttpRequest& q) {
    const JsonBody body = JsonBody::parseObject(q.body);
    auto row = db::WaitlistCompanion::insert(body.requiredId("customerId"), instantOf(clock_));
    row.preferredStaffIds = idListOf(body, "preferredStaffIds");
    row.preferredServiceIds = idListOf(body, "preferredServiceIds");
    if (const auto start = dateOf(body, "preferredDateStart"))
        row.preferredDateStart = *start;
    if (const auto end = dateOf(body, "preferredDateEnd"))
        row.preferredDateEnd = *end;
    if (const auto notes = body.optionalText("notes"))
        row.notes = *notes;
    const std::int64_t id = db_.waitlist().insert(row);
    return HttpResponse::json(200, {{"id", id}});
}

HttpResponse WaitlistHandler::remove(HttpRequest& q) {
    db::WaitlistCompanion change;
    change.status = std::string("cancelled");
    if (db_.waitlist().update(change, db::Where("id = ?", {pathId(q)})) == 0)
        return HttpResponse::json(404, ordered_json::object());
    return HttpResponse::json(200, ordered_json::object());
}

HttpResponse WaitlistHandler::offer(HttpRequest& q) {
    db::WaitlistCompanion change;
    change.status = std::string("offered");
    change.offeredAt = instantOf(clock_);
    if (db_.waitlist().update(change, db::Where("id = ?", {pathId(q)})) == 0)
        return HttpResponse::json(404, ordered_json::object());
    return HttpResponse::json(200, ordered_json::object());
}

} // namespace glimmerpad::network
