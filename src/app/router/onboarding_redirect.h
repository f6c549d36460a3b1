#pragma once

#include "core/device/change_listeners.h"
#include "core/device/device_role.h"

#include <QString>

#include <optional>
#include <string>

namespace glimmerpad::router {

// Whether this store has finished onboarding; seeded at start-up from the app setting
// "onboarding_complete" (exactly "true"), changed when the onboarding wizard finishes.
class OnboardingState {
public:
    explicit OnboardingState(bool complete = false) : complete_(complete) {}
    bool complete() const { return complete_; }
    void setComplete(bool complete);
    [[nodiscard]] device::Subscription onChanged(std::function<void()> listener) {
        return listeners_.add(std::move(listener));
    }

private:
    bool complete_;
    device::ChangeListeners<> listeners_;
};

// The app setting's value as it decides the flag: only the exact text "true" counts.
bool onboardingCompleteFromSetting(const std::optional<std::string>& value);

struct OnboardingInputs {
    bool signedIn = false;
    bool restoreFinishHold = false;
    QString path;
    bool onboardingComplete = false;
    std::optional<std::string> primaryAddress;   // the stored one; "", "null" count as none
    device::DeviceRole deviceRole = device::DeviceRole::primary;
};

// The first rule of every navigation: where onboarding, the device role and sign-in send a path,
// or none to let it through.
std::optional<QString> onboardingRedirect(const OnboardingInputs& in);

} // namespace glimmerpad::router
