#pragma once

#include "core/cloud/accounts_client.h"
#include "core/storage/secure_credential_store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

// The account must sign in again: no access token, no refresh token, or the cloud refused the refresh.
class NeedReloginException : public std::runtime_error {
public:
    NeedReloginException() : std::runtime_error("need relogin") {}
};

// Runs an account-level cloud call with the stored access token and, when the cloud refuses that
// token, refreshes it once and runs the call again. Keeps nothing itself: the tokens live in the
// credential store, written only after a refresh the cloud granted.
class AccountsSession {
public:
    AccountsSession(std::shared_ptr<AccountsClient> accounts, storage::SecureCredentialStore& secrets,
                    std::string endpoint)
        : accounts_(std::move(accounts)), secrets_(&secrets), endpoint_(std::move(endpoint)) {}

    // The action's result. Only an UnauthorizedException of the first run leads to the refresh;
    // every other failure, and any failure of the second run, reaches the caller as it was.
    template <class T>
    QCoro::Task<T> withFreshAccess(std::function<QCoro::Task<T>(std::string)> action) {
        const std::optional<std::string> access = secrets_->accessToken();
        if (!access)
            throw NeedReloginException();
        try {
            T first = co_await action(*access);
            co_return first;
        } catch (const UnauthorizedException&) {
        }
        const std::string fresh = co_await refreshedAccess();
        T second = co_await action(fresh);
        co_return second;
    }

    const std::string& endpoint() const { return endpoint_; }

private:
    // A new access token from the stored refresh token, written to the store.
    QCoro::Task<std::string> refreshedAccess();

    std::shared_ptr<AccountsClient> accounts_;
    storage::SecureCredentialStore* secrets_;
    std::string endpoint_;
};

} // namespace glimmerpad::network
