/*
 * Carries out onboarding's account calls against the cloud and keeps on the device what each
 * success answers. A verified code leaves an access and a refresh token in the secure store;
 * loading, creating and binding stores then run through an AccountsSession built over that same
 * store, which hands a token to the callback it is given. The secondary's enrolment stands apart:
 * it sends the access token its caller passes and turns a failed enrolment into a code, where the
 * sign-in operations let cloud failures through as exceptions. Each coroutine copies its inputs
 * before the first wait, so later steps do not read the object.
 */
#include "features/onboarding/data/cloud_sign_in.h"

#include "core/cloud/accounts_session.h"
#include "core/network/lan/roster_store.h"
#include "core/observability/error_summary.h"
#include "core/storage/secure_credential_store.h"
#include "features/settings/data/store_info.h"

#include <QLoggingCategory>

namespace glimmerpad::onboarding {

Q_LOGGING_CATEGORY(lcCloudSignIn, "glimmerpad.onboarding.signin.cloud")

namespace {

// Takes the exception as a pointer so the event carries the original along with its type name;
// callers pass std::current_exception() from inside the handler, where it is still set.
void fileAccountEvent(const std::function<void(obs::ObsEventDraft)>& sink, const char* type,
                      obs::ObsSeverity severity, std::string message, std::exception_ptr error) {
    if (!sink)
        return;
    obs::ObsEventDraft draft;
    draft.type = type;
    draft.severity = severity;
    draft.message = std::move(message);
    draft.context = {{"kind", obs::errorTypeName(error)}};
    draft.error = error;
    sink(std::move(draft));
}

} // namespace

QCoro::Task<> CloudSignIn::requestCode(std::string email) {
    const Inputs in = in_;
    co_await in.accounts->login(std::move(email), in.endpoint);
}

QCoro::Task<bool> CloudSignIn::verify(std::string email, std::string code) {
    // The copied shared pointers keep the client alive across the wait even if this object is
    // dropped meanwhile; secrets is a bare pointer in the same copy and must outlive the
    // operation.
    const Inputs in = in_;
    const std::optional<network::SessionTokens> tokens =
        co_await in.accounts->verifyOtp(std::move(email), std::move(code), in.endpoint);
    // An empty answer and an exception from the call both leave before either write, so tokens
    // kept earlier stay as they were.
    if (!tokens)
        co_return false;
    in.secrets->setAccessToken(tokens->access);
    in.secrets->setRefreshToken(tokens->refresh);
    co_return true;
}

QCoro::Task<network::MeResult> CloudSignIn::loadStores() {
    const Inputs in = in_;
    network::AccountsSession session(in.accounts, *in.secrets, in.endpoint);
    const std::shared_ptr<network::AccountsClient> accounts = in.accounts;
    const std::string endpoint = in.endpoint;
    // The callback owns copies of the client pointer and the endpoint and takes the token as an
    // argument, so the session decides which token is sent.
    std::function<QCoro::Task<network::MeResult>(std::string)> me = [accounts, endpoint](std::string token) {
        return accounts->me(std::move(token), endpoint);
    };
    network::MeResult result = co_await session.withFreshAccess(std::move(me));
    // Id before status: if the id cannot be stored, the exception leaves before the account is
    // marked registered, and the caller gets no result.
    co_await in.storeInfo->setUserId(result.userId);
    co_await in.storeInfo->setUserStatus("registered");
    co_return result;
}

QCoro::Task<network::CreatedStore> CloudSignIn::createAndAdopt(StoreRegistrationProfile profile,
                                                               bool createNewOrganization, std::string nonce,
                                                               std::optional<std::string> organizationId) {
    const Inputs in = in_;
    network::CreateStoreRequest request;
    request.publicKey = in.publicKey();
    // Asked once and used twice, so the zone sent to the cloud and the one written to the local
    // settings below are the same.
    const std::string timezone = in.timezone ? in.timezone() : std::string("UTC");
    request.timezone = timezone;
    request.name = profile.name;
    request.address = profile.address;
    request.contactEmail = profile.contactEmail;
    request.contactPhone = profile.contactPhone;
    request.deviceId = in.deviceId;
    request.nonce = std::move(nonce);
    request.organizationId = std::move(organizationId);
    request.createNewOrganization = createNewOrganization;

    network::AccountsSession session(in.accounts, *in.secrets, in.endpoint);
    const std::shared_ptr<network::AccountsClient> accounts = in.accounts;
    const std::string endpoint = in.endpoint;
    // The request is captured by value, nonce included, so a repeated run of the callback sends
    // the same nonce and only the token can differ.
    std::function<QCoro::Task<network::CreatedStore>(std::string)> create =
        [accounts, endpoint, request](std::string token) {
            return accounts->createStore(request, std::move(token), endpoint);
        };
    const network::CreatedStore made = co_await session.withFreshAccess(std::move(create));
    in.secrets->setDeviceToken(made.deviceToken);
    co_await in.storeInfo->setCloudIdentity(made.storeCode, made.storeId);
    // The zone comes last and is optional: the store is made and its identity kept by now, so a
    // failure is logged and filed as a warning, and the created store is still returned.
    try {
        if (in.writeLocalTimezone)
            co_await in.writeLocalTimezone(timezone);
    } catch (const std::exception& e) {
        qCDebug(lcCloudSignIn) << "[CloudSignIn] setTimezone failed (ignored):" << e.what();
        fileAccountEvent(in.report, "error", obs::ObsSeverity::warning,
                         std::string("CloudSignIn.setTimezone failed (ignored): ") + e.what(), std::current_exception());
    }
    co_return made;
}

QCoro::Task<bool> CloudSignIn::adopt(std::string storeCode, std::string storeId) {
    const Inputs in = in_;
    const std::string publicKey = in.publicKey();
    network::AccountsSession session(in.accounts, *in.secrets, in.endpoint);
    const std::shared_ptr<network::AccountsClient> accounts = in.accounts;
    const std::string endpoint = in.endpoint;
    const std::string deviceId = in.deviceId;
    // storeId is copied into the callback, which leaves the parameter intact to be moved into the
    // identity write once the device is bound.
    std::function<QCoro::Task<std::optional<std::string>>(std::string)> bind =
        [accounts, endpoint, storeId, deviceId, publicKey](std::string token) {
            return accounts->bindDevice(storeId, deviceId, publicKey, std::move(token), endpoint);
        };
    const std::optional<std::string> deviceToken = co_await session.withFreshAccess(std::move(bind));
    if (!deviceToken)
        co_return false;
    in.secrets->setDeviceToken(*deviceToken);
    co_await in.storeInfo->setCloudIdentity(std::move(storeCode), std::move(storeId));
    co_return true;
}

QCoro::Task<std::optional<std::string>> CloudSecondaryEnroll::enroll(std::string accessToken, std::string storeId) {
    const Inputs in = in_;
    // Declared outside the try because it decides the result afterwards: empty there means the
    // call finished without a token, while an exception has already returned its own code.
    std::optional<std::string> deviceToken;
    try {
        network::EnrollRequest request;
        request.publicKey = in.publicKey();
        request.storeId = storeId;
        request.deviceId = in.deviceId;
        request.name = in.deviceName;
        request.model = in.deviceModel;
        // The access token is passed without a move because the roster read below sends it again.
        deviceToken = co_await in.accounts->enrollDevice(std::move(request), accessToken, in.endpoint);
    } catch (const std::exception& e) {
        qCDebug(lcCloudSignIn) << "[CloudSecondaryEnroll] enroll failed:" << e.what();
        fileAccountEvent(in.report, "api_failure", obs::ObsSeverity::error,
                         std::string("CloudSecondaryEnroll.enroll failed: ") + e.what(), std::current_exception());
        co_return std::string("enroll_failed");
    }
    if (!deviceToken)
        co_return std::string("forbidden");
    in.secrets->setDeviceToken(*deviceToken);

    // The device is enrolled and its token kept, so this second try covers the first roster alone:
    // a failed read or save is filed as a warning and the result stays a success. Joining the two
    // blocks would turn a roster failure into enroll_failed.
    try {
        const network::RosterResult roster = co_await in.accounts->getRoster(storeId, accessToken, in.endpoint);
        if (in.roster)
            in.roster->save(roster);
    } catch (const std::exception& e) {
        qCDebug(lcCloudSignIn) << "[CloudSecondaryEnroll] bootstrap roster read failed:" << e.what();
        fileAccountEvent(in.report, "sync_failure", obs::ObsSeverity::warning,
                         std::string("CloudSecondaryEnroll bootstrap roster read failed: ") + e.what(),
                         std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace glimmerpad::onboarding
