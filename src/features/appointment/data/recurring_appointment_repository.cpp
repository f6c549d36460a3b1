/*
 * Builds the JSON bodies for booking and cancelling a repeating series, sends them, and reads the
 * booking reply back into one conflict flag per occurrence. Both requests first obtain a client
 * and fail before anything is sent if there is none. The reply is decoded from the outside in: the
 * series object, then its occurrences, each with its own field checks.
 */
#include "features/appointment/data/recurring_appointment_repository.h"

#include "core/network/client/api_client.h"
#include "features/appointment/data/appointment_repository.h"

#include <stdexcept>

namespace glimmerpad::appointment {

namespace js = models::json;
using models::Json;

namespace {

// Treats an unset source and a source that returns null alike, so callers can use the result
// without a test of their own.
std::shared_ptr<network::ApiClient> seriesClientOf(const RecurringAppointmentRepository::ClientSource& source) {
    auto client = source ? source() : nullptr;
    if (!client)
        throw std::runtime_error("no primary");
    return client;
}

Json seriesCreateBody(const NewSeries& s) {
    Json body = Json::object();
    body["customerId"] = s.customerId;
    body["scheduledAt"] = models::formatIsoDateTime(s.scheduledAt).toStdString();
    body["recurrence"] = booking::recurrenceName(s.recurrence);
    body["occurrences"] = s.occurrences;
    Json services = Json::array();
    for (const auto& line : s.services) {
        Json l = Json::object();
        l["serviceId"] = line.serviceId;
        l["staffId"] = line.staffId;
        // The key is left out, not sent as null, when the line uses no package.
        if (line.customerPackageId)
            l["customerPackageId"] = *line.customerPackageId;
        services.push_back(std::move(l));
    }
    body["services"] = std::move(services);
    // A timing that is set but empty still sends an empty array; only an unset one omits the key.
    if (s.timing) {
        Json timing = Json::array();
        for (const auto& t : *s.timing)
            timing.push_back(lineTimingJson(t));
        body["timing"] = std::move(timing);
    }
    if (s.notes)
        body["notes"] = s.notes->toStdString();
    return body;
}

// The scope sits beside `updates`, not in it; the status is fixed, so this body can only cancel.
Json seriesScopeBody(SeriesScope scope, const QString& cancelReason) {
    Json updates = Json::object();
    updates["status"] = "cancelled";
    updates["cancelReason"] = cancelReason.toStdString();
    Json body = Json::object();
    body["scope"] = scope == SeriesScope::all ? "all" : "this_and_following";
    body["updates"] = std::move(updates);
    return body;
}

} // namespace

OccurrenceResult OccurrenceResult::fromJson(models::JsonView o) {
    // The index, id and time are checked but not kept; the conflict flag is the one value that
    // goes into the result.
    js::checkInteger(o, "occurrenceIndex");
    js::checkInteger(o, "appointmentId");
    js::checkDateTime(o, "scheduledAt");
    const auto conflict = js::member(o, "hasConflict");
    // Tested separately so that a missing flag is reported as required and never read as "no
    // conflict".
    if (!conflict)
        js::fail("hasConflict", "is required");
    return OccurrenceResult{js::boolean(o, "hasConflict")};
}

RecurrenceResult RecurrenceResult::fromJson(models::JsonView o) {
    js::checkInteger(o, "seriesId");
    return RecurrenceResult{js::list<OccurrenceResult>(o, "occurrences", true)};
}

models::Json newSeriesBody(const NewSeries& series) { return seriesCreateBody(series); }

QCoro::Task<RecurrenceResult> RecurringAppointmentRepository::createSeries(NewSeries series) {
    const auto api = seriesClientOf(client_);
    auto request = network::ApiClient::make("POST", "/api/appointments/recurring", seriesCreateBody(series));
    // The key travels as a header, so it has to be set before the request is moved into send.
    if (series.idempotencyKey)
        request.headers.set("Idempotency-Key", *series.idempotencyKey);
    const network::ApiReply reply = co_await api->send(std::move(request));
    co_return js::readBody(reply.body, [](models::JsonView body) {
        js::requireObject(body, "series");
        return RecurrenceResult::fromJson(body);
    });
}

QCoro::Task<> RecurringAppointmentRepository::patchScope(std::int64_t id, SeriesScope scope, QString cancelReason) {
    const auto api = seriesClientOf(client_);
    auto request = network::ApiClient::make("PATCH", "/api/appointments/" + std::to_string(id) + "/series-scope",
                                            seriesScopeBody(scope, cancelReason));
    co_await api->send(std::move(request));
}

} // namespace glimmerpad::appointment
