#pragma once

// The client of the series routes: booking a whole repeating series at once, and cancelling a
// series from one of its appointments on. Failures reach the caller unchanged: nothing is reported
// and no refusal is typed.

#include "core/booking/explicit_timing.h"
#include "core/booking/recurrence.h"
#include "core/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::appointment {

// One booked appointment of a new series: whether it collides with another booking of its staff
// or a fully booked resource (the primary books it anyway).
struct OccurrenceResult {
    bool hasConflict = false;
    static OccurrenceResult fromJson(models::JsonView object);
};

struct RecurrenceResult {
    std::vector<OccurrenceResult> occurrences; // in reply order
    static RecurrenceResult fromJson(models::JsonView object);
};

struct SeriesServiceChoice {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    std::optional<std::int64_t> customerPackageId;
};

struct NewSeries {
    std::int64_t customerId = 0;
    QDateTime scheduledAt; // the first start
    booking::Recurrence recurrence = booking::Recurrence::weekly;
    int occurrences = 0;
    std::vector<SeriesServiceChoice> services;
    std::optional<std::vector<booking::LineTiming>> timing;
    std::optional<QString> notes;
    // Sent as the request's Idempotency-Key when set (a fresh key otherwise); not part of the body.
    std::optional<std::string> idempotencyKey;
};

// The body POST /api/appointments/recurring carries for a series.
models::Json newSeriesBody(const NewSeries& series);

enum class SeriesScope { thisAndFollowing, all };

class RecurringAppointmentRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit RecurringAppointmentRepository(ClientSource client) : client_(std::move(client)) {}

    // POST /api/appointments/recurring.
    QCoro::Task<RecurrenceResult> createSeries(NewSeries series);
    // PATCH /api/appointments/<id>/series-scope: cancels the series from this appointment on, or all of it.
    QCoro::Task<> patchScope(std::int64_t id, SeriesScope scope, QString cancelReason);

private:
    ClientSource client_;
};

} // namespace glimmerpad::appointment
