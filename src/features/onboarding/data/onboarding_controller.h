#pragma once

// The new-store wizard's draft and its end. The controller keeps the one draft the steps edit and,
// when the owner taps the last button, registers the store with the cloud, publishes this device's
// certificate as the store's primary, writes the store profile, time zone, service flow, first-run
// reference rows and the owner into this device's store, signs the owner in and marks onboarding
// complete. Every step can run again: a second finish after a failure rewrites the same values,
// updates the owner made the first time and registers under the same stored nonce.

#include "core/observability/obs_event.h"
#include "features/onboarding/data/cloud_store_registrar.h"
#include "features/onboarding/data/onboarding_draft.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::settings {
class SettingsRepository;
class StoreInfoRepository;
}

namespace glimmerpad::onboarding {

class OnboardingController : public QObject {
    Q_OBJECT

public:
    struct Services {
        // This device's client to its own server, and the repositories over it.
        std::function<std::shared_ptr<network::ApiClient>()> client;
        std::function<std::shared_ptr<settings::StoreInfoRepository>()> storeInfo;
        std::function<std::shared_ptr<settings::SettingsRepository>()> settings;
        std::function<void()> storeInfoChanged;   // the shared store profile reads again
        std::function<void()> staffChanged;       // the active staff lists read again
        // The first-run reference rows (roles, time-off types, void reasons, membership tiers), each
        // only into an empty table.
        std::function<QCoro::Task<>()> seedFirstRunDefaults;
        std::function<QCoro::Task<bool>(QString pin)> signIn;
        std::function<void()> markOnboarded;      // the router's onboarding flag
        // Wipes what an aborted cloud restore left; answers that copy's store id, if any.
        std::function<QCoro::Task<std::optional<std::string>>()> clearRestoreResidue;
        std::function<std::unique_ptr<CloudStoreRegistrar>()> registrar;
        std::function<QCoro::Task<bool>()> publishPrimaryClaim;
        std::function<void()> pollImportsNow;     // empty: no import poll
        std::function<std::string()> timezone;    // the device's IANA zone, "UTC" when unknown
        std::function<void(obs::ObsEventDraft)> report;
    };

    explicit OnboardingController(Services services, QObject* parent = nullptr);

    const OnboardingDraft& draft() const { return draft_; }
    // Changes a copy of the draft and publishes it; every call notifies once.
    void update(const std::function<void(OnboardingDraft&)>& change);
    // Puts a restored draft in place of the current one.
    void replace(OnboardingDraft draft);

    // None on success; "login_failed" (the store is written but the owner's PIN did not sign in) or
    // "finish_failed".
    QCoro::Task<std::optional<std::string>> finishMain();
    // The wizard's last button: clears restore residue, registers with the cloud ("offline",
    // "onboard_failed"), claims the primary certificate, then finishMain.
    QCoro::Task<std::optional<std::string>> finishMainOnline();

signals:
    void draftChanged();

private:
    QCoro::Task<> writeStore(OnboardingDraft draft);
    void reportFailure(const char* debugPrefix, std::string message, const char* reason, std::exception_ptr error,
                       bool withScreen);

    Services services_;
    OnboardingDraft draft_;
};

} // namespace glimmerpad::onboarding
