#pragma once

// The clients of the primary's booking request and customer reschedule routes. Each call is one
// request; a failure reaches the caller as the client's network::ApiError (its reply names the
// refusal), save the few "not there" answers each call names. A reply of the wrong shape throws
// models::JsonDecodeError and gives nothing partial.

#include "features/appointment/data/booking_request_dto.h"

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

// A request id as one path segment: every character but letters, digits, "-", "_" and "~"
// percent-encoded, so that no "/", "?", "#" or ".." in an id from the cloud reaches another path.
std::string requestIdPathSegment(const QString& id);

class BookingRequestRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit BookingRequestRepository(ClientSource client) : client_(std::move(client)) {}

    // GET /api/booking-requests?status=pending|closed. A primary that does not serve the route
    // (its router's own 404, no code) has none.
    QCoro::Task<std::vector<BookingRequestDto>> fetchPending();
    QCoro::Task<std::vector<BookingRequestDto>> fetchClosed();
    // None for the primary's unknown request (404 with an empty body).
    QCoro::Task<std::optional<BookingRequestDto>> fetchById(std::int64_t id);
    // The new booking as the caller showed it: its requested start goes along, so the primary
    // refuses the decision ("request_changed") when the request moved since. Both answer the id of
    // the appointment made or moved, when the reply names one.
    QCoro::Task<std::optional<std::int64_t>> accept(std::int64_t id, bool force, QDateTime expectedStart,
                         std::optional<std::int64_t> customerId = std::nullopt, bool createNewCustomer = false);
    QCoro::Task<std::optional<std::int64_t>> acceptReschedule(BookingRequestDto request, bool force, std::optional<std::int64_t> customerId = std::nullopt,
                                                              bool createNewCustomer = false);
    QCoro::Task<> reject(std::int64_t id);

private:
    QCoro::Task<std::vector<BookingRequestDto>> fetchList(std::string status);
    ClientSource client_;
};

class CustomerRescheduleRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit CustomerRescheduleRepository(ClientSource client) : client_(std::move(client)) {}

    // GET /api/customer-reschedules; none while the primary does not serve the route.
    QCoro::Task<std::vector<CustomerRescheduleDto>> fetchPending();
    // Never kept for a later replay, and its failure for want of a connection does not switch the
    // device to the emergency buffer.
    QCoro::Task<> accept(QString requestId, bool force);
    // Never kept for a later replay.
    QCoro::Task<> reject(QString requestId);

private:
    ClientSource client_;
};

// The instant as the request bodies carry it: UTC, milliseconds and "Z".
std::string requestInstantText(const QDateTime& instant);

} // namespace glimmerpad::appointment
