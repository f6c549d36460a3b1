/*
 * Registers a store with the cloud and records the answer on the device in a fixed order: online
 * check, nonce, endpoint, cloud call, store identity, account id and status, device token, and the
 * time zone last. Being offline or failing the cloud call ends the run with a code, while a failed
 * time zone write is reported and passed over. A separate helper fills in a store's missing time
 * zone.
 */
#include "features/onboarding/data/cloud_store_registrar.h"

#include "features/onboarding/data/onboarding_draft.h"

#include "core/cloud/accounts_client.h"
#include "core/observability/error_summary.h"
#include "core/storage/secure_credential_store.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"

#include <QLoggingCategory>

namespace glimmerpad::onboarding {

Q_LOGGING_CATEGORY(lcStoreRegistrar, "glimmerpad.onboarding.registrar")

namespace {

// Trims before testing, so a text of two spaces becomes absent and is not sent as an empty string.
std::optional<std::string> textOrNone(const std::string& text) {
    std::string t = trimmedText(text);
    return t.empty() ? std::nullopt : std::optional<std::string>(std::move(t));
}

void report(const std::function<void(obs::ObsEventDraft)>& sink, const char* type, obs::ObsSeverity severity,
            std::string message, std::exception_ptr error) {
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

// The braces fill the struct by position, so this order must follow its fields. A blank address
// stays as an empty string, whereas a blank e-mail or phone becomes absent.
StoreRegistrationProfile StoreRegistrationProfile::of(const std::string& name, const std::string& address,
                                                      const std::string& email, const std::string& phone) {
    return {trimmedText(name), trimmedText(address), textOrNone(email), textOrNone(phone)};
}

QCoro::Task<std::optional<std::string>> CloudStoreRegistrar::registerStore(StoreRegistrationProfile profile) {
    const Inputs in = in_;
    const bool online = co_await in.online();
    if (!online)
        co_return std::string("offline");
    const std::string nonce = co_await in.storeInfo->ensureOnboardNonce();
    const std::string endpoint = co_await in.endpoint();
    const std::string timezone = in.timezone ? in.timezone() : std::string("UTC");

    // Held outside the try for the writes below. The handler returns, so past it the optional
    // holds the call's answer and can be dereferenced.
    std::optional<network::OnboardResult> made;
    try {
        network::OnboardRequest request;
        request.nonce = nonce;
        request.deviceId = in.deviceId;
        request.publicKey = in.publicKey();
        request.name = profile.name;
        request.contactEmail = profile.contactEmail;
        request.contactPhone = profile.contactPhone;
        request.address = profile.address;
        request.timezone = timezone;
        request.model = in.deviceModel;
        made = co_await in.accounts->onboard(std::move(request), endpoint);
    } catch (const std::exception& e) {
        qCDebug(lcStoreRegistrar) << "[CloudStoreRegistrar] onboard failed:" << e.what();
        report(in.report, "api_failure", obs::ObsSeverity::error,
               std::string("CloudStoreRegistrar.onboard failed: ") + e.what(), std::current_exception());
        co_return std::string("onboard_failed");
    }

    // These writes stand outside any try, so a failure reaches the caller with the cloud's store
    // already made; a repeated registration then sends the nonce kept earlier. The device token
    // comes last, so it is kept only after the identity, account id and status were.
    co_await in.storeInfo->setCloudIdentity(made->storeCode, made->storeId);
    co_await in.storeInfo->setUserId(made->userId);
    // No account signs in on this road, hence anonymous; registerDemonstrationStore writes
    // registered over it once this coroutine has returned.
    co_await in.storeInfo->setUserStatus("anonymous");
    in.secrets->setDeviceToken(made->deviceToken);

    try {
        co_await in.writeLocalTimezone(timezone);
    } catch (const std::exception& e) {
        qCDebug(lcStoreRegistrar) << "[CloudStoreRegistrar] setTimezone failed (ignored):" << e.what();
        report(in.report, "error", obs::ObsSeverity::warning,
               std::string("CloudStoreRegistrar.setTimezone failed (ignored): ") + e.what(), std::current_exception());
    }
    co_return std::nullopt;
}

// Blank counts as missing, so a stored zone of spaces is replaced. In an online finish writeStore
// calls this after registerStore has had its own try at the zone. The settings pointer is taken by
// value to keep the repository alive across the waits.
QCoro::Task<> ensureStoreTimezone(std::shared_ptr<settings::SettingsRepository> settings,
                                  std::function<std::string()> timezone) {
    const std::string current = co_await settings->getTimezone();
    if (!trimmedText(current).empty())
        co_return;
    const std::string zone = timezone ? timezone() : std::string("UTC");
    co_await settings->setTimezone(zone);
}

} // namespace glimmerpad::onboarding
