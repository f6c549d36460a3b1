#pragma once

// What every client of the checkout feature shares: where its API client comes from, and the text of
// a failure that may be logged or filed (never a header or a body, so no action token and no card
// number reaches a log).

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkout {

using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
inline ClientSource fixedClient(std::shared_ptr<network::ApiClient> client) {
    return [client] { return client; };
}

// "receiveTimeout", "status 409 egift_lock", or the type of anything that is no HTTP failure.
std::string loggableFailure(const std::exception_ptr& error);
// The failure's type as the error report names it ("ApiError", "JsonDecodeError", ...).
std::string failureTypeName(const std::exception_ptr& error);
// True when the request may have reached the primary and its answer was lost.
bool answerLost(const std::exception_ptr& error);

} // namespace glimmerpad::checkout
