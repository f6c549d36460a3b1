/*
 * Runs the two data tools through callbacks given at construction: the wipe awaits its callback,
 * the demonstration load posts through the client that exists at that moment.
 */
#include "features/settings/data/admin_repository.h"

#include "core/network/client/api_client.h"

#include <stdexcept>

namespace glimmerpad::settings {

QCoro::Task<> AdminRepository::resetAllData() {
    if (!reset_)
        throw std::runtime_error("this device's store cannot be reset here");
    co_await reset_();
}

QCoro::Task<> AdminRepository::seedDemoData() {
    const std::shared_ptr<network::ApiClient> client = client_ ? client_() : nullptr;
    if (!client)
        throw std::runtime_error("no primary to load the demonstration data on");
    network::ApiRequest request = network::ApiClient::make("POST", "/api/admin/seed-demo", std::nullopt);
    // The request gets the limit as 180000 milliseconds.
    request.receiveTimeout = std::chrono::milliseconds(kLongOperationReceiveLimit);
    co_await client->send(std::move(request));
}

} // namespace glimmerpad::settings
