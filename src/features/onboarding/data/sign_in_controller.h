#pragma once

// The account sign-in of a device that is not yet part of a store: the account's e-mail, a
// one-time code sent there, then, by the mode the sign-in was started in, one of three ends:
// restore main POS (bind this device to one of the account's stores as its primary and restore the
// store's data from the cloud, then, when the restored store has no staff, make the owner), add an
// extra device (enrol this device as a secondary of a store), or open a new store under the
// account (in a chosen organization where there is a choice, then make the owner).
// One controller lives as long as the program; the screens read its one state value and call its
// operations, which report every failure through the state (a short code in `error`) and never
// throw. `busy` guards against re-entry. UI thread.

#include "core/cloud/accounts_client.h"
#include "core/cloud_sync/restore/restore_applier.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/observability/obs_event.h"
#include "features/onboarding/data/sign_in_failure.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
class RosterStore;
}
namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::settings {
class SettingsRepository;
class StoreInfoRepository;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::onboarding {

class CloudSignIn;

// The screen the sign-in panel shows.
enum class SignInStep {
    email,            // the account's e-mail address
    otp,              // the one-time code
    pickStore,        // one of the account's stores (creating false), or a new store's name (creating true)
    confirmRestore,   // restore pendingStore onto this device?
    ownerPin,         // the owner's name and PIN, then finalize
    enrollDone,       // enrolled as a secondary: the wizard connects it to the primary next
    done,             // finalize ran
    restoring,        // the restore runs, in restorePhase
    restoredDone,     // restored, and the store already has staff
    blocked,          // the cloud holds data of a newer schema than this program
    restoreFailed,    // the restore failed (restoreNetworkError: for lack of network); it can be retried
    chooseStoreType,  // a branch of an existing business, or a new business
    pickOrganization  // the organization a new branch store goes into
};

// firstStore: the account has no store yet; newBusiness: a new organization; branch: an existing one.
enum class CreateStoreKind { firstStore, newBusiness, branch };

// verifying: binding and reading the credentials; downloading: pages fetched and applied;
// syncing: all pages in, the outcome being settled.
enum class RestorePhase { verifying, downloading, syncing };

// How long a code is taken, how many wrong codes in a row lock entry and for how long, and how long
// the code step waits before it offers another code.
inline constexpr std::chrono::seconds kSignInCodeLifetime{300};
inline constexpr int kSignInCodeAttempts = 3;
inline constexpr std::chrono::seconds kSignInCodeLock{900};
inline constexpr std::chrono::seconds kSignInResendWait{30};

struct SignInState {
    SignInStep step = SignInStep::email;
    std::string email;                         // trimmed
    bool busy = false;
    std::optional<std::string> error;          // the last failure's code ("signInOtpInvalid", …)
    std::vector<network::StoreSummary> stores; // from the last /v1/me answer
    bool creating = false;                     // pickStore shows the new-store form
    std::string adoptedName;                   // the store bound or created
    int resendNonce = 0;                       // +1 on every resend that went out
    bool secondaryMode = false;
    bool restoreNetworkError = false;          // only in the state a network-failed restore produced
    bool createStoreMode = false;
    CreateStoreKind createKind = CreateStoreKind::firstStore;
    std::string pendingStoreName;              // trimmed
    std::vector<OrganizationChoice> organizations;
    bool organizationsKnown = false;           // the /v1/me answer carried an organizations list
    bool createdInOthersBusiness = false;
    bool typeChosen = false;                   // pickStore was reached through chooseStoreType
    std::optional<std::string> createNonce;    // idempotency nonce of the store creation under way
    std::optional<std::string> createNonceKey; // the inputs createNonce belongs to
    std::optional<network::StoreSummary> pendingStore;
    RestorePhase restorePhase = RestorePhase::verifying;
    std::optional<QDateTime> codeSentAt;
    int otpFailedAttempts = 0;
    std::optional<QDateTime> otpLockedUntil;

    // Code entry is locked at that moment.
    bool otpLockedAt(const QDateTime& now) const { return otpLockedUntil && now < *otpLockedUntil; }
    // Seconds until another code may be asked for (0: now).
    int resendWaitSecondsAt(const QDateTime& now) const;
    // Seconds left of the lock (0: not locked).
    int lockSecondsLeftAt(const QDateTime& now) const;
};

class SignInController : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The cloud: its address (the store's on a primary, the built-in one elsewhere), the
        // account API, the device's secrets and the device roster a secondary keeps.
        std::function<QCoro::Task<std::string>()> endpoint;
        std::shared_ptr<network::AccountsClient> accounts;
        storage::SecureCredentialStore* secrets = nullptr;
        network::RosterStore* roster = nullptr;
        std::string deviceId;
        std::string deviceModel;
        std::function<std::string()> publicKey;   // Base64 Ed25519, made on first use
        // This device's own server and the repositories over it.
        std::function<std::shared_ptr<network::ApiClient>()> client;
        std::function<std::shared_ptr<settings::StoreInfoRepository>()> storeInfo;
        std::function<std::shared_ptr<settings::SettingsRepository>()> settings;
        std::function<void()> storeInfoChanged;
        std::function<void()> staffChanged;
        std::function<QCoro::Task<>(std::string timezone)> writeLocalTimezone;
        std::function<std::string()> timezone;    // the device's IANA zone, "UTC" when unknown
        std::function<QCoro::Task<>()> seedFirstRunDefaults;
        std::function<QCoro::Task<bool>(std::string pin)> signInStaff;
        std::function<void()> markOnboarded;      // the router's onboarding flag
        // Keeps the wizard on its finish screen although onboarding is now complete.
        std::function<void(bool)> holdRestoreFinish;
        // Wipes what an interrupted restore left; answers that copy's store id, if any.
        std::function<QCoro::Task<std::optional<std::string>>()> clearRestoreResidue;
        std::function<QCoro::Task<bool>()> publishPrimaryClaim;
        std::function<void()> pollImportsNow;     // empty: no import poll
        // The restore, on this device's store: the mark of a partial copy, the store the device is
        // bound to, the restore of a store from its pages; the cloud tick's suspension and the
        // process-wide flag that holds the other cloud workers back; the restore stream of a store.
        std::function<QCoro::Task<>(std::string storeId)> markPartialCopy;
        std::function<QCoro::Task<std::optional<std::string>>()> boundStoreId;
        std::function<QCoro::Task<cloudsync::RestoreResult>(std::string storeId, cloudsync::RestorePageFetch pages)>
            applyRestore;
        std::shared_ptr<obs::ObsLogger> logger;
        std::function<void(bool suspended)> suspendCloudSync;
        std::function<void(bool running)> setRestoreInProgress;
        std::function<cloudsync::RestorePageFetch(std::string endpoint, std::string storeId, std::string token)>
            restorePages;
        cloudsync::RetryOptions pageRetry;        // the default back-off when left empty
        std::function<void(obs::ObsEventDraft)> report;
        // The local clock of the code rules (the current time when empty) and the creation nonces.
        std::function<QDateTime()> now;
        std::function<std::string()> newNonce;    // a random UUID version 4 when empty
    };

    explicit SignInController(Services services, QObject* parent = nullptr);
    ~SignInController() override;

    const SignInState& state() const { return state_; }
    // The clock the code rules read.
    QDateTime now() const;

    // Back to the initial state, in one of the three modes ("Restore main POS", "Add an extra
    // device", "Open a new store under my account").
    void reset();
    void startSecondaryMode();
    void startCreateStoreMode();

    QCoro::Task<> requestCode(std::string email);
    QCoro::Task<> resendCode();
    QCoro::Task<> submitCode(std::string code);
    void backToEmail();
    void backInCreateFlow();
    void chooseStoreType(CreateStoreKind kind);
    QCoro::Task<> pickStore(network::StoreSummary store);
    QCoro::Task<> createStore(std::string name);
    QCoro::Task<> pickOrganization(OrganizationChoice choice);
    QCoro::Task<> createStoreInOrg(std::string name, bool createNewOrganization = false,
                                   std::optional<std::string> organizationId = std::nullopt);
    // None on success; "login_failed" (the owner is made but the PIN did not sign in) or "finish_failed".
    QCoro::Task<std::optional<std::string>> finalize(std::string ownerName, std::string pin);

    // The restore of "Restore main POS".
    QCoro::Task<> confirmRestoreStore();
    QCoro::Task<> retryRestore();
    void cancelRestoreConfirm();
    // The finish screen of a restored store lets the wizard go (its button, before it leaves):
    // until then the wizard stays open although onboarding is complete.
    void releaseRestoreFinishHold();

signals:
    void stateChanged();

private:
    // A copy of the state to change; a restore's network mark holds only in the state it produced.
    SignInState next() const;
    void setState(SignInState next);
    std::unique_ptr<CloudSignIn> signIn(const std::string& endpoint) const;
    QCoro::Task<> enrollForSecondary(network::StoreSummary store);
    QCoro::Task<> publishPrimaryCertBestEffort();
    void pollImportsIfPrimary();
    QCoro::Task<> runRestore();
    QCoro::Task<> completeRestored();
    // The state after a right code; the store to enrol in at once, if any.
    std::optional<network::StoreSummary> routeAfterCode(const network::MeResult& me);
    void reportSignInFailure(const std::string& operation, std::exception_ptr error,
                             std::optional<std::string> endpoint = std::nullopt);
    void reportEnrollFailure(const std::string& reason, std::exception_ptr error = nullptr);
    void reportRestoreFailure(const std::string& reason, std::exception_ptr error = nullptr);

    Services services_;
    SignInState state_;
};

const char* signInStepName(SignInStep step);

} // namespace glimmerpad::onboarding
