#pragma once

#include "core/cloud/cloud_http.h"
#include "core/network/lan/roster_store.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {

// The account's tokens once a one-time code is accepted.
struct SessionTokens {
    std::string access;
    std::string refresh;
};

// A refreshed access token; the refresh token only when the cloud turned it too.
struct RefreshResult {
    std::string access;
    std::optional<std::string> refresh;
};

// One store of a cloud account, as the account service lists it.
struct StoreSummary {
    std::string storeId;
    std::string storeCode;
    std::string name;
    bool active = false;
    std::optional<std::string> organizationId;
    std::optional<std::string> role;

    // Only the store's owner (or a listing that names no role) may bind this device to it.
    bool canBindDevice() const { return !role || *role == "owner"; }
};

// One organization the account belongs to.
struct OrgSummary {
    std::string organizationId;
    std::optional<std::string> name;
    std::optional<std::string> displayName;
    std::string role;
    bool isOwner = false;
    std::vector<std::string> storeIds;
    std::optional<std::string> roleKey;
    std::vector<std::string> permissions;

    bool canCreateStores() const;
};

// The signed-in cloud account.
struct MeResult {
    std::string userId;
    std::vector<StoreSummary> stores;
    // None when the answer held no list there (distinct from an empty list).
    std::optional<std::vector<OrgSummary>> organizations;

    std::vector<StoreSummary> bindableStores() const;
};

struct CreatedStore {
    std::string storeId;
    std::string storeCode;
    std::string deviceToken;
};

struct OnboardResult {
    std::string userId;
    std::string storeId;
    std::string storeCode;
    std::string deviceToken;
};

struct HeartbeatResult {
    bool ok = false;
};

enum class RegisterOutcome { sent, badDeviceToken, emailConflict };

// An answer below 500 that the operation does not take. Its kinds are caught before it.
class AccountsException : public std::runtime_error {
public:
    AccountsException(std::string message, int status)
        : std::runtime_error("AccountsException(" + std::to_string(status) + "): " + message),
          message_(std::move(message)), status_(status) {}
    int status() const { return status_; }
    const std::string& message() const { return message_; }

private:
    std::string message_;
    int status_;
};

// The cloud refused the credential (401).
class UnauthorizedException : public AccountsException {
public:
    UnauthorizedException() : AccountsException("unauthorized", 401) {}
};

// The account belongs to more than one organization and the request named none.
class AmbiguousOrganizationException : public AccountsException {
public:
    explicit AmbiguousOrganizationException(int status) : AccountsException("ambiguous organization", status) {}
};

class NotAMemberOfOrganizationException : public AccountsException {
public:
    NotAMemberOfOrganizationException() : AccountsException("not a member of organization", 403) {}
};

class OrganizationOwnerNotRegisteredException : public AccountsException {
public:
    OrganizationOwnerNotRegisteredException() : AccountsException("organization owner not registered", 409) {}
};

// What anonymous onboarding sends; absent members go as null.
struct OnboardRequest {
    std::string nonce;
    std::string deviceId;
    std::string publicKey;
    std::optional<std::string> name;
    std::optional<std::string> contactEmail;
    std::optional<std::string> contactPhone;
    std::optional<std::string> address;
    std::optional<std::string> timezone;
    std::optional<std::string> model;
};

// What a signed-in account's store creation sends.
struct CreateStoreRequest {
    std::string name;
    std::optional<std::string> timezone;
    std::optional<std::string> address;
    std::optional<std::string> contactEmail;
    std::optional<std::string> contactPhone;
    std::string deviceId;
    std::string publicKey;
    std::string nonce;
    std::optional<std::string> organizationId;
    bool createNewOrganization = false;
};

struct EnrollRequest {
    std::string storeId;
    std::string deviceId;
    std::string publicKey;
    std::string name;
    std::optional<std::string> model;
};

struct HeartbeatRequest {
    std::string storeId;
    std::optional<nlohmann::ordered_json> metrics;
    std::optional<std::vector<std::string>> liveDeviceIds;
};

// The version text the device reports to the cloud.
inline constexpr const char* kAccountsAppVersion = "3.1.12-uat.6d7ede1d";

