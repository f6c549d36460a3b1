#pragma once

// Registers a brand-new store with the cloud without an account, at the end of the new-store
// wizard: the cloud makes the store and answers its id and code, an account id and this device's
// token, which are stored on the device (the identity through this device's own server). The
// registration carries the store's onboarding nonce, kept in the store's settings across restarts,
// so a registration sent again after a lost answer makes no second store.

#include "core/observability/obs_event.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class AccountsClient;
}
namespace glimmerpad::settings {
class SettingsRepository;
class StoreInfoRepository;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::onboarding {

// The store as described to the cloud: texts trimmed, an empty e-mail or phone absent.
struct StoreRegistrationProfile {
    std::string name;
    std::string address;
    std::optional<std::string> contactEmail;
    std::optional<std::string> contactPhone;

    static StoreRegistrationProfile of(const std::string& name, const std::string& address, const std::string& email,
                                       const std::string& phone);
};

class CloudStoreRegistrar {
public:
    struct Inputs {
        std::shared_ptr<network::AccountsClient> accounts;
        storage::SecureCredentialStore* secrets = nullptr;
        std::shared_ptr<settings::StoreInfoRepository> storeInfo;
        // Writes the time zone into this device's own store settings row.
        std::function<QCoro::Task<>(std::string timezone)> writeLocalTimezone;
        std::function<QCoro::Task<std::string>()> endpoint;
        std::function<QCoro::Task<bool>()> online;
        std::string deviceId;
        std::function<std::string()> publicKey;   // Base64 Ed25519, made on first use
        std::string deviceModel;
        std::function<std::string()> timezone;    // the device's IANA zone, "UTC" when unknown
        std::function<void(obs::ObsEventDraft)> report;   // may be empty
    };

    explicit CloudStoreRegistrar(Inputs inputs) : in_(std::move(inputs)) {}

    // None when the store is registered and its identity stored; "offline" (nothing sent, no nonce
    // made) or "onboard_failed" (the cloud call failed or was refused). A failure to read the nonce or
    // the endpoint, or to store what the cloud answered, is thrown.
    QCoro::Task<std::optional<std::string>> registerStore(StoreRegistrationProfile profile);

private:
    Inputs in_;
};

// Gives the store the device's time zone when its settings hold none; a store that has one keeps it.
QCoro::Task<> ensureStoreTimezone(std::shared_ptr<settings::SettingsRepository> settings,
                                  std::function<std::string()> timezone);

} // namespace glimmerpad::onboarding
