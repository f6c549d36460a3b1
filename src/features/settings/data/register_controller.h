#pragma once

// "Enable cloud upload": a store made without signing in gets an account a person can sign in to.
// Two roads: the e-mail address is given to the store's own anonymous account (register: the cloud
// sends a code to it, and the account is registered once the code is accepted); or, when the
// address already belongs to an account, that account signs in with an e-mail code and the store
// moves into it (transfer). The controller holds the flow's state and makes every cloud call; the
// pages only show the state and call its operations. Created once and kept until the program ends,
// so a flow left half way goes on where it stopped when it is opened again. UI thread.

#include "core/cloud/accounts_client.h"
#include "core/observability/obs_event.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::settings {

enum class RegisterStep { email, otp, confirm, done };

// The failure codes the pages word.
inline constexpr const char* kRegisterError = "registerError";
inline constexpr const char* kRegisterEmailConflict = "registerEmailConflict";
inline constexpr const char* kRegisterOtpInvalid = "registerOtpInvalid";
inline constexpr const char* kRegisterResendFailed = "registerResendFailed";
inline constexpr const char* kRegisterTransferFailed = "registerTransferFailed";
inline constexpr const char* kRegisterTransferAmbiguousOrganization = "registerTransferAmbiguousOrganization";

struct RegisterState {
    RegisterStep step = RegisterStep::email;
    std::string email;                                    // trimmed; kept across the steps
    bool busy = false;                                    // a cloud call of the flow runs
    std::optional<std::string> error;                     // the last failure's code
    bool transferMode = false;                            // false: register road; true: transfer road
    std::vector<network::StoreSummary> transferStores;    // the account's stores this device may bind
    int resendNonce = 0;                                  // one more after each resent code
};

// What one operation works with, read afresh for each.
struct RegisterCloud {
    std::string endpoint;
    std::shared_ptr<network::AccountsClient> accounts;
    storage::SecureCredentialStore* secrets = nullptr;   // lives as long as the program
    // The store profile's cloud store id (none before the store has one).
    std::function<QCoro::Task<std::optional<std::string>>()> storeId;
    // Writes the app setting cloud_user_status.
    std::function<QCoro::Task<>(std::string)> setUserStatus;
    // Files a failure (a store list that cannot be read); dropped when empty.
    std::function<void(obs::ObsEventDraft)> report;
};

// The register road's cloud calls.
class CloudRegister {
public:
    explicit CloudRegister(RegisterCloud cloud) : cloud_(std::move(cloud)) {}
    // Without a device token: badDeviceToken, and nothing is sent.
    QCoro::Task<network::RegisterOutcome> requestRegister(std::string email);
    // An accepted code stores the account's tokens and marks the account registered.
    QCoro::Task<bool> verify(std::string email, std::string code);

private:
    RegisterCloud cloud_;
};

// The transfer road's cloud calls.
class CloudTransfer {
public:
    explicit CloudTransfer(RegisterCloud cloud) : cloud_(std::move(cloud)) {}
    QCoro::Task<> requestCode(std::string email);
    // An accepted code stores the account's tokens; the account's status is left as it is.
    QCoro::Task<bool> verify(std::string email, std::string code);
    // The account's stores this device may bind, in the cloud's order; empty (and reported) when
    // they cannot be read. Never fails.
    QCoro::Task<std::vector<network::StoreSummary>> loadStores();
    // Moves this store into the signed-in account; false without a store id or a device token, or
    // when the cloud refuses. A registered account after a transfer the cloud took.
    QCoro::Task<bool> transfer();

private:
    RegisterCloud cloud_;
};

class RegisterController : public QObject {
    Q_OBJECT

public:
    struct Deps {
        // The endpoint and clients of one operation.
        std::function<QCoro::Task<RegisterCloud>()> cloud;
        // A user action of the flow (action, screen); dropped when empty.
        std::function<void(const std::string&, const std::string&)> userAction;
        // Files a failure; dropped when empty.
        std::function<void(obs::ObsEventDraft)> report;
    };

    explicit RegisterController(Deps deps, QObject* parent = nullptr);
    ~RegisterController() override;

    const RegisterState& state() const { return state_; }

    // "Send code" on the e-mail page: the register road (also after a failed transfer start).
    QCoro::Task<> requestRegister(std::string email);
    // "Sign in & add this store": the transfer road with the address already given.
    QCoro::Task<> startTransfer();
    QCoro::Task<> resendCode();
    QCoro::Task<> submitCode(std::string code);
    QCoro::Task<> confirmTransfer();
    void cancelTransfer();

signals:
    void stateChanged();

private:
    void publish(RegisterState next);
    // Busy, the error cleared, on top of the current state.
    RegisterState busyState() const;
    RegisterState idleState(std::optional<std::string> error) const;
    // Files a failure of the flow: an exception, or (without one) a failure told by its text.
    void reportFailure(const std::string& reason, const std::string& screen, std::exception_ptr failure,
                       const std::string& text = {}) const;

    Deps deps_;
    RegisterState state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