// The cloud's account, store, device, roster and heartbeat API. Stateless: every call takes the
// cloud address and the credential it needs. Calls go through the one cloud HTTP client, which
// refuses an address that is neither https nor plain http to this machine's loopback before anything
// is sent. Statuses of 500 and more, no answer and time-outs end a call with the client's ApiError;
// answers below 500 give the call's result or one of the errors above; a 200 whose body lacks a
// member the result needs ends it with models::JsonDecodeError ("SessionTokens.refresh missing or
// not a String").
// Each call makes its own connection on the calling thread (the store thread for the server's
// checks); a client made with an interceptor is used on one thread only.
struct AccountsLimits {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds transfer{25000};
};

class AccountsClient {
public:
    using Limits = AccountsLimits;

    AccountsClient() : AccountsClient(CloudTlsTrust{}) {}
    explicit AccountsClient(CloudTlsTrust trust, Limits limits = Limits(), std::shared_ptr<Interceptor> interceptor = nullptr)
        : trust_(std::move(trust)), limits_(limits), interceptor_(std::move(interceptor)) {}

    // 200: the account; 401: UnauthorizedException; other: AccountsException("me failed").
    QCoro::Task<MeResult> me(std::string accessToken, std::string endpoint);
    // Asks the service to e-mail a one-time code. Below 400: done; other: "login failed".
    QCoro::Task<> login(std::string email, std::string endpoint);
    // 200: the tokens; 401: none (a wrong or expired code); other: "verify-otp failed".
    QCoro::Task<std::optional<SessionTokens>> verifyOtp(std::string email, std::string code, std::string endpoint);
    // 200 with an access token: the new tokens; 200 without one, or 401: none; other: "refresh failed".
    QCoro::Task<std::optional<RefreshResult>> refresh(std::string refreshToken, std::string endpoint);
    QCoro::Task<RegisterOutcome> registerCredentials(std::string email, std::string deviceToken, std::string endpoint);
    QCoro::Task<OnboardResult> onboard(OnboardRequest request, std::string endpoint);
    QCoro::Task<CreatedStore> createStore(CreateStoreRequest request, std::string accessToken, std::string endpoint);
    // 200: the device's token when the answer holds one; 403: none.
    QCoro::Task<std::optional<std::string>> bindDevice(std::string storeId, std::string deviceId, std::string publicKey,
                                                       std::string accessToken, std::string endpoint);
    QCoro::Task<std::optional<std::string>> enrollDevice(EnrollRequest request, std::string accessToken,
                                                         std::string endpoint);
    // 200: true; 403: false.
    QCoro::Task<bool> transferStore(std::string storeId, std::string deviceToken, std::string accessToken,
                                    std::string endpoint);
    QCoro::Task<RosterResult> getRoster(std::string storeId, std::string deviceToken, std::string endpoint);
    // ok exactly on 200; never an AccountsException.
    QCoro::Task<HeartbeatResult> heartbeat(HeartbeatRequest request, std::string deviceToken, std::string endpoint);
    // 200: true; 401: UnauthorizedException; other: "primary-cert failed".
    QCoro::Task<bool> claimPrimaryCert(std::string certFingerprint, std::string deviceToken, std::string endpoint,
                                       std::string storeId);

    // Request bodies, members in the order the cloud reads them.
    static nlohmann::ordered_json onboardBody(const OnboardRequest& request);
    static nlohmann::ordered_json createStoreBody(const CreateStoreRequest& request);
    static nlohmann::ordered_json enrollBody(const EnrollRequest& request);
    static nlohmann::ordered_json heartbeatBody(const HeartbeatRequest& request);

    // Answer readers.
    static MeResult readMe(const nlohmann::ordered_json& body);
    static RosterResult readRoster(const nlohmann::ordered_json& body);

private:
    QCoro::Task<ApiReply> send(std::string method, std::string path, std::optional<nlohmann::ordered_json> body,
                               std::optional<std::string> bearer, std::string endpoint);

    CloudTlsTrust trust_;
    Limits limits_;
    std::shared_ptr<Interceptor> interceptor_;
};

} // namespace glimmerpad::network
