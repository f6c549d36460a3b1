#pragma once

// The account operations of the sign-in and of a secondary's enrolment, with what each success
// stores on the device: a one-time code sent, the code verified (the account's tokens kept in the
// secure store), the account's stores loaded (the account recorded as registered), a store created
// under the account or this device bound to one (the device token and the store's identity kept).
// Built for one operation and dropped; they keep no state. Their failures reach the caller, which
// classifies and reports them; the enrolment reports its own.

#include "core/cloud/accounts_client.h"
#include "core/observability/obs_event.h"
#include "features/onboarding/data/cloud_store_registrar.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class RosterStore;
}

namespace glimmerpad::onboarding {

class CloudSignIn {
public:
    struct Inputs {
        std::string endpoint;
        std::shared_ptr<network::AccountsClient> accounts;
        storage::SecureCredentialStore* secrets = nullptr;
        std::shared_ptr<settings::StoreInfoRepository> storeInfo;
        std::function<QCoro::Task<>(std::string timezone)> writeLocalTimezone;
        std::string deviceId;
        std::function<std::string()> publicKey;
        std::function<std::string()> timezone;
        std::function<void(obs::ObsEventDraft)> report;   // may be empty
    };

    explicit CloudSignIn(Inputs inputs) : in_(std::move(inputs)) {}

    QCoro::Task<> requestCode(std::string email);
    // True once the tokens are kept; false for a wrong code (nothing stored).
    QCoro::Task<bool> verify(std::string email, std::string code);
    QCoro::Task<network::MeResult> loadStores();
    QCoro::Task<network::CreatedStore> createAndAdopt(StoreRegistrationProfile profile, bool createNewOrganization,
                                                      std::string nonce, std::optional<std::string> organizationId);
    // True when bound; false when the cloud refused (nothing stored).
    QCoro::Task<bool> adopt(std::string storeCode, std::string storeId);

private:
    Inputs in_;
};

class CloudSecondaryEnroll {
public:
    struct Inputs {
        std::shared_ptr<network::AccountsClient> accounts;
        storage::SecureCredentialStore* secrets = nullptr;
        network::RosterStore* roster = nullptr;
        std::string endpoint;
        std::string deviceId;
        std::function<std::string()> publicKey;
        std::string deviceName;
        std::string deviceModel;
        std::function<void(obs::ObsEventDraft)> report;   // may be empty
    };

    explicit CloudSecondaryEnroll(Inputs inputs) : in_(std::move(inputs)) {}

    // None when enrolled (the device token kept, the roster seeded when it could be read);
    // "forbidden" when the cloud refused, "enroll_failed" when the call failed.
    QCoro::Task<std::optional<std::string>> enroll(std::string accessToken, std::string storeId);

private:
    Inputs in_;
};

} // namespace glimmerpad::onboarding
