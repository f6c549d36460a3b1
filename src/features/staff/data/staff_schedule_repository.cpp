/*
 * Fetches and changes weekly shifts and time off over HTTP. The coroutines build a path under
 * /api/staff and await the shared client; those that answer records then decode them from the JSON
 * body. Instants go out through TimeClockRepository::instantText, in bodies and query parameters
 * alike. The repository holds nothing but the client, so its calls depend on no order among
 * themselves. The key function at the end needs no request.
 */
#include "features/staff/data/staff_schedule_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "features/staff/data/time_clock_repository.h"

#include <algorithm>

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace {

// The tail brings its own leading slash: staffId 7 with "/schedule" gives "/api/staff/7/schedule".
std::string schedulePath(std::int64_t staffId, const char* tail) {
    return "/api/staff/" + std::to_string(staffId) + tail;
}

// Made outside the coroutines: GCC 12 refuses braced lists of literals in a coroutine frame.
ordered_json timeOffBody(const QDateTime& startAt, const QDateTime& endAt, const QString& type,
                         const std::optional<QString>& note) {
    ordered_json body = ordered_json::object();
    body["startAt"] = TimeClockRepository::instantText(startAt);
    body["endAt"] = TimeClockRepository::instantText(endAt);
    body["type"] = type.toStdString();
    // Without a note the key is left out altogether; a note that is present but empty is still
    // sent, as an empty string.
    if (note)
        body["note"] = note->toStdString();
    return body;
}

} // namespace

QCoro::Task<std::vector<WeeklyShift>> StaffScheduleRepository::getSchedule(std::int64_t staffId) {
    const auto reply = co_await client_->get(schedulePath(staffId, "/schedule"));
    co_return models::json::decodeList<WeeklyShift>(reply.body, "schedule");
}

QCoro::Task<> StaffScheduleRepository::putSchedule(std::int64_t staffId, std::vector<WeeklyShift> shifts) {
    // Starts as an array, because a default JSON value is null: with no shifts the body is then
    // [], which stands for an empty schedule.
    ordered_json body = ordered_json::array();
    for (const auto& s : shifts)
        body.push_back(s.toJson());
    co_await client_->send(network::ApiClient::make("PUT", schedulePath(staffId, "/schedule"), std::move(body)));
}

QCoro::Task<std::vector<StaffScheduleBundle>> StaffScheduleRepository::getBulk(std::vector<std::int64_t> staffIds) {
    if (staffIds.empty())
        co_return std::vector<StaffScheduleBundle>{};
    std::string ids;
    // The comma is added only once ids holds text, so {4, 9} becomes "4,9". Order and repeated ids
    // are sent as given.
    for (auto id : staffIds)
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    network::ApiRequest request = network::ApiClient::make("GET", "/api/staff/schedule-bulk", std::nullopt);
    request.queryParameters["ids"] = ids;
    const auto reply = co_await client_->send(std::move(request));
    co_return models::json::decodeList<StaffScheduleBundle>(reply.body, "schedule bundles");
}

QCoro::Task<std::vector<TimeOff>> StaffScheduleRepository::getTimeOff(std::int64_t staffId) {
    const auto reply = co_await client_->get(schedulePath(staffId, "/time-off"));
    co_return models::json::decodeList<TimeOff>(reply.body, "time off");
}

QCoro::Task<TimeOff> StaffScheduleRepository::createTimeOff(std::int64_t staffId, QDateTime startAt, QDateTime endAt,
                                                            QString type, std::optional<QString> note) {
    ordered_json body = timeOffBody(startAt, endAt, type, note);
    const auto reply = co_await client_->post(schedulePath(staffId, "/time-off"), std::move(body));
    // A body of nothing but whitespace is not valid JSON, so an empty object is decoded in its
    // place. Whether that yields a record is then up to the decoding of TimeOff.
    const std::string text = reply.body.find_first_not_of(" \t\r\n") == std::string::npos ? "{}" : reply.body;
    co_return models::json::decodeObject<TimeOff>(text, "time off");
}

QCoro::Task<> StaffScheduleRepository::deleteTimeOff(std::int64_t staffId, std::int64_t id) {
    // The id follows the tail's closing slash: staffId 7 and id 12 give
    // "/api/staff/7/time-off/12".
    co_await client_->send(
        network::ApiClient::make("DELETE", schedulePath(staffId, "/time-off/") + std::to_string(id), std::nullopt));
}

QCoro::Task<std::vector<TimeOffConflict>> StaffScheduleRepository::getTimeOffConflicts(std::int64_t staffId,
                                                                                     QDateTime startAt,
                                                                                     QDateTime endAt) {
    network::ApiRequest request =
        network::ApiClient::make("GET", schedulePath(staffId, "/time-off/conflicts"), std::nullopt);
    request.queryParameters["startAt"] = TimeClockRepository::instantText(startAt);
    request.queryParameters["endAt"] = TimeClockRepository::instantText(endAt);
    const auto reply = co_await client_->send(std::move(request));
    co_return models::json::decodeList<TimeOffConflict>(reply.body, "time off conflicts");
}

// Sorts its own copy, so the caller's vector keeps its order: {3, 1, 2} gives "1,2,3". The sort is
// numeric, before the ids become text, so 9 comes ahead of 10. Repeated ids stay in the key, and
// no ids give an empty text.
QString staffScheduleBundleKey(std::vector<std::int64_t> staffIds) {
    std::sort(staffIds.begin(), staffIds.end());
    QStringList parts;
    for (auto id : staffIds)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace glimmerpad::staff
