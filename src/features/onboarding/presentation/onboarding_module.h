#pragma once

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"
#include "shared/boot/screen_needs.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::onboarding {

class OnboardingController;
class OnboardingDraftStore;
class SignInController;

// The new-store wizard's side of the device: the one controller of the draft (kept while the
// program runs, so leaving and re-entering the wizard loses nothing) over this device's own server,
// the cloud registration and the store thread's first-run seeds; and the draft's copy on the device.
class OnboardingModule final : public boot::FeatureModule {
public:
    explicit OnboardingModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // The wizard at "/onboarding": its view-model over the controller and the kept draft.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    std::function<QCoro::Task<std::optional<std::string>>()> demonstration_;
    OnboardingController* controller_ = nullptr;
    SignInController* signIn_ = nullptr;
    std::shared_ptr<bool> finishHold_ = std::make_shared<bool>(false);
    std::shared_ptr<OnboardingDraftStore> drafts_;
};

} // namespace glimmerpad::onboarding

// What the onboarding feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<onboarding::OnboardingController*> onboardingController{"onboardingControllerProvider"};
// The account sign-in of a device not yet part of a store (one for the life of the program; the
// wizard resets it when it opens one of the three roads).
inline constexpr Provider<onboarding::SignInController*> signInController{"signInControllerProvider"};
// Keeps the wizard on its finish screen although onboarding is complete (a store restored by the
// sign-in, until its finish screen lets go); the router reads it on every redirect.
inline constexpr Provider<std::function<bool()>> restoreFinishHold{"restoreFinishHoldProvider"};
inline constexpr Provider<std::shared_ptr<onboarding::OnboardingDraftStore>> onboardingDraftStore{
    "onboardingDraftStoreProvider"};
// Registers the demonstration store by the new store's road (none when registered, else the code).
inline constexpr Provider<std::function<QCoro::Task<std::optional<std::string>>()>> registerDemonstrationStore{
    "registerDemonstrationStoreProvider"};
} // namespace glimmerpad::boot::providers
