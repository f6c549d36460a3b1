/*
 * Carries the store's reads and decisions on online requests to the primary over HTTP. Each call
 * first obtains a client through requestClientOf, then builds its path and body, awaits the reply
 * and decodes what it needs. The list reads treat a route that is not served as an empty list, and
 * fetchById treats a blank 404 as an unknown request; other client errors pass through to the
 * caller. The accept bodies repeat the times the caller saw, so the primary can compare them with
 * its own.
 */
#include "features/appointment/data/booking_request_repository.h"

#include "core/network/client/api_client.h"

#include <QUrl>

#include <stdexcept>

namespace glimmerpad::appointment {

namespace js = models::json;
using models::Json;

namespace {

// The source is asked again on each call, so a replaced client is used from the next call on.
// Callers hold the returned pointer in their coroutine, which keeps the client alive across the
// await. An unset source and one that yields null both end in the same exception, which is not a
// network::ApiError.
std::shared_ptr<network::ApiClient> requestClientOf(const std::function<std::shared_ptr<network::ApiClient>()>& source) {
    auto client = source ? source() : nullptr;
    if (!client)
        throw std::runtime_error("no primary");
    return client;
}

// The router's own answer for a route the primary does not serve: 404 without an error code.
bool routeNotServed(const network::ApiError& e) {
    // An error without a reply, such as a lost connection, does not count, nor does a 404 that
    // carries a code; both must reach the caller as failures.
    return e.reply && e.reply->status == 404 && e.errorCode().empty();
}

// The optional customer members are left out when unused, not sent as null or false. The two are
// added independently, so choosing between them is up to the caller.
Json bookingAcceptBody(bool force, const QDateTime& expectedStart, std::optional<std::int64_t> customerId,
                       bool createNewCustomer) {
    Json body = Json::object();
    body["force"] = force;
    body["expectedStart"] = requestInstantText(expectedStart);
    if (customerId)
        body["customerId"] = *customerId;
    if (createNewCustomer)
        body["createNewCustomer"] = true;
    return body;
}

// Both expected times come from the request as it was read, so the caller must pass the copy it
// showed, not a fresher one. Without a readable original start that check is left out of the body.
Json rescheduleAcceptBody(const BookingRequestDto& request, bool force, std::optional<std::int64_t> customerId,
                          bool createNewCustomer) {
    Json body = Json::object();
    body["force"] = force;
    if (customerId)
        body["customerId"] = *customerId;
    if (createNewCustomer)
        body["createNewCustomer"] = true;
    body["expectedStart"] = requestInstantText(request.requestedStart);
    if (request.originalStart)
        body["expectedOriginalStart"] = requestInstantText(*request.originalStart);
    return body;
}

Json forceBody(bool force) {
    Json body = Json::object();
    body["force"] = force;
    return body;
}

// The appointment an accept made or moved, when its reply names one.
std::optional<std::int64_t> acceptedAppointmentOf(const network::ApiReply& reply) {
    // The accept has already succeeded when this runs, so a reply that does not parse or is no
    // object gives none; throwing here would report a decision that was carried out as failed.
    const auto object = models::JsonDocument::tryParse(reply.body);
    if (!object || !object->root().isObject())
        return std::nullopt;
    const auto it = object->root().find("appointmentId");
    if (!it || !it->isInteger() || it->isUnsigned())
        return std::nullopt;
    return it->asInt64();
}

} // namespace

std::string requestIdPathSegment(const QString& id) {
    // Qt leaves letters, digits, "-", ".", "_" and "~" as they are; naming "." in the last
    // argument has it encoded too. "a/../b" becomes "a%2F%2E%2E%2Fb", one segment with no way up
    // the path.
    return QUrl::toPercentEncoding(id, QByteArray(), QByteArrayLiteral(".")).toStdString();
}

// Converting first gives one moment the same text whatever zone it was held in: 10:00 at +02:00
// goes out as 08:00 UTC.
std::string requestInstantText(const QDateTime& instant) { return models::formatIsoDateTime(instant.toUTC()).toStdString(); }

QCoro::Task<std::vector<BookingRequestDto>> BookingRequestRepository::fetchList(std::string status) {
    const auto api = requestClientOf(client_);
    auto request = network::ApiClient::make("GET", "/api/booking-requests", std::nullopt);
    request.queryParameters["status"] = status;
    // Declared outside the try so that a route that is not served falls through with an empty
    // text, for which decodeList gives the empty list.
    std::string body;
    try {
        const network::ApiReply reply = co_await api->send(std::move(request));
        body = reply.body;
    } catch (const network::ApiError& e) {
        if (!routeNotServed(e))
            throw;
    }
    co_return js::decodeList<BookingRequestDto>(body, "bookingRequests");
}

QCoro::Task<std::vector<BookingRequestDto>> BookingRequestRepository::fetchPending() { return fetchList("pending"); }
QCoro::Task<std::vector<BookingRequestDto>> BookingRequestRepository::fetchClosed() { return fetchList("closed"); }

QCoro::Task<std::optional<BookingRequestDto>> BookingRequestRepository::fetchById(std::int64_t id) {
    const auto api = requestClientOf(client_);
    std::string body;
    bool unknown = false;
    try {
        const network::ApiReply reply = co_await api->get("/api/booking-requests/" + std::to_string(id));
        body = reply.body;
    } catch (const network::ApiError& e) {
        // A body of nothing but spaces and line ends counts as empty. A 404 with any other text is
        // rethrown, a stricter test than routeNotServed, which looks at the error code alone.
        const bool emptyNotFound = e.reply && e.reply->status == 404 &&
                                   e.reply->body.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!emptyNotFound)
            throw;
        unknown = true;
    }
    // The flag keeps an unknown request apart from a successful reply with an empty body, which
    // still goes to readBody.
    if (unknown)
        co_return std::nullopt;
    co_return js::readBody(body, [](models::JsonView object) {
        js::requireObject(object, "bookingRequest");
        return BookingRequestDto::fromJson(object);
    });
}

