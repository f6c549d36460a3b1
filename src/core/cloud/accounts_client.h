#pragma once

#include "core/cloud/cloud_http.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {

// One store of a cloud account, as the account service lists it.
struct StoreSummary {
    std::string storeId;
    std::string storeCode;
    std::optional<std::string> name;
    std::optional<bool> active;
    std::optional<std::string> organizationId;
    std::optional<std::string> role;
};

// The signed-in cloud account.
struct MeResult {
    std::string userId;
    std::optional<std::string> email;
    std::optional<std::string> status;
    std::vector<StoreSummary> stores;
};

// The account service refused the access token (401).
class UnauthorizedException : public std::runtime_error {
public:
    UnauthorizedException() : std::runtime_error("unauthorized") {}
};

// Any other answer below 500 that is not a success.
class AccountsException : public std::runtime_error {
public:
    AccountsException(std::string message, int status)
        : std::runtime_error(message + " (" + std::to_string(status) + ")"), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// The cloud account service, over the one cloud HTTP client: an address that is neither https nor
// plain http to this machine's loopback is refused before anything is sent, so an access token never
// crosses the network in the clear. Each call makes its own network access on the calling thread
// (the store thread for the server's checks).
class AccountsClient {
public:
    struct Limits {
        std::chrono::milliseconds connect{8000};
        std::chrono::milliseconds transfer{20000};
    };

    AccountsClient() : AccountsClient(CloudTlsTrust{}) {}
    explicit AccountsClient(CloudTlsTrust trust) : AccountsClient(std::move(trust), Limits()) {}
    AccountsClient(CloudTlsTrust trust, Limits limits) : trust_(std::move(trust)), limits_(limits) {}

    // GET <endpoint>/v1/me with the bearer token. 200: the account; 401: UnauthorizedException; any
    // other status below 500: AccountsException("me failed", status); 500 or more, a transport
    // failure, a time-out or a body that cannot be read: ApiError.
    QCoro::Task<MeResult> me(std::string accessToken, std::string endpoint);

    // POST <endpoint>/v1/auth/login {"email"}: asks the service to e-mail a one-time code. Below
    // 400: done (the body is not read); other 4xx: AccountsException("login failed", status); 500
    // or more, a transport failure or a time-out: ApiError.
    QCoro::Task<> login(std::string email, std::string endpoint);
    // POST <endpoint>/v1/auth/verify-otp {"email", "code"}. 200: the "access" token; 401: none (a
    // wrong or expired code); other 4xx: AccountsException("verify failed", status); 500 or more,
    // a transport failure, a time-out or a 200 without a token: ApiError.
    QCoro::Task<std::optional<std::string>> verifyOtp(std::string email, std::string code, std::string endpoint);

private:
    CloudTlsTrust trust_;
    Limits limits_;
};

} // namespace glimmerpad::network
