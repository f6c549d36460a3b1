#pragma once

// Publishes this device's TLS certificate fingerprint to the cloud as the store's primary
// certificate, the one the store's secondaries pin. Made for each use (the onboarding finish, the
// sign-in flow once it adopts a store, the switch to the primary role); keeps nothing between calls.

#include "core/cloud/accounts_client.h"
#include "core/network/lan/device_identity.h"
#include "core/observability/obs_event.h"
#include "core/storage/secure_credential_store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::sync {

class PrimaryClaim {
public:
    struct Inputs {
        std::shared_ptr<network::AccountsClient> accounts;
        network::DeviceCertService* certificates = nullptr;
        storage::SecureCredentialStore* secrets = nullptr;
        std::function<QCoro::Task<std::optional<std::string>>()> endpoint;
        std::function<QCoro::Task<std::optional<std::string>>()> storeId;
        std::function<void(obs::ObsEventDraft)> report;   // optional
    };
    explicit PrimaryClaim(Inputs inputs) : in_(std::move(inputs)) {}

    // True when the cloud took the claim. Without a store id, a device token or a cloud address it
    // gives false without making a certificate; a refused or failed claim is reported as an
    // "emergency_switch" event and gives false. A certificate that cannot be made throws.
    QCoro::Task<bool> publish();

private:
    Inputs in_;
};

} // namespace glimmerpad::sync