QCoro::Task<std::optional<std::int64_t>> BookingRequestRepository::accept(std::int64_t id, bool force, QDateTime expectedStart,
                                                                          std::optional<std::int64_t> customerId,
                                                                          bool createNewCustomer) {
    const auto api = requestClientOf(client_);
    const network::ApiReply reply = co_await api->post("/api/booking-requests/" + std::to_string(id) + "/accept",
                       bookingAcceptBody(force, expectedStart, customerId, createNewCustomer));
    co_return acceptedAppointmentOf(reply);
}

// Posts to the same route as accept; only the body differs. The request is taken by value, so the
// caller's copy may change or go away while the call is suspended.
QCoro::Task<std::optional<std::int64_t>>
BookingRequestRepository::acceptReschedule(BookingRequestDto request, bool force, std::optional<std::int64_t> customerId,
                                           bool createNewCustomer) {
    const auto api = requestClientOf(client_);
    const network::ApiReply reply = co_await api->post("/api/booking-requests/" + std::to_string(request.id) + "/accept",
                       rescheduleAcceptBody(request, force, customerId, createNewCustomer));
    co_return acceptedAppointmentOf(reply);
}

// Sends the id alone: unlike an accept, a rejection carries no expected start for the primary to
// compare.
QCoro::Task<> BookingRequestRepository::reject(std::int64_t id) {
    const auto api = requestClientOf(client_);
    co_await api->send(network::ApiClient::make("POST", "/api/booking-requests/" + std::to_string(id) + "/reject", std::nullopt));
}

QCoro::Task<std::vector<CustomerRescheduleDto>> CustomerRescheduleRepository::fetchPending() {
    const auto api = requestClientOf(client_);
    std::string body;
    try {
        const network::ApiReply reply = co_await api->get("/api/customer-reschedules");
        body = reply.body;
    } catch (const network::ApiError& e) {
        if (!routeNotServed(e))
            throw;
    }
    co_return js::decodeList<CustomerRescheduleDto>(body, "customerReschedules");
}

QCoro::Task<> CustomerRescheduleRepository::accept(QString requestId, bool force) {
    const auto api = requestClientOf(client_);
    auto request = network::ApiClient::make(
        "POST", "/api/customer-reschedules/" + requestIdPathSegment(requestId) + "/accept", forceBody(force));
    // Set before the request is moved into send, and the reason this call builds its request with
    // make instead of using post.
    request.setFlag("noEmergencyBuffer");
    co_await api->send(std::move(request));
}

QCoro::Task<> CustomerRescheduleRepository::reject(QString requestId) {
    const auto api = requestClientOf(client_);
    auto request = network::ApiClient::make(
        "POST", "/api/customer-reschedules/" + requestIdPathSegment(requestId) + "/reject", std::nullopt);
    request.setFlag("neverBuffer");
    co_await api->send(std::move(request));
}

} // namespace glimmerpad::appointment
