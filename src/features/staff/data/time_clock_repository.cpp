/*
 * Sends time clock calls to the primary through the shared ApiClient and decodes what comes back.
 * Clocking in, clocking out and the PIN toggle expect one JSON object and share a template for it,
 * the two list calls go through decodeList, and the three entry writes ignore the reply body. The
 * client pointer is the sole state, so the calls need no order among themselves. An error raised
 * while awaiting the client passes through to the caller.
 */
#include "features/staff/data/time_clock_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace {

// The reply, which must be one object.
template <class T>
T timeClockObjectOf(const std::string& body) {
    const auto document = models::JsonDocument::tryParse(body);
    // Unreadable text and valid JSON of another shape, such as a list, raise the same error, so
    // fromJson is reached with an object.
    if (!document || !document->root().isObject())
        throw models::JsonDecodeError("reply", "must be an object");
    return T::fromJson(document->root());
}

// Bodies are made outside the coroutines: GCC 12 refuses braced lists of literals in a coroutine frame.
ordered_json timeClockStaffBody(std::int64_t staffId) {
    return ordered_json{{"staffId", staffId}};
}
ordered_json timeClockPinBody(const QString& pin) {
    return ordered_json{{"pin", pin.toStdString()}};
}
// With no clock-out, createEntry (false) leaves the member out, while updateEntry (true) sends an
// explicit null. The null is what lets a PATCH tell "clear the clock-out" from "clock-out not
// mentioned".
ordered_json timeClockTimesBody(const QDateTime& in, const std::optional<QDateTime>& out, bool nullWhenOpen) {
    ordered_json body = ordered_json::object();
    body["clockedInAt"] = TimeClockRepository::instantText(in);
    if (out)
        body["clockedOutAt"] = TimeClockRepository::instantText(*out);
    else if (nullWhenOpen)
        body["clockedOutAt"] = nullptr;
    return body;
}

} // namespace

// The conversion to local time must come first because the format writes no zone: 01:30 UTC on a
// device at UTC+8 becomes "…T09:30:00.000", not "…T01:30:00.000".
std::string TimeClockRepository::instantText(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

QCoro::Task<TimeClockEntry> TimeClockRepository::clockIn(std::int64_t staffId) {
    const auto reply = co_await client_->post("/api/staff/clock-in", timeClockStaffBody(staffId));
    co_return timeClockObjectOf<TimeClockEntry>(reply.body);
}

QCoro::Task<TimeClockEntry> TimeClockRepository::clockOut(std::int64_t staffId) {
    const auto reply = co_await client_->post("/api/staff/clock-out", timeClockStaffBody(staffId));
    co_return timeClockObjectOf<TimeClockEntry>(reply.body);
}

// The parameters are taken by value so that they live in the coroutine frame; a reference could
// dangle once the call suspends.
QCoro::Task<ClockToggleResult> TimeClockRepository::clockToggleByPin(QString pin, std::string idempotencyKey) {
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/clock-toggle", timeClockPinBody(pin));
    if (!idempotencyKey.empty())
        request.headers.set("Idempotency-Key", idempotencyKey);
    const auto reply = co_await client_->send(std::move(request));
    co_return timeClockObjectOf<ClockToggleResult>(reply.body);
}

QCoro::Task<std::vector<ActiveClock>> TimeClockRepository::getActiveClocks() {
    const auto reply = co_await client_->get("/api/staff/active-clocks");
    co_return models::json::decodeList<ActiveClock>(reply.body, "active clocks");
}

QCoro::Task<std::vector<TimeClockAdminEntry>> TimeClockRepository::listEntries(std::int64_t staffId, QDate from,
                                                                               QDate to) {
    network::ApiRequest request =
        network::ApiClient::make("GET", "/api/staff/" + std::to_string(staffId) + "/time-clocks", std::nullopt);
    // ISODate on a QDate gives the day alone, such as "2024-03-05", with no time part.
    request.queryParameters["from"] = from.toString(Qt::ISODate).toStdString();
    request.queryParameters["to"] = to.toString(Qt::ISODate).toStdString();
    const auto reply = co_await client_->send(std::move(request));
    co_return models::json::decodeList<TimeClockAdminEntry>(reply.body, "time clock entries");
}

QCoro::Task<> TimeClockRepository::createEntry(std::int64_t staffId, QDateTime clockedInAt,
                                               std::optional<QDateTime> clockedOutAt) {
    ordered_json body = timeClockTimesBody(clockedInAt, clockedOutAt, false);
    co_await client_->post("/api/staff/" + std::to_string(staffId) + "/time-clocks", std::move(body));
}

QCoro::Task<> TimeClockRepository::updateEntry(std::int64_t id, QDateTime clockedInAt,
                                               std::optional<QDateTime> clockedOutAt) {
    ordered_json body = timeClockTimesBody(clockedInAt, clockedOutAt, true);
    co_await client_->send(
        network::ApiClient::make("PATCH", "/api/staff/time-clocks/" + std::to_string(id), std::move(body)));
}

QCoro::Task<> TimeClockRepository::deleteEntry(std::int64_t id) {
    co_await client_->send(
        network::ApiClient::make("DELETE", "/api/staff/time-clocks/" + std::to_string(id), std::nullopt));
}

} // namespace glimmerpad::staff
