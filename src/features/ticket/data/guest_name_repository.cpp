/*
 * Sends one PATCH per call to the booking, with a guest object whose action tells setting a typed
 * name from linking an existing customer. The client is fetched anew for each request, the reply
 * is discarded, and a failed send reaches the caller as an exception.
 */
#include "features/ticket/data/guest_name_repository.h"

#include "core/network/client/api_client.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::ticket {

QCoro::Task<> GuestNameRepository::renameGuest(std::int64_t appointmentId, std::int64_t guestIndex, QString name) {
    nlohmann::ordered_json guest = nlohmann::ordered_json::object();
    guest["action"] = "set";
    guest["guestIndex"] = guestIndex;
    guest["name"] = name.toStdString();
    // The inner braces form a key and value pair, so the body is an object: guest 2 named Ann
    // gives {"guest":{"action":"set","guestIndex":2,"name":"Ann"}}.
    const nlohmann::ordered_json body{{"guest", std::move(guest)}};
    network::ApiRequest r =
        network::ApiClient::make("PATCH", "/api/appointments/" + std::to_string(appointmentId), body);
    co_await client_()->send(std::move(r));
}

QCoro::Task<> GuestNameRepository::linkGuest(std::int64_t appointmentId, std::int64_t guestIndex, std::int64_t customerId) {
    nlohmann::ordered_json guest = nlohmann::ordered_json::object();
    guest["action"] = "link";
    guest["guestIndex"] = guestIndex;
    guest["customerId"] = customerId;
    const nlohmann::ordered_json body{{"guest", std::move(guest)}};
    network::ApiRequest r =
        network::ApiClient::make("PATCH", "/api/appointments/" + std::to_string(appointmentId), body);
    co_await client_()->send(std::move(r));
}

} // namespace glimmerpad::ticket
